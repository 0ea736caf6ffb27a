/*
 * Checks the statistics routines against figures worked by hand or taken from R: moments, mean and
 * variance, the incomplete beta and log-gamma functions, the pooled, Welch, paired and F tests,
 * TwoSampleTest's choice among them, modes, rounding and ranking. The test functions expect a
 * TTestResult that already holds the sizes, means and variances, which Filled prepares from the
 * two samples. They write the statistic, degrees of freedom and p-value into it. Degenerate
 * samples must fail with every field finite, which AllFinite checks.
 */
#include "foundation/stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fw;

namespace {

// Checks every floating field of the result, so a failed test is caught if it leaves a NaN or
// infinity behind.
bool AllFinite(const TTestResult &r)
{
    for (double v : {r.Mean1, r.Mean2, r.Var1, r.Var2, r.DF, r.DF1, r.DF2, r.PF1, r.PF2, r.Stat, r.P})
        if (!std::isfinite(v))
            return false;
    return true;
}

// Samples of the t and F test examples; the expected figures come from R 4.2:
//   x <- c(72,85,90,66,78,81,94,70); y <- c(65,80,75,60,72,68); z <- c(70,80,88,60,75,83,90,65)
//   t.test(x, y, var.equal=TRUE); t.test(x, y); t.test(x, z, paired=TRUE); var.test(x, y)
const std::vector<double> kX = {72, 85, 90, 66, 78, 81, 94, 70};
const std::vector<double> kY = {65, 80, 75, 60, 72, 68};
const std::vector<double> kZ = {70, 80, 88, 60, 75, 83, 90, 65};

// Sets the sizes, means and variances that the test functions read; a MeanVariance failure here is
// reported as a test failure.
TTestResult Filled(const std::vector<double> &a, const std::vector<double> &b)
{
    TTestResult r;
    r.N1 = int(a.size());
    r.N2 = int(b.size());
    EXPECT_TRUE(MeanVariance(a, r.Mean1, r.Var1));
    EXPECT_TRUE(MeanVariance(b, r.Mean2, r.Var2));
    return r;
}

} // namespace

// The variance divides by n - 1: deviations of ±1.5 and ±0.5 give squares summing to 5, so 5/3;
// the mean absolute deviation is 4 / 4 = 1.
TEST(Moment, OneToFour)
{
    const std::vector<double> v = {1, 2, 3, 4};
    TMomentResult m;
    ASSERT_TRUE(Moment(v, m));
    EXPECT_DOUBLE_EQ(m.Mean, 2.5);
    EXPECT_DOUBLE_EQ(m.AvgDev, 1.0);
    EXPECT_DOUBLE_EQ(m.Variance, 5.0 / 3.0);
    EXPECT_NEAR(m.StdDev, 1.2909944487, 1e-9);
    EXPECT_NEAR(m.Skew, 0.0, 1e-15);
    // 10.25 / (4 * (5/3)^2) - 3, by hand
    EXPECT_NEAR(m.Kurtosis, -2.0775, 1e-12);
}

TEST(Moment, SkewedSample)
{
    // By hand: mean 3, deviations -2,-2,-1,0,5; sums |d| 10, d^2 34, d^3 108, d^4 658
    const std::vector<double> v = {1, 1, 2, 3, 8};
    TMomentResult m;
    ASSERT_TRUE(Moment(v, m));
    EXPECT_DOUBLE_EQ(m.Mean, 3);
    // AvgDev is 10 / 5 and Variance is 34 / 4, so the mean absolute deviation divides by n and the
    // variance by n - 1.
    EXPECT_DOUBLE_EQ(m.AvgDev, 2);
    EXPECT_DOUBLE_EQ(m.Variance, 8.5);
    // Skew and kurtosis divide by n and by the variance raised to 1.5 and 2; kurtosis then has 3
    // subtracted.
    EXPECT_NEAR(m.Skew, 108.0 / (5 * std::pow(8.5, 1.5)), 1e-12);
    EXPECT_NEAR(m.Kurtosis, 658.0 / (5 * 8.5 * 8.5) - 3, 1e-12);
}

TEST(Moment, ConstantSampleIsPartlyFilled)
{
    const std::vector<double> v = {5, 5, 5};
    TMomentResult m;
    // A non-zero Skew set beforehand shows that the zero checked below is written, not left over.
    m.Skew = 9;
    // Zero variance makes it fail, yet the mean, the deviations and the two zeroed shape figures
    // are still written.
    EXPECT_FALSE(Moment(v, m));
    EXPECT_DOUBLE_EQ(m.Mean, 5);
    EXPECT_DOUBLE_EQ(m.AvgDev, 0);
    EXPECT_DOUBLE_EQ(m.Variance, 0);
    EXPECT_DOUBLE_EQ(m.StdDev, 0);
    EXPECT_DOUBLE_EQ(m.Skew, 0);
    EXPECT_DOUBLE_EQ(m.Kurtosis, 0);
}

