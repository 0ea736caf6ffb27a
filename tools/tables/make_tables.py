#!/usr/bin/env python3
"""Builds the data of the reference tables: src/tables/table_data.cpp, one CSV per table under out/
and PROVENANCE.md.

Values are computed from their distributions (numerics.py, rank_distributions.py) or taken from the
transcriptions under published/; a handful of cells are set by hand (OVERRIDES). Before anything is
written, every transcribed cell and every check row is compared with the result; a mismatch stops the
run. --check compares a fresh run with the committed files instead of writing them.

Rounding: a value is first rounded to 12 significant digits, then half away from zero to its
precision, so that 4999.49999999999 (the F(2, 1) 1 % point in double precision) becomes 5000.

Run by hand (python3 only, no other package): python3 tools/tables/make_tables.py [--check]
"""

import csv
import io
import math
import os
import struct
import sys
import time
from decimal import ROUND_HALF_UP, Decimal

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from numerics import (RangeTails, binom_cdf, chi2_upper, f_upper, norm_cdf,  # noqa: E402
                      norm_pdf, norm_ppf, t_upper)
from rank_distributions import rank_sum_nearest, spearman_critical, spearman_critical_tail  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
PUBLISHED = os.path.join(HERE, "published")
OUT = os.path.join(HERE, "out")
CPP = os.path.join(ROOT, "src", "tables", "table_data.cpp")
PROVENANCE = os.path.join(HERE, "PROVENANCE.md")
INF = -1   # the key of the infinite row or column


class CheckFailed(Exception):
    pass


# ---------------------------------------------------------------- rounding

def sig12(x):
    return Decimal(repr(float(x))).normalize() if x == 0 else Decimal(f"{float(x):.11e}")


def round_dec(x, decimals):
    """x to `decimals` decimals, 12 significant digits first, halves away from zero."""
    return sig12(x).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP)


def round_sig(x, digits):
    d = sig12(x)
    if d == 0:
        return Decimal(0)
    exp = d.adjusted() - digits + 1
    return d.quantize(Decimal(1).scaleb(exp), rounding=ROUND_HALF_UP)


def round_sig_whole(x, digits, whole_from, max_decimals=None):
    """`digits` significant digits, but whole numbers from `whole_from` on and, when given, no more
    than `max_decimals` decimals (rounded once, from x)."""
    if sig12(x) >= whole_from:
        return round_dec(x, 0)
    d = round_sig(x, digits)
    if max_decimals is not None and -d.as_tuple().exponent > max_decimals:
        return round_dec(x, max_decimals)
    return d


def dec(text):
    return Decimal(text)


def literal(value, integer=False):
    """The C++ literal of a stored value: the shortest decimal text (never an exponent)."""
    if integer:
        return str(int(value))
    d = Decimal(value).normalize()
    text = format(d, "f")
    if "." not in text:
        text += ".0"
    return text


# ---------------------------------------------------------------- tables

class Table:
    """A grid of values with a provenance mark per cell: 'c' computed, 't' transcribed, 'o' overridden."""

    def __init__(self, name, rows, cols, integer=False, blank=-1, title=""):
        self.name, self.rows, self.cols = name, rows, cols
        self.integer, self.blank, self.title = integer, blank, title
        self.values = [[None] * len(cols) for _ in rows]
        self.marks = [[""] * len(cols) for _ in rows]
        self.method = ""
        self.source = ""
        self.rounding = ""

    def set(self, i, j, value, mark):
        self.values[i][j] = value
        self.marks[i][j] = mark

    def at(self, row_key, col_key):
        return self.values[self.rows.index(row_key)][self.cols.index(col_key)]

    def counts(self):
        out = {"c": 0, "t": 0, "o": 0, "b": 0}
        for i in range(len(self.rows)):
            for j in range(len(self.cols)):
                if self.values[i][j] == self.blank:
                    out["b"] += 1
                out[self.marks[i][j]] += 1
        return out


