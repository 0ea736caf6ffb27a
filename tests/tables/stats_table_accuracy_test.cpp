// The computed tables against an independent method: the closed forms of the t and chi-square
// distributions for whole degrees of freedom (Abramowitz and Stegun 26.7.3-4 and 26.4.4-5), inverted
// by bisection. Every stored value must lie within half a unit of its last printed decimal.

#include "tables/stats_table.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace fw;

namespace {

double NormalUpper(double z) { return 0.5 * std::erfc(z / std::numbers::sqrt2); }

// P(T > t) for t >= 0 and whole df.
double TUpper(int df, double t)
{
    const double theta = std::atan(t / std::sqrt(double(df)));
    const double c2 = std::cos(theta) * std::cos(theta);
    double a;   // P(|T| < t)
    if (df % 2 == 1) {
        double sum = 0, term = std::cos(theta);
        for (int k = 3; k <= df; k += 2) {
            sum += term;
            term *= c2 * (k - 1) / k;
        }
        a = 2 / std::numbers::pi * (theta + (df > 1 ? std::sin(theta) * sum : 0));
    } else {
        double sum = 0, term = 1;
        for (int k = 2; k <= df; k += 2) {
            sum += term;
            term *= c2 * (k - 1) / k;
        }
        a = std::sin(theta) * sum;
    }
    return (1 - a) / 2;
}

// P(chi2 > x) for whole df.
double ChiUpper(int df, double x)
{
    if (df % 2 == 0) {
        double sum = 0, term = 1;
        for (int k = 0; k < df / 2; ++k) {
            sum += term;
            term *= x / 2 / (k + 1);
        }
        return std::exp(-x / 2) * sum;
    }
    const double s = std::sqrt(x);
    double sum = 0, term = s;
    for (int r = 1; r <= (df - 1) / 2; ++r) {
        sum += term;
        term *= x / (2 * r + 1);
    }
    return 2 * NormalUpper(s) + 2 * std::exp(-x / 2) / std::sqrt(2 * std::numbers::pi) * sum;
}

// x with upper(x) = p for a decreasing upper tail.
template <typename F>
double Invert(F upper, double p, double hi)
{
    double lo = 0;
    while (upper(hi) > p)
        hi *= 2;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (upper(mid) > p ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

double HalfUnit(int decimals) { return 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9); }

// The decimals the chi-square table prints a value with.
int ChiDecimals(double v)
{
    if (v >= 1)
        return 2;
    if (v >= 0.01)
        return 3 - 1 - int(std::floor(std::log10(v)));
    return std::min(5, 2 - 1 - int(std::floor(std::log10(v))));
}

} // namespace

TEST(StatsTableAccuracy, TAndCorrelationAgainstTheClosedForm)
{
    for (int i = 0; i < 50; ++i) {
        for (int j = 0; j < 9; ++j) {
            const double p = P1Levels[j];
            if (TDistDf[i] == kInfinity) {
                const double z = Invert(NormalUpper, p, 5);
                EXPECT_NEAR(TDistValues[i][j], z, HalfUnit(4)) << "inf " << p;
                continue;
            }
            const int df = TDistDf[i];
            const double t = Invert([df](double x) { return TUpper(df, x); }, p, 10);
            if (!(df == 1 && p == 0.001)) {   // printed 318.3
                EXPECT_NEAR(TDistValues[i][j], t, HalfUnit(3)) << "df " << df << " P(1) " << p;
            }
        }
    }
    for (int i = 0; i < 101; ++i) {
        const int df = CorrDf[i];
        for (int j = 0; j < 9; ++j) {
            const double t = Invert([df](double x) { return TUpper(df, x); }, P1Levels[j], 10);
            EXPECT_NEAR(CorrValues[i][j], t / std::sqrt(t * t + df), HalfUnit(3)) << "df " << df << " " << j;
        }
    }
}

TEST(StatsTableAccuracy, ChiSquareAndFLimitsAgainstTheClosedForm)
{
    for (int i = 0; i < 37; ++i) {
        const int df = ChiSquareDf[i];
        for (int j = 0; j < 13; ++j) {
            const double x = Invert([df](double v) { return ChiUpper(df, v); }, ChiSquareP[j], df + 10.0);
            EXPECT_NEAR(ChiSquareValues[i][j], x, HalfUnit(ChiDecimals(x))) << "df " << df << " P " << ChiSquareP[j];
        }
    }
    // F(1, df) is t(df) squared at half the level; F(df1, inf) is chi-square / df1 (three significant digits).
    for (int i = 0; i < 49; ++i) {
        const int df = FOneTailedDf2[i];
        for (auto [alpha, table] : {std::pair{0.05, FOneTailed05}, std::pair{0.01, FOneTailed01}}) {
            const double t = Invert([df](double x) { return TUpper(df, x); }, alpha / 2, 10);
            const double f = t * t;
            const double unit = f >= 1000 ? 0.5 : 0.5 * std::pow(10.0, std::floor(std::log10(f)) - 2);
            EXPECT_NEAR(table[i][0], f, unit * (1 + 1e-9)) << "F(1, " << df << ") " << alpha;
        }
    }
    for (int j = 0; j < 29; ++j) {
        const int df1 = FOneTailedDf1[j];
        const double x = Invert([df1](double v) { return ChiUpper(df1, v); }, 0.05, df1 + 10.0) / df1;
        const double unit = 0.5 * std::pow(10.0, std::floor(std::log10(x)) - 2);
        EXPECT_NEAR(FOneTailed05[49][j], x, unit * (1 + 1e-9)) << "F(" << df1 << ", inf)";
    }
}

TEST(StatsTableAccuracy, NormalTablesAndZr)
{
    for (const TNormalCurveRow &r : NormalCurveRows) {
        EXPECT_NEAR(r.Y, std::exp(-r.Z * r.Z / 2) / std::sqrt(2 * std::numbers::pi), HalfUnit(5)) << r.Z;
        EXPECT_NEAR(r.P, 0.5 - NormalUpper(r.Z), HalfUnit(5)) << r.Z;
    }
    for (const TNormalCdfRow &r : NormalCdfRows)
        EXPECT_NEAR(r.Phi, 1 - NormalUpper(r.Z), HalfUnit(4)) << r.Z;
    for (const TZrRow &r : ZrRows)
        EXPECT_NEAR(r.Zr, std::atanh(r.R), HalfUnit(3)) << r.R;
    for (const TStandardScoreRow &r : StandardScoreRows) {
        if (r.T == 900)
            continue;   // printed as 1
        const double phi = 1 - NormalUpper((r.T - 500) / 100);
        const int decimals = r.T < 629 ? 4 : r.T < 733 ? 5 : r.T < 810 ? 6 : 8;
        // plus half a single-precision step near 1 (2^-25) and the rounding to 8 decimals
        EXPECT_NEAR(r.Fraction, phi, HalfUnit(decimals) + 3e-8 + 5e-9) << r.T;
    }
}
