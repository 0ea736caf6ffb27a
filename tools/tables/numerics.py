"""Distribution functions and quantiles for the table generator (Python standard library only).

Everything works in double precision; quantiles are found by bisection on a monotone distribution
function to full double accuracy, so the tables' 3 to 5 significant digits are never in doubt.
"""

import math
from statistics import NormalDist

_N = NormalDist()


def norm_pdf(z):
    return math.exp(-0.5 * z * z) / math.sqrt(2 * math.pi)


def norm_cdf(z):
    return 0.5 * math.erfc(-z / math.sqrt(2))


def norm_ppf(p):
    return _N.inv_cdf(p)


def _betacf(a, b, x):
    """Continued fraction of the incomplete beta function (modified Lentz)."""
    tiny = 1e-300
    qab, qap, qam = a + b, a + 1, a - 1
    c, d = 1.0, 1 - qab * x / qap
    d = tiny if abs(d) < tiny else d
    d = 1 / d
    h = d
    for m in range(1, 10000):
        m2 = 2 * m
        aa = m * (b - m) * x / ((qam + m2) * (a + m2))
        d = 1 + aa * d
        d = tiny if abs(d) < tiny else d
        c = 1 + aa / c
        c = tiny if abs(c) < tiny else c
        d = 1 / d
        h *= d * c
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2))
        d = 1 + aa * d
        d = tiny if abs(d) < tiny else d
        c = 1 + aa / c
        c = tiny if abs(c) < tiny else c
        d = 1 / d
        de = d * c
        h *= de
        if abs(de - 1) < 1e-16:
            return h
    raise ArithmeticError("incomplete beta did not converge")


def betainc(a, b, x):
    """Regularised incomplete beta I_x(a, b)."""
    if x <= 0:
        return 0.0
    if x >= 1:
        return 1.0
    lbt = math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b) + a * math.log(x) + b * math.log1p(-x)
    if x < (a + 1) / (a + b + 2):
        return math.exp(lbt) * _betacf(a, b, x) / a
    return 1 - math.exp(lbt) * _betacf(b, a, 1 - x) / b


def gammainc_upper(a, x):
    """Regularised upper incomplete gamma Q(a, x)."""
    if x <= 0:
        return 1.0
    lead = a * math.log(x) - x - math.lgamma(a)
    if x < a + 1:
        s = term = 1 / a
        n = a
        for _ in range(100000):
            n += 1
            term *= x / n
            s += term
            if abs(term) < abs(s) * 1e-17:
                break
        return 1 - s * math.exp(lead)
    tiny = 1e-300
    b = x + 1 - a
    c = 1 / tiny
    d = 1 / b
    h = d
    for i in range(1, 100000):
        an = -i * (i - a)
        b += 2
        d = an * d + b
        d = tiny if abs(d) < tiny else d
        c = b + an / c
        c = tiny if abs(c) < tiny else c
        d = 1 / d
        de = d * c
        h *= de
        if abs(de - 1) < 1e-16:
            break
    return math.exp(lead) * h


def solve_increasing(f, target, lo, hi):
    """x with f(x) = target for an increasing f, by bisection (geometric while the bracket is wide)."""
    while f(hi) < target:
        hi *= 2
    for _ in range(400):
        mid = math.sqrt(lo * hi) if lo > 0 and hi / lo > 4 else 0.5 * (lo + hi)
        if mid <= lo or mid >= hi:
            break
        if f(mid) < target:
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi)


def t_upper(df, p):
    """t with P(T > t) = p (df may be any positive real)."""
    # P(T > t) = I_{df/(df+t^2)}(df/2, 1/2) / 2 for t > 0: decreasing in t.
    return solve_increasing(lambda t: -0.5 * betainc(df / 2, 0.5, df / (df + t * t)), -p, 1e-12, 10.0)


