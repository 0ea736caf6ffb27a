// The class comparison tables on the fixture exam (data/exam.csv, rank sections of 10, figures
// from data/expected.R) and on small exams with hand-set figures; the two reports made of them and
// the window's fit to its table.

#include "report_exams.h"
#include "expected_figures.h"
#include "statistics/class_comparison.h"
#include "statistics/report_kit.h"

#include <gtest/gtest.h>

using namespace fw;

namespace {

// Masks handed to FormatFloat: at most two decimals for means and composite scores, and the rate
// form for the three rate columns.
const QString kMask2 = QStringLiteral("0.##");
const QString kRate = QStringLiteral("0.##%");

std::shared_ptr<TExam> Fixture() { return sample::FixtureExam(); }

// classes x subjects, three students a class.
std::shared_ptr<TExam> SmallExam(int classes, int subjects) { return sample::SmallExam(classes, 3, subjects); }

// Builds a sheet as the window does: set up once, then rebuilt for one tab. Tabs below the subject
// count are subject tables, and the tabs past them are the total and rank-section tables used
// below.
TSheet Table(const TExam &exam, int tab)
{
    TSheet sheet;
    SetUpComparisonSheet(sheet);
    RebuildComparisonSheet(sheet, exam, tab);
    return sheet;
}

// DisplayText is the formatted text. FontOf is the cell's font colour, clNone where no colour was
// set.
QString Shown(const TSheet &s, int col, int row) { return s.DisplayText(col, row); }
TColor FontOf(const TSheet &s, int col, int row) { return s.Cell(col, row).Font.Color; }

TEST(ClassComparison, SubjectTableOfTheFixtureAgainstR)
{
    const auto exam = Fixture();
    const auto figures = sample::ExpectedFigures();
    const TSheet t = Table(*exam, 1);   // 数学, 7 sections
    // 19 columns = class, count, 7 sections and 10 figure columns from sum to teacher. 6 rows = 2
    // header rows, 3 classes and the grade row.
    ASSERT_EQ(t.ColCount(), 19);
    ASSERT_EQ(t.RowCount(), 6);
    EXPECT_EQ(Shown(t, 0, 0), QStringLiteral("班别"));
    // Spans are {left col, top row, right col, bottom row}: column 0's header covers rows 0-1, and
    // the section header covers columns 2-8.
    EXPECT_EQ(t.SpanAt(0, 0), (TCellRange{0, 0, 0, 1}));
    EXPECT_EQ(Shown(t, 2, 0), QStringLiteral("分数段"));
    EXPECT_EQ(t.SpanAt(2, 0), (TCellRange{2, 0, 8, 0}));
    EXPECT_EQ(Shown(t, 2, 1), QStringLiteral("0-30"));
    EXPECT_EQ(Shown(t, 8, 1), QStringLiteral("120"));
    EXPECT_EQ(Shown(t, 17, 0), QStringLiteral("排名"));
    EXPECT_EQ(Shown(t, 18, 0), QStringLiteral("任课教师"));
    EXPECT_EQ(t.ColWidth(0), 60);
    EXPECT_EQ(t.ColWidth(1), 36);
    EXPECT_EQ(t.ColWidth(5), 60);
    EXPECT_EQ(t.ColWidth(9), 48);
    EXPECT_EQ(t.ColWidth(17), 36);
    EXPECT_EQ(t.ColWidth(18), 60);

    struct Fig {
        int col;
        const char *name;
        QString mask;
    };
    // Each figure column is paired with its key name in the expected figures and its mask; an
    // empty mask means general number formatting.
    const Fig figs[] = {{1, "Count", {}}, {9, "Sum", {}}, {10, "Mean", kMask2}, {11, "LowRate", kRate},
                        {12, "PassRate", kRate}, {13, "ExcellentRate", kRate}, {14, "CompositeScore", kMask2},
                        {15, "Min", {}}, {16, "Max", {}}, {17, "ClassRank", {}}};
    for (int e = 1; e <= 3; ++e) {
        const int row = e + 1;
        // Figures are looked up by "class|subject|" plus the figure name; section counts add
        // "SectionCount|k".
        const QString key = QString::number(e) + QStringLiteral("|数学|");
        EXPECT_EQ(Shown(t, 0, row), QStringLiteral("%1班").arg(e));
        for (const Fig &f : figs) {
            const double v = sample::ExpectedFigure(figures, key + QLatin1String(f.name));
            EXPECT_EQ(Shown(t, f.col, row), f.mask.isEmpty() ? FormatGeneral(v) : FormatFloat(f.mask, v))
                << e << f.name;
        }
        for (int k = 0; k < 7; ++k) {
            const double count = sample::ExpectedFigure(figures, key + QStringLiteral("SectionCount|%1").arg(k));
            EXPECT_EQ(Shown(t, 2 + k, row), FormatGeneral(count));
            // Sections below the pass line red, from the excellent line green, 72-95 and zero plain.
            const TColor want = count == 0 ? clNone : k <= 2 ? clRed : k == 3 ? clNone : clGreen;
            EXPECT_EQ(FontOf(t, 2 + k, row), want) << e << " section " << k;
        }
    }
    // Single-cell checks: class 2's mean of 92.05 against the grade's 81.19 is green, class 1's
    // minimum of 24 is red, and class 3's maximum of 120 is green.
    EXPECT_EQ(Shown(t, 10, 3), QStringLiteral("92.05"));
    EXPECT_EQ(FontOf(t, 10, 3), clGreen);
    EXPECT_EQ(Shown(t, 10, 5), QStringLiteral("81.19"));
    EXPECT_EQ(Shown(t, 15, 2), QStringLiteral("24"));
    EXPECT_EQ(FontOf(t, 15, 2), clRed);
    EXPECT_EQ(FontOf(t, 15, 3), clNone);
    EXPECT_EQ(Shown(t, 16, 4), QStringLiteral("120"));
    EXPECT_EQ(FontOf(t, 16, 4), clGreen);
    // The grade row: blue from the mean to the highest score, framed like the header.
    EXPECT_EQ(Shown(t, 0, 5), QStringLiteral("全年级"));
    EXPECT_EQ(FontOf(t, 9, 5), clNone);
    for (int c = 10; c <= 16; ++c)
        EXPECT_EQ(FontOf(t, c, 5), clBlue) << c;
    EXPECT_TRUE(Shown(t, 17, 5).isEmpty());
    EXPECT_EQ(t.Cell(4, 5).Fill, kHeaderFill);
    EXPECT_EQ(t.Cell(18, 1).Fill, kHeaderFill);
    EXPECT_EQ(t.Cell(18, 1).Borders[sdBottom], kSilverLine);
    EXPECT_EQ(t.Cell(4, 3).Fill, clNone);
    // Rates are numbers holding the rate.
    EXPECT_EQ(t.Cell(12, 3).Kind, TCellKind::Number);
    EXPECT_DOUBLE_EQ(t.Cell(12, 3).Number, exam->Classes[2].Stats.Subjects[1].PassRate);
}

TEST(ClassComparison, RankSectionTableOfTheFixture)
{
    const auto exam = Fixture();
    const TSheet t = Table(*exam, 3);
    ASSERT_EQ(t.ColCount(), 15);
    EXPECT_EQ(Shown(t, 1, 0), QStringLiteral("名次"));
    EXPECT_EQ(Shown(t, 1, 1), QStringLiteral("总分"));
    EXPECT_EQ(Shown(t, 2, 0), QStringLiteral("1-10"));
    EXPECT_EQ(Shown(t, 2, 1), QStringLiteral("370-258"));
    EXPECT_EQ(Shown(t, 14, 0), QStringLiteral("班主任"));
    // Rows are classes 1-3 and columns the first three rank sections of 10 each; every column sums
    // to 10 (2+5+3, 3+5+2, 5+0+5), matching the grade row below.
    const int counts[3][3] = {{2, 3, 5}, {5, 5, 0}, {3, 2, 5}};
    const char *sums[] = {"219.49", "258.1", "250.14"};
    const char *ranks[] = {"3", "1", "2"};
    for (int j = 0; j < 3; ++j) {
        const int row = 2 + j;
        EXPECT_EQ(Shown(t, 1, row), QStringLiteral("10"));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Shown(t, 2 + k, row), FormatGeneral(counts[j][k]));
        EXPECT_EQ(Shown(t, 5, row), QString::fromLatin1(sums[j]));
        EXPECT_EQ(Shown(t, 13, row), QString::fromLatin1(ranks[j]));
        // Class 1's 219.49 is below the grade's 243.43, so it stays plain; classes 2 and 3 are
        // above it and turn green.
        const TColor above = j == 0 ? clNone : clGreen;
        EXPECT_EQ(FontOf(t, 5, row), above);
        EXPECT_EQ(FontOf(t, 6, row), above);
        EXPECT_EQ(FontOf(t, 11, row), clNone) << "the grade's lowest total is 0";
    }
    EXPECT_EQ(Shown(t, 12, 4), QStringLiteral("370"));
    EXPECT_EQ(FontOf(t, 12, 4), clGreen);
    EXPECT_EQ(FontOf(t, 12, 3), clNone);
    EXPECT_EQ(Shown(t, 5, 5), QStringLiteral("243.43"));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Shown(t, 2 + k, 5), QStringLiteral("10"));
    EXPECT_EQ(Shown(t, 1, 5), QStringLiteral("30"));
    EXPECT_EQ(Shown(t, 8, 5), QStringLiteral("66.67%"));
    for (int c = 5; c <= 12; ++c)
        EXPECT_EQ(FontOf(t, c, 5), clBlue);
    EXPECT_EQ(RankSectionTotal(exam->Classes[1].Stats, 1), 5);
}

