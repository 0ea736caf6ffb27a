/*
 * Fills a TSheet with one comparison table per call: for one subject, a row per compared class
 * with score-section counts, eight figures, an optional rank and the teacher; for the all-subject
 * total, rank-section counts with the head teacher. The grade-wide figures come from Classes[0],
 * which fills the bottom row when there are several classes and sets the red and green marks on
 * each class row. The report functions copy a built sheet, add title rows and borders, and stack
 * every subject's table into one sheet. FitReportWindow sizes and centres a report window from the
 * sheet's widths and row count.
 */
#include "statistics/class_comparison.h"

#include "foundation/compare.h"
#include "statistics/report_kit.h"

#include <algorithm>

namespace fw {

namespace {

const QString kMask2 = QStringLiteral("0.##");
const QString kRate = QStringLiteral("0.##%");

// With the default of 2 rows, a title fills both header rows of its column.
void HeaderCell(TSheet &sheet, int col, int row, const QString &text, int rows = 2)
{
    sheet.SetText(col, row, text);
    if (rows > 1)
        sheet.Merge({col, row, col, row + rows - 1});
}

// The font of a non-zero section count: red below the pass line, green from the excellent line.
void MarkSectionCount(TSheet &sheet, int col, int row, int count, double lower, const TScoreSection &scheme)
{
    if (count == 0)
        return;
    // Uses the section's lower bound, so a section counts as below pass when it starts under the
    // pass line.
    if (LessValue(lower, scheme.PassLine))
        sheet.CellAt(col, row).Font.Color = clRed;
    else if (GreaterOrSame(lower, scheme.ExcellentLine))
        sheet.CellAt(col, row).Font.Color = clGreen;
}

void WriteRates(TSheet &sheet, int col, int row, const TSubject &s)
{
    // Low, pass and excellent rates take three adjacent columns in that order, which is why the
    // callers place the composite score three columns after the low rate.
    sheet.SetNumber(col, row, s.LowRate, kRate);
    sheet.SetNumber(col + 1, row, s.PassRate, kRate);
    sheet.SetNumber(col + 2, row, s.ExcellentRate, kRate);
}

// Green for the mean, pass and excellent rates and the composite above the grade's, red for a
// low rate above it; cols: mean, low rate (the others follow it).
void MarkAgainstGrade(TSheet &sheet, int row, int meanCol, int lowCol, const TSubject &t, const TSubject &g)
{
    MarkAbove(sheet, meanCol, row, t.Mean, g.Mean, clGreen);
    MarkAbove(sheet, lowCol, row, t.LowRate, g.LowRate, clRed);
    MarkAbove(sheet, lowCol + 1, row, t.PassRate, g.PassRate, clGreen);
    MarkAbove(sheet, lowCol + 2, row, t.ExcellentRate, g.ExcellentRate, clGreen);
    MarkAbove(sheet, lowCol + 3, row, t.CompositeScore, g.CompositeScore, clGreen);
}

// An index outside the exam's schemes (for example a negative one) yields null, and the callers
// then use no sections.
const TScoreSection *SchemeOf(const TExam &exam, int subject)
{
    const int index = exam.Subjects[std::size_t(subject)].SchemeIndex;
    if (index < 0 || index >= int(exam.Settings.ScoreSchemes.size()))
        return nullptr;
    return &exam.Settings.ScoreSchemes[std::size_t(index)];
}

// One title per figure column, in the order writeRow fills them from S + 2 to S + 9: sum, mean,
// low, pass and excellent rates, composite, min and max.
const QStringList kFigureTitles = {QStringLiteral("总分"),   QStringLiteral("平均分"), QStringLiteral("低分率"),
                                   QStringLiteral("及格率"), QStringLiteral("优秀率"), QStringLiteral("折算分"),
                                   QStringLiteral("最低分"), QStringLiteral("最高分")};

void BuildOneSubject(TSheet &t, const TExam &exam, int subject, int a)
{
    static const TScoreSection kNoScheme;
    const TScoreSection *found = SchemeOf(exam, subject);
    const TScoreSection &scheme = found ? *found : kNoScheme;
    // Capping by Bounds keeps scheme.Bounds[k] valid in writeRow whatever SectionCount says.
    const int S = std::min<int>(scheme.SectionCount, int(scheme.Bounds.size()));
    const int C = exam.ClassCount;
    const bool several = C > 1;
    // 2 name and count columns + S sections + 8 figures + teacher, plus rank with several classes:
    // S = 5 gives 17 columns with a rank, 16 without.
    const int width = S + 11 + (several ? 1 : 0);
    // Only grows the column count, so a wider table already in the sheet keeps its columns.
    if (t.ColCount() < width)
        t.SetColCount(width);
    // The rows run from the two header rows at a and a + 1, through class rows from a + 2, to the
    // grade row at a + C + 2 when there are several classes.
    SizeRows(t, width - 1, a, a + C + (several ? 2 : 1));

    HeaderCell(t, 0, a, QStringLiteral("班别"));
    HeaderCell(t, 1, a, QStringLiteral("人数"));
    t.SetColWidth(0, 60);
    t.SetColWidth(1, 36);
    // The section heading spans all section columns of the first header row, and the labels sit
    // beneath it.
    if (S > 0) {
        t.SetText(2, a, QStringLiteral("分数段"));
        t.Merge({2, a, S + 1, a});
    }
    for (int k = 0; k < S; ++k) {
        t.SetText(2 + k, a + 1, scheme.Labels.value(k));
        t.SetColWidth(2 + k, 60);
    }
    for (int f = 0; f < kFigureTitles.size(); ++f) {
        HeaderCell(t, S + 2 + f, a, kFigureTitles[f]);
        t.SetColWidth(S + 2 + f, 48);
    }
    int teacherCol = S + 10;
    if (several) {
        HeaderCell(t, S + 10, a, QStringLiteral("排名"));
        t.SetColWidth(S + 10, 36);
        teacherCol = S + 11;
    }
    HeaderCell(t, teacherCol, a, QStringLiteral("任课教师"));
    t.SetColWidth(teacherCol, 60);

    // The grade-wide statistics every class row is compared against.
    const TSubject &g = exam.Classes[0].Stats.Subjects[std::size_t(subject)];
    const std::vector<int> entries = ComparedEntries(exam);
    // Min is marked red only when at least one compared class has a non-zero minimum, so a subject
    // where every minimum is 0 gets no red min cells.
    bool someMinNotZero = false;
    for (int e : entries)
        someMinNotZero = someMinNotZero || !IsZeroValue(exam.Classes[std::size_t(e)].Stats.Subjects[std::size_t(subject)].Min);

    auto writeRow = [&](int row, const TSubject &s, const QString &name) {
        t.SetText(0, row, name);
        t.SetNumber(1, row, s.Count);
        for (int k = 0; k < S; ++k) {
            // A class with fewer section counts than S shows 0 for the rest.
            const int count = k < int(s.SectionCounts.size()) ? s.SectionCounts[std::size_t(k)] : 0;
            t.SetNumber(2 + k, row, count);
            MarkSectionCount(t, 2 + k, row, count, scheme.Bounds[std::size_t(k)][0], scheme);
        }
        t.SetNumber(S + 2, row, s.Sum);
        t.SetNumber(S + 3, row, s.Mean, kMask2);
        WriteRates(t, S + 4, row, s);
        t.SetNumber(S + 7, row, s.CompositeScore, kMask2);
        t.SetNumber(S + 8, row, s.Min);
        t.SetNumber(S + 9, row, s.Max);
    };

    for (std::size_t j = 0; j < entries.size(); ++j) {
        const int row = a + 2 + int(j);
        const TExamClass &entry = exam.Classes[std::size_t(entries[j])];
        const TSubject &s = entry.Stats.Subjects[std::size_t(subject)];
        writeRow(row, s, entry.Name);
        t.SetText(teacherCol, row, s.Teacher);
        if (!several)
            continue;
        t.SetNumber(S + 10, row, s.ClassRank);
        MarkAgainstGrade(t, row, S + 3, S + 4, s, g);
        if (someMinNotZero && SameValue(s.Min, g.Min))
            t.CellAt(S + 8, row).Font.Color = clRed;
        // Only a non-zero maximum equal to the grade's gets green.
        if (!IsZeroValue(s.Max) && SameValue(s.Max, g.Max))
            t.CellAt(S + 9, row).Font.Color = clGreen;
    }
    StyleHeader(t, {0, a, width - 1, a + 1});
    if (several) {
        const int row = a + C + 2;
        writeRow(row, g, QStringLiteral("全年级"));
        // Mean to max of the grade row are blue, and the sum at S + 2 keeps its colour.
        t.SetFontColor({S + 3, row, S + 9, row}, clBlue);
        StyleHeader(t, {0, row, width - 1, row});
    }
}

void BuildRankSectionTable(TSheet &t, const TExam &exam)
{
    const int R = int(exam.RankSectionLabels.size());
    const int C = exam.ClassCount;
    const bool several = C > 1;
    // R section columns plus the same 2 + 8 + 1 layout as the subject table. Here the teacher is
    // the head teacher, and the column count is set outright rather than only grown.
    const int cols = R + 11 + (several ? 1 : 0);
    t.SetColCount(cols);
    SizeRows(t, cols - 1, 0, several ? C + 2 : 2);

    HeaderCell(t, 0, 0, QStringLiteral("班别"));
    // Column 1's two header rows read rank over total, and each rank section puts its two labels
    // on the same two rows.
    t.SetText(1, 0, QStringLiteral("名次"));
    t.SetText(1, 1, QStringLiteral("总分"));
    t.SetColWidth(0, 60);
    t.SetColWidth(1, 36);
    for (int k = 0; k < R; ++k) {
        t.SetText(2 + k, 0, exam.RankSectionLabels[std::size_t(k)][0]);
        t.SetText(2 + k, 1, exam.RankSectionLabels[std::size_t(k)][1]);
        t.SetColWidth(2 + k, 60);
    }
    for (int f = 0; f < kFigureTitles.size(); ++f)
        HeaderCell(t, R + 2 + f, 0, kFigureTitles[f]);
    HeaderCell(t, R + 10, 0, several ? QStringLiteral("排名") : QStringLiteral("班主任"));
    if (several)
        HeaderCell(t, R + 11, 0, QStringLiteral("班主任"));
    for (int c = R + 2; c < cols; ++c)
        t.SetColWidth(c, 48);

    const TGeneralStats &grade = exam.Classes[0].Stats;
    auto writeRow = [&](int row, const TGeneralStats &st, const QString &name) {
        const TSubject &tot = st.Total;
        t.SetText(0, row, name);
        // Column 1 sums every rank-section count, with R - 1 as the last index.
        t.SetNumber(1, row, RankSectionTotal(st, R - 1));
        for (int k = 0; k < R; ++k)
            t.SetNumber(2 + k, row, k < int(st.RankSectionCounts.size()) ? st.RankSectionCounts[std::size_t(k)] : 0);
        t.SetNumber(R + 2, row, tot.Sum, kMask2);
        t.SetNumber(R + 3, row, tot.Mean, kMask2);
        // Rates are left blank for a class with no counted students instead of showing zeros.
        if (tot.Count > 0)
            WriteRates(t, R + 4, row, tot);
        t.SetNumber(R + 7, row, tot.CompositeScore, kMask2);
        t.SetNumber(R + 8, row, tot.Min);
        t.SetNumber(R + 9, row, tot.Max);
    };

    const std::vector<int> entries = ComparedEntries(exam);
    int atMin = 0, atMax = 0;
    for (int e : entries) {
        const TSubject &tot = exam.Classes[std::size_t(e)].Stats.Total;
        atMin += SameValue(tot.Min, grade.Total.Min) ? 1 : 0;
        atMax += SameValue(tot.Max, grade.Total.Max) ? 1 : 0;
    }
    // The min is marked only when some, but not all C, classes tie the grade minimum and that
    // minimum is above 0: with C = 4 and all four at the grade minimum nothing turns red.
    const bool markMin = several && atMin >= 1 && atMin < C && GreaterValue(grade.Total.Min, 0);
    const bool markMax = several && atMax >= 1 && atMax < C && GreaterValue(grade.Total.Max, 0);
    for (std::size_t j = 0; j < entries.size(); ++j) {
        const int row = 2 + int(j);
        const TExamClass &entry = exam.Classes[std::size_t(entries[j])];
        const TSubject &tot = entry.Stats.Total;
        writeRow(row, entry.Stats, entry.Name);
        if (!several) {
            t.SetText(R + 10, row, entry.HeadTeacher);
            continue;
        }
        t.SetNumber(R + 10, row, tot.ClassRank);
        t.SetText(R + 11, row, entry.HeadTeacher);
        MarkAbove(t, R + 2, row, tot.Sum, grade.Total.Sum, clGreen);
        MarkAbove(t, R + 3, row, tot.Sum, grade.Total.Sum, clGreen);
        MarkAbove(t, R + 4, row, tot.LowRate, grade.Total.LowRate, clRed);
        MarkAbove(t, R + 5, row, tot.PassRate, grade.Total.PassRate, clGreen);
        MarkAbove(t, R + 6, row, tot.ExcellentRate, grade.Total.ExcellentRate, clGreen);
        MarkAbove(t, R + 7, row, tot.CompositeScore, grade.Total.CompositeScore, clGreen);
        if (markMin && SameValue(tot.Min, grade.Total.Min))
            t.CellAt(R + 8, row).Font.Color = clRed;
        if (markMax && SameValue(tot.Max, grade.Total.Max))
            t.CellAt(R + 9, row).Font.Color = clGreen;
    }
    StyleHeader(t, {0, 0, cols - 1, 1});
    if (several) {
        const int row = C + 2;
        writeRow(row, grade, QStringLiteral("全年级"));
        // Unlike the subject table, the blue span here includes the sum at R + 2.
        t.SetFontColor({R + 2, row, R + 9, row}, clBlue);
        StyleHeader(t, {0, row, cols - 1, row});
    }
}

// Repeats BuildOneSubject's width rule without building, so a title row can span a table exactly.
int TableWidth(const TExam &exam, int subject)
{
    const TScoreSection *scheme = SchemeOf(exam, subject);
    const int S = scheme ? std::min<int>(scheme->SectionCount, int(scheme->Bounds.size())) : 0;
    return S + 11 + (exam.ClassCount > 1 ? 1 : 0);
}

} // namespace

void SetUpComparisonSheet(TSheet &sheet)
{
    sheet.Clear();
    sheet.SetName(QStringLiteral("Sheet"));
    sheet.SetTitle(QStringLiteral("综合报表"));
    sheet.SetTitleRows(0);
    sheet.SetTitleCols(0);
    sheet.SetDefaultColWidth(48);
    sheet.SetDefaultRowHeight(24);
    sheet.SetMargins(5, 5, 0, 5);
    sheet.SetPrintGridLines(true);
    sheet.SetReadOnly(true);
}

// Classes[0] is read as the grade row, so an exam with no classes builds nothing. The total tab
// sits one past the last subject and exists only with two or more subjects. It always starts at
// row 0 and ignores startRow.
void BuildSubjectTable(TSheet &target, const TExam &exam, int subject, int startRow)
{
    if (exam.Classes.empty())
        return;
    if (subject == exam.SubjectCount && exam.SubjectCount > 1)
        BuildRankSectionTable(target, exam);
    else if (subject >= 0 && subject < exam.SubjectCount)
        BuildOneSubject(target, exam, subject, startRow);
}

int ComparisonRows(const TExam &exam)
{
    // Two header rows, C class rows and a grade row: C = 5 gives 8. A single class gives 2 header
    // rows plus its own row.
    return exam.ClassCount > 1 ? exam.ClassCount + 3 : 3;
}

void RebuildComparisonSheet(TSheet &sheet, const TExam &exam, int tab)
{
    sheet.Clear();
    sheet.SetRowCount(ComparisonRows(exam));
    BuildSubjectTable(sheet, exam, tab, 0);
}

int RankSectionTotal(const TGeneralStats &stats, int lastSection)
{
    int sum = 0;
    // Bounded by the vector's size too; lastSection -1 gives 0.
    for (int k = 0; k <= lastSection && k < int(stats.RankSectionCounts.size()); ++k)
        sum += stats.RankSectionCounts[std::size_t(k)];
    return sum;
}

TSheet SubjectAnalysisReport(const TSheet &shown, const TExam &exam, int tab)
{
    TSheet report = shown;
    report.SetReadOnly(false);
    const int cols = report.ColCount();
    // Any tab at or past SubjectCount is treated as the total table.
    const bool total = tab >= exam.SubjectCount;
    const QString name = total ? QStringLiteral("全科目") : exam.Subjects[std::size_t(tab)].Name;
    report.SetTitle(exam.Name + (total ? QStringLiteral("-全科目考试质量分析表")
                                       : QStringLiteral("-") + name + QStringLiteral("科-考试质量分析表")));
    // The inserted row shifts the copied table down by one, and the title is written into the new
    // row 0.
    report.InsertRows(0, 1);
    AddTitleRow(report, 0, cols, ReportTitle(exam, total ? QStringLiteral("全科目考试质量分析表")
                                                         : name + QStringLiteral("科考试质量分析表")),
                30);
    if (!total) {
        // A subject report ends with one tall row: a label in column 0 and the rest merged into
        // one blank white area.
        report.AppendRows(1);
        const int last = report.RowCount() - 1;
        report.SetText(0, last, QStringLiteral("试\r\r卷\r\r分\r\r析"));
        report.SetRowHeight(last, 250);
        if (cols > 2)
            report.Merge({1, last, cols - 1, last});
        // Borders are drawn after the extra row is added, so they enclose it.
        SilverBorders(report, report.DataRange());
        report.SetFill({0, last, 0, last}, kHeaderFill);
        report.SetFill({1, last, 1, last}, clWhite);
    } else {
        SilverBorders(report, report.DataRange());
    }
    return report;
}

TSheet AllSubjectsReport(const TSheet &settings, const TExam &exam)
{
    TSheet report = settings;
    report.Clear();
    report.SetReadOnly(false);
    report.SetTitle(exam.Name + QStringLiteral("-学科汇总"));
    const int C = exam.ClassCount;
    // A title row plus the subject table: C = 4 gives 8 rows, with the title at b, headers at b +
    // 1 and b + 2, classes at b + 3 to b + 6 and the grade row at b + 7. C = 1 gives 4 rows.
    const int rowsPer = C + 3 + (C > 1 ? 1 : 0);
    report.SetRowCount(rowsPer * exam.SubjectCount);
    // Each table sets the widths of its columns; schemes of other section counts put other
    // figures in the same column, so a column keeps the widest any table gave it.
    std::vector<int> widths;
    // Only the single-subject tables are stacked, and the total table is not added.
    for (int i = 0; i < exam.SubjectCount; ++i) {
        const int b = rowsPer * i;
        BuildSubjectTable(report, exam, i, b + 1);
        AddTitleRow(report, b, TableWidth(exam, i),
                    ReportTitle(exam, exam.Subjects[std::size_t(i)].Name + QStringLiteral("科")), 30);
        widths.resize(std::size_t(report.ColCount()), 0);
        for (int c = 0; c < report.ColCount(); ++c)
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], report.ColWidth(c));
    }
    for (int c = 0; c < int(widths.size()); ++c)
        report.SetColWidth(c, widths[std::size_t(c)]);
    SilverBorders(report, report.DataRange());
    return report;
}