def read_csv(name):
    with open(os.path.join(PUBLISHED, name), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def key_of(text):
    return INF if text == "inf" else int(text)


P1 = ["0.25", "0.1", "0.05", "0.025", "0.01", "0.005", "0.0025", "0.001", "0.0005"]
P2 = ["0.5", "0.2", "0.1", "0.05", "0.02", "0.01", "0.005", "0.002", "0.001"]

KEYS = {
    "TDistDf": list(range(1, 41)) + [50, 60, 70, 80, 90, 100, 200, 500, 1000, INF],
    "FOneTailedDf2": list(range(1, 31)) + list(range(32, 51, 2)) + [60, 80, 100, 125, 150, 200, 300, 500, 1000, INF],
    "FOneTailedDf1": list(range(1, 11)) + list(range(12, 31, 2)) + [35, 40, 45, 50, 60, 80, 100, 200, 500, INF],
    "FTwoTailedDf2": list(range(1, 11)) + [12, 15, 20, 24, 30, 40, 60, 120, INF],
    "FTwoTailedDf1": list(range(1, 11)) + [12, 15, 20, 24, 30, 40, 60, 120, INF],
    "CorrDf": list(range(1, 51)) + list(range(52, 101, 2)) + list(range(105, 151, 5)) + list(range(160, 201, 10))
    + list(range(250, 501, 50)) + list(range(600, 1001, 100)),
    "RankCorrN": list(range(4, 51)),
    "ChiSquareDf": list(range(1, 31)) + list(range(40, 101, 10)),
    "FmaxDf": [4, 5, 6, 7, 8, 9, 10, 12, 15, 20, 30, 60, INF],
    "FmaxK": list(range(2, 13)),
    "QDfw": list(range(1, 41)) + [48, 60, 80, 120, 240, INF],
    "QR": list(range(2, 21)),
    "KendallWK": [3, 4, 5, 6, 8, 9, 10, 12, 14, 15, 16, 18, 20],
    "KendallWN": list(range(3, 8)),
    "MultipleCorrDf": list(range(1, 31)),
    "MultipleCorrX": list(range(1, 5)),
    "SpearmanN": [4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30],
    "RankSumN1": list(range(2, 11)),
    "SignTestN": list(range(1, 91)),
    "SignedRankN": list(range(6, 26)),
}
DOUBLE_LEVELS = {
    "P1Levels": P1,
    "P2Levels": P2,
    "ChiSquareP": ["0.995", "0.99", "0.975", "0.95", "0.9", "0.75", "0.5", "0.25", "0.1", "0.05", "0.025", "0.01", "0.005"],
    "SignTestP1": ["0.005", "0.025", "0.05"],
    "SignTestP2": ["0.01", "0.05", "0.1"],
    "SignedRankP1": ["0.025", "0.01", "0.005"],
    "SignedRankP2": ["0.05", "0.02", "0.01"],
}


def dfv(key):
    return math.inf if key == INF else float(key)


# ---- t and correlation

def build_t():
    t = Table("TDistValues", KEYS["TDistDf"], P1)
    t.source, t.method = "computed", "Student t upper quantile at the one-tailed level; the infinite row the normal quantile"
    t.rounding = "3 decimals; the infinite row 4"
    for i, df in enumerate(t.rows):
        for j, p in enumerate(P1):
            if df == INF:
                t.set(i, j, round_dec(norm_ppf(1 - float(p)), 4), "c")
            else:
                t.set(i, j, round_dec(t_upper(df, float(p)), 3), "c")
    t.set(0, P1.index("0.001"), dec("318.3"), "o")
    return t


def build_corr():
    t = Table("CorrValues", KEYS["CorrDf"], P1)
    t.source, t.method = "computed", "r = t / sqrt(t^2 + df), t the upper quantile at the one-tailed level"
    t.rounding = "3 decimals"
    for i, df in enumerate(t.rows):
        for j, p in enumerate(P1):
            q = t_upper(df, float(p))
            t.set(i, j, round_dec(q / math.sqrt(q * q + df), 3), "c")
    return t


# ---- normal curve, cdf, Zr, standard scores

def build_normal_curve():
    rows = [Decimal(i).scaleb(-2) for i in range(400)]
    t = Table("NormalCurveRows", rows, ["Z", "Y", "P"])
    t.source, t.method = "computed", "Y = phi(z), P = Phi(z) - 1/2"
    t.rounding = "z exact; Y and P 5 decimals"
    for i, z in enumerate(rows):
        t.set(i, 0, z, "c")
        t.set(i, 1, round_dec(norm_pdf(float(z)), 5), "c")
        t.set(i, 2, round_dec(norm_cdf(float(z)) - 0.5, 5), "c")
    return t


def build_normal_cdf():
    rows = [Decimal(i).scaleb(-2) for i in range(300)] + [Decimal(30 + i).scaleb(-1) for i in range(10)]
    t = Table("NormalCdfRows", rows, ["Z", "Phi"])
    t.source, t.method = "computed", "Phi(z)"
    t.rounding = "4 decimals"
    for i, z in enumerate(rows):
        t.set(i, 0, z, "c")
        t.set(i, 1, round_dec(norm_cdf(float(z)), 4), "c")
    return t


def build_zr():
    rows = [Decimal(5 * i).scaleb(-3) for i in range(200)]
    t = Table("ZrRows", rows, ["R", "Zr"])
    t.source, t.method = "computed", "Zr = atanh r"
    t.rounding = "3 decimals"
    for i, r in enumerate(rows):
        t.set(i, 0, r, "c")
        t.set(i, 1, round_dec(math.atanh(float(r)), 3), "c")
    return t


def single(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def build_standard_score():
    rows = list(range(500, 901))
    t = Table("StandardScoreRows", rows, ["T", "Fraction"])
    t.source = "computed"
    t.method = "Phi((T - 500) / 100) at the printed decimals, passed through single precision"
    t.rounding = "4 decimals below 629, 5 from 629, 6 from 733, 8 from 810; 900 is 1; then the single-precision value to 8 decimals"
    for i, score in enumerate(rows):
        if score == 900:
            printed = Decimal(1)
        else:
            places = 4 if score < 629 else 5 if score < 733 else 6 if score < 810 else 8
            printed = round_dec(norm_cdf((score - 500) / 100), places)
        t.set(i, 0, Decimal(score), "c")
        t.set(i, 1, round_dec(single(float(printed)), 8), "c")
    return t


# ---- F, chi-square, multiple correlation, Kendall W

def build_f(name, rows, cols, alpha, digits, whole_from, max_decimals=None):
    t = Table(name, KEYS[rows], KEYS[cols])
    t.source, t.method = "computed", f"upper {alpha} point of F(numerator, denominator); infinite df by their limits"
    t.rounding = f"{digits} significant digits, whole numbers from {whole_from}"
    if max_decimals is not None:
        t.rounding += f", at most {max_decimals} decimals (as the sheet shows them)"
    for i, d2 in enumerate(t.rows):
        for j, d1 in enumerate(t.cols):
            t.set(i, j, round_sig_whole(f_upper(dfv(d1), dfv(d2), alpha), digits, whole_from, max_decimals), "c")
    return t


def chi_round(x):
    if sig12(x) >= 1:
        return round_dec(x, 2)
    if sig12(x) >= Decimal("0.01"):
        return round_sig(x, 3)
    d = round_sig(x, 2)
    return d if d.as_tuple().exponent >= -5 else round_dec(x, 5)


def build_chi():
    levels = DOUBLE_LEVELS["ChiSquareP"]
    t = Table("ChiSquareValues", KEYS["ChiSquareDf"], levels)
    t.source, t.method = "computed", "x with P(chi2 > x) = P"
    t.rounding = "2 decimals from 1; 3 significant digits from 0.01; below 2 significant digits, at most 5 decimals"
    for i, df in enumerate(t.rows):
        for j, p in enumerate(levels):
            t.set(i, j, chi_round(chi2_upper(df, float(p))), "c")
    return t


def build_multiple_corr(name, alpha):
    t = Table(name, KEYS["MultipleCorrDf"], KEYS["MultipleCorrX"])
    t.source, t.method = "computed", f"R = sqrt(xF / (xF + df)), F the upper {alpha} point of F(x, df)"
    t.rounding = "3 decimals"
    for i, df in enumerate(t.rows):
        for j, x in enumerate(t.cols):
            f = f_upper(x, df, alpha)
            t.set(i, j, round_dec(math.sqrt(x * f / (x * f + df)), 3), "c")
    if alpha == 0.05:
        t.set(t.rows.index(30), t.cols.index(2), dec("0.426"), "o")
    return t


KENDALL_BLANK_N3_ONLY = {9, 12, 14, 16, 18}


def kendall_s(k, n, alpha):
    nu1 = n - 1 - 2 / k
    nu2 = (k - 1) * nu1
    f = f_upper(nu1, nu2, alpha)
    w = f / (k - 1 + f)
    return 1 + w * (k * k * (n ** 3 - n) / 12 + 2)


def build_kendall(name, alpha):
    t = Table(name, KEYS["KendallWK"], KEYS["KendallWN"])
    t.source = "computed"
    t.method = ("F approximation with continuity correction: s = 1 + W (k^2 (N^3 - N) / 12 + 2), W = F / (k - 1 + F), "
                "F at (N - 1 - 2/k, (k - 1)(N - 1 - 2/k))")
    t.rounding = "1 decimal"
    for i, k in enumerate(t.rows):
        for j, n in enumerate(t.cols):
            blank = (k in KENDALL_BLANK_N3_ONLY and n != 3) or (k <= 6 and n == 3) or (k == 3 and n == 4)
            if blank:
                t.set(i, j, Decimal(-1), "c")
            else:
                t.set(i, j, round_dec(kendall_s(k, n, alpha), 1), "c")
    if alpha == 0.05:
        t.set(t.rows.index(3), t.cols.index(5), dec("64.4"), "o")
        t.set(t.rows.index(8), t.cols.index(3), dec("48.1"), "o")
    return t


# ---- transcribed and exact tables

def build_fmax(name, alpha):
    t = Table(name, KEYS["FmaxDf"], KEYS["FmaxK"])
    t.source, t.method, t.rounding = "hartley_fmax.csv", "transcribed", "as printed"
    for r in read_csv("hartley_fmax.csv"):
        if r["alpha"] != alpha:
            continue
        i = t.rows.index(key_of(r["df"]))
        for j, k in enumerate(t.cols):
            t.set(i, j, dec(r[f"k{k}"]), "t")
    if alpha == "0.05":
        t.set(t.rows.index(4), t.cols.index(9), dec("41.4"), "o")
    return t


def build_q(name, alpha, tails):
    t = Table(name, KEYS["QDfw"], KEYS["QR"])
    t.source = "computed"
    t.method = "upper point of the studentized range (double integral over the range of k normals and the error df)"
    t.rounding = "3 decimals"
    for j, r in enumerate(t.cols):
        for i, df in enumerate(t.rows):
            t.set(i, j, round_dec(tails[r].upper(dfv(df), alpha), 3), "c")
    return t


def build_signed_rank():
    t = Table("SignedRankValues", KEYS["SignedRankN"], DOUBLE_LEVELS["SignedRankP1"], integer=True)
    t.source, t.method, t.rounding = "wilcoxon_signed_rank_T.csv", "transcribed", "as printed"
    for r in read_csv("wilcoxon_signed_rank_T.csv"):
        i = t.rows.index(int(r["N"]))
        for j, col in enumerate(["one_tailed_0.025", "one_tailed_0.01", "one_tailed_0.005"]):
            t.set(i, j, Decimal(int(r[col])) if r[col] else Decimal(-1), "t")
    return t


def build_sign_test():
    t = Table("SignTestValues", KEYS["SignTestN"], DOUBLE_LEVELS["SignTestP2"], integer=True)
    t.source = "computed"
    t.method = "exact binomial: the largest x with P(X <= x) <= alpha/2, X ~ B(N, 1/2), two-tailed alpha"
    t.rounding = "integers"
    for i, n in enumerate(t.rows):
        for j, a in enumerate(t.cols):
            half = Decimal(a) / 2
            best = -1
            for x in range(n + 1):
                if binom_cdf(n, x) <= half_fraction(half):
                    best = x
                else:
                    break
            t.set(i, j, Decimal(best), "c")
    return t


def half_fraction(d):
    from fractions import Fraction
    return Fraction(str(d))


RANK_CORR_FULL_TO = 17    # the whole distribution
# The lower tail, for the small levels the file lacks (0.001 only to check the file's cell); the
# 0.0025 tail of n 22 is beyond a few gigabytes.
RANK_CORR_TAIL = {**{n: ("0.0025", "0.001", "0.0005") for n in range(18, 22)}, 22: ("0.0005",)}


def build_rank_corr():
    t = Table("RankCorrValues", KEYS["RankCorrN"], P1, blank=0)
    t.source = "spearman_rs_n4_50_PARTIAL.csv; exact distribution; AS 89"
    t.method = (f"n 4-{RANK_CORR_FULL_TO} exact (permutation counts of the sum of squared rank differences); n 18-46 "
                "at the file's six levels transcribed; n 18-21 at 0.0025 and 0.0005 and n 22 at 0.0005 exact (the "
                "lower tail of the same counts); the other cells by the Edgeworth series of AS 89; 0 where no "
                "value reaches the level")
    t.rounding = "3 decimals"
    published = {int(r["n"]): r for r in read_csv("spearman_rs_n4_50_PARTIAL.csv")}
    t.tail_check = {}   # n -> exact value at 0.001, compared with the file's cell
    for i, n in enumerate(t.rows):
        tail = spearman_critical_tail(n, RANK_CORR_TAIL[n]) if n in RANK_CORR_TAIL else {}
        if "0.001" in tail:
            t.tail_check[n] = tail.pop("0.001")
        for j, p in enumerate(P1):
            col = f"P1_{p}" if p not in ("0.1",) else "P1_0.10"
            r = published.get(n)
            if r is not None and n >= 18 and col in r:
                text = r[col]
                t.set(i, j, dec(text) if text else Decimal(0), "t")
                continue
            if p in tail:
                value = tail[p]
            else:
                value = spearman_critical(n, float(p), exact=n <= RANK_CORR_FULL_TO)
            t.set(i, j, Decimal(0) if value is None else round_dec(value, 3), "c")
    return t


def build_spearman(rank_corr):
    t = Table("SpearmanRows", KEYS["SpearmanN"], ["A05", "A01"])
    t.source = "spearman_rs_N4_30_PARTIAL.csv; exact distribution"
    t.method = ("alpha 0.01 transcribed (N 4 blank); alpha 0.05 exact for N 4-10 and 12, 1.6449 / sqrt(N - 1) for "
                "N 14-28, N 30 = 0.306")
    t.rounding = "3 decimals"
    published = {int(r["N"]): r["rs_one_tailed_0.01"] for r in read_csv("spearman_rs_N4_30_PARTIAL.csv")}
    for i, n in enumerate(t.rows):
        if n <= 12:
            t.set(i, 0, rank_corr.at(n, "0.05"), "c")
        elif n < 30:
            t.set(i, 0, round_dec(1.6449 / math.sqrt(n - 1), 3), "c")
        else:
            t.set(i, 0, dec("0.306"), "o")
        t.set(i, 1, dec(published[n]) if n in published else Decimal(-1), "t")
    return t


def rank_sum_records(alpha):
    records = []
    first = (2, 4) if alpha == "0.025" else (2, 5)
    records.append(first)
    records += [(2, n2) for n2 in range(6, 11)]
    records.append((3, 3) if alpha == "0.025" else None)
    records += [(3, n2) for n2 in range(4, 11)]
    for n1 in range(4, 11):
        records += [(n1, n2) for n2 in range(n1, 11)]
    return records


def build_rank_sum(name, alpha):
    recs = rank_sum_records(alpha)
    t = Table(name, list(range(len(recs))), ["N1", "N2", "T1", "T2"], integer=True)
    t.source = "wilcoxon_rank_sum_T1_T2.csv; exact distribution"
    t.method = ("n1 4-10 transcribed; n1 2-3 exact: T1 the attainable rank sum whose P(W <= T1) is nearest alpha "
                "(the file's own rule; the smaller on a tie), T2 = n1 (n1 + n2 + 1) - T1")
    t.rounding = "integers"
    published = {(int(r["n1"]), int(r["n2"])): r for r in read_csv("wilcoxon_rank_sum_T1_T2.csv")}
    for i, rec in enumerate(recs):
        if rec is None:
            for j in range(4):
                t.set(i, j, Decimal(-1), "c")
            continue
        n1, n2 = rec
        t.set(i, 0, Decimal(n1), "c")
        t.set(i, 1, Decimal(n2), "c")
        if (n1, n2) in published:
            r = published[(n1, n2)]
            t.set(i, 2, Decimal(int(r[f"T1_one_tailed_{alpha}"])), "t")
            t.set(i, 3, Decimal(int(r[f"T2_one_tailed_{alpha}"])), "t")
        else:
            t1, t2 = rank_sum_nearest(n1, n2, alpha)
            t.set(i, 2, Decimal(t1), "c")
            t.set(i, 3, Decimal(t2), "c")
    return t


# ---------------------------------------------------------------- checks

CHECK_ROWS = [
    ("TDistValues", 1, "1.000 3.078 6.314 12.706 31.821 63.657 127.321 318.3 636.619"),
    ("TDistValues", INF, "0.6745 1.2816 1.6449 1.96 2.3263 2.5758 2.807 3.0902 3.2905"),
    ("FOneTailed05", 1, "161 200 216 225", 4),
    ("FOneTailed01", 1, "4052 5000 5403 5625", 4),
    ("FOneTailed05", INF, "3.84 3.0 2.6", 3),
    ("FOneTailed01", INF, "6.63 4.61 3.78", 3),
    ("FTwoTailed05", 1, "647.8 799.5 864.2", 3),
    ("FTwoTailed01", 1, "16211 20000 21615", 3),
    ("CorrValues", 1, "0.707 0.951 0.988 0.997 1.0 1.0 1.0 1.0 1.0"),
    ("CorrValues", 1000, "0.021 0.041 0.052 0.062 0.073 0.081 0.089 0.098 0.104"),
    ("RankCorrValues", 4, "0.6 1.0 1.0 0 0 0 0 0 0"),
    ("ChiSquareValues", 1, "0.00004 0.00016 0.00098 0.0039 0.0158 0.102 0.455 1.32 2.71 3.84 5.02 6.63 7.88"),
    ("Fmax05", 4, "9.6 15.5 20.6 25.2 29.5 33.6 37.5 41.4 44.6 48.0 51.4"),
    ("Fmax01", 4, "23.2 37 49 59 69 79 89 97 106 113 120"),
    ("KendallW05", 3, "-1 -1 64.4 103.9 157.3"),
    ("KendallW01", 3, "-1 -1 75.6 122.8 185.6"),
    ("MultipleCorr05", 30, "0.349 0.426 0.476 0.514"),
    ("MultipleCorr01", 30, "0.449 0.514 0.558 0.591"),
    ("SpearmanRows", 4, "1.0 -1"),
    ("SpearmanRows", 5, "0.9 1.0"),
    ("SpearmanRows", 30, "0.306 0.432"),
    ("SignTestValues", 5, "-1 -1 0"),
    ("SignTestValues", 8, "0 0 1"),
    ("SignTestValues", 90, "32 35 36"),
    ("SignedRankValues", 6, "0 -1 -1"),
    ("SignedRankValues", 7, "2 0 -1"),
    ("SignedRankValues", 25, "89 77 68"),
    ("RankSum025", 0, "2 4 3 11"),
    ("RankSum025", 41, "10 10 79 131"),
    ("RankSum05", 0, "2 5 3 13"),
    ("RankSum05", 41, "10 10 83 127"),
]
CHECK_CELLS = [
    ("Q05", 1, 2, "17.969"), ("Q05", 1, 20, "59.558"), ("Q01", 1, 2, "90.024"), ("Q01", 1, 20, "297.997"),
    ("ZrRows", 100, "Zr", "0.549"), ("ZrRows", 199, "Zr", "2.994"),
    ("FOneTailed05", INF, INF, "1.0"), ("FOneTailed01", INF, INF, "1.0"),
    ("NormalCurveRows", 0, "Y", "0.39894"), ("NormalCurveRows", 0, "P", "0"),
    ("NormalCurveRows", 100, "Y", "0.24197"), ("NormalCurveRows", 100, "P", "0.34134"),
    ("NormalCurveRows", 196, "Y", "0.05844"), ("NormalCurveRows", 196, "P", "0.475"),
    ("NormalCurveRows", 399, "Y", "0.00014"), ("NormalCurveRows", 399, "P", "0.49997"),
    ("NormalCdfRows", 0, "Phi", "0.5"), ("NormalCdfRows", 100, "Phi", "0.8413"), ("NormalCdfRows", 196, "Phi", "0.975"),
    ("NormalCdfRows", 300, "Phi", "0.9987"), ("NormalCdfRows", 309, "Phi", "1.0"),
    ("StandardScoreRows", 0, "Fraction", "0.5"), ("StandardScoreRows", 1, "Fraction", "0.50400001"),
    ("StandardScoreRows", 100, "Fraction", "0.84130001"), ("StandardScoreRows", 200, "Fraction", "0.97724998"),
    ("StandardScoreRows", 300, "Fraction", "0.99865001"), ("StandardScoreRows", 400, "Fraction", "1.0"),
]


def check(tables):
    by = {t.name: t for t in tables}
    fails = []
    for entry in CHECK_ROWS:
        name, key, text = entry[:3]
        t = by[name]
        want = [Decimal(v) for v in text.split()]
        got = t.values[t.rows.index(key)]
        if len(entry) > 3:   # only the first columns are checked
            got = got[: entry[3]]
        if [Decimal(g) for g in got] != want:
            fails.append(f"{name} {key}: {got} != {want}")
    for name, row, col, text in CHECK_CELLS:
        t = by[name]
        if name.endswith("Rows"):
            got = t.values[row][t.cols.index(col)]
        else:
            got = t.at(row, col)
        if Decimal(got) != Decimal(text):
            fails.append(f"{name} {row}/{col}: {got} != {text}")
    # the infinite rows of the one-tailed F tables end in 1.0
    for name in ("FOneTailed05", "FOneTailed01"):
        if by[name].at(INF, INF) != 1:
            fails.append(f"{name} inf/inf")
    # every transcribed cell of a file still equals the file, except the overrides
    for r in read_csv("hartley_fmax.csv"):
        t = by["Fmax05" if r["alpha"] == "0.05" else "Fmax01"]
        for k in t.cols:
            i, j = t.rows.index(key_of(r["df"])), t.cols.index(k)
            if t.marks[i][j] == "t" and t.values[i][j] != Decimal(r[f"k{k}"]):
                fails.append(f"Fmax {r['df']} {k}")
    for r in read_csv("studentized_range_q.csv"):
        t = by["Q05" if r["upper_point"] == "0.05" else "Q01"]
        for k in t.cols:
            got = t.at(key_of(r["df"]), k)
            if got != Decimal(r[f"r{k}"]):
                fails.append(f"q {r['upper_point']} {r['df']} r{k}: computed {got}, printed {r[f'r{k}']}")
    sign = by["SignTestValues"]
    for r in read_csv("sign_test_N1_90_PARTIAL.csv"):
        for j, col in enumerate(["two_tailed_0.01", "two_tailed_0.05", "two_tailed_0.10"]):
            want = Decimal(int(r[col])) if r[col] else Decimal(-1)
            if sign.at(int(r["N"]), sign.cols[j]) != want:
                fails.append(f"sign test {r['N']} {col}")
    rc = by["RankCorrValues"]
    for r in read_csv("spearman_rs_n4_50_PARTIAL.csv"):
        for p, col in [("0.1", "P1_0.10"), ("0.05", "P1_0.05"), ("0.025", "P1_0.025"), ("0.01", "P1_0.01"),
                       ("0.005", "P1_0.005"), ("0.001", "P1_0.001")]:
            want = Decimal(r[col]) if r[col] else Decimal(0)
            if rc.at(int(r["n"]), p) != want:
                fails.append(f"rank correlation {r['n']} {p}: {rc.at(int(r['n']), p)} != {want}")
    # the exact tail reproduces the file's 0.001 cells where it is used
    for n, value in rc.tail_check.items():
        if rc.marks[rc.rows.index(n)][P1.index("0.001")] == "t" and round_dec(value, 3) != rc.at(n, "0.001"):
            fails.append(f"rank correlation {n} 0.001: exact tail {round_dec(value, 3)} != {rc.at(n, '0.001')}")
    sp = by["SpearmanRows"]
    for r in read_csv("spearman_rs_N4_30_PARTIAL.csv"):
        if sp.at(int(r["N"]), "A01") != Decimal(r["rs_one_tailed_0.01"]):
            fails.append(f"Spearman {r['N']}")
    for name, alpha in (("RankSum025", "0.025"), ("RankSum05", "0.05")):
        t = by[name]
        published = {(int(r["n1"]), int(r["n2"])): r for r in read_csv("wilcoxon_rank_sum_T1_T2.csv")}
        for i in range(len(t.rows)):
            key = (int(t.values[i][0]), int(t.values[i][1]))
            if key in published:
                r = published[key]
                printed = (int(r[f"T1_one_tailed_{alpha}"]), int(r[f"T2_one_tailed_{alpha}"]))
                if (int(t.values[i][2]), int(t.values[i][3])) != printed:
                    fails.append(f"{name} {key}")
                # the rule that fills n1 2-3 is the file's own
                if rank_sum_nearest(*key, alpha) != printed:
                    fails.append(f"{name} {key}: the nearest-level rule gives {rank_sum_nearest(*key, alpha)}")
    if fails:
        raise CheckFailed("\n".join(fails))


# ---------------------------------------------------------------- output

CPP_HEAD = """// Generated by tools/tables/make_tables.py; do not edit by hand.
#include "tables/stats_table.h"

namespace fw {

"""


def cpp_keys(name, keys):
    return f"const int {name}[{len(keys)}] = {{{', '.join(str(k) for k in keys)}}};\n"


def cpp_levels(name, levels):
    return f"const double {name}[{len(levels)}] = {{{', '.join(literal(Decimal(v)) for v in levels)}}};\n"


def cpp_grid(t, ctype="double"):
    lines = [f"const {ctype} {t.name}[{len(t.rows)}][{len(t.cols)}] = {{"]
    for row in t.values:
        lines.append("    {" + ", ".join(literal(v, t.integer) for v in row) + "},")
    lines.append("};\n")
    return "\n".join(lines)


def cpp_records(t, ctype, integer=False):
    lines = [f"const {ctype} {t.name}[{len(t.rows)}] = {{"]
    for row in t.values:
        lines.append("    {" + ", ".join(literal(v, integer) for v in row) + "},")
    lines.append("};\n")
    return "\n".join(lines)


def render_cpp(tables):
    by = {t.name: t for t in tables}
    parts = [CPP_HEAD]
    for name, keys in KEYS.items():
        parts.append(cpp_keys(name, keys))
    for name, levels in DOUBLE_LEVELS.items():
        parts.append(cpp_levels(name, levels))
    parts.append("\n")
    for name in ("TDistValues", "FOneTailed05", "FOneTailed01", "FTwoTailed05", "FTwoTailed01", "CorrValues",
                 "RankCorrValues", "ChiSquareValues", "Fmax05", "Fmax01", "Q05", "Q01", "KendallW05", "KendallW01",
                 "MultipleCorr05", "MultipleCorr01"):
        parts.append(cpp_grid(by[name]))
    parts.append(cpp_grid(by["SignTestValues"], "int"))
    parts.append(cpp_grid(by["SignedRankValues"], "int"))
    parts.append(cpp_records(by["NormalCurveRows"], "TNormalCurveRow"))
    parts.append(cpp_records(by["NormalCdfRows"], "TNormalCdfRow"))
    parts.append(cpp_records(by["ZrRows"], "TZrRow"))
    parts.append(cpp_records(by["StandardScoreRows"], "TStandardScoreRow"))
    parts.append(cpp_records(by["SpearmanRows"], "TSpearmanRow"))
    parts.append(cpp_records(by["RankSum025"], "TRankSumRecord", True))
    parts.append(cpp_records(by["RankSum05"], "TRankSumRecord", True))
    parts.append("} // namespace fw\n")
    return "".join(parts)


def render_csv(t):
    buf = io.StringIO()
    w = csv.writer(buf, lineterminator="\n")
    w.writerow(["key"] + [str(c) for c in t.cols])
    for key, row in zip(t.rows, t.values):
        w.writerow(["inf" if key == INF else str(key)] + [literal(v, t.integer) for v in row])
    return buf.getvalue()


def render_provenance(tables, seconds):
    lines = ["# Provenance of the reference table data", "",
             "Written by make_tables.py together with src/tables/table_data.cpp and out/*.csv. The published files",
             "are under published/ (SOURCES.md names their sources). Cells: computed, transcribed, overridden; blank",
             "cells are counted within those.", "",
             "| table | source | method | rounding | computed | transcribed | overridden | blank |",
             "|---|---|---|---|---|---|---|---|"]
    for t in tables:
        c = t.counts()
        lines.append(f"| `{t.name}` | {t.source} | {t.method} | {t.rounding} | {c['c']} | {c['t']} | {c['o']} | {c['b']} |")
    lines += ["", "## Overridden cells", ""]
    for t in tables:
        for i, key in enumerate(t.rows):
            for j, col in enumerate(t.cols):
                if t.marks[i][j] == "o":
                    k = "inf" if key == INF else key
                    lines.append(f"- `{t.name}` row {k}, column {col}: {literal(t.values[i][j], t.integer)}")
    lines += ["", "## Notes", "",
              "- The alpha 0.05 q table is computed and equals every cell of studentized_range_q.csv at 0.05; at 0.01",
              "  it equals the file's df 1 row.",
              "- The rank-correlation table's exact part (n 4-17) equals every cell of spearman_rs_n4_50_PARTIAL.csv",
              "  for those n, and the exact tail of n 18-21 its 0.001 cells; the Edgeworth series reproduces all of",
              "  the file's cells for n 18-46 as well, but not every exact tail cell at 0.0025 and 0.0005.",
              "- The rank-sum rule for n1 2-3 (exact, the T1 whose lower-tail probability is nearest the level)",
              "  reproduces every T1 and T2 of wilcoxon_rank_sum_T1_T2.csv and the check rows (2, 4) and (2, 5).",
              "- Fmax at alpha 0.05, df 4, k 9 is 41.4: the file's 41.1 is a misprint.",
              f"- Last full run: {seconds:.0f} s.", ""]
    return "\n".join(lines)


def build_all():
    tables = [build_t(), build_normal_curve()]
    tables += [build_f("FOneTailed05", "FOneTailedDf2", "FOneTailedDf1", 0.05, 3, 1000),
               build_f("FOneTailed01", "FOneTailedDf2", "FOneTailedDf1", 0.01, 3, 1000),
               build_f("FTwoTailed05", "FTwoTailedDf2", "FTwoTailedDf1", 0.025, 4, 10000, 2),
               build_f("FTwoTailed01", "FTwoTailedDf2", "FTwoTailedDf1", 0.005, 4, 10000, 2)]
    tables += [build_corr()]
    rank_corr = build_rank_corr()
    tables += [rank_corr, build_chi(), build_fmax("Fmax05", "0.05"), build_fmax("Fmax01", "0.01")]
    tails = {r: RangeTails(r) for r in KEYS["QR"]}
    tables += [build_q("Q05", 0.05, tails), build_q("Q01", 0.01, tails)]
    tables += [build_zr(), build_kendall("KendallW05", 0.05), build_kendall("KendallW01", 0.01),
               build_multiple_corr("MultipleCorr05", 0.05), build_multiple_corr("MultipleCorr01", 0.01),
               build_spearman(rank_corr), build_rank_sum("RankSum025", "0.025"), build_rank_sum("RankSum05", "0.05"),
               build_sign_test(), build_signed_rank(), build_normal_cdf(), build_standard_score()]
    return tables


def main():
    checking = "--check" in sys.argv[1:]
    start = time.time()
    tables = build_all()
    check(tables)
    files = {CPP: render_cpp(tables)}
    for t in tables:
        files[os.path.join(OUT, t.name + ".csv")] = render_csv(t)
    seconds = time.time() - start
    if checking:
        stale = []
        for path, text in files.items():
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() != text:
                        stale.append(path)
            except FileNotFoundError:
                stale.append(path)
        if stale:
            print("differs from a fresh run:\n  " + "\n  ".join(stale))
            return 1
        print(f"all {len(files)} files match a fresh run ({seconds:.0f} s)")
        return 0
    files[PROVENANCE] = render_provenance(tables, seconds)
    os.makedirs(OUT, exist_ok=True)
    for path, text in files.items():
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    print(f"wrote {len(files)} files in {seconds:.0f} s")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except CheckFailed as e:
        print("check failed, nothing written:\n" + str(e))
        sys.exit(2)
