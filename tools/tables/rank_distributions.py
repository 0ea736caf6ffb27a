"""Exact and approximate null distributions of rank statistics for the table generator."""

import math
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