TEST(Moment, TooFewValuesLeaveRecordUntouched)
{
    TMomentResult m;
    m.Mean = 42;
    m.Kurtosis = 7;
    // Fewer than two values, including none, fail before anything is written.
    EXPECT_FALSE(Moment(std::vector<double>{3}, m));
    EXPECT_FALSE(Moment(std::vector<double>{}, m));
    EXPECT_DOUBLE_EQ(m.Mean, 42);
    EXPECT_DOUBLE_EQ(m.Kurtosis, 7);
}

TEST(MeanVariance, RefusesTooFewValues)
{
    double mean = 9, var = 9;
    // Unlike Moment, MeanVariance zeroes both outputs when it refuses.
    EXPECT_FALSE(MeanVariance(std::vector<double>{4}, mean, var));
    EXPECT_EQ(mean, 0);
    EXPECT_EQ(var, 0);
    ASSERT_TRUE(MeanVariance(kX, mean, var));
    // The values sum to 636, and 636 / 8 = 79.5.
    EXPECT_DOUBLE_EQ(mean, 79.5);              // R: mean(x)
    EXPECT_NEAR(var, 97.7142857142857, 1e-12); // R: var(x)
}

TEST(IncompleteBeta, AgreesWithPbeta)
{
    // R: pbeta(x, a, b) and lgamma
    struct Case { double a, b, x, expected; };
    const Case cases[] = {
        {2, 3, 0.3, 0.3483},
        {0.5, 4.5, 0.7, 0.99867704941573243},
        {10, 2, 0.95, 0.89810540885756818},
        {5.5, 0.5, 0.5, 0.00687230330892111},
        {3, 7, 0, 0},
        {3, 7, 1, 1},
        // Tens of thousands near the mean, past the 100 terms of the continued fraction.
        {5e4, 5e4, 0.501, 0.73645506170295838},
        {49999.5, 5e4, 0.4995, 0.37651556063320385},
        {1e5, 0.5, 0.999995, 0.31731050785981701},
        {1e6, 1e6, 0.5, 0.5},
    };
    for (const Case &c : cases) {
        // Preset so the test shows that a successful call clears the error.
        QString error = QStringLiteral("stale");
        EXPECT_NEAR(IncompleteBeta(error, c.a, c.b, c.x), c.expected, 1e-7) << c.a << " " << c.b << " " << c.x;
        EXPECT_TRUE(error.isEmpty());
    }
    // LnGamma(0.5) is the log of the square root of pi.
    EXPECT_NEAR(LnGamma(0.5), 0.57236494292470, 1e-9);
    EXPECT_NEAR(LnGamma(4.5), 2.45373657084244, 1e-9);
    EXPECT_NEAR(LnGamma(10), 12.80182748008147, 1e-9);
}

TEST(IncompleteBeta, ReportsErrors)
{
    QString error;
    // An x outside [0,1] returns 0 and sets the range message.
    EXPECT_EQ(IncompleteBeta(error, 2, 3, 1.5), 0);
    EXPECT_EQ(error, QStringLiteral("X 的值域为[0,1]"));
    EXPECT_EQ(IncompleteBeta(error, 2, 3, -0.1), 0);
    EXPECT_FALSE(error.isEmpty());
    // Huge parameters: the continued fraction does not converge within 100 terms (IncompleteBeta
    // then goes on to convergence).
    EXPECT_EQ(BetaContFrac(error, 1e6, 1e6, 0.5), 0);
    EXPECT_EQ(error, QStringLiteral("A 或 B 太大，或者 ITMAX 太小"));
}

