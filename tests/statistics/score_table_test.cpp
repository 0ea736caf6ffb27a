// Score tables, subject summaries, section bars and members, the search and the read-back of a
// student's row, on the engine's fixture exam (data/exam.csv, figures from data/expected.R in
// data/expected.tsv) loaded through the score-sheet check.

#include "foundation/number_format.h"
#include "sheet/csv_file.h"
#include "statistics/general_stats_summary.h"
#include "statistics/score_sheet_exam.h"
#include "statistics/score_table.h"

#include "expected_figures.h"

#include <gtest/gtest.h>

#include <QFile>

#include <map>

using namespace fw;

namespace {

// A shown message fails the test but answers OK, so loading carries on.
class TSilentPrompt final : public IPrompt {
public:
    TMsgResult Show(TMsgKind, const QString &text, TMsgButtons) override
    {
        ADD_FAILURE() << text.toStdString();
        return TMsgResult::OK;
    }
};

// EXPECT rather than ASSERT: a failed import still returns the sheet, and the checks that follow
// then fail on its contents.
TSheet FixtureSheet()
{
    TSheet sheet;
    EXPECT_TRUE(ImportCsv(QStringLiteral(FW_TEST_DATA "/exam.csv"), sheet, nullptr));
    return sheet;
}

// The fixture computed; select, when given, names the classes to keep.
std::shared_ptr<TExam> Computed(TSheet sheet, const QStringList &select = {})
{
    auto exam = std::make_shared<TExam>();
    TSilentPrompt prompt;
    // ComputeMode is 1 only while parsing with a class selection, and it is reset to 0 right
    // after, so later parses start from 0.
    ComputeMode = select.isEmpty() ? 0 : 1;
    // The selection callback keeps the exam name it was offered, replaces the classes with the
    // requested list, and ignores its bool argument.
    const bool ok = ParseDataSheet(sheet, *exam, prompt, [&](const TExamSelection &p, bool) {
        return TExamSelection{p.ExamName, select, 0};
    }, {});
    ComputeMode = 0;
    EXPECT_TRUE(ok);
    exam->Compute();
    return exam;
}

// Up to two decimals with trailing zeros dropped: 85.666… gives "85.67" and 29.5 gives "29.5".
QString Rounded(double v) { return FormatFloat(QStringLiteral("0.##"), v); }

// Classes[0] is the grade. With true, table row r shows grade.Students[r], as
// NameCellsShadedByStandardScoreSum relies on.
TSheet GradeTable(const TExam &exam)
{
    TSheet sheet;
    FillScoreTable(sheet, exam.Classes[0].Stats, exam.Header[1], true);
    return sheet;
}

TEST(ScoreTable, GradeTableAgainstTheRScript)
{
    const auto exam = Computed(FixtureSheet());
    const auto figures = sample::ExpectedFigures();
    const TSheet sheet = GradeTable(*exam);
    const TGeneralStats &grade = exam->Classes[0].Stats;

    QStringList titles;
    for (int c = 0; c < sheet.ColCount(); ++c)
        titles << sheet.ColTitle(c);
    EXPECT_EQ(titles, (QStringList{"学号", "班级", "姓名", "性别", "语文", "数学", "英语", "总分", "平均分", "标准分",
                                   "百分等级", "名次"}));
    // 30 student rows plus the row of means.
    ASSERT_EQ(sheet.RowCount(), 31);

    // The R figures list the student numbers in the order the rows must show them.
    const QStringList order = figures.at("0|order").split(',');
    ASSERT_EQ(order.size(), 30);
    for (int r = 0; r < 30; ++r) {
        SCOPED_TRACE(order[r].toStdString());
        EXPECT_EQ(sheet.DisplayText(0, r), order[r]);
        EXPECT_EQ(sheet.Cell(0, r).Kind, TCellKind::Text);   // info cells stay texts
        const QString key = "0|student|" + order[r] + "|";
        EXPECT_EQ(sheet.DisplayText(7, r), FormatGeneral(sample::ExpectedFigure(figures, key + "Total")));
        EXPECT_EQ(sheet.DisplayText(8, r), Rounded(sample::ExpectedFigure(figures, key + "Average")));
        const double z = sample::ExpectedFigure(figures, key + "ZSum");
        EXPECT_EQ(sheet.DisplayText(9, r), Rounded(z));
        // The colour has a dead zone of ±1e-12, so rounding noise around zero stays uncoloured.
        EXPECT_EQ(sheet.Cell(9, r).Font.Color, z > 1e-12 ? clGreen : z < -1e-12 ? clRed : clNone);
        EXPECT_EQ(sheet.DisplayText(10, r), Rounded(sample::ExpectedFigure(figures, key + "PercentileRank")));
        EXPECT_EQ(sheet.DisplayText(11, r), FormatGeneral(sample::ExpectedFigure(figures, key + "Rank")));
        EXPECT_EQ(sheet.Cell(2, r).Borders[sdLeft].Color, kNameBorderColor);
    }
    // The student without any score has empty score cells.
    EXPECT_EQ(sheet.DisplayText(0, 29), "2026007");
    EXPECT_FALSE(sheet.Cell(4, 29).HasValue());

    // The row of means, blue.
    const QStringList subjects = {"语文", "数学", "英语"};
    for (int k = 0; k < 3; ++k) {
        // Row 30 is the row of means: subject means go in columns 4 to 6.
        EXPECT_EQ(sheet.DisplayText(4 + k, 30), Rounded(sample::ExpectedFigure(figures, "0|" + subjects[k] + "|Mean")));
        EXPECT_EQ(sheet.Cell(4 + k, 30).Font.Color, clBlue);
    }
    const double meanSum = sample::ExpectedFigure(figures, "0|MeanSum");
    EXPECT_EQ(sheet.DisplayText(7, 30), Rounded(meanSum));
    // The average column of the means row is the mean sum divided by the 3 subjects.
    EXPECT_EQ(sheet.DisplayText(8, 30), Rounded(meanSum / 3));
    EXPECT_EQ(sheet.Cell(8, 30).Font.Color, clBlue);
    EXPECT_TRUE(sheet.DisplayText(2, 30).isEmpty());

    EXPECT_EQ(sheet.TitleColor(), TitleCellColor);
    // Column -1 is the title column.
    EXPECT_EQ(sheet.ColWidth(-1), 28);
    EXPECT_EQ(sheet.DefaultColWidth(), 55);
    EXPECT_EQ(sheet.Margin(sdTop), 5);
    EXPECT_TRUE(sheet.PrintGridLines());
    EXPECT_DOUBLE_EQ(grade.MaxZSum, sample::ExpectedFigure(figures, "0|MaxZSum"));
}

// Only the students with the highest and lowest standard-score sum are checked against fixed
// colours. NameCellShade gives no colour at 0 and a fixed HSL colour halfway towards either end of
// the range.
TEST(ScoreTable, NameCellsShadedByStandardScoreSum)
{
    const auto exam = Computed(FixtureSheet());
    const TSheet sheet = GradeTable(*exam);
    const TGeneralStats &grade = exam->Classes[0].Stats;
    int best = -1, worst = -1;
    // Row r of the grade table is grade.Students[r], so the extremes are found by the same index.
    for (int r = 0; r < 30; ++r) {
        const double z = grade.Students[std::size_t(r)].ZSum;
        if (z == grade.MaxZSum)
            best = r;
        if (z == grade.MinZSum)
            worst = r;
    }
    ASSERT_GE(best, 0);
    ASSERT_GE(worst, 0);
    EXPECT_EQ(ColorToHtml(sheet.Cell(2, best).Fill), "#006A01");
    EXPECT_EQ(ColorToHtml(sheet.Cell(2, worst).Fill), "#BF0000");
    EXPECT_EQ(NameCellShade(0, -2, 2), clNone);
    EXPECT_EQ(NameCellShade(1, -2, 2), HSLToColor(80, 240, 140));
    EXPECT_EQ(NameCellShade(-1, -2, 2), HSLToColor(0, 240, 165));
}

TEST(ScoreTable, AscendingOrderAndClassTables)
{
    const auto exam = Computed(FixtureSheet());
    const TGeneralStats &c2 = exam->Classes[2].Stats;
    TSheet sheet;
    FillScoreTable(sheet, c2, exam->Header[1], false);
    ASSERT_EQ(sheet.RowCount(), int(c2.Students.size()) + 1);
    // With false the order is reversed: row 0 holds the last student's rank and the last student
    // row holds the first student's name.
    EXPECT_EQ(sheet.DisplayText(11, 0), FormatGeneral(c2.Students.back().Rank));
    EXPECT_EQ(sheet.DisplayText(2, int(c2.Students.size()) - 1), c2.Students.front().Info.value(2));
    // r + 1 < size stops before the last student row.
    for (int r = 0; r + 1 < int(c2.Students.size()); ++r)
        EXPECT_EQ(sheet.DisplayText(1, r), "2班");
}

TEST(ScoreTable, SubjectSummaryAndSections)
{
    const auto exam = Computed(FixtureSheet());
    const auto figures = sample::ExpectedFigures();
    const TGeneralStats &grade = exam->Classes[0].Stats;
    // The 12 labels pair with the 12 entries of SubjectSummary, and each entry starts with a
    // space.
    EXPECT_EQ(ScoreStatsLabels.size(), 12);
    EXPECT_EQ(ScoreStatsLabels[3], " 实考人数");
    // The entries are full mark 150, 30 students, 28 present, total 2751.2, and mean 2751.2 / 28 =
    // 98.257…, shown as 98.26.
    EXPECT_EQ(SubjectSummary(grade, 0), (QStringList{" 语文", " 150", " 30", " 28", " 2751.2", " 98.26", " 150",
                                                     " 29.5", " 17", " 60.71%", " 8", " 28.57%"}));

    const std::vector<TSectionBar> bars = SectionBars(exam->Settings, grade.Subjects[0]);
    // The 语文 score scheme has 9 sections.
    ASSERT_EQ(bars.size(), 9u);
    EXPECT_EQ(bars[1].Label, "50-89");
    EXPECT_EQ(bars[1].Count, 10);   // 89.5 among them
    EXPECT_EQ(bars[1].Color, exam->Settings.ScoreSchemes[2].Colors[1]);
    EXPECT_EQ(PieSliceLabel(bars, 1), "35.71%");   // 10 of the 28 scores
    EXPECT_EQ(PieSliceLabel(bars, 7), "3.57%");    // 149.5 in "140-149"

    // Grade members (entry 0) are compared with R's names-with-class list, and class entry 1 with
    // names alone.
    EXPECT_EQ(SectionMembers(*exam, 0, 0, 2), figures.at("0|语文|SectionNamesWithClass|2"));
    EXPECT_EQ(SectionMembers(*exam, 1, 0, 1), figures.at("1|语文|SectionNames|1"));
}

TEST(ScoreTable, AllAbsentSubject)
{
    TSheet sheet = FixtureSheet();
    for (int r = 2; r < sheet.RowCount(); ++r)
        sheet.ClearCell(6, r);   // 英语~100
    const auto exam = Computed(sheet);
    const TGeneralStats &grade = exam->Classes[0].Stats;
    const QStringList summary = SubjectSummary(grade, 2);
    // With every 英语 score cleared, the summary still counts 30 students but 0 present. The full
    // mark stays 100 and the rate is "0%".
    EXPECT_EQ(summary[2], " 30");
    EXPECT_EQ(summary[3], " 0");
    EXPECT_EQ(summary[7], " 100");
    EXPECT_EQ(summary[9], " 0%");
    for (const TSectionBar &bar : SectionBars(exam->Settings, grade.Subjects[2]))
        EXPECT_EQ(bar.Count, 0);
    const TSheet table = GradeTable(*exam);
    for (int r = 0; r < 30; ++r)
        EXPECT_FALSE(table.Cell(6, r).HasValue());
    // The means row shows 0 for a subject with no score at all.
    EXPECT_EQ(table.DisplayText(6, 30), "0");
}

TEST(ScoreTable, OneClassMembersCarryNoClass)
{
    // Selecting only 3班 leaves one class, and its members are listed without the class name.
    const auto exam = Computed(FixtureSheet(), {"3班"});
    ASSERT_EQ(exam->ClassCount, 1);
    const auto figures = sample::ExpectedFigures();
    for (int i = 0; i < 9; ++i) {
        const QString members = SectionMembers(*exam, 0, 0, i);
        EXPECT_FALSE(members.contains("3班"));
        EXPECT_EQ(members, figures.at("3|语文|SectionNames|" + FormatGeneral(i)));
    }
}

TEST(ScoreTable, SearchNameFirstThenNumberFromTheTop)
{
    TSheet sheet;
    const char *rows[][2] = {{"2012", "李明"}, {"2013", "王12"}, {"2014", "张三"}, {"2015", " 李四 "}};
    for (int r = 0; r < 4; ++r) {
        sheet.SetText(0, r, QString::fromUtf8(rows[r][0]));
        sheet.SetText(2, r, QString::fromUtf8(rows[r][1]));
    }
    struct {
        const char *text;
        int row, col;
    } cases[] = {{"12", 0, 0}, {"王1", 1, 2}, {" 李四", 3, 2}, {"2014", 2, 0}, {"李", 0, 2}, {"赵", -1, -1}, {"  ", -1, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The 2 and the 0 are the name column and the number column searched.
        const TSearchHit hit = FindStudentRow(sheet, 2, 0, QString::fromUtf8(c.text));
        EXPECT_EQ(hit.Row, c.row);
        EXPECT_EQ(hit.Col, c.col);
    }
}

TEST(ScoreTable, SearchAndClipboardRowOnTheGradeTable)
{
    const auto exam = Computed(FixtureSheet());
    const TSheet sheet = GradeTable(*exam);
    const TSearchHit hit = FindStudentRow(sheet, 2, 0, QStringLiteral("12"));
    ASSERT_EQ(hit.Row, 10);   // 2026012 is the first number holding "12" from the top
    EXPECT_EQ(hit.Col, 0);
    // The clipboard text is a tab-separated header line and row line.
    const QString text = RowClipboardText(sheet, hit.Row);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Exactly two pieces after the split means the text has no line break after the row.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "学号\t班级\t姓名\t性别\t语文\t数学\t英语\t总分\t平均分\t标准分\t百分等级\t名次");
    EXPECT_EQ(lines[1], "2026012\t2班\t刘超娟\t男\t96\t117\t44\t257\t85.67\t" + sheet.DisplayText(9, 10) + "\t"
                            + sheet.DisplayText(10, 10) + "\t11");
}

TEST(ScoreTable, StudentRowReadBackAsShown)
{
    const auto exam = Computed(FixtureSheet());
    const TSheet sheet = GradeTable(*exam);
    const TGeneralStats &grade = exam->Classes[0].Stats;
    TStudentRow row;
    // The row is read back from the table's displayed texts, not from the stats.
    ASSERT_TRUE(ReadStudentRow(sheet, 10, grade, row));
    EXPECT_EQ(row.Name, "刘超娟");
    EXPECT_EQ(row.Number, "2026012");
    EXPECT_EQ(row.Class, "2班");
    EXPECT_EQ(row.Score.Info, (QStringList{"2026012", "2班", "刘超娟", "男"}));
    EXPECT_EQ(row.Score.Scores, (std::vector<double>{96, 117, 44}));
    EXPECT_DOUBLE_EQ(row.Score.Total, 257);
    // 257 / 3 = 85.666… is read back as the shown 85.67, not the exact value.
    EXPECT_DOUBLE_EQ(row.Score.Average, 85.67);
    EXPECT_EQ(row.Score.Rank, 11);
    double shown = 0;
    // ZSum is likewise the rounded shown value, so the expectation parses the same rounding.
    ASSERT_TRUE(ParseFloat(Rounded(grade.Students[10].ZSum), shown));
    EXPECT_DOUBLE_EQ(row.Score.ZSum, shown);

    ASSERT_TRUE(ReadStudentRow(sheet, 29, grade, row));   // no score at all
    // Missing scores read back as -1.
    EXPECT_EQ(row.Score.Scores, (std::vector<double>{-1, -1, -1}));
    EXPECT_FALSE(ReadStudentRow(sheet, 30, grade, row));   // the row of means
    // The means row and a negative row yield false.
    EXPECT_FALSE(ReadStudentRow(sheet, -1, grade, row));
}

} // namespace