TEST(ClassComparison, HandSetExams)
{
    // One class: one row of entry 0, no rank, only the counts coloured; the total ends with 班主任.
    {
        auto exam = SmallExam(1, 2);
        exam->Classes[0].HeadTeacher = QStringLiteral("王老师");
        const TSheet t = Table(*exam, 0);
        // S comes from the subject's score scheme, so the column count follows the scheme rather
        // than a fixed 7.
        const int S = exam->Settings.ScoreSchemes[std::size_t(exam->Subjects[0].SchemeIndex)].SectionCount;
        // S + 11 = class, count, S sections and nine figures. A single class gets no rank column,
        // so the teacher column ends at S + 10.
        EXPECT_EQ(t.ColCount(), S + 11);
        EXPECT_EQ(t.RowCount(), 3);
        EXPECT_EQ(Shown(t, 0, 2), QStringLiteral("1班"));
        EXPECT_EQ(Shown(t, S + 10, 0), QStringLiteral("任课教师"));
        for (int c = S + 2; c < S + 11; ++c)
            EXPECT_EQ(FontOf(t, c, 2), clNone) << c;
        bool someCountColoured = false;
        for (int c = 2; c < S + 2; ++c)
            someCountColoured = someCountColoured || FontOf(t, c, 2) != clNone;
        EXPECT_TRUE(someCountColoured);
        const TSheet total = Table(*exam, 2);
        const int R = int(exam->RankSectionLabels.size());
        EXPECT_EQ(total.ColCount(), R + 11);
        EXPECT_EQ(Shown(total, R + 10, 0), QStringLiteral("班主任"));
        EXPECT_EQ(Shown(total, R + 10, 2), QStringLiteral("王老师"));
        for (int c = 0; c < R + 11; ++c)
            EXPECT_EQ(FontOf(total, c, 2), clNone);
    }
    // The lowest total: all classes at the grade's → none; only the last class → only it.
    {
        auto exam = SmallExam(3, 2);
        const int R = int(exam->RankSectionLabels.size());
        // Classes[0] holds the grade and Classes[1..3] the three classes. Setting every minimum to
        // 50 leaves no class below the others, and the column stays plain.
        for (int e = 0; e <= 3; ++e)
            exam->Classes[std::size_t(e)].Stats.Total.Min = 50;
        TSheet t = Table(*exam, 2);
        for (int row = 2; row <= 4; ++row)
            EXPECT_EQ(FontOf(t, R + 8, row), clNone);
        exam->Classes[0].Stats.Total.Min = 40;
        exam->Classes[3].Stats.Total.Min = 40;
        // The grade's minimum of 40 is matched only by class 3 (Classes[3], row 4), so only that
        // row turns red.
        t = Table(*exam, 2);
        EXPECT_EQ(FontOf(t, R + 8, 2), clNone);
        EXPECT_EQ(FontOf(t, R + 8, 3), clNone);
        EXPECT_EQ(FontOf(t, R + 8, 4), clRed);
    }
    // Subject minima all 0 → none red; the grade's highest 0 → not green; a mean equal to the
    // grade's within the tolerance → not green.
    {
        auto exam = SmallExam(3, 1);
        const int S = exam->Settings.ScoreSchemes[std::size_t(exam->Subjects[0].SchemeIndex)].SectionCount;
        for (int e = 0; e <= 3; ++e) {
            TSubject &s = exam->Classes[std::size_t(e)].Stats.Subjects[0];
            s.Min = 0;
            s.Max = 0;
        }
        const double gradeMean = exam->Classes[0].Stats.Subjects[0].Mean;
        // A relative change of 4e-13 keeps the two doubles unequal, as the next line asserts,
        // while the difference stays tiny.
        exam->Classes[1].Stats.Subjects[0].Mean = gradeMean * (1 + 4e-13);
        ASSERT_NE(exam->Classes[1].Stats.Subjects[0].Mean, gradeMean);
        const TSheet t = Table(*exam, 0);
        for (int row = 2; row <= 4; ++row) {
            // S + 8 and S + 9 are the minimum and maximum columns (the sum is at S + 2), and with
            // every minimum and maximum at 0 neither is coloured.
            EXPECT_EQ(FontOf(t, S + 8, row), clNone);
            EXPECT_EQ(FontOf(t, S + 9, row), clNone);
        }
        EXPECT_EQ(FontOf(t, S + 3, 2), clNone);
    }
    // A narrower subject after a wider one leaves no stale columns.
    {
        const auto exam = Fixture();
        TSheet sheet;
        SetUpComparisonSheet(sheet);
        RebuildComparisonSheet(sheet, *exam, 0);
        // Tab 0 has 21 columns, two more sections than tab 1's 19. After the rebuild, column 19 is
        // back at the default width and the header span covers only the new sections.
        EXPECT_EQ(sheet.ColCount(), 21);
        RebuildComparisonSheet(sheet, *exam, 1);
        EXPECT_EQ(sheet.ColCount(), 19);
        EXPECT_EQ(sheet.ColWidth(19), sheet.DefaultColWidth());
        EXPECT_EQ(sheet.SpanAt(2, 0), (TCellRange{2, 0, 8, 0}));
    }
}