TReportFit FitReportWindow(const TSheet &sheet, int toolBarHeight, int chromeHeight, int chromeWidth,
                           int scrollBarExtent, const QRect &mainWindow)
{
    TReportFit fit;
    // The height is estimated from the default row height times the row count, so rows given their
    // own heights are not measured one by one.
    int h = sheet.DefaultRowHeight() * sheet.RowCount() + toolBarHeight + chromeHeight;
    int w = chromeWidth;
    for (int c = 0; c < sheet.ColCount(); ++c)
        w += sheet.ColWidth(c);
    const int mainH = mainWindow.height();
    const int mainW = mainWindow.width();
    // The vertical case is settled first, so a scrollbar width it adds counts in the width test
    // below. Example: a 800×600 main window, h 700, w 500 and extent 20 gives h 600 and w 520 with
    // only a vertical bar.
    if (h >= mainH) {
        fit.VerticalBar = true;
        h = mainH;
        if (w + scrollBarExtent <= mainW)
            w += scrollBarExtent;
    }
    if (w >= mainW) {
        fit.HorizontalBar = true;
        w = mainW;
        if (h + scrollBarExtent <= mainH)
            h += scrollBarExtent;
    }
    // Centred on the main window. A clamped side has offset 0.
    fit.Geometry = QRect(mainWindow.left() + (mainW - w) / 2, mainWindow.top() + (mainH - h) / 2, w, h);
    return fit;
}

} // namespace fw
