// The class summary, the top-N counts, the teacher summary and the teacher sheet on the fixture
// exam (data/exam.csv, rank sections of 10, figures from data/expected.R) and on small exams with
// hand-set figures.

#include "report_exams.h"
#include "statistics/class_comparison.h"
#include "statistics/class_summary.h"
#include "statistics/report_kit.h"
#include "statistics/teacher_setup.h"

#include <gtest/gtest.h>

using namespace fw;

namespace {

using sample::SmallExam;

// Every test takes the exam through this helper, and TeacherSummary and TeacherSetup change its
// classes through the returned pointer before building sheets from it.
std::shared_ptr<TExam> Fixture() { return sample::FixtureExam(); }

// Each sheet builder below takes this as its first argument: a blank sheet prepared by
// SetUpComparisonSheet.
TSheet Settings()
{
    TSheet s;
    SetUpComparisonSheet(s);
    return s;
}

// Shown reads a cell's display text and FontOf its font colour; clNone means the cell carries no
// mark.
QString Shown(const TSheet &s, int col, int row) { return s.DisplayText(col, row); }
TColor FontOf(const TSheet &s, int col, int row) { return s.Cell(col, row).Font.Color; }

TEST(ClassSummary, FixtureSheet)
{
    const auto exam = Fixture();
    const TSheet t = ClassSummarySheet(Settings(), *exam);
    // 18 columns are the label column, five per subject for three subjects (数学 is 6 to 10), then
    // 汇总 at 16 and 班主任 at 17. 10 rows are three header rows, two rows for each of three classes,
    // and the 全年级 row.
    ASSERT_EQ(t.ColCount(), 18);
    ASSERT_EQ(t.RowCount(), 10);
    EXPECT_EQ(t.Title(), QStringLiteral("高一期中考试-各班成绩统计表"));
    EXPECT_EQ(t.SpanAt(0, 0), (TCellRange{0, 0, 17, 0}));
    EXPECT_EQ(t.Cell(3, 0).Fill, clWhite);
    EXPECT_EQ(Shown(t, 6, 1), QStringLiteral("数学"));
    EXPECT_EQ(t.SpanAt(6, 1), (TCellRange{6, 1, 10, 1}));
    EXPECT_EQ(Shown(t, 16, 1), QStringLiteral("汇总"));
    EXPECT_EQ(Shown(t, 17, 2), QStringLiteral("班主任"));
    EXPECT_EQ(Shown(t, 0, 4), QStringLiteral("任课教师"));
    // 数学 (columns 6 to 10): 2班 highest mean, its rank cell too; 3班 lowest.
    EXPECT_EQ(Shown(t, 6, 5), QStringLiteral("92.05"));
    EXPECT_EQ(FontOf(t, 6, 5), clGreen);
    // Each class has a value row and a second row below it; for 2班 that is rows 5 and 6, and row 6
    // holds the rank, 1 here.
    EXPECT_EQ(Shown(t, 6, 6), QStringLiteral("1"));
    EXPECT_EQ(FontOf(t, 6, 6), clGreen);
    EXPECT_EQ(Shown(t, 6, 7), QStringLiteral("72.44"));
    EXPECT_EQ(FontOf(t, 6, 7), clRed);
    EXPECT_EQ(FontOf(t, 6, 8), clRed);
    // Row 3 is 1班's value row; its 数学 mean is neither the highest nor the lowest, so it stays
    // unmarked.
    EXPECT_EQ(FontOf(t, 6, 3), clNone);
    // The total and the class rank by it.
    const char *sums[] = {"219.49", "258.1", "250.14"};
    const char *ranks[] = {"3", "1", "2"};
    const TColor colours[] = {clRed, clGreen, clNone};
    // Class j has its value row at 3 + 2j and its rank row at 4 + 2j. 1班 has the lowest total,
    // 219.49, and rank 3, so both of its cells are red; 2班 has 258.1 and rank 1, so both are
    // green.
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(Shown(t, 16, 3 + 2 * j), QString::fromLatin1(sums[j]));
        EXPECT_EQ(Shown(t, 16, 4 + 2 * j), QString::fromLatin1(ranks[j]));
        EXPECT_EQ(FontOf(t, 16, 3 + 2 * j), colours[j]);
        EXPECT_EQ(FontOf(t, 16, 4 + 2 * j), colours[j]);
        EXPECT_EQ(Shown(t, 17, 3 + 2 * j), QStringLiteral("%1班").arg(j + 1));
    }
    EXPECT_EQ(Shown(t, 0, 9), QStringLiteral("全年级"));
    EXPECT_EQ(Shown(t, 6, 9), QStringLiteral("81.19"));
    // The grade row is blue in every column from 1 to 16 and takes no rank colours.
    for (int c = 1; c <= 16; ++c)
        EXPECT_EQ(FontOf(t, c, 9), clBlue) << c;
    EXPECT_EQ(t.Cell(5, 9).Fill, kHeaderFill);
}

