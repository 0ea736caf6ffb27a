// The test-sample generator: the template check, the built-in template, the draws of each branch and
// kind, the shares they give over many examinees, and the sample sheet.

#include "psychometrics/sample_generator.h"

#include "foundation/number_format.h"
#include "psychometrics/factor_sheets.h"

#include "text_sheet.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fw;

namespace {

TSheet Template(const std::vector<std::vector<QString>> &rows)
{
    // The template rows are: item numbers in row 0, full scores in row 1 and item kinds in row 2,
    // with one column per item.
    return test::SheetOfTexts(rows);
}

TSampleInput Input(const QString &count = "500", int position = 70, bool sorted = true)
{
    // The count arrives as text so the check can refuse an empty or zero count.
    TSampleInput in;
    in.CountText = count;
    // The prefix starts each examinee label, giving K1, K2 and so on.
    in.Prefix = "K";
    // The positions are percentages. A position of 35 becomes a difficulty of 0.35 in each of the
    // four slots.
    in.Positions = {position, position, position, position};
    in.Sorted = sorted;
    return in;
}

// Settings for one item of a kind and full score, with the four difficulties.
TSampleData OneItem(int kind, int full, std::array<double, 4> d)
{
    // One examinee and one item, so GenerateExaminee's draws can be scripted one by one.
    TSampleData s;
    s.Count = 1;
    s.ItemCount = 1;
    s.FullScores = {full};
    s.Kinds = {kind};
    s.Difficulty = d;
    return s;
}

// A 32-bit number whose Random() is the given fraction.
std::uint32_t At(double fraction)
{
    // Random() is the 32-bit value divided by 2^32, so the fraction must lie in [0, 1). For
    // example, At(0.5) is 2147483648.
    return std::uint32_t(fraction * 4294967296.0);
}

} // namespace

TEST(SampleTemplate, CheckMessages)
{
    struct TCase {
        const char *Name;
        std::vector<std::vector<QString>> Rows;
        QString Count;
        QString Message;
    };
    const std::vector<std::vector<QString>> good = {{"1", "2"}, {"3", "9"}, {"1", "3"}};
    // With one item column or only two rows there is no data. The size limit applies to the
    // product: 31 items × 100000 examinees = 3100000, which is over 3000000 even though the count
    // itself is allowed.
    const std::vector<TCase> cases = {
        {"one column", {{"1"}, {"3"}, {"1"}}, "500", "表格没有录入数据"},
        {"two rows", {{"1", "2"}, {"3", "9"}}, "500", "表格没有录入数据"},
        {"no count", good, "0", "请输入生成样本数"},
        {"empty count", good, "", "请输入生成样本数"},
        {"too many examinees", good, "100001", "生成样本数不能超过100000"},
        {"too many cells", {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16",
                             "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30", "31"},
                            std::vector<QString>(31, "3"), std::vector<QString>(31, "1")},
         "100000", "样本过大：人数×题数不能超过3000000"},
        {"kind 4", {{"1", "2"}, {"3", "9"}, {"4", "3"}}, "500", "A3:题目类型有误"},
        {"empty cell", {{"1", "2"}, {"3", ""}, {"1", "3"}}, "500", "B2:数据不合法"},
        {"several bad cells", {{"1", "x"}, {"3", "9"}, {"0", "3.5"}}, "500",
         "A3:题目类型有误\rB1:数据不合法\rB3:数据不合法"},
        {"full score too large", {{"1", "2"}, {"99999999999", "9"}, {"1", "3"}}, "500", "数据有误"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSheet sheet = Template(c.Rows);
        TSampleData settings;
        QString message;
        EXPECT_FALSE(ValidateTemplate(sheet, Input(c.Count), settings, message));
        EXPECT_EQ(message, c.Message);
    }
}

TEST(SampleTemplate, RedCellsAreResetAtTheNextCheckAndSettingsFilled)
{
    TSheet sheet = Template({{"1", "2"}, {"3", "x"}, {"1", "3"}});
    TSampleData settings;
    QString message;
    ASSERT_FALSE(ValidateTemplate(sheet, Input(), settings, message));
    // Cell (1, 1) is B2, the full score "x".
    EXPECT_EQ(sheet.Cell(1, 1).Font.Color, clRed);
    sheet.SetText(1, 1, "9");
    // This call uses a count of 20, a position of 35 and no sorting, to show that each input
    // reaches the settings.
    ASSERT_TRUE(ValidateTemplate(sheet, Input("20", 35, false), settings, message)) << message.toStdString();
    EXPECT_EQ(sheet.Cell(1, 1).Font.Color, clNone);
    EXPECT_EQ(settings.Count, 20);
    EXPECT_EQ(settings.ItemCount, 2);
    EXPECT_EQ(settings.FullScores, (std::vector<int>{3, 9}));
    EXPECT_EQ(settings.Kinds, (std::vector<int>{1, 3}));
    EXPECT_DOUBLE_EQ(settings.Difficulty[2], 0.35);
    EXPECT_FALSE(settings.Sorted);
}

