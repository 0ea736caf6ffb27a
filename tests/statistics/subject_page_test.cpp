/*
 * Checks the subject page's sheet, statistics block and stem-and-leaf sheet, on the shared fixture
 * exam and on small exams built in place. Each test builds and computes an exam and may then set a
 * teacher or a mean on one entry's subject. It then builds the sheets and reads the block by label
 * through BlockValue. The block has 27 rows plus one each for a shown teacher, a rank and a
 * contribution, so the tests see 27, 28, 29 or 30. The case table also builds the subject report's
 * sheets for the same entry and compares them with the page cell by cell, allowing only the page's
 * own look.
 */
#include "expected_figures.h"
#include "report_exams.h"
#include "statistics/report_kit.h"
#include "statistics/subject_page.h"
#include "statistics/subject_report.h"

#include <gtest/gtest.h>

using namespace fw;
using namespace fw::sample;

namespace {

// Returns the index of the first entry whose Name matches, or -1 when none does, so callers assert
// the result before using it as an index.
int EntryOf(const TExam &exam, const QString &name)
{
    for (int i = 0; i < int(exam.Classes.size()); ++i)
        if (exam.Classes[size_t(i)].Name == name)
            return i;
    return -1;
}

// The block's value by its label.
QString BlockValue(const TSheet &sheet, int F, const QString &label)
{
    // Scans every row of the label column F + 5, not only the block's rows, and returns the
    // neighbouring text in F + 6; the first match wins, so a label must occur once.
    for (int r = 0; r < sheet.RowCount(); ++r)
        if (sheet.DisplayText(F + 5, r) == label)
            return sheet.DisplayText(F + 6, r);
    return QStringLiteral("<none>");
}

// The fixture with 1班's rows alone: an exam of one class.
std::shared_ptr<TExam> FixtureOfOneClass()
{
    // Keeps the first two CSV rows whatever they hold (the title row and the header, as the
    // hand-built exams show) plus every row whose second field is "1班"; QStringList::value gives
    // an empty string for a short row, so such a row is dropped.
    std::vector<QStringList> rows;
    for (const QStringList &row : ReadCsv(QStringLiteral(FW_SOURCE_DIR "/tests/statistics/data/exam.csv")))
        if (rows.size() < 2 || row.value(1) == "1班")
            rows.push_back(row);
    TStatsSettings settings = DefaultStatsSettings();
    settings.RankSectionSize = 10;
    auto exam = BuildExam(rows, settings);
    // Compute fills the statistics the sheet builders read; every exam these tests build is
    // computed before any sheet is built from it.
    exam->Compute();
    return exam;
}

TEST(SubjectPageTest, ClassEntryWithTeacher)
{
    auto exam = FixtureExam();
    const int entry = EntryOf(*exam, "2班");
    // GT rather than GE, since entry 0 of the full fixture is the grade, which has no rank and
    // shows no teacher.
    ASSERT_GT(entry, 0);
    // The teacher is set after Compute and still appears in the block, so the builder reads
    // Teacher at build time.
    exam->Classes[size_t(entry)].Stats.Subjects[1].Teacher = "王老师";
    TSheet sheet;
    BuildSubjectSheet(*exam, entry, 1, sheet);
    const int F = exam->Classes[size_t(entry)].Stats.FirstScoreColumn;
    // Seven columns from F: the score, its standard score at F + 1, the rank at F + 3, the shade
    // at F + 4, and the block's label and value at F + 5 and F + 6.
    EXPECT_EQ(sheet.ColCount(), F + 7);
    EXPECT_EQ(sheet.RowCount(), 30);   // 10 scores, 30 block rows
    // Contribution is the last of the 30 block rows: 27 plus the teacher, rank and contribution
    // rows.
    EXPECT_EQ(sheet.DisplayText(F + 5, 29), "贡献度");
    // The range is 117 - 71.5 = 45.5 from the top and bottom scores below, and the contribution is
    // (92.05 - 81.1857) / 81.1857 ≈ 0.1338, shown as 13.38%.
    const std::pair<const char *, const char *> values[] = {
        {"班别", "2班"},      {"科目", "数学"},     {"任课教师", "王老师"}, {"排名", "1"},
        {"参考人数", "10"},   {"实考人数", "10"},   {"缺考人数", "0"},     {"平均分", "92.05"},
        {"及格率", "90%"},    {"优秀率", "50%"},    {"标准差", "16.29"},   {"方差", "265.47"},
        {"全距", "45.5"},     {"贡献度", "13.38%"}, {"分制", "120"},
    };
    for (const auto &[label, value] : values)
        EXPECT_EQ(BlockValue(sheet, F, label), value) << label;
    // Red for the entry, the subject and the teacher; blue below.
    EXPECT_EQ(sheet.Cell(F + 6, 2).Font.Color, clRed);
    // Row 2 holds the teacher and row 3 the rank here, so the change of colour falls between them.
    EXPECT_EQ(sheet.Cell(F + 6, 3).Font.Color, clBlue);
    // The label cells are filled in bands by row, sampled here at rows 0, 18, 20 and the last row
    // 29.
    EXPECT_EQ(sheet.Cell(F + 5, 0).Fill, TColor(0xFFEBE6));
    EXPECT_EQ(sheet.Cell(F + 5, 2 + 16).Fill, TColor(0xAEFDCF));
    EXPECT_EQ(sheet.Cell(F + 5, 2 + 18).Fill, TColor(0xFFD7FF));
    EXPECT_EQ(sheet.Cell(F + 5, 29).Fill, TColor(0xFFFFEE));
    // Students from the highest score down; the class column hidden in a class entry.
    EXPECT_EQ(sheet.DisplayText(F, 0), "117");
    EXPECT_EQ(sheet.DisplayText(F + 3, 0), "1");
    EXPECT_EQ(sheet.DisplayText(F, 9), "71.5");
    // The standard score's font is green for the top score and red for the bottom one.
    EXPECT_EQ(sheet.Cell(F + 1, 0).Font.Color, clGreen);
    EXPECT_EQ(sheet.Cell(F + 1, 9).Font.Color, clRed);
    // The page fills each student's name cell with the shade colour from F + 4, a fill the report
    // leaves off names.
    EXPECT_NE(sheet.Cell(F + 4, 0).Fill, clNone);
    const int nameCol = exam->Classes[size_t(entry)].Stats.NameColumn;
    EXPECT_EQ(sheet.Cell(nameCol, 0).Fill, sheet.Cell(F + 4, 0).Fill);
    EXPECT_TRUE(sheet.ColHidden(exam->Classes[size_t(entry)].Stats.ClassColumn));
    EXPECT_EQ(sheet.ColTitle(F + 4), "学科统计");
    // Row -1 is the column-title row; its title spans the shade, label and value columns.
    EXPECT_EQ(sheet.SpanAt(F + 4, -1), (TCellRange{F + 4, -1, F + 6, -1}));

    // Stems 7, 9 and 11; leaves below the pass line red, from the excellent line on green.
    TSheet stems;
    // 200 is the width given to the leaf column, read back below.
    BuildStemLeafSheet(*exam, entry, 1, 200, stems);
    EXPECT_EQ(stems.ColCount(), 3);
    // Row k holds stem k, so rows 7, 9 and 11 carry those stems; each leaf string begins with two
    // spaces.
    EXPECT_EQ(stems.DisplayText(2, 7), "  229");
    EXPECT_EQ(stems.DisplayText(2, 9), "  069");
    EXPECT_EQ(stems.DisplayText(2, 11), "  37");
    EXPECT_EQ(stems.ColWidth(2), 200);
    // The page fills the stem sheet's column 0 with the header fill.
    EXPECT_EQ(stems.Cell(0, 7).Fill, kHeaderFill);
    // Leaf colour is set per stem row: rows 0 to 6 red, 7 and 8 plain, 9 onward green.
    for (int k = 0; k < stems.RowCount(); ++k)
        EXPECT_EQ(stems.Cell(2, k).Font.Color, k < 7 ? clRed : k < 9 ? clNone : clGreen) << k;
}

TEST(SubjectPageTest, BlockRowsAndClassColumnByEntry)
{
    // Entry 0 of the full fixture is the grade: 27 block rows with no rank or contribution row,
    // and its class column shown.
    auto exam = FixtureExam();
    TSheet sheet;
    BuildSubjectSheet(*exam, 0, 0, sheet);
    const int F = exam->Classes[0].Stats.FirstScoreColumn;
    EXPECT_EQ(SubjectBlockLayout(*exam, 0, 0).Rows, 27);
    EXPECT_EQ(BlockValue(sheet, F, "排名"), "<none>");
    EXPECT_EQ(BlockValue(sheet, F, "贡献度"), "<none>");
    EXPECT_EQ(sheet.RowCount(), 28);   // 28 scores below a block of 27: the rest merged blank
    // The one score row below the block gets its label and value cells merged into one blank span.
    EXPECT_EQ(sheet.SpanAt(F + 5, 27), (TCellRange{F + 5, 27, F + 6, 27}));
    EXPECT_FALSE(sheet.ColHidden(exam->Classes[0].Stats.ClassColumn));

    // A class whose grade mean is 0: the contribution row keeps its label, no value.
    auto zero = SmallExam(2, 3);
    // Only the first entry's subjects are zeroed; the address test picks Classes[0] out of the
    // loop.
    for (auto &c : zero->Classes)
        for (auto &s : c.Stats.Subjects)
            if (&c == &zero->Classes[0])
                s.Mean = 0;
    // Entry 1's contribution is taken against entry 0's mean, now 0, as the report test's 0% case
    // shows.
    BuildSubjectSheet(*zero, 1, 0, sheet);
    // 29 = 27 plus the rank and contribution rows, more than this class has scores.
    EXPECT_EQ(sheet.RowCount(), 29);   // fewer scores than block rows
    EXPECT_EQ(BlockValue(sheet, zero->Classes[1].Stats.FirstScoreColumn, "贡献度"), "");
}

TEST(SubjectPageTest, OneClassExam)
{
    auto exam = SmallExam(1, 40);
    // SmallExam(1, 40) holds a single class; 28 below is 27 plus the teacher row, with no rank or
    // contribution, yet the class column is hidden as for any class entry.
    ASSERT_EQ(exam->ClassCount, 1);
    exam->Classes[0].Stats.Subjects[0].Teacher = "李";
    TSheet sheet;
    BuildSubjectSheet(*exam, 0, 0, sheet);
    const int F = exam->Classes[0].Stats.FirstScoreColumn;
    EXPECT_EQ(SubjectBlockLayout(*exam, 0, 0).Rows, 28);
    EXPECT_EQ(BlockValue(sheet, F, "任课教师"), "李");
    EXPECT_EQ(BlockValue(sheet, F, "排名"), "<none>");
    EXPECT_TRUE(sheet.ColHidden(exam->Classes[0].Stats.ClassColumn));
}

TEST(SubjectPageTest, EqualScoresAndFullMarks)
{
    // Every score 50: all standard scores 0, nothing shaded.
    auto flat = SmallExam(1, 0, 1, 50, 5);
    TSheet sheet;
    BuildSubjectSheet(*flat, 0, 0, sheet);
    const int F = flat->Classes[0].Stats.FirstScoreColumn;
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(sheet.Cell(F + 4, r).Fill, clNone);
        EXPECT_EQ(sheet.Cell(F + 1, r).Font.Color, clNone);
    }
    // A 100 of 100 lies in stem 10, green.
    auto full = SmallExam(1, 14);   // student 13 scores (31 * 13) % 101 = 100
    TSheet stems;
    // 100 here is the leaf column's width.
    BuildStemLeafSheet(*full, 0, 0, 100, stems);
    // Eleven rows, stems 0 to 10, so a full 100 gets its own row with leaf 0.
    ASSERT_EQ(stems.RowCount(), 11);
    EXPECT_EQ(stems.DisplayText(2, 10), "  0");
    EXPECT_EQ(stems.Cell(2, 10).Font.Color, clGreen);
}