TEST(ClassSummary, HandSetMarks)
{
    // Equal sums share rank 1 and both are green; the last rank red.
    {
        auto exam = SmallExam(3, 3);
        // Ranks are set by hand on the total of entries 1 to 3, the three classes. The colours
        // follow these ranks, not computed figures.
        const int ranks[] = {1, 1, 3};
        for (int e = 1; e <= 3; ++e)
            exam->Classes[std::size_t(e)].Stats.Total.ClassRank = ranks[e - 1];
        const TSheet t = ClassSummarySheet(Settings(), *exam);
        EXPECT_EQ(FontOf(t, 6, 3), clGreen);
        EXPECT_EQ(FontOf(t, 6, 5), clGreen);
        EXPECT_EQ(FontOf(t, 6, 7), clRed);
    }
    // Every class ranked 1: nothing; rates alike to the shown digits: nothing.
    {
        auto exam = SmallExam(2, 3);
        for (int e = 1; e <= 2; ++e) {
            exam->Classes[std::size_t(e)].Stats.Total.ClassRank = 1;
            // Both rates show as 66.67%, so the classes count as equal: neither gets a highest or
            // lowest mark, although the stored values differ.
            exam->Classes[std::size_t(e)].Stats.Subjects[0].PassRate = e == 1 ? 0.666664 : 0.666668;
        }
        const TSheet t = ClassSummarySheet(Settings(), *exam);
        EXPECT_EQ(Shown(t, 3, 3), QStringLiteral("66.67%"));
        EXPECT_EQ(FontOf(t, 3, 3), clNone);
        EXPECT_EQ(FontOf(t, 3, 5), clNone);
        EXPECT_EQ(FontOf(t, 6, 3), clNone);
        EXPECT_EQ(FontOf(t, 6, 5), clNone);
    }
    // One class: 5 x subjects + 2 columns, 5 rows, nothing marked.
    {
        auto exam = SmallExam(1, 4, 2);
        exam->Classes[0].Stats.Subjects[1].Teacher = QStringLiteral("张老师");
        exam->Classes[0].HeadTeacher = QStringLiteral("李老师");
        const TSheet t = ClassSummarySheet(Settings(), *exam);
        EXPECT_EQ(t.ColCount(), 12);
        // Five rows are the three header rows and the single class's two rows; no 全年级 row follows
        // when there is only one class.
        EXPECT_EQ(t.RowCount(), 5);
        EXPECT_EQ(Shown(t, 11, 2), QStringLiteral("总分"));
        // The last column has an empty row 1, its 总分 header in row 2 and the head teacher in the
        // class's second row.
        EXPECT_TRUE(Shown(t, 11, 1).isEmpty());
        EXPECT_EQ(Shown(t, 6, 4), QStringLiteral("张老师"));
        EXPECT_EQ(t.SpanAt(6, 4), (TCellRange{6, 4, 10, 4}));
        EXPECT_EQ(Shown(t, 11, 4), QStringLiteral("李老师"));
        // Every stored cell from row 3 down is checked, since with one class there is nothing to
        // compare against.
        t.ForEachStoredCell([](int col, int row, const TCell &cell) {
            if (row >= 3) {
                EXPECT_EQ(cell.Font.Color, clNone) << col << "," << row;
            }
        });
    }
}

