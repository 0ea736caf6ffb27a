#pragma once
// Score comparison with a tolerance: two values are equal when they differ by at most
// max(1E-12, 1E-12 * the smaller magnitude); a value is zero when |v| <= 1E-12.
// Every comparison of scores, lines, bounds, means and standard scores goes through these.

#include <algorithm>
#include <cmath>

namespace fw {

inline constexpr double kScoreEpsilon = 1e-12;

inline bool SameValue(double a, double b)
{
    const double tol = std::max(kScoreEpsilon, kScoreEpsilon * std::min(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) <= tol;
}
inline bool IsZeroValue(double v) { return std::fabs(v) <= kScoreEpsilon; }
inline bool LessValue(double a, double b) { return a < b && !SameValue(a, b); }
inline bool GreaterValue(double a, double b) { return a > b && !SameValue(a, b); }
inline bool LessOrSame(double a, double b) { return a < b || SameValue(a, b); }
inline bool GreaterOrSame(double a, double b) { return a > b || SameValue(a, b); }
// -1, 0 or 1 by the tolerance rule.
inline int CompareValue(double a, double b) { return SameValue(a, b) ? 0 : (a < b ? -1 : 1); }

} // namespace fw