TEST(SampleTemplate, BuiltInTemplateAndItsSampleHeadings)
{
    TSheet sheet;
    LoadBuiltInTemplate(sheet);
    // Every cell of the built-in template is made of digits.
    EXPECT_TRUE(TemplateCellsAreDigits(sheet));
    TSampleData settings;
    QString message;
    ASSERT_TRUE(ValidateTemplate(sheet, Input("30"), settings, message)) << message.toStdString();
    int total = 0;
    for (int s : settings.FullScores)
        total += s;
    EXPECT_EQ(settings.ItemCount, 25);
    EXPECT_EQ(total, 150);
    EXPECT_EQ(sheet.Cell(0, 0).Fill, TColor(0xF1E4E4));

    // A fixed seed makes the drawn sample the same on every run.
    TSystemRandom random(7);
    TSheet sample;
    WriteSampleSheet(sample, settings, GenerateSample(settings, random));
    QStringList headings;
    // Each item column's heading is "number~full score", taken from the template.
    for (int c = 1; c <= 25; ++c)
        headings << sample.DisplayText(c, 0);
    EXPECT_EQ(headings.first(), "1~3");
    EXPECT_EQ(headings[15], "16~3");
    EXPECT_EQ(headings.mid(16), (QStringList{"17~9", "18~9", "19~10", "20~10", "21~12", "22~12", "23~12", "24~14", "25~14"}));
    EXPECT_EQ(sample.DisplayText(0, 0), "考号");
    EXPECT_EQ(sample.DisplayText(0, 1), "K1");

    // The sample is a valid sheet for the factor analysis as it stands.
    TMatrx2 matrix;
    // The generated sheet passes the factor-analysis check as written, with one matrix row per
    // examinee.
    EXPECT_TRUE(LoadScoreMatrix(sample, matrix, message)) << message.toStdString();
    EXPECT_EQ(matrix.size(), 30u);
}