TEST(TTests, PooledWelchPairedAndF)
{
    struct Case {
        const char *name;
        // Every test function shares this signature: the samples come as spans and the prepared
        // result is filled in.
        bool (*test)(std::span<const double>, std::span<const double>, TTestResult &);
        const std::vector<double> *a, *b;
        double stat, df, p;
    };
    // The pooled df is 8 + 6 - 2 = 12, the paired df is 8 - 1 = 7, and the Welch df is fractional.
    const Case cases[] = {
        {"pooled", StudentT, &kX, &kY, 1.985387932150364, 12, 0.070436049138821},
        {"welch", WelchT, &kX, &kY, 2.082297843783759, 11.999399058746086, 0.059381785427967},
        {"paired", PairedT, &kX, &kZ, 3.4909353369064853, 7, 0.0101158891032792},
    };
    for (const Case &c : cases) {
        TTestResult r = Filled(*c.a, *c.b);
        ASSERT_TRUE(c.test(*c.a, *c.b, r)) << c.name;
        EXPECT_NEAR(r.Stat, c.stat, 1e-9) << c.name;
        EXPECT_NEAR(r.DF, c.df, 1e-9) << c.name;
        EXPECT_NEAR(r.P, c.p, 1e-6) << c.name;
    }
    // var.test(x, y): F 1.893687707641196 on 7 and 5 df, p 0.499935698867341; var.test(y, x) the same
    // p with the larger variance on top.
    for (bool swapped : {false, true}) {
        // With the samples swapped, the larger variance, x's 97.71, still goes on top of y's 51.6,
        // so F and its degrees of freedom, 7 and 5, stay the same.
        const auto &a = swapped ? kY : kX;
        const auto &b = swapped ? kX : kY;
        TTestResult r = Filled(a, b);
        ASSERT_TRUE(FTest(a, b, r));
        EXPECT_NEAR(r.Stat, 1.893687707641196, 1e-12);
        EXPECT_EQ(r.DF1, 7);
        EXPECT_EQ(r.DF2, 5);
        EXPECT_NEAR(r.P, 0.499935698867341, 1e-6);
        // P is the sum of the two tail parts, PF1 and PF2.
        EXPECT_NEAR(r.PF1 + r.PF2, r.P, 1e-15);
    }
}

TEST(TTests, FTestWithEqualVariancesTakesSecondBranch)
{
    // Both variances are 1, the case where the first variance is not the larger.
    const std::vector<double> a = {1, 2, 3};            // variance 1
    const std::vector<double> b = {9, 11, 9, 11, 10};   // variance 1
    TTestResult r = Filled(a, b);
    ASSERT_EQ(r.Var1, r.Var2);
    // With equal variances the second sample goes on top, so DF1 takes N2 - 1 and DF2 takes N1 -
    // 1.
    ASSERT_TRUE(FTest(a, b, r));
    EXPECT_EQ(r.Stat, 1);
    EXPECT_EQ(r.DF1, 4);  // N2 - 1
    EXPECT_EQ(r.DF2, 2);  // N1 - 1
}

TEST(TTests, DegenerateInputFailsWithoutNaN)
{
    const std::vector<double> one = {5};
    const std::vector<double> flat = {5, 5, 5};
    const std::vector<double> flat4 = {7, 7, 7, 7};
    struct Case { const char *name; const std::vector<double> *a, *b; };
    const Case cases[] = {
        {"single value", &one, &kY},
        {"both constant", &flat, &flat4},
        {"constant against varied", &flat, &kY},
    };
    for (const Case &c : cases) {
        // StudentT, WelchT and FTest share one signature, so they are tried in turn on each case.
        for (auto test : {StudentT, WelchT, FTest}) {
            TTestResult r;
            r.N1 = int(c.a->size());
            r.N2 = int(c.b->size());
            MeanVariance(*c.a, r.Mean1, r.Var1);
            MeanVariance(*c.b, r.Mean2, r.Var2);
            const bool ok = test(*c.a, *c.b, r);
            EXPECT_TRUE(AllFinite(r)) << c.name;
            // Failure is required only when the first sample has one value or the second is
            // constant; the other cases need only finite fields.
            if (c.a == &one || c.b == &flat4) {
                EXPECT_FALSE(ok) << c.name;
            }
        }
        TTestResult r;
        // TwoSampleTest, starting from an empty result, must refuse all three cases.
        EXPECT_FALSE(TwoSampleTest(*c.a, *c.b, r, 0.05)) << c.name;
        EXPECT_TRUE(AllFinite(r)) << c.name;
    }
    // Pairs whose differences are constant: no standard error.
    const std::vector<double> shifted = {74, 87, 92, 68, 80, 83, 96, 72};
    // Each value is x plus 2, so every difference is 2 and their variance is zero.
    TTestResult r = Filled(kX, shifted);
    EXPECT_FALSE(PairedT(kX, shifted, r));
    EXPECT_TRUE(AllFinite(r));
}

