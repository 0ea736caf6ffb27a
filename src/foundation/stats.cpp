/*
 * Computes descriptive statistics, the regularized incomplete beta function and the two-sample
 * tests built on it, modes, a weighted score, rounding and descending ranks. TwoSampleTest drives
 * the tests. It fills sizes, means and variances into a TTestResult, and PairedT, FTest, StudentT
 * and WelchT then read those figures from it instead of recomputing them. IncompleteBeta takes its
 * prefactor from LnGamma and its fraction from BetaContFrac, falling back to LentzBetaContFrac
 * when 100 terms are not enough. RankDescending tries a counting sort for half-point values before
 * a stable comparison sort.
 */
#include "foundation/stats.h"

#include "foundation/compare.h"
#include "foundation/large_blocks.h"
#include "foundation/number_format.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fw {

namespace {

// These texts double as flags: a routine sets one first and clears it on success, so a non-empty
// error means failure.
const QString kBetaRangeError = QStringLiteral("X 的值域为[0,1]");
const QString kBetaIterError = QStringLiteral("A 或 B 太大，或者 ITMAX 太小");

bool AllFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The continued fraction of BetaContFrac by the modified Lentz method, to double precision and with
// as many terms as it takes (about sqrt(max(a, b)) near the mean), for the large a and b where 100
// terms are not enough. NaN when even that does not converge.
double LentzBetaContFrac(double a, double b, double x)
{
    constexpr double kTiny = 1e-300, kEps = 1e-15;
    constexpr int kMaxTerms = 1000000;
    // Keeps denominators away from zero. Each pass multiplies in the two partial fractions of term
    // m, and the loop ends when the second of them changes h by less than kEps.
    const auto guard = [](double v) { return std::fabs(v) < kTiny ? kTiny : v; };
    const double qab = a + b, qap = a + 1, qam = a - 1;
    double c = 1, d = 1 / guard(1 - qab * x / qap);
    double h = d;
    for (int m = 1; m <= kMaxTerms; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1 / guard(1 + aa * d);
        c = guard(1 + aa / c);
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1 / guard(1 + aa * d);
        c = guard(1 + aa / c);
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < kEps)
            return h;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// Two-sided significance of t with df degrees of freedom; error as IncompleteBeta gives it.
double TwoSidedT(QString &error, double t, double df)
{
    // x = df/(df + t²): t = 0 gives x = 1 and a significance of 1, and a larger |t| gives a
    // smaller value.
    return IncompleteBeta(error, df / 2.0, 0.5, df / (df + t * t));
}

// Stores a t test's figures when they are all finite and the significance has no error.
bool StoreT(TTestResult &r, double t, double df)
{
    if (!AllFinite({t, df}))
        return false;
    QString error;
    const double p = TwoSidedT(error, t, df);
    if (!error.isEmpty() || !std::isfinite(p))
        return false;
    r.DF = df;
    r.Stat = t;
    r.P = p;
    return true;
}

bool SizesUsable(const TTestResult &r)
{
    return r.N1 >= 2 && r.N2 >= 2 && AllFinite({r.Mean1, r.Mean2, r.Var1, r.Var2});
}

} // namespace

bool Moment(std::span<const double> sample, TMomentResult &r)
{
    const std::size_t n = sample.size();
    if (n <= 1)
        return false;
    double sum = 0;
    for (double v : sample)
        sum += v;
    // Built in a copy so that r changes only at the end. Variance divides by n − 1 and AvgDev by
    // n; for {1, 2, 3} this gives mean 2, AvgDev 2/3, variance 1, skew 0 and kurtosis 2/3 − 3.
    TMomentResult m;
    m.Mean = sum / double(n);
    for (double v : sample) {
        const double d = v - m.Mean;
        const double d2 = d * d;
        m.AvgDev += std::fabs(d);
        m.Variance += d2;
        m.Skew += d2 * d;
        m.Kurtosis += d2 * d2;
    }
    m.AvgDev /= double(n);
    m.Variance /= double(n - 1);
    m.StdDev = std::sqrt(m.Variance);
    // With no spread the skew and kurtosis cannot be scaled: r gets the mean, the deviations and
    // the unscaled sums, and the call returns false.
    if (IsZeroValue(m.Variance)) {
        r = m;
        return false;
    }
    m.Skew /= double(n) * m.StdDev * m.StdDev * m.StdDev;
    m.Kurtosis = m.Kurtosis / (double(n) * m.Variance * m.Variance) - 3.0;
    r = m;
    return true;
}

bool MeanVariance(std::span<const double> sample, double &mean, double &variance)
{
    // Zeroed first, so a failed call leaves 0 in both.
    mean = 0;
    variance = 0;
    const std::size_t n = sample.size();
    if (n < 2)
        return false;
    double sum = 0;
    for (double v : sample)
        sum += v;
    const double m = sum / double(n);
    double ss = 0;
    for (double v : sample)
        ss += (v - m) * (v - m);
    const double var = ss / double(n - 1);
    if (!AllFinite({m, var}))
        return false;
    mean = m;
    variance = var;
    return true;
}

double LnGamma(double x)
{
    static const double kCoef[6] = {76.18009173,  -86.50532033, 24.01409822,
                                    -1.231739516, 0.120858003e-2, -0.536382e-5};
    x -= 1.0;
    double t = x + 5.5;
    t = (x + 0.5) * std::log(t) - t;
    double s = 1.0;
    for (double c : kCoef) {
        x += 1.0;
        s += c / x;
    }
    return t + std::log(2.50662827465 * s);
}

double BetaContFrac(QString &error, double a, double b, double x)
{
    // Set to the iteration error first and cleared only when successive values agree to 3e-7
    // relative within 100 terms; otherwise 0 is returned.
    error = kBetaIterError;
    double am = 1, bm = 1, az = 1;
    const double qab = a + b, qap = a + 1, qam = a - 1;
    double bz = 1 - qab * x / qap;
    for (int m = 1; m <= 100; ++m) {
        const double em = m, tem = 2.0 * em;
        double d = em * (b - m) * x / ((qam + tem) * (a + tem));
        const double ap = az + d * am;
        const double bp = bz + d * bm;
        d = -(a + em) * (qab + em) * x / ((a + tem) * (qap + tem));
        const double app = ap + d * az;
        const double bpp = bp + d * bz;
        const double aold = az;
        // Dividing by bpp keeps the numbers in range, which is why bz becomes 1 again.
        am = ap / bpp;
        bm = bp / bpp;
        az = app / bpp;
        bz = 1;
        if (std::fabs(az - aold) < 3e-7 * std::fabs(az)) {
            error.clear();
            return az;
        }
    }
    return 0;
}

double IncompleteBeta(QString &error, double a, double b, double x)
{
    error = kBetaRangeError;
    if (!(x >= 0 && x <= 1))
        return 0;
    double bt = 0;
    // bt stays 0 at the ends, where the logarithms would be infinite.
    if (x != 0 && x != 1)
        bt = std::exp(LnGamma(a + b) - LnGamma(a) - LnGamma(b) + a * std::log(x) + b * std::log(1 - x));
    // The fraction of the side where it converges fast; where its 100 terms run out (large a and
    // b near the mean), the same fraction to convergence.
    const bool lower = x < (a + 1) / (a + b + 2);
    const double p = lower ? a : b, q = lower ? b : a, y = lower ? x : 1 - x;
    QString cfError;
    double cf = BetaContFrac(cfError, p, q, y);
    if (!cfError.isEmpty()) {
        cf = LentzBetaContFrac(p, q, y);
        if (std::isfinite(cf))
            cfError.clear();
    }
    error = cfError;
    if (!error.isEmpty())
        return lower ? 0 : 1;
    return lower ? bt * cf / p : 1 - bt * cf / p;
}

bool StudentT(std::span<const double>, std::span<const double>, TTestResult &r)
{
    if (!SizesUsable(r))
        return false;
    const double df = r.N1 + r.N2 - 2;
    // Pooled variance: N1 = 3, N2 = 4, Var1 = 2, Var2 = 1 give df = 5 and s2 = (4 + 3)/5 = 1.4.
    // The figures come from r, and the spans are not read.
    const double s2 = ((r.N1 - 1) * r.Var1 + (r.N2 - 1) * r.Var2) / df;
    if (!(s2 > 0))
        return false;
    const double t = (r.Mean1 - r.Mean2) / std::sqrt((1.0 / r.N1 + 1.0 / r.N2) * s2);
    return StoreT(r, t, df);
}

bool WelchT(std::span<const double>, std::span<const double>, TTestResult &r)
{
    if (!SizesUsable(r))
        return false;
    const double a = r.Var1 / r.N1, b = r.Var2 / r.N2;
    if (!(a + b > 0))
        return false;
    const double t = (r.Mean1 - r.Mean2) / std::sqrt(a + b);
    // Welch–Satterthwaite degrees of freedom, usually fractional; StoreT passes them to the beta
    // function unrounded.
    const double df = (a + b) * (a + b) / (a * a / (r.N1 - 1) + b * b / (r.N2 - 1));
    return StoreT(r, t, df);
}

bool PairedT(std::span<const double> sample1, std::span<const double> sample2, TTestResult &r)
{
    const int n = r.N1;
    if (n <= 1 || sample1.size() < std::size_t(n) || sample2.size() < std::size_t(n)
        || !AllFinite({r.Mean1, r.Mean2, r.Var1, r.Var2}))
        return false;
    // Covariance of the pairs about the stored means, so se is the standard error of the
    // differences; only the first n values of each span are used.
    double c = 0;
    for (int i = 0; i < n; ++i)
        c += (sample1[i] - r.Mean1) * (sample2[i] - r.Mean2);
    const double df = n - 1;
    c /= df;
    const double se = std::sqrt((r.Var1 + r.Var2 - 2 * c) / n);
    if (!(se > 0) || !std::isfinite(se))
        return false;
    const double t = (r.Mean1 - r.Mean2) / se;
    QString error;  // the paired test stands once t is known, whatever the beta function says
    const double p = TwoSidedT(error, t, df);
    if (!AllFinite({t, p}))
        return false;
    r.DF = df;
    r.Stat = t;
    r.P = p;
    return true;
}

bool FTest(std::span<const double>, std::span<const double>, TTestResult &r)
{
    if (!SizesUsable(r) || !(r.Var1 > 0) || !(r.Var2 > 0))
        return false;
    double f, df1, df2;
    // The larger variance goes on top so that f ≥ 1, with the degrees of freedom swapped to match;
    // equal variances give f = 1.
    if (r.Var1 > r.Var2) {
        f = r.Var1 / r.Var2;
        df1 = r.N1 - 1;
        df2 = r.N2 - 1;
    } else {
        f = r.Var2 / r.Var1;
        df1 = r.N2 - 1;
        df2 = r.N1 - 1;
    }
    if (!std::isfinite(f))
        return false;
    QString error;
    // pf1 and pf2 are the two tail areas, and their sum is the significance that TwoSampleTest
    // compares with alpha.
    const double pf1 = IncompleteBeta(error, df2 / 2, df1 / 2, df2 / (df2 + df1 * f));
    if (!error.isEmpty())
        return false;
    const double pf2 = 1 - IncompleteBeta(error, df1 / 2, df2 / 2, df1 / (df1 + df2 / f));
    if (!error.isEmpty() || !AllFinite({pf1, pf2}))
        return false;
    r.DF1 = df1;
    r.DF2 = df2;
    r.Stat = f;
    r.PF1 = pf1;
    r.PF2 = pf2;
    r.P = pf1 + pf2;
    return true;
}

bool TwoSampleTest(std::span<const double> sample1, std::span<const double> sample2,
                   TTestResult &r, double alpha)
{
    r = TTestResult{};
    r.N1 = int(sample1.size());
    r.N2 = int(sample2.size());
    if (!MeanVariance(sample1, r.Mean1, r.Var1) || !MeanVariance(sample2, r.Mean2, r.Var2))
        return false;
    // Equal sizes are taken as paired samples, whatever the variances.
    if (r.N1 == r.N2)
        return PairedT(sample1, sample2, r);
    if (!FTest(sample1, sample2, r))
        return false;
    // Example with alpha = 0.05: an F significance of 0.2 picks the pooled test and 0.01 the Welch
    // test. Either one overwrites Stat, P and DF, but leaves DF1, DF2, PF1 and PF2 from the F
    // test.
    return r.P >= alpha ? StudentT(sample1, sample2, r) : WelchT(sample1, sample2, r);
}

bool FindModes(std::span<const double> sorted, TModel &model)
{
    model = TModel{};
    const std::size_t n = sorted.size();
    if (n == 0)
        return false;
    if (n == 1) {
        model.Values = {sorted[0]};
        model.Count = 1;
    } else {
        // Runs of values equal (tolerance rule) to the run's first value, in one pass: the
        // values of the longest runs so far are kept.
        int longest = 0;
        // Each run is compared with its own first value, not with the previous one, so near values
        // cannot chain past the tolerance of that first value.
        int firstLength = -1;
        bool allSame = true;
        std::size_t begin = 0;
        for (std::size_t p = 1; p <= n; ++p) {
            if (p < n && SameValue(sorted[begin], sorted[p]))
                continue;
            const int length = int(p - begin);
            if (firstLength < 0)
                firstLength = length;
            allSame = allSame && length == firstLength;
            if (length > longest) {
                longest = length;
                model.Values.clear();
            }
            if (length == longest)
                model.Values.push_back(sorted[begin]);
            begin = p;
        }
        // Runs that are all one length mean no mode: {1, 2, 3} and {1, 1, 2, 2} give false, while
        // {1, 1, 2, 2, 3} gives the values 1 and 2 with a count of 2.
        if (allSame) {
            model = TModel{};
            return false;
        }
        model.Count = longest;
    }
    QStringList parts;
    // The values are listed in reverse run order, followed by the count in parentheses.
    for (auto it = model.Values.rbegin(); it != model.Values.rend(); ++it)
        parts << FormatFloat(QStringLiteral("0.##"), *it);
    model.Text = parts.join(QLatin1Char(' ')) + QLatin1Char('(')
        + FormatFloat(QStringLiteral("0"), model.Count) + QLatin1Char(')');
    return true;
}

double CompositeScore(double average, double passRate, double excellentRate)
{
    // The rates are fractions: average 80, pass rate 0.9 and excellent rate 0.3 give (90 + 80) ×
    // 0.4 + 30 × 0.2 = 74.
    return (passRate * 100 + average) * 0.4 + excellentRate * 100 * 0.2;
}

std::int64_t RoundHalfUp(double x)
{
    // A fractional part of 0.5 or more adds one: 2.5 gives 3 and 2.49 gives 2.
    const double whole = std::trunc(x);
    return std::int64_t(whole) + (x - whole >= 0.5 ? 1 : 0);
}

void SortDescending(std::span<double> values)
{
    // stable_sort keeps values that GreaterValue does not separate in their input order.
    std::stable_sort(values.begin(), values.end(), [](double a, double b) { return GreaterValue(a, b); });
}

namespace {

// Counting sort for values that are all whole or half numbers within a short span (the usual
// scores and totals): such values compare exactly, so buckets of twice the value, highest first,
// filled in input order give the order and ranks of the stable sort. False, nothing changed,
// for other values.
bool RankHalfPoints(std::span<TRankItem> items, std::vector<TRankItem> &sorted)
{
    constexpr double kLimit = 1e6;   // far below where the tolerance reaches half a point
    long long low = 0, high = 0;
    for (std::size_t p = 0; p < items.size(); ++p) {
        const double twice = items[p].Value * 2;
        // Rejects NaN, values beyond ±1e6 and any value that is not a multiple of 0.5, so twice
        // each accepted value is an exact integer key.
        if (!(std::fabs(twice) <= 2 * kLimit) || std::trunc(twice) != twice)
            return false;
        const auto key = static_cast<long long>(twice);
        if (p == 0 || key < low)
            low = key;
        if (p == 0 || key > high)
            high = key;
    }
    const std::size_t buckets = std::size_t(high - low) + 1;
    // A range too sparse for the item count is left to the comparison sort: at most max(301, 4n)
    // buckets are allowed.
    if (buckets > std::max<std::size_t>(301, 4 * items.size()))
        return false;
    // thread_local keeps the buffers between calls on one thread, so repeated rankings do not
    // allocate them again.
    thread_local std::vector<int> start, next;
    start.assign(buckets + 1, 0);
    for (const TRankItem &item : items)
        ++start[std::size_t(high - static_cast<long long>(item.Value * 2)) + 1];
    for (std::size_t b = 1; b <= buckets; ++b)
        start[b] += start[b - 1];
    ReserveLarge(sorted, items.size());
    sorted.resize(items.size());
    // start[b]: where bucket b begins; next[b]: its next free place.
    next.assign(start.begin(), start.end() - 1);
    for (const TRankItem &item : items) {
        const std::size_t b = std::size_t(high - static_cast<long long>(item.Value * 2));
        TRankItem &out = sorted[std::size_t(next[b]++)];
        out = item;
        // Ties share the place of their bucket's first item: values {3, 4.5, 3} give keys {6, 9,
        // 6} in buckets 3, 0 and 3, the order 4.5, 3, 3 and ranks 1, 2, 2.
        out.Rank = start[b] + 1;
    }
    std::copy(sorted.begin(), sorted.end(), items.begin());
    return true;
}

} // namespace

void RankDescending(std::span<TRankItem> items)
{
    std::vector<TRankItem> scratch;
    RankDescending(items, scratch);
}

void RankDescending(std::span<TRankItem> items, std::vector<TRankItem> &scratch)
{
    // Empty input needs nothing. Otherwise the counting sort is tried first, and the comparison
    // sort runs only when it declines.
    if (items.empty() || RankHalfPoints(items, scratch))
        return;
    std::stable_sort(items.begin(), items.end(),
                     [](const TRankItem &a, const TRankItem &b) { return GreaterValue(a.Value, b.Value); });
    double reference = 0;
    int rank = 0;
    for (std::size_t p = 0; p < items.size(); ++p) {
        // A new rank starts only when a value differs from the first of the current tie group: {5,
        // 3, 3, 1} ranks 1, 2, 2, 4.
        if (p == 0 || !SameValue(items[p].Value, reference)) {
            rank = int(p) + 1;
            reference = items[p].Value;
        }
        items[p].Rank = rank;
    }
}

} // namespace fw