TEST(SampleGenerator, DrawsOfEachBranchAndKind)
{
    struct TCase {
        const char *Name;
        int Kind, Full;
        std::array<double, 4> D;
        std::vector<double> Draws;   // u0, then the item's draws
        int Score;
    };
    // The expected scores fit branch A when u0 is below 1 − D0 and branch B otherwise, e.g. D0 =
    // 0.5 gives A for u0 = 0.2 and B for u0 = 0.7. Zero-score multiple-choice cases and the
    // failing one-point item use only two draws, and the others use three.
    const std::vector<TCase> cases = {
        {"A single: easy", ikSingleChoice, 3, {0, 0, 0, 0}, {0.9, 0.0}, 3},
        {"A single: fails", ikSingleChoice, 3, {0.5, 0.6, 0, 0}, {0.2, 0.5}, 0},
        {"A multiple: zero", ikMultipleChoice, 4, {0.5, 0, 0.6, 0}, {0.2, 0.2}, 0},
        {"A multiple: half", ikMultipleChoice, 4, {0.5, 0, 0.6, 0}, {0.2, 0.5, 0.5}, 2},
        {"A multiple: full", ikMultipleChoice, 4, {0, 0, 0, 0}, {0.9, 0.5, 0.0}, 4},
        {"A subjective: upper", ikSubjective, 9, {0, 0, 0, 0}, {0.9, 0.3, 0.99}, 9},
        {"A subjective: lower", ikSubjective, 9, {0.5, 0, 0, 0.8}, {0.2, 0.3, 0.99}, 3},
        {"B single: full", ikSingleChoice, 3, {1, 1, 1, 1}, {0.5, 0.0}, 3},
        {"B single: zero", ikSingleChoice, 3, {0.5, 0.4, 0, 0}, {0.7, 0.5}, 0},
        {"B multiple: zero", ikMultipleChoice, 4, {0.5, 0, 0.2, 0}, {0.7, 0.3}, 0},
        {"B multiple: half", ikMultipleChoice, 4, {0.5, 0, 0.2, 0}, {0.7, 0.5, 0.7}, 2},
        {"B multiple: full", ikMultipleChoice, 4, {1, 1, 1, 1}, {0.5, 0.0, 0.0}, 4},
        {"B subjective: lower", ikSubjective, 10, {0.5, 0, 0, 0.2}, {0.7, 0.5, 0.99}, 4},
        {"B subjective: upper", ikSubjective, 10, {1, 1, 1, 1}, {0.5, 0.0, 0.0}, 5},
        {"one-point item fails", ikSubjective, 1, {0.5, 0, 0, 0.8}, {0.2, 0.3}, 0},
        {"one-point item passes", ikSubjective, 1, {0, 0, 0, 0}, {0.9, 0.3, 0.99}, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint32_t> draws;
        for (double d : c.Draws)
            draws.push_back(At(d));
        TScriptedRandom random(draws);
        const TResultData r = GenerateExaminee(OneItem(c.Kind, c.Full, c.D), random);
        EXPECT_EQ(r.Scores[0], c.Score);
        EXPECT_EQ(r.Total, c.Score);
        // The number of draws used must equal the scripted list, so each case lists exactly the
        // draws the branch consumes.
        EXPECT_EQ(random.Calls(), int(c.Draws.size()));
    }
}

TEST(SampleGenerator, SharesOverManyExamineesFollowTheDifficulties)
{
    // With a fixed seed and 20000 examinees, the observed shares stay within 0.01 of the formula.
    TSystemRandom random(20261215);
    const int n = 20000;
    for (const auto &[d0, d1] : {std::pair{0.7, 0.7}, std::pair{0.2, 0.6}, std::pair{0.9, 0.3}}) {
        SCOPED_TRACE(d0);
        TSampleData s = OneItem(ikSingleChoice, 3, {d0, d1, 0, 0});
        s.Count = n;
        s.Sorted = false;
        int full = 0;
        for (const TResultData &r : GenerateSample(s, random))
            full += r.Scores[0] == 3;
        // Full marks come from branch A passing or branch B passing. For d0 = d1 = 0.7 the share
        // is 0.3·0.3 + 0.7·0.7 = 0.58.
        EXPECT_NEAR(double(full) / n, (1 - d0) * (1 - d1) + d0 * d1, 0.01);
    }
    // Multiple choice: zero with (1-D0) D2/2 + D0 (1-D2)/2; full with (1-D0)(1-D2/2)(1-D2) + D0 (1-(1-D2)/2) D2.
    for (const auto &[d0, d2] : {std::pair{0.7, 0.6}, std::pair{0.3, 0.8}}) {
        SCOPED_TRACE(d2);
        TSampleData s = OneItem(ikMultipleChoice, 4, {d0, 0, d2, 0});
        s.Count = n;
        s.Sorted = false;
        int zero = 0, half = 0, full = 0;
        for (const TResultData &r : GenerateSample(s, random)) {
            zero += r.Scores[0] == 0;
            half += r.Scores[0] == 2;
            full += r.Scores[0] == 4;
        }
        // For d0 = 0.7 and d2 = 0.6, pZero is 0.3·0.3 + 0.7·0.4/2 = 0.23 and pFull is 0.3·0.7·0.4
        // + 0.7·0.8·0.6 = 0.42, which leaves 0.35 for half marks.
        const double pZero = (1 - d0) * d2 / 2 + d0 * (1 - d2) / 2;
        const double pFull = (1 - d0) * (1 - d2 / 2) * (1 - d2) + d0 * (1 - (1 - d2) / 2) * d2;
        EXPECT_NEAR(double(zero) / n, pZero, 0.01);
        EXPECT_NEAR(double(full) / n, pFull, 0.01);
        EXPECT_NEAR(double(half) / n, 1 - pZero - pFull, 0.01);
    }
}

TEST(SampleGenerator, OrderLabelsAndFreshSamples)
{
    TSheet tpl;
    LoadBuiltInTemplate(tpl);
    TSampleData settings;
    QString message;
    ASSERT_TRUE(ValidateTemplate(tpl, Input("200"), settings, message));
    TSystemRandom random(11);

    // Sorted is on by default in Input, so totals must never rise down the list.
    const std::vector<TResultData> sorted = GenerateSample(settings, random);
    for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_GE(sorted[i - 1].Total, sorted[i].Total);

    // Equal totals keep generation order: the same draws unsorted, then sorted stably by hand.
    settings.Sorted = false;
    // Two generators with the same seed give the same draws, so the sorted run must equal a stable
    // descending sort of the unsorted run.
    TSystemRandom a(5), b(5);
    std::vector<TResultData> unsorted = GenerateSample(settings, a);
    settings.Sorted = true;
    const std::vector<TResultData> again = GenerateSample(settings, b);
    std::stable_sort(unsorted.begin(), unsorted.end(), [](auto &x, auto &y) { return x.Total > y.Total; });
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i].Scores, unsorted[i].Scores);

    TSheet sheet;
    settings.Sorted = false;
    WriteSampleSheet(sheet, settings, GenerateSample(settings, random));
    EXPECT_EQ(sheet.DisplayText(0, 1), "K1");
    // Labels are numbered from 1 in row order up to the count, 200 here.
    EXPECT_EQ(sheet.DisplayText(0, 200), "K200");
    // Scores in the sample sheet are number cells, unlike the text cells of the result sheets.
    EXPECT_EQ(sheet.Cell(1, 1).Kind, TCellKind::Number);

    TSystemRandom fresh;
    const auto first = GenerateSample(settings, fresh);
    // Two calls in a row on one generator must not give the same sample.
    const auto second = GenerateSample(settings, fresh);
    bool differ = false;
    for (std::size_t i = 0; i < first.size() && !differ; ++i)
        differ = first[i].Scores != second[i].Scores;
    EXPECT_TRUE(differ);
}