TEST(ClassComparison, Reports)
{
    auto exam = SmallExam(4, 3);
    exam->Date = QDateTime(QDate(2026, 3, 7), QTime(9, 0));
    TSheet settings;
    SetUpComparisonSheet(settings);
    const TSheet all = AllSubjectsReport(settings, *exam);
    // Each of the three subjects is a block of 8 rows: a title, two header rows, four classes and
    // the grade row, giving 24.
    EXPECT_EQ(all.RowCount(), 24);
    EXPECT_EQ(all.Title(), QStringLiteral("小测-学科汇总"));
    // The title spans S + 12 columns, one more than the single-class S + 11, because four classes
    // bring back the rank column.
    const int width = exam->Settings.ScoreSchemes[std::size_t(exam->Subjects[0].SchemeIndex)].SectionCount + 12;
    for (int i = 0; i < 3; ++i) {
        const int b = 8 * i;
        // Exam name, subject and the date without leading zeros, separated by eight spaces.
        EXPECT_EQ(Shown(all, 0, b), QStringLiteral("《小测》科%1科        2026.3.7").arg(i + 1));
        EXPECT_EQ(all.RowHeight(b), 30);
        EXPECT_EQ(all.SpanAt(0, b), (TCellRange{0, b, width - 1, b}));
        EXPECT_EQ(Shown(all, 0, b + 1), QStringLiteral("班别"));
        EXPECT_EQ(Shown(all, 0, b + 7), QStringLiteral("全年级"));
    }
    EXPECT_EQ(all.Cell(3, 5).Borders[sdLeft], kSilverLine);

    TSheet shown;
    SetUpComparisonSheet(shown);
    RebuildComparisonSheet(shown, *exam, 1);
    // The copy shows that SubjectAnalysisReport leaves the shown sheet unchanged.
    const TSheet before = shown;
    const TSheet one = SubjectAnalysisReport(shown, *exam, 1);
    EXPECT_EQ(shown, before);
    EXPECT_EQ(one.Title(), QStringLiteral("小测-科2科-考试质量分析表"));
    // Two more rows than the shown table: a title row on top and a 250-high analysis row at the
    // bottom, whose white area spans every column after the first.
    EXPECT_EQ(one.RowCount(), shown.RowCount() + 2);
    EXPECT_EQ(Shown(one, 0, 0), QStringLiteral("《小测》科2科考试质量分析表        2026.3.7"));
    EXPECT_EQ(one.SpanAt(0, 0), (TCellRange{0, 0, one.ColCount() - 1, 0}));
    EXPECT_EQ(one.RowHeight(0), 30);
    EXPECT_EQ(Shown(one, 0, 1), QStringLiteral("班别"));
    const int last = one.RowCount() - 1;
    EXPECT_EQ(Shown(one, 0, last), QStringLiteral("试\r\r卷\r\r分\r\r析"));
    EXPECT_EQ(one.RowHeight(last), 250);
    EXPECT_EQ(one.SpanAt(1, last), (TCellRange{1, last, one.ColCount() - 1, last}));
    EXPECT_EQ(one.Cell(1, last).Fill, clWhite);
    EXPECT_EQ(one.Cell(0, last).Fill, kHeaderFill);
    EXPECT_EQ(one.Cell(5, last).Borders[sdTop], kSilverLine);
    EXPECT_FALSE(one.ReadOnly());

    RebuildComparisonSheet(shown, *exam, 3);
    const TSheet total = SubjectAnalysisReport(shown, *exam, 3);
    EXPECT_EQ(total.Title(), QStringLiteral("小测-全科目考试质量分析表"));
    // The rank-section report adds only the title row, so the grade row is still last.
    EXPECT_EQ(total.RowCount(), shown.RowCount() + 1);
    EXPECT_EQ(Shown(total, 0, 0), QStringLiteral("《小测》全科目考试质量分析表        2026.3.7"));
    EXPECT_EQ(Shown(total, 0, total.RowCount() - 1), QStringLiteral("全年级"));

    // Without a date the title ends with the report's name.
    exam->Date = QDateTime();
    EXPECT_EQ(ReportTitle(*exam, QStringLiteral("学科")), QStringLiteral("《小测》学科"));
}