TEST(TopN, CountsAndMarks)
{
    const auto exam = Fixture();
    // Cumulative counts per class for the top 10, 20 and 30 students; each list adds up to N (2 +
    // 5 + 3 = 10). Section 1 then holds 3, 5 and 2 students (5 − 2, 10 − 5, 5 − 3), the figures
    // the marks below use.
    const std::vector<int> want[] = {{2, 5, 3}, {5, 10, 5}, {10, 10, 10}};
    for (int k = 0; k < 3; ++k) {
        const TTopNCounts top = TopNCounts(*exam, k);
        EXPECT_EQ(top.N, 10 * (k + 1));
        EXPECT_EQ(top.Counts, want[k]);
    }
    // Index 1 means the top 20. The sheet has the class name in columns 0 and 1, a count column
    // for each section (1-10 in 2, 11-20 in 3), then 人数; rows 3 to 5 hold 1班 to 3班.
    const TSheet t = TopNSheet(Settings(), *exam, 1);
    EXPECT_EQ(t.Title(), QStringLiteral("高一期中考试-前20名年级入围人数表"));
    EXPECT_EQ(t.ColCount(), 5);
    EXPECT_EQ(t.RowCount(), 6);
    // At index 1 the title breaks onto a second line with \r and row 0 is 40 high. The 151 title
    // below stays on one line and its row is 30 high.
    EXPECT_EQ(Shown(t, 0, 0), QStringLiteral("《高一期中考试》\r前20名年级入围人数表"));
    EXPECT_EQ(t.RowHeight(0), 40);
    EXPECT_EQ(t.SpanAt(0, 3), (TCellRange{0, 3, 1, 3}));
    EXPECT_EQ(Shown(t, 4, 1), QStringLiteral("人数"));
    EXPECT_EQ(Shown(t, 3, 1), QStringLiteral("11-20"));
    // 2班 has 5 students in 1-10 and 5 more in 11-20, so 10.
    EXPECT_EQ(Shown(t, 4, 4), QStringLiteral("10"));
    // Section 0 is upper: 2班 (5) green, 1班 (2) red; section 1 lower: 2班 (5) red, 3班 (2) green.
    EXPECT_EQ(FontOf(t, 2, 4), clGreen);
    EXPECT_EQ(FontOf(t, 2, 3), clRed);
    EXPECT_EQ(FontOf(t, 3, 4), clRed);
    EXPECT_EQ(FontOf(t, 3, 5), clGreen);
    EXPECT_EQ(t.ColWidth(0), 35);
    EXPECT_EQ(t.ColWidth(2), 70);

    // 151 students in sections of 50.
    auto big = SmallExam(3, 50, 1, 50, 1);
    // 151 students in sections of 50 give four labels, and the last one holds only student 151.
    ASSERT_EQ(big->RankSectionLabels.size(), 4u);
    ASSERT_EQ(big->RankSectionLabels[3][0], QStringLiteral("151-151"));
    const TSheet last = TopNSheet(Settings(), *big, 3);
    EXPECT_EQ(TopNCounts(*big, 3).N, 151);
    EXPECT_EQ(Shown(last, 0, 0), QStringLiteral("《小测》前151名年级入围人数表"));
    EXPECT_EQ(last.RowHeight(0), 30);
    EXPECT_EQ(TopNSheet(Settings(), *big, 0).RowHeight(0), 40);
    // Every class alike and non-zero: the min colour, red in an upper section, green in a lower.
    for (int e = 1; e <= 3; ++e)
        big->Classes[std::size_t(e)].Stats.RankSectionCounts = {4, 4, 4, 4};
    // All counts are 4 in every section, so the min colour lands on each class: red in column 2
    // (section 0), green in column 4 (section 2).
    const TSheet alike = TopNSheet(Settings(), *big, 3);
    for (int row = 3; row <= 5; ++row) {
        EXPECT_EQ(FontOf(alike, 2, row), clRed);
        EXPECT_EQ(FontOf(alike, 4, row), clGreen);
    }
    // One class: entry 0, nothing marked.
    auto one = SmallExam(1, 5, 1, 2);
    const TSheet single = TopNSheet(Settings(), *one, 1);
    // Three header rows plus the one class row; no grade row.
    EXPECT_EQ(single.RowCount(), 4);
    EXPECT_EQ(Shown(single, 0, 3), QStringLiteral("1班"));
    EXPECT_EQ(Shown(single, 4, 3), QStringLiteral("4"));
    EXPECT_EQ(FontOf(single, 2, 3), clNone);
}