TEST(TwoSampleTest, ChoosesTheTest)
{
    // r starts empty, so a DF1 of 0 after the paired run shows that no F test figures were
    // written.
    TTestResult r;
    // Equal sizes are always paired, even for unrelated samples.
    ASSERT_TRUE(TwoSampleTest(kX, kZ, r, 0.05));
    EXPECT_NEAR(r.Stat, 3.4909353369064853, 1e-9);
    EXPECT_EQ(r.DF1, 0);
    // F test not significant: pooled t; the F figures stay.
    ASSERT_TRUE(TwoSampleTest(kX, kY, r, 0.05));
    EXPECT_NEAR(r.Stat, 1.985387932150364, 1e-9);
    EXPECT_EQ(r.DF, 12);
    EXPECT_EQ(r.DF1, 7);
    EXPECT_NEAR(r.PF1 + r.PF2, 0.499935698867341, 1e-6);
    // Very different variances: Welch. R: a <- c(50,52,49,51,50,48,53,50,51,49);
    // b <- c(30,70,45,90,20,65,55); t.test(a, b) gives t -0.358618458566764, df 6.032306130103313,
    // p 0.732097613273798; var.test(a, b) p 2.89750702530131e-09.
    const std::vector<double> a = {50, 52, 49, 51, 50, 48, 53, 50, 51, 49};
    const std::vector<double> b = {30, 70, 45, 90, 20, 65, 55};
    // The F test's p is far below 0.05, so Welch's test is used.
    ASSERT_TRUE(TwoSampleTest(a, b, r, 0.05));
    EXPECT_NEAR(r.Stat, -0.358618458566764, 1e-9);
    EXPECT_NEAR(r.DF, 6.032306130103313, 1e-9);
    EXPECT_NEAR(r.P, 0.732097613273798, 1e-6);
    EXPECT_NEAR(r.PF1 + r.PF2, 2.89750702530131e-09, 1e-12);
}

TEST(FindModes, Table)
{
    struct Case { std::vector<double> sample; bool found; std::vector<double> values; int count; const char *text; };
    // Mode values come in order of first appearance, and the text lists them in reverse with the
    // count in parentheses; 60.125 is shown as 60.13. When every value ties, as in {1, 1, 2, 2}
    // and {7, 7, 7}, there is no mode, but a lone value is its own mode with count 1.
    const Case cases[] = {
        {{1, 2, 2}, true, {2}, 2, "2(2)"},
        {{80, 80, 90, 90, 95}, true, {80, 90}, 2, "90 80(2)"},
        {{95, 90, 90, 80, 80}, true, {90, 80}, 2, "80 90(2)"},
        {{1, 1, 2, 2}, false, {}, 0, ""},
        {{7, 7, 7}, false, {}, 0, ""},
        {{7}, true, {7}, 1, "7(1)"},
        {{1, 1, 2, 2, 2}, true, {2}, 3, "2(3)"},
        {{99.5, 87.25, 87.25, 60.125, 60.125, 3}, true, {87.25, 60.125}, 2, "60.13 87.25(2)"},
        {{}, false, {}, 0, ""},
    };
    for (const Case &c : cases) {
        TModel m;
        // Preset so the test shows that a call finding no mode empties the text.
        m.Text = QStringLiteral("stale");
        EXPECT_EQ(FindModes(c.sample, m), c.found) << c.text;
        EXPECT_EQ(m.Values, c.values) << c.text;
        EXPECT_EQ(m.Count, c.count) << c.text;
        EXPECT_EQ(m.Text, QString::fromUtf8(c.text));
    }
}

TEST(Rounding, CompositeAndHalfUp)
{
    EXPECT_DOUBLE_EQ(CompositeScore(75, 0.8, 0.25), 67);
    struct Case { double x; std::int64_t expected; };
    // Halves go up: 2.5 gives 3 and 99.5 gives 100, while 149.4999 stays 149.
    for (const Case &c : {Case{2.5, 3}, Case{2.49, 2}, Case{-2.5, -2}, Case{-2.7, -2}, Case{99.5, 100},
                          Case{0, 0}, Case{149.4999, 149}})
        EXPECT_EQ(RoundHalfUp(c.x), c.expected) << c.x;
}

TEST(Ranking, CompetitionRanksKeepTieOrder)
{
    std::vector<TRankItem> items = {{1, 90, 0}, {2, 95, 0}, {3, 90, 0}, {4, 85, 0}};
    RankDescending(items);
    // Competition ranking: the two 90s share rank 2 and the next rank skips to 4; the tie keeps
    // input order, so Id 1 comes before Id 3.
    const int ids[] = {2, 1, 3, 4}, ranks[] = {1, 2, 2, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].Id, ids[i]);
        EXPECT_EQ(items[i].Rank, ranks[i]);
    }
    // Equal only within the tolerance: 60.1 + 64.1 is 124.19999999999999; still a tie, and the
    // first of the pair stays first whichever is the larger in binary.
    std::vector<TRankItem> near = {{1, 60.6 + 63.6, 0}, {2, 60.1 + 64.1, 0}, {3, 130, 0}};
    RankDescending(near);
    EXPECT_EQ(near[0].Id, 3);
    EXPECT_EQ(near[1].Id, 1);
    EXPECT_EQ(near[2].Id, 2);
    EXPECT_EQ(near[1].Rank, 2);
    EXPECT_EQ(near[2].Rank, 2);

    std::vector<double> values = {3, 9, 1e-13, 9, 0, 5};
    SortDescending(values);
    // SortDescending keeps 1e-13 above 0, so it does not treat the two as equal.
    EXPECT_EQ(values, (std::vector<double>{9, 9, 5, 3, 1e-13, 0}));
}