TEST(ClassComparison, FitToTheMainWindow)
{
    const QRect main(100, 50, 1000, 700);
    TSheet sheet;
    SetUpComparisonSheet(sheet);
    auto sized = [&sheet](int cols, int rows) {
        sheet.Clear();
        sheet.SetColCount(cols);
        sheet.SetRowCount(rows);
    };
    struct Case {
        int cols, rows;
        QRect geometry;
        bool vertical, horizontal;
    };
    // Height rows * 24 + 30 (tool bar) + 51; width cols * 48 + 14.
    const Case cases[] = {
        {5, 6, QRect(100 + (1000 - 254) / 2, 50 + (700 - 225) / 2, 254, 225), false, false},
        {5, 30, QRect(100 + (1000 - 272) / 2, 50, 272, 700), true, false},
        {25, 6, QRect(100, 50 + (700 - 243) / 2, 1000, 243), false, true},
        {25, 30, QRect(100, 50, 1000, 700), true, true},
        {20, 30, QRect(104, 50, 992, 700), true, false},   // 974 + 18 still fits
    };
    // For 5x30 the height 30 * 24 + 81 = 801 exceeds 700, so the window takes the main window's
    // top and height and gains a vertical bar that widens 254 by 18 to 272. For 20x30 the width
    // 974 + 18 = 992 still fits, centred at 100 + 8 / 2 = 104.
    for (const Case &c : cases) {
        sized(c.cols, c.rows);
        const TReportFit fit = FitReportWindow(sheet, 30, 51, 14, 18, main);
        EXPECT_EQ(fit.Geometry, c.geometry) << c.cols << "x" << c.rows;
        EXPECT_EQ(fit.VerticalBar, c.vertical);
        EXPECT_EQ(fit.HorizontalBar, c.horizontal);
    }
    // An odd remainder is halved toward zero.
    sized(5, 6);
    // One spare pixel each way halves to 0, so the window stays at the origin; three spare pixels
    // move it by 1.
    const TReportFit odd = FitReportWindow(sheet, 30, 51, 14, 18, QRect(0, 0, 255, 226));
    EXPECT_EQ(odd.Geometry.topLeft(), QPoint(0, 0));
    const TReportFit odd2 = FitReportWindow(sheet, 30, 51, 14, 18, QRect(0, 0, 257, 228));
    EXPECT_EQ(odd2.Geometry.topLeft(), QPoint(1, 1));
}

} // namespace