TEST(TeacherSummary, PooledFiguresOfTheFixture)
{
    auto exam = Fixture();
    // Subject 1 (数学) is taught by 教师甲 in 1班 and 2班 and by 教师乙 in 3班, so 甲's figures pool 19
    // students.
    const char *teachers[] = {"教师甲", "教师甲", "教师乙"};
    for (int e = 1; e <= 3; ++e)
        exam->Classes[std::size_t(e)].Stats.Subjects[1].Teacher = QString::fromUtf8(teachers[e - 1]);
    // By hand from R's class figures: (700.7 + 920.5) / (9 + 10) = 85.326; pass (4 + 9) / 19,
    // excellent (3 + 5) / 19; composite (68.42 + 85.33) * 0.4 + 42.11 * 0.2.
    const std::vector<TTeacher> results = TeacherResults(*exam, 1);
    // One result per distinct teacher, in order of first appearance.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Name, QStringLiteral("教师甲"));
    EXPECT_EQ(results[0].Count, 19);
    EXPECT_EQ(results[0].Classes, (QStringList{"1班", "2班"}));
    const TSheet t = TeacherSummarySheet(Settings(), *exam);
    EXPECT_EQ(t.Title(), QStringLiteral("高一期中考试-任课教师统计表"));
    EXPECT_EQ(t.ColCount(), 15);
    EXPECT_EQ(t.RowCount(), 9);
    // Row 5 holds 教师甲's pooled figures in columns 5 to 9; row 6 holds the name with the class
    // list. 教师乙 follows in rows 7 and 8.
    const QStringList first = {Shown(t, 5, 5), Shown(t, 6, 5), Shown(t, 7, 5), Shown(t, 8, 5), Shown(t, 9, 5)};
    EXPECT_EQ(first, (QStringList{"85.33", "0%", "68.42%", "42.11%", "69.92"}));
    const QStringList second = {Shown(t, 5, 7), Shown(t, 6, 7), Shown(t, 7, 7), Shown(t, 8, 7), Shown(t, 9, 7)};
    EXPECT_EQ(second, (QStringList{"72.44", "0%", "44.44%", "33.33%", "53.42"}));
    // The higher pooled mean is green and the lower red. Both low rates are 0%, so column 6 stays
    // unmarked.
    EXPECT_EQ(FontOf(t, 5, 5), clGreen);
    EXPECT_EQ(FontOf(t, 5, 7), clRed);
    EXPECT_EQ(FontOf(t, 6, 5), clNone);
    EXPECT_EQ(FontOf(t, 6, 7), clNone);
    EXPECT_EQ(Shown(t, 5, 6), QStringLiteral("教师甲  1班、2班"));
    EXPECT_EQ(Shown(t, 5, 4), QStringLiteral("全年级"));
    EXPECT_EQ(Shown(t, 5, 3), QStringLiteral("81.19"));
    EXPECT_EQ(FontOf(t, 5, 3), clBlue);
    for (int r : {4, 6, 8})
        EXPECT_EQ(t.SpanAt(5, r), (TCellRange{5, r, 9, r})) << r;
    EXPECT_EQ(t.SpanAt(0, 8), (TCellRange{0, 8, 4, 8}));   // the subject without teachers too

    // One teacher for all classes: nothing marked.
    for (int e = 1; e <= 3; ++e)
        exam->Classes[std::size_t(e)].Stats.Subjects[1].Teacher = QStringLiteral("教师甲");
    // With one teacher left there is nothing to compare, so every figure column is plain.
    const TSheet one = TeacherSummarySheet(Settings(), *exam);
    for (int c = 5; c < 10; ++c)
        EXPECT_EQ(FontOf(one, c, 5), clNone);
    EXPECT_EQ(Shown(one, 5, 6), QStringLiteral("教师甲  1班、2班、3班"));
}

