#pragma once
// Statistics primitives shared by the engine, the item analysis and the two-sample check:
// moments, the incomplete beta function, t and F tests, modes, the composite score, rounding,
// and the descending sort and competition ranking of scores. Plain re-entrant routines.

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace fw {

struct TMomentResult {
    double Mean = 0;
    double AvgDev = 0;    // mean absolute deviation from the mean
    double StdDev = 0;    // sqrt(Variance)
    double Variance = 0;  // divisor n - 1
    double Skew = 0;
    double Kurtosis = 0;  // excess kurtosis
};

struct TTestResult {
    int N1 = 0;
    int N2 = 0;
    double Mean1 = 0;
    double Mean2 = 0;
    double Var1 = 0;  // divisor n - 1
    double Var2 = 0;
    double DF = 0;    // degrees of freedom of the t test
    double DF1 = 0;   // numerator degrees of freedom of the F test
    double DF2 = 0;   // denominator degrees of freedom of the F test
    double PF1 = 0;   // upper-tail probability of the F ratio
    double PF2 = 0;   // the other tail term of the F test
    double Stat = 0;  // statistic of the last test run (F, then t)
    double P = 0;     // two-sided significance of the last test run
};

// The modes of a sample.
struct TModel {
    std::vector<double> Values;  // in the order their runs occur in the sample
    int Count = 0;               // frequency; 0 = no mode
    QString Text;                // values last to first as "0.##", blank-joined, then "(Count)"
};

struct TRankItem {
    int Id = 0;       // the caller's key
    double Value = 0;
    int Rank = 0;     // competition rank from 1, written by RankDescending
};

// Mean, deviations, skew and excess kurtosis. False for fewer than two values (r untouched) and
// for a zero variance (Mean, AvgDev, Variance, StdDev set; Skew and Kurtosis hold the raw sums).
bool Moment(std::span<const double> sample, TMomentResult &r);

// Mean and variance (divisor n - 1). False, with both left 0, for fewer than two values or a
// non-finite result.
bool MeanVariance(std::span<const double> sample, double &mean, double &variance);

// ln Gamma(x) for x > 0 (six-term Lanczos series).
double LnGamma(double x);

// Continued fraction of the incomplete beta function, at most 100 terms to a relative 3e-7; error
// is empty on success.
double BetaContFrac(QString &error, double a, double b, double x);

// Regularized incomplete beta I_x(a, b); error is empty on success. Where BetaContFrac's 100 terms
// are not enough (a and b of tens of thousands near the mean), the fraction is taken by the modified
// Lentz method to convergence instead.
double IncompleteBeta(QString &error, double a, double b, double x);

// The tests read N1, N2, Mean1, Mean2, Var1 and Var2 from r (TwoSampleTest fills them) and write
// their figures only on success; they return false rather than leave a NaN or infinity in r.
bool StudentT(std::span<const double> sample1, std::span<const double> sample2, TTestResult &r);
bool WelchT(std::span<const double> sample1, std::span<const double> sample2, TTestResult &r);
// Pairs the first N1 values of both samples.
bool PairedT(std::span<const double> sample1, std::span<const double> sample2, TTestResult &r);
bool FTest(std::span<const double> sample1, std::span<const double> sample2, TTestResult &r);

// Equal sizes: paired t test. Otherwise the F test picks the pooled (P >= alpha) or the Welch
// (P < alpha) t test. r is reset first.
bool TwoSampleTest(std::span<const double> sample1, std::span<const double> sample2,
                   TTestResult &r, double alpha);

// Modes of a sorted sample (ascending or descending). True when a mode was found.
bool FindModes(std::span<const double> sorted, TModel &model);

// (PassRate * 100 + Average) * 0.4 + ExcellentRate * 100 * 0.2; rates as fractions.
double CompositeScore(double average, double passRate, double excellentRate);

// Integer part (toward zero), plus 1 when the fractional part is at least 0.5 (-2.5 gives -2).
std::int64_t RoundHalfUp(double x);

// Largest first; values equal by the tolerance rule keep their order.
void SortDescending(std::span<double> values);

// Sorts by Value, largest first (ties keep their order), and writes competition ranks
// (95, 90, 90, 85 get 1, 2, 2, 4).
void RankDescending(std::span<TRankItem> items);
// The same, sorting through scratch (kept for the next call) instead of a fresh block.
void RankDescending(std::span<TRankItem> items, std::vector<TRankItem> &scratch);

} // namespace fw
