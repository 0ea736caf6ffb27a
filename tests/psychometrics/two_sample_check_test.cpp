// The two-sample score check: the data check, the samples of the first two columns, the three tests
// against R, and the inputs it refuses.

#include "psychometrics/two_sample_check.h"

#include "foundation/number_format.h"

#include <gtest/gtest.h>

using namespace fw;

namespace {

// Two columns of values; NaN leaves a cell blank.
TSheet Columns(const std::vector<double> &a, const std::vector<double> &b)
{
    TSheet sheet;
    for (int r = 0; r < int(a.size()); ++r)
        if (a[r] == a[r])
            sheet.SetNumber(0, r, a[r]);
    for (int r = 0; r < int(b.size()); ++r)
        if (b[r] == b[r])
            sheet.SetNumber(1, r, b[r]);
    sheet.SetColCount(2);
    sheet.SetRowCount(int(std::max(a.size(), b.size())));
    return sheet;
}

constexpr double kBlank = std::numeric_limits<double>::quiet_NaN();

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