TEST(TeacherSetup, SheetChecksAndTheEditedCopy)
{
    auto exam = Fixture();
    // Entry 2 is 2班, which is sheet row 1; subject 0 is column 0.
    exam->Classes[2].Stats.Subjects[0].Teacher = QStringLiteral("王");
    TSheet sheet;
    FillTeacherSheet(sheet, exam.get());
    // Columns are the three subjects plus 班主任, rows the three classes; the titles are held at
    // index -1.
    EXPECT_EQ(sheet.ColCount(), 4);
    EXPECT_EQ(sheet.RowCount(), 3);
    EXPECT_EQ(sheet.ColTitle(3), QStringLiteral("班主任"));
    EXPECT_EQ(sheet.RowTitle(1), QStringLiteral("2班"));
    EXPECT_EQ(sheet.DisplayText(0, 1), QStringLiteral("王"));
    EXPECT_EQ(sheet.Cell(1, 2).Fill, kBandFill);
    EXPECT_EQ(sheet.Cell(3, 0).Fill, kBandFill);
    EXPECT_EQ(sheet.Cell(2, 0).Fill, clNone);
    // Index -1 is the row title column.
    EXPECT_EQ(sheet.ColWidth(-1), 70);
    EXPECT_TRUE(CheckTeacherSheet(sheet, *exam).isEmpty());

    struct Case {
        const char *what;
        std::function<void(TSheet &)> change;
        QString message;
    };
    // Each case breaks one check on an otherwise valid sheet, and the message names the first
    // thing found wrong; a retitled subject is quoted trimmed.
    const Case cases[] = {
        {"a column short", [](TSheet &s) { s.SetColCount(3); }, QStringLiteral("科目数不符合源数据")},
        {"a subject retitled", [](TSheet &s) { s.SetText(1, -1, QStringLiteral(" 数学课 ")); },
         QStringLiteral("学科名称【数学课】不符合源数据名称【数学】")},
        {"班主任 renamed", [](TSheet &s) { s.SetText(3, -1, QStringLiteral("班长")); },
         QStringLiteral("班主任列名不能更改")},
        {"a row short", [](TSheet &s) { s.SetRowCount(2); }, QStringLiteral("班级数不符合源数据")},
        {"rows swapped", [](TSheet &s) {
             s.SetText(-1, 0, QStringLiteral("2班"));
             s.SetText(-1, 1, QStringLiteral("1班"));
         }, QStringLiteral("班级名称【2班】不符合源数据名称【1班】")},
    };
    for (const Case &c : cases) {
        // Each case edits its own copy, so the next case starts again from the passing sheet.
        TSheet bad = sheet;
        c.change(bad);
        EXPECT_EQ(CheckTeacherSheet(bad, *exam), c.message) << c.what;
        // The editor copy of the same sheet is refused with the same message.
        TSheet copy = TeacherSheetCopy(bad);
        EXPECT_EQ(CheckTeacherCopy(copy, *exam), c.message) << c.what;
    }

    // The editor copy carries the titles in row 0 and column 0 and comes back whole.
    TSheet copy = TeacherSheetCopy(sheet);
    EXPECT_EQ(copy.Title(), QStringLiteral("任课教师"));
    EXPECT_EQ(copy.DisplayText(1, 0), QStringLiteral("语文"));
    EXPECT_EQ(copy.DisplayText(0, 2), QStringLiteral("2班"));
    EXPECT_EQ(copy.Cell(0, 0).Fill, kHeaderFill);
    EXPECT_EQ(copy.ColTitle(1), QStringLiteral("B"));
    // Copy cell (2, 3) is sheet cell (1, 2): subject 数学, class 3班. Taking the copy back keeps the
    // spaces; only applying trims them.
    copy.SetText(2, 3, QStringLiteral(" 赵 "));
    TakeTeacherCopy(copy, sheet);
    EXPECT_EQ(sheet.DisplayText(1, 2), QStringLiteral(" 赵 "));
    EXPECT_EQ(sheet.ColTitle(0), QStringLiteral("语文"));

    // Applying writes trimmed names into a copy with the same ID; the exam keeps its names.
    sheet.SetText(3, 0, QStringLiteral("  周  "));
    const std::shared_ptr<TExam> edited = ApplyTeacherSheet(sheet, *exam);
    EXPECT_EQ(edited->ID, exam->ID);
    // Sheet row 2 maps to entry 3, so 3班's 数学 teacher is the trimmed 赵.
    EXPECT_EQ(edited->Classes[3].Stats.Subjects[1].Teacher, QStringLiteral("赵"));
    EXPECT_EQ(edited->Classes[1].HeadTeacher, QStringLiteral("周"));
    EXPECT_TRUE(exam->Classes[3].Stats.Subjects[1].Teacher.isEmpty());
    // Most cells are still empty, so the edited exam is incomplete.
    EXPECT_FALSE(TeachersComplete(edited.get()));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            sheet.SetText(c, r, QStringLiteral("师%1%2").arg(r).arg(c));
    // Only the three subject columns are filled here; the 班主任 column keeps just 周 in row 0, and
    // the exam still counts as complete.
    EXPECT_TRUE(TeachersComplete(ApplyTeacherSheet(sheet, *exam).get()));
    EXPECT_FALSE(TeachersComplete(nullptr));

    // One class: the row of entry 0.
    auto one = SmallExam(1, 3);
    TSheet single;
    FillTeacherSheet(single, one.get());
    EXPECT_EQ(single.RowCount(), 1);
    EXPECT_EQ(single.RowTitle(0), QStringLiteral("1班"));
    single.SetText(0, 0, QStringLiteral("孙"));
    EXPECT_TRUE(TeachersComplete(ApplyTeacherSheet(single, *one).get()));
}

} // namespace