def f_upper(d1, d2, p):
    """F with P(F > x) = p; d1 or d2 may be math.inf."""
    if math.isinf(d1) and math.isinf(d2):
        return 1.0
    if math.isinf(d2):
        return chi2_upper(d1, p) / d1
    if math.isinf(d1):
        return d2 / chi2_upper(d2, 1 - p)
    # P(F > x) = I_{d2/(d2+d1 x)}(d2/2, d1/2)
    return solve_increasing(lambda x: -betainc(d2 / 2, d1 / 2, d2 / (d2 + d1 * x)), -p, 1e-12, 10.0)


def chi2_upper(df, p):
    """x with P(chi2_df > x) = p."""
    return solve_increasing(lambda x: -gammainc_upper(df / 2, x / 2), -p, 1e-12, float(df) + 10)


def binom_cdf(n, x):
    """P(X <= x) for X ~ Binomial(n, 1/2), exact as a fraction."""
    from fractions import Fraction
    return Fraction(sum(math.comb(n, k) for k in range(x + 1)), 2 ** n)


# ---- studentized range

def _legendre_nodes(m):
    """Gauss-Legendre nodes and weights on [-1, 1]."""
    nodes = []
    for i in range(1, m + 1):
        x = math.cos(math.pi * (i - 0.25) / (m + 0.5))
        for _ in range(100):
            p0, p1 = 1.0, x
            for k in range(2, m + 1):
                p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
            dp = m * (x * p1 - p0) / (x * x - 1)
            dx = p1 / dp
            x -= dx
            if abs(dx) < 1e-16:
                break
        nodes.append((x, 2 / ((1 - x * x) * dp * dp)))
    return nodes


_GL = _legendre_nodes(12)


def _panels(a, b, width):
    n = max(1, int(math.ceil((b - a) / width)))
    h = (b - a) / n
    pts = []
    for i in range(n):
        lo = a + i * h
        for x, w in _GL:
            pts.append((lo + (x + 1) * h / 2, w * h / 2))
    return pts


_Z = _panels(-9.0, 9.0, 0.5)
_ZPHI = [(z, w * norm_pdf(z), norm_cdf(z)) for z, w in _Z]


def range_tail(k, w):
    """P(range of k standard normals > w)."""
    if w <= 0:
        return 1.0
    s = 0.0
    for z, wz, cz in _ZPHI:
        d = norm_cdf(z + w) - cz
        s += wz * d ** (k - 1)
    return max(0.0, 1 - k * s)


class RangeTails:
    """1 - W(u) on fixed nodes in u, for one k: reused for every error df."""

    U_MAX = 20.0

    def __init__(self, k):
        self.k = k
        self.nodes = [(u, wu, range_tail(k, u)) for u, wu in _panels(0.0, self.U_MAX, 0.1)]

    def tail(self, q, df):
        """P(Q > q) for the studentized range with k means and df error degrees of freedom."""
        if math.isinf(df):
            return range_tail(self.k, q)
        # s = sqrt(chi2_df / df); u = q s; density of s in logs.
        half = df / 2
        logc = half * math.log(df) - math.lgamma(half) - (half - 1) * math.log(2)
        total = 0.0
        for u, wu, t in self.nodes:
            s = u / q
            total += wu * t * math.exp(logc + (df - 1) * math.log(s) - half * s * s) / q
        # beyond U_MAX the range tail is below 1e-30; below the first node the density adds nothing
        return total

    def upper(self, df, p):
        """q with P(Q > q) = p: regula falsi (Illinois) on log P(Q > q) - log p."""
        g = lambda q: math.log(max(self.tail(q, df), 1e-300)) - math.log(p)
        a, b = 0.5, 2.0
        ga, gb = g(a), g(b)
        while gb > 0:
            a, ga = b, gb
            b *= 2
            gb = g(b)
        side = 0
        for _ in range(200):
            c = (a * gb - b * ga) / (gb - ga)
            gc = g(c)
            if abs(b - a) < 1e-11 * c or gc == 0:
                return c
            if gc * gb < 0:
                a, ga = b, gb
                side = 0
            else:
                if side == 1:
                    ga /= 2
                side = 1
            b, gb = c, gc
        return c
