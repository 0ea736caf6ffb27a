// The two-sample score check: the data check, the samples of the first two columns, the three tests
// against R, and the inputs it refuses.

#include "psychometrics/two_sample_check.h"

#include "foundation/number_format.h"
#include "foundation/stats.h"

#include <gtest/gtest.h>

using namespace fw;

namespace {

// Two columns of values; NaN leaves a cell blank.
TSheet Columns(const std::vector<double> &a, const std::vector<double> &b)
{
    TSheet sheet;
    sheet.SetColCount(2);
    sheet.SetRowCount(int(std::max(a.size(), b.size())));
    for (int r = 0; r < int(a.size()); ++r)
        if (a[r] == a[r])
            sheet.SetNumber(0, r, a[r]);
    for (int r = 0; r < int(b.size()); ++r)
        if (b[r] == b[r])
            sheet.SetNumber(1, r, b[r]);
    return sheet;
}

constexpr double kBlank = std::numeric_limits<double>::quiet_NaN();

// base + s mod range for the MINSTD sequence s = s * 48271 mod (2^31 - 1) from the seed.
std::vector<double> Minstd(std::int64_t seed, int n, int base, int range)
{
    std::vector<double> values;
    values.reserve(std::size_t(n));
    for (std::int64_t s = seed; int(values.size()) < n;) {
        s = s * 48271 % 2147483647;
        values.push_back(double(base + s % range));
    }
    return values;
}

} // namespace

TEST(TwoSampleCheck, DataCheck)
{
    TSheet one;
    one.SetNumber(0, 0, 1);
    QString message;
    EXPECT_FALSE(ValidateSampleData(one, message));
    EXPECT_EQ(message, "表格没有录入数据！");

    TSheet sheet = Columns({10, kBlank, 30}, {1, 2, 3});
    sheet.SetText(2, 1, "abc");
    sheet.SetText(1, 2, "x1");
    EXPECT_FALSE(ValidateSampleData(sheet, message));
    EXPECT_EQ(message, "B3:数据不合法\rC2:数据不合法");
    EXPECT_EQ(sheet.Cell(2, 1).Font.Color, clRed);
    sheet.SetText(2, 1, "");
    sheet.SetNumber(1, 2, 3);
    EXPECT_TRUE(ValidateSampleData(sheet, message));
    EXPECT_EQ(sheet.Cell(2, 1).Font.Color, clNone);
    EXPECT_EQ(SampleColumn(sheet, 0), (std::vector<double>{10, 30}));

    // Texts of number characters that no number reads are bad cells as well.
    TSheet paired = Columns({1, 2, 3, 4}, {2, 3, 4, 6});
    paired.SetText(0, 1, ".");
    paired.SetText(1, 2, "+.");
    paired.SetText(1, 3, "-1e400");
    EXPECT_FALSE(ValidateSampleData(paired, message));
    EXPECT_EQ(message, "A2:数据不合法\rB3:数据不合法\rB4:数据不合法");
}

