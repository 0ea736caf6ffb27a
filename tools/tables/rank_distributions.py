"""Exact and approximate null distributions of rank statistics for the table generator."""

import math
from fractions import Fraction
from functools import lru_cache

from numerics import norm_cdf

LIMB = 50   # bits per coefficient: n! < 2**50 for n <= 17


@lru_cache(maxsize=None)
def spearman_counts(n):
    """Number of permutations of n ranks with each value of S = sum d^2, for S = 0 .. n(n^2-1)/6 (the lower half)."""
    half = n * (n * n - 1) // 6
    cut = (half + 1) * LIMB
    keep = (1 << cut) - 1
    level = {0: 1}   # mask of used values -> polynomial in S packed into one integer
    for i in range(n):
        nxt = {}
        for mask, poly in level.items():
            for v in range(n):
                bit = 1 << v
                if mask & bit:
                    continue
                shifted = (poly << ((i - v) * (i - v) * LIMB)) & keep
                key = mask | bit
                nxt[key] = nxt.get(key, 0) + shifted
        level = nxt
    poly = level[(1 << n) - 1]
    unit = (1 << LIMB) - 1
    return [(poly >> (s * LIMB)) & unit for s in range(half + 1)]


def spearman_exact_lower(n, s):
    """P(S <= s), exact, for s up to the mean."""
    counts = spearman_counts(n)
    return sum(counts[: s + 1]) / math.factorial(n)


def spearman_lower_counts(n, cap):
    """Number of permutations of n ranks with each value of S = sum d^2, for S = 0 .. cap.

    Positions are filled in order over subsets of the used values, as in spearman_counts, but a subset
    is dropped once the cheapest completion of its remaining positions (the remaining values in order)
    passes cap, and each polynomial is cut at what the remaining positions leave room for; that keeps
    the lower tail of n up to the low twenties within reach."""
    limb = math.factorial(n).bit_length() + 1
    level = {0: 1}
    for i in range(n):
        nxt = {}
        for mask, poly in level.items():
            for v in range(n):
                bit = 1 << v
                if not mask & bit:
                    key = mask | bit
                    nxt[key] = nxt.get(key, 0) + (poly << ((i - v) * (i - v) * limb))
        level = {}
        for mask, poly in nxt.items():
            rest = [v for v in range(n) if not mask >> v & 1]
            room = cap - sum((p - v) * (p - v) for p, v in enumerate(rest, i + 1))
            if room >= 0:
                poly &= (1 << ((room + 1) * limb)) - 1
                if poly:
                    level[mask] = poly
    poly = level.get((1 << n) - 1, 0)
    unit = (1 << limb) - 1
    return [(poly >> (s * limb)) & unit for s in range(cap + 1)]


# Edgeworth coefficients of algorithm AS 89 (Best and Roberts, 1975).
_C = (0.2274, 0.2531, 0.1745, 0.0758, 0.1033, 0.3932, 0.0879, 0.0151, 0.0072, 0.0831, 0.0131, 4.6e-4)


def as89_upper(n, s):
    """P(S >= s) by the Edgeworth series of AS 89 (n >= 7)."""
    c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12 = _C
    if s <= 0:
        return 1.0
    if s > n * (n * n - 1) // 3:
        return 0.0
    js = s + (s % 2)
    y = float(n)
    b = 1 / y
    x = (6.0 * (js - 1) * b / (y * y - 1) - 1) * math.sqrt(y - 1)
    y = x * x
    u = x * b * (c1 + b * (c2 + c3 * b) + y * (-c4 + b * (c5 + c6 * b) - y * b * (c7 + c8 * b - y * (c9 - c10 * b + y * b * (c11 - c12 * y)))))
    p = u / math.exp(y / 2) + (1 - norm_cdf(x))
    return min(1.0, max(0.0, p))


def spearman_critical(n, alpha, exact):
    """Smallest attainable r with P(R >= r) <= alpha, or None. P(R >= r) = P(S <= s)."""
    total = n * (n * n - 1) // 3
    best = None
    for s in range(0, total // 2 + 1, 2):
        p = spearman_exact_lower(n, s) if exact else as89_upper(n, total - s)
        if p <= alpha:
            best = s
        else:
            break
    if best is None:
        return None
    return 1 - 6 * best / (n ** 3 - n)


@lru_cache(maxsize=None)
def _u_counts(n1, n2):
    """Number of arrangements of two samples of sizes n1, n2 with each Mann-Whitney U = 0 .. n1 n2."""
    counts = [[[1] if i == 0 or j == 0 else None for j in range(n2 + 1)] for i in range(n1 + 1)]
    for i in range(1, n1 + 1):
        for j in range(1, n2 + 1):
            # the largest value belongs to the first sample (U grows by j) or to the second
            a, b = counts[i - 1][j], counts[i][j - 1]
            c = [0] * (i * j + 1)
            for u, k in enumerate(a):
                c[u + j] += k
            for u, k in enumerate(b):
                c[u] += k
            counts[i][j] = c
    return counts[n1][n2]


def rank_sum_lower(n1, n2, t):
    """P(W <= t) as a fraction, W the rank sum of the sample of size n1."""
    counts = _u_counts(n1, n2)
    u = t - n1 * (n1 + 1) // 2
    return Fraction(sum(counts[: max(u + 1, 0)]), math.comb(n1 + n2, n1))


def rank_sum_nearest(n1, n2, alpha):
    """T1: the attainable rank sum whose lower-tail probability P(W <= T1) is nearest alpha (the smaller
    on a tie); T2 = n1 (n1 + n2 + 1) - T1."""
    a = Fraction(alpha)
    lowest = n1 * (n1 + 1) // 2
    best = None
    for t in range(lowest, n1 * (n1 + n2 + 1) // 2 + 1):
        gap = abs(rank_sum_lower(n1, n2, t) - a)
        if best is None or gap < best[0]:
            best = (gap, t)
    return best[1], n1 * (n1 + n2 + 1) - best[1]


def spearman_critical_tail(n, alphas):
    """Exact critical values at small levels from the lower-tail counts: for each alpha the smallest
    attainable r with P(R >= r) <= alpha, or None. The counts reach a little past the series' estimate
    for the largest alpha, and further when that is not enough."""
    m = n ** 3 - n
    total = math.factorial(n)
    top = max(alphas, key=Fraction)
    estimate = spearman_critical(n, float(top), exact=False)
    cap = (0 if estimate is None else round((1 - estimate) * m / 6)) + 20
    while True:
        counts = spearman_lower_counts(n, cap)
        found = {}
        for alpha in alphas:
            a = Fraction(alpha)
            cumulative, best = 0, None
            for s in range(0, cap + 1, 2):
                cumulative += counts[s]
                if Fraction(cumulative, total) > a:
                    found[alpha] = None if best is None else 1 - 6 * best / m
                    break
                best = s
        if len(found) == len(alphas):
            return found
        cap += 40