TEST(SubjectPageTest, AllAbsentSubject)
{
    // Two subjects, the second blank for every student, so subject 1 has four absences and no
    // scores.
    std::vector<QStringList> rows{{"小测"}, {"学号", "班级", "姓名", "语文~100", "数学~100"}};
    for (int i = 0; i < 4; ++i)
        rows.push_back({QString::number(i), "1班", QStringLiteral("生%1").arg(i), QString::number(60 + i), ""});
    auto exam = BuildExam(rows, DefaultStatsSettings());
    exam->Compute();
    TSheet sheet;
    BuildSubjectSheet(*exam, 0, 1, sheet);
    const int F = exam->Classes[0].Stats.FirstScoreColumn;
    EXPECT_EQ(BlockValue(sheet, F, "全距"), "0");
    EXPECT_EQ(BlockValue(sheet, F, "缺考人数"), "4");
    // With no scores the sheet holds only the block: 27 rows for a one-class exam with no teacher.
    EXPECT_EQ(sheet.RowCount(), 27);
    for (int r = 0; r < sheet.RowCount(); ++r)
        EXPECT_EQ(sheet.DisplayText(F, r), "") << r;
}

// The page's sheets are the subject report's in another look: the same texts, spans, fills and
// fonts but for the look's own differences, and the quoted figures are the block's texts.
TEST(SubjectPageTest, PageSheetsAreTheReportSheetsInThePageLook)
{
    // rEntry keys the expected figures; blockRows, teacherShown, rank and classHidden are what the
    // page must show for the case.
    struct Case {
        const char *what;
        bool oneClass;
        const char *entry;
        int rEntry;   // the entry of R's figures in the full fixture
        int subject;
        const char *teacher;
        int blockRows;
        bool teacherShown, rank, classHidden;
    };
    // A teacher set on the grade is never shown, so both grade cases keep 27 rows; the one-class
    // exam is checked against 1班's figures from the full fixture, rEntry 1.
    const Case cases[] = {
        {"2班/数学 with a teacher", false, "2班", 2, 1, "王老师", 30, true, true, true},
        {"2班/数学", false, "2班", 2, 1, "", 29, false, true, true},
        {"grade/语文", false, "全年级", 0, 0, "", 27, false, false, false},
        {"grade/数学, a teacher set on the grade", false, "全年级", 0, 1, "王老师", 27, false, false, false},
        {"1班 alone with a teacher", true, "1班", 1, 1, "王老师", 28, true, false, true},
    };
    const auto figures = ExpectedFigures();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh exam per case, so a teacher set in one case does not reach the next.
        auto exam = c.oneClass ? FixtureOfOneClass() : FixtureExam();
        const int entry = EntryOf(*exam, c.entry);
        ASSERT_GE(entry, 0);
        const TGeneralStats &stats = exam->Classes[size_t(entry)].Stats;
        // Set through Classes, since stats is a const reference.
        exam->Classes[size_t(entry)].Stats.Subjects[size_t(c.subject)].Teacher = c.teacher;
        const TSubject &t = stats.Subjects[size_t(c.subject)];
        const int F = stats.FirstScoreColumn, V = F + 6, names = stats.NameColumn;
        const int scores = int(t.Scores.size());
        TSheet page, report;
        BuildSubjectSheet(*exam, entry, c.subject, page);
        BuildSubjectScores(report, *exam, entry, c.subject);

        EXPECT_EQ(SubjectBlockLayout(*exam, entry, c.subject).Rows, c.blockRows);
        // The sheet is as tall as the block or the score list, whichever is longer.
        EXPECT_EQ(page.RowCount(), std::max(c.blockRows, scores));
        EXPECT_EQ(page.ColHidden(stats.ClassColumn), c.classHidden);
        EXPECT_EQ(BlockValue(page, F, "任课教师"), c.teacherShown ? QString(c.teacher) : "<none>");
        EXPECT_EQ(BlockValue(page, F, "排名") != "<none>", c.rank);
        EXPECT_EQ(BlockValue(page, F, "贡献度") != "<none>", c.rank);

        ASSERT_EQ(page.RowCount(), report.RowCount());
        ASSERT_EQ(page.ColCount(), report.ColCount());
        // Starts at -1 so the column-title row is compared too.
        for (int r = -1; r < page.RowCount(); ++r)
            for (int col = 0; col < page.ColCount(); ++col) {
                EXPECT_EQ(page.DisplayText(col, r), report.DisplayText(col, r)) << col << "," << r;
                EXPECT_EQ(page.SpanAt(col, r), report.SpanAt(col, r)) << col << "," << r;
                // Name cells of student rows are left out here: the page fills them with the shade
                // colour, checked below.
                if (!(col == names && r >= 0)) {
                    EXPECT_EQ(page.Cell(col, r).Fill, report.Cell(col, r).Fill) << col << "," << r;
                }
                // Row 2's value font differs: the page colours it red when row 2 holds a teacher
                // or a rank, the report only for a teacher.
                if (!(col == V && r == 2)) {
                    EXPECT_EQ(page.Cell(col, r).Font.Color, report.Cell(col, r).Font.Color) << col << "," << r;
                }
            }
        // The looks: row numbers, the value column's width, shaded names, row 2's colour.
        EXPECT_EQ(page.TitleCols(), 0);
        EXPECT_EQ(report.TitleCols(), 1);
        EXPECT_EQ(page.ColWidth(V), 70);
        EXPECT_EQ(report.ColWidth(V), 90);
        EXPECT_EQ(page.Cell(V, 2).Font.Color, c.teacherShown || c.rank ? clRed : clBlue);
        EXPECT_EQ(report.Cell(V, 2).Font.Color, c.teacherShown ? clRed : clBlue);
        for (int k = 0; k < scores; ++k) {
            EXPECT_EQ(page.Cell(names, k).Fill, report.Cell(F + 4, k).Fill) << k;
            EXPECT_EQ(report.Cell(names, k).Fill, clNone) << k;
            // R's standard scores and ranks.
            const QString key = QStringLiteral("%1|%2|score|%3|").arg(c.rEntry).arg(t.Name, page.DisplayText(0, k));
            EXPECT_EQ(page.DisplayText(F + 1, k), FormatFloat("0.##", ExpectedFigure(figures, key + "Z"))) << k;
            EXPECT_EQ(page.DisplayText(F + 3, k), FormatGeneral(ExpectedFigure(figures, key + "Rank"))) << k;
        }

        // The figures the reports quote are the block's texts.
        const TSubjectFigures f = SubjectFigures(*exam, entry, c.subject);
        const std::pair<const char *, QString> quoted[] = {
            {"实考人数", f.Count}, {"平均分", f.Mean},   {"及格率", f.PassRate}, {"众数", f.Mode},
            {"全距", f.Range},     {"方差", f.Variance}, {"难度", f.Difficulty},
        };
        for (const auto &[label, text] : quoted)
            EXPECT_EQ(BlockValue(page, F, label), text) << label;
        // Rank and Contribution are empty strings when the block has no such rows.
        EXPECT_EQ(f.Rank, c.rank ? BlockValue(page, F, "排名") : "");
        EXPECT_EQ(f.Contribution, c.rank ? BlockValue(page, F, "贡献度") : "");

        // The stem-and-leaf table: the same leaves; the page frames the counts and sizes the leaves.
        TSheet pageStems, reportStems;
        // Text and font are compared across all three columns, title row included; fills and
        // borders differ, since the page frames column 0.
        BuildStemLeafSheet(*exam, entry, c.subject, 200, pageStems);
        BuildSubjectStemLeaf(reportStems, *exam, entry, c.subject);
        ASSERT_EQ(pageStems.RowCount(), reportStems.RowCount());
        for (int r = -1; r < pageStems.RowCount(); ++r)
            for (int col = 0; col < 3; ++col) {
                EXPECT_EQ(pageStems.DisplayText(col, r), reportStems.DisplayText(col, r)) << col << "," << r;
                EXPECT_EQ(pageStems.Cell(col, r).Font.Color, reportStems.Cell(col, r).Font.Color) << col << "," << r;
            }
        for (int r = 0; r < pageStems.RowCount(); ++r) {
            EXPECT_EQ(pageStems.Cell(0, r).Fill, kHeaderFill) << r;
            EXPECT_EQ(pageStems.Cell(0, r).Borders[sdLeft], kSilverLine) << r;
            EXPECT_EQ(reportStems.Cell(0, r).Fill, clNone) << r;
        }
        // 200 is the width passed in; the report's leaf column is 30 wide.
        EXPECT_EQ(pageStems.ColWidth(2), 200);
        EXPECT_EQ(reportStems.ColWidth(2), 30);
    }
}

// An entry or subject out of range leaves the sheets set up and empty, and the figures blank.
TEST(SubjectPageTest, OutOfRangeEntryOrSubject)
{
    auto exam = SmallExam(2, 3);
    // Each pair puts either the entry or the subject outside this exam's range while the other
    // stays in range.
    const std::pair<int, int> bad[] = {{-1, 0}, {3, 0}, {1, -1}, {1, 1}};
    for (const auto &[entry, subject] : bad) {
        TSheet sheet, stems;
        BuildSubjectSheet(*exam, entry, subject, sheet);
        BuildStemLeafSheet(*exam, entry, subject, 100, stems);
        EXPECT_EQ(sheet.RowCount(), 0) << entry << "," << subject;
        // The title is set even though no rows are, so the sheet is still set up.
        EXPECT_EQ(sheet.Title(), "单科报表");
        EXPECT_EQ(stems.RowCount(), 0);
        // A blank Mean stands for the figures as a whole.
        EXPECT_EQ(SubjectFigures(*exam, entry, subject).Mean, "");
    }
}

} // namespace