TEST(TwoSampleCheck, TestsAgreeWithR)
{
    struct TCase {
        const char *Name;
        std::vector<double> A, B;
        double Alpha;
        const char *T, *DF, *P;
    };
    // R: t.test(x, y, paired = TRUE) -> t = -3.6188131180, df = 9, p = 0.0055820714
    const std::vector<double> x = {72, 85, 64, 90, 78, 81, 69, 88, 75, 83};
    const std::vector<double> y = {75, 88, 70, 89, 80, 86, 72, 90, 74, 88};
    // R: var.test(a, b)$p.value = 0.0217;
    //    t.test(a, b, var.equal = FALSE) -> t = -0.5836347009, df = 15.4501461180, p = 0.5678894129
    //    t.test(a, b, var.equal = TRUE)  -> t = -0.5004799291, df = 18, p = 0.6228012303
    const std::vector<double> a = {66, 76, 72, 69, 78, 70, 75, 68};
    const std::vector<double> b = {60, 85, 75, 66, 90, 72, 58, 80, 77, 64, 88, 70};
    const std::vector<TCase> cases = {
        {"paired", x, y, 0.05, "-3.6188", "9", "0.006"},
        {"Welch at 0.05", a, b, 0.05, "-0.5836", "15.45", "0.568"},
        {"pooled at 0.01", a, b, 0.01, "-0.5005", "18", "0.623"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TTwoSampleOutcome out = RunTwoSampleCheck(Columns(c.A, c.B), c.Alpha);
        ASSERT_TRUE(out.Done) << out.Message.toStdString();
        EXPECT_EQ(out.TValue, c.T);
        EXPECT_EQ(out.DF, c.DF);
        EXPECT_EQ(out.P, c.P);
    }
}

TEST(TwoSampleCheck, LargeSamplesAgreeWithR)
{
    // R, with minstd <- function(seed, n) { s <- numeric(n); v <- seed
    //                    for (i in 1:n) { v <- (v * 48271) %% 2147483647; s[i] <- v }; s }
    //   x <- 40 + minstd(1, 100000) %% 61; y <- 40 + minstd(2, 100000) %% 61
    //   w <- 40 + minstd(10, 99999) %% 61; z <- 39 + minstd(3, 99999) %% 63
    // t.test(x, y, paired = TRUE): t = 0.676526578736, df = 99999, p = 0.498707941675
    // var.test(x, w)$p.value = 0.894322165118 (pooled; the F test's fraction needs over 100 terms)
    //   t.test(x, w, var.equal = TRUE): t = 0.4312529424, df = 199997, p = 0.66628492734
    // var.test(x, z)$p.value = 3.04537183579e-27 (Welch)
    //   t.test(x, z): t = 1.68378735203, df = 199763.506022, p = 0.0922243348113
    const std::vector<double> x = Minstd(1, 100000, 40, 61);
    const std::vector<double> y = Minstd(2, 100000, 40, 61);
    const std::vector<double> w = Minstd(10, 99999, 40, 61);
    const std::vector<double> z = Minstd(3, 99999, 39, 63);
    struct TCase {
        const char *Name;
        const std::vector<double> &B;
        double FP, T, DF, P;
        const char *ShownT, *ShownDF, *ShownP;
    };
    const TCase cases[] = {
        {"paired", y, -1, 0.676526578736, 99999, 0.498707941675, "0.6765", "99999", "0.499"},
        {"pooled", w, 0.894322165118, 0.4312529424, 199997, 0.66628492734, "0.4313", "199997", "0.666"},
        {"Welch", z, 3.04537183579e-27, 1.68378735203, 199763.506022, 0.0922243348113, "1.6838", "199763.506", "0.092"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestResult r;
        ASSERT_TRUE(TwoSampleTest(x, c.B, r, 0.05));
        if (c.FP >= 0) {
            EXPECT_NEAR(r.PF1 + r.PF2, c.FP, 1e-9 + 1e-6 * c.FP);
        }
        EXPECT_NEAR(r.Stat, c.T, 1e-8);
        EXPECT_NEAR(r.DF, c.DF, 1e-5);
        EXPECT_NEAR(r.P, c.P, 1e-9);

        const TTwoSampleOutcome out = RunTwoSampleCheck(Columns(x, c.B), 0.05);
        ASSERT_TRUE(out.Done) << out.Message.toStdString();
        EXPECT_EQ(out.TValue, c.ShownT);
        EXPECT_EQ(out.DF, c.ShownDF);
        EXPECT_EQ(out.P, c.ShownP);
    }
}

TEST(TwoSampleCheck, Refusals)
{
    struct TCase {
        const char *Name;
        std::vector<double> A, B;
        QString Message;
    };
    const std::vector<TCase> cases = {
        {"one value", {5}, {1, 2, 3}, "每个样本至少需要两个数据"},
        {"constant samples", {5, 5, 5}, {5, 5, 5, 5}, "样本数据没有变化，无法进行t检验"},
        {"constant differences", {1, 2, 3}, {2, 3, 4}, "样本数据没有变化，无法进行t检验"},
        {"blanks in different rows", {1, kBlank, 3, 4}, {1, 2, kBlank, 5}, "两列数据个数相同，但空白单元格不在同一行，无法进行配对t检验"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TTwoSampleOutcome out = RunTwoSampleCheck(Columns(c.A, c.B), 0.05);
        EXPECT_FALSE(out.Done);
        EXPECT_EQ(out.Message, c.Message);
    }
    // Aligned blanks pair the rows that hold both values.
    EXPECT_TRUE(RunTwoSampleCheck(Columns({1, kBlank, 3, 4}, {2, kBlank, 5, 4.5}), 0.05).Done);
}
