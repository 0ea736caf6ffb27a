/*
 * Builds the three summary reports of the class comparison window as sheets. Each report starts
 * from a cell-less copy of the comparison sheet's settings and gets its own title.
 * ClassSummarySheet lays out each compared class as a pair of rows under five columns per subject.
 * TopNSheet turns the grade's rank sections into per-class counts through TopNCounts, and
 * TeacherSummarySheet pools each subject's classes per teacher through TeacherResults. Entry 0 of
 * exam.Classes stands for the whole grade, and colour marks are only set when more than one entry
 * is compared.
 */
#include "statistics/class_summary.h"

#include "foundation/number_format.h"
#include "foundation/stats.h"
#include "statistics/class_comparison.h"
#include "statistics/report_kit.h"

#include <algorithm>

namespace fw {

namespace {

const QString kMask2 = QStringLiteral("0.##");
const QString kRate = QStringLiteral("0.##%");
const QStringList kFiveTitles = {QStringLiteral("平均分"), QStringLiteral("低分率"), QStringLiteral("及格率"),
                                 QStringLiteral("优秀率"), QStringLiteral("折算分")};

// A new report sheet with the settings of the comparison sheet and no cells.
TSheet EmptyReport(const TSheet &settings, const QString &title)
{
    // The copy carries the settings of the comparison sheet; Clear removes its cells so each
    // report begins empty and editable.
    TSheet report = settings;
    report.Clear();
    report.SetReadOnly(false);
    report.SetTitle(title);
    return report;
}

void WhiteTitleRow(TSheet &sheet, int cols, const QString &text, int height)
{
    AddTitleRow(sheet, 0, cols, text, height);
    // Row 0 gets white lines and fill over all cols columns, so the title shows no grid even where
    // silver borders were set before.
    sheet.SetBorders({0, 0, cols - 1, 0}, TBorderSet::All, kWhiteLine);
    sheet.SetFill({0, 0, cols - 1, 0}, clWhite);
}

// Mean, three rates and composite from col on.
void WriteFive(TSheet &sheet, int col, int row, double mean, double low, double pass, double excellent, double composite)
{
    sheet.SetNumber(col, row, mean, kMask2);
    sheet.SetNumber(col + 1, row, low, kRate);
    sheet.SetNumber(col + 2, row, pass, kRate);
    sheet.SetNumber(col + 3, row, excellent, kRate);
    sheet.SetNumber(col + 4, row, composite, kMask2);
}

void WriteFive(TSheet &sheet, int col, int row, const TSubject &s)
{
    WriteFive(sheet, col, row, s.Mean, s.LowRate, s.PassRate, s.ExcellentRate, s.CompositeScore);
}

// The five columns' highest and lowest among rows, the low rate the other way round. Returns the
// marks of the mean column.
TExtremeMarks MarkFive(TSheet &sheet, int col, const std::vector<int> &rows)
{
    // The mean column's marks are returned so callers can colour further cells alike. The low rate
    // swaps green and red, since a smaller share of low scores is the better result.
    const TExtremeMarks mean = MarkExtremesByText(sheet, col, rows, clGreen, clRed);
    MarkExtremesByText(sheet, col + 1, rows, clRed, clGreen);
    for (int k = 2; k < 5; ++k)
        MarkExtremesByText(sheet, col + k, rows, clGreen, clRed);
    return mean;
}

// Row 1 holds the subject's name merged over its five columns, and row 2 holds the five titles in
// the order WriteFive writes them.
void SubjectHeader(TSheet &sheet, int col, const QString &name)
{
    sheet.SetText(col, 1, name);
    sheet.Merge({col, 1, col + 4, 1});
    for (int k = 0; k < 5; ++k)
        sheet.SetText(col + k, 2, kFiveTitles[k]);
}

} // namespace

bool TeachersComplete(const TExam *exam)
{
    // A missing exam or one without entries counts as incomplete, and a teacher name made only of
    // blanks counts as missing.
    if (!exam || exam->Classes.empty())
        return false;
    for (int e : ComparedEntries(*exam))
        for (const TSubject &s : exam->Classes[std::size_t(e)].Stats.Subjects)
            if (s.Teacher.trimmed().isEmpty())
                return false;
    return true;
}

TSheet ClassSummarySheet(const TSheet &settings, const TExam &exam)
{
    TSheet t = EmptyReport(settings, exam.Name + QStringLiteral("-各班成绩统计表"));
    const int SC = exam.SubjectCount;
    const int C = exam.ClassCount;
    const bool several = C > 1;
    // Column 0 names the rows, and subject i takes columns 5i+1 .. 5i+5. The total follows, plus a
    // column for name and head teacher with several classes; e.g. 3 subjects and 4 classes give 18
    // columns, one class gives 17.
    const int cols = 5 * SC + (several ? 3 : 2);
    // Row 0 holds the title, rows 1-2 the header, then two rows per class and, with several
    // classes, the grade's row; 4 classes give 12 rows, one class gives 5.
    const int rows = several ? 2 * C + 4 : 5;
    t.SetColCount(cols);
    t.SetRowCount(rows);
    SizeRows(t, cols - 1, 0, rows - 1);
    SilverBorders(t, t.DataRange());
    WhiteTitleRow(t, cols, ReportTitle(exam, QStringLiteral("各班成绩统计表")), 30);
    t.SetColWidth(0, 60);
    t.Merge({0, 1, 0, 2});
    for (int i = 0; i < SC; ++i)
        SubjectHeader(t, 5 * i + 1, exam.Subjects[std::size_t(i)].Name);
    const int last = 5 * SC + 1;
    if (several) {
        t.SetText(last, 1, QStringLiteral("汇总"));
        t.Merge({last, 1, last + 1, 1});
        t.SetText(last + 1, 2, QStringLiteral("班主任"));
    }
    t.SetText(last, 2, QStringLiteral("总分"));
    StyleHeader(t, {0, 1, cols - 1, 2});

    const std::vector<int> entries = ComparedEntries(exam);
    std::vector<int> valueRows;
    for (std::size_t j = 0; j < entries.size(); ++j) {
        const TExamClass &entry = exam.Classes[std::size_t(entries[j])];
        // Entry j takes row 2j+3 for its figures and 2j+4 for ranks and teachers, so the second
        // entry fills rows 5 and 6.
        const int row = 2 * int(j) + 3;
        valueRows.push_back(row);
        t.SetText(0, row, entry.Name);
        t.SetText(0, row + 1, QStringLiteral("任课教师"));
        for (int i = 0; i < SC; ++i) {
            const TSubject &s = entry.Stats.Subjects[std::size_t(i)];
            const int col = 5 * i + 1;
            WriteFive(t, col, row, s);
            // With several classes the cell under the mean holds the class rank and the teacher
            // spans the other four columns; with one class the teacher spans all five.
            if (several)
                t.SetNumber(col, row + 1, s.ClassRank);
            t.SetText(several ? col + 1 : col, row + 1, s.Teacher);
            t.Merge({several ? col + 1 : col, row + 1, col + 4, row + 1});
        }
        t.SetNumber(last, row, entry.Stats.Total.Sum, kMask2);
        if (several) {
            t.SetText(last + 1, row, entry.Name);
            t.SetNumber(last, row + 1, entry.Stats.Total.ClassRank);
            t.SetText(last + 1, row + 1, entry.HeadTeacher);
        } else {
            t.SetText(last, row + 1, entry.HeadTeacher);
        }
    }
    // A single class has nothing to compare, so it gets no marks and no grade row.
    if (!several)
        return t;

    for (int i = 0; i < SC; ++i) {
        const int col = 5 * i + 1;
        // The rank under each class's highest or lowest mean takes the mean's colour.
        const TExtremeMarks mean = MarkFive(t, col, valueRows);
        for (int r : mean.HighRows)
            t.CellAt(col, r + 1).Font.Color = clGreen;
        for (int r : mean.LowRows)
            t.CellAt(col, r + 1).Font.Color = clRed;
    }
    // The total: rank 1 green, the last rank red, when the ranks are not all 1.
    int worst = 0;
    for (int e : entries)
        worst = std::max(worst, exam.Classes[std::size_t(e)].Stats.Total.ClassRank);
    // E.g. total ranks 1, 2, 2, 3 give worst 3: the first row turns green, the last red, and both
    // rank-2 rows stay unmarked. If every rank is 1, nothing is coloured.
    if (worst > 1) {
        for (std::size_t j = 0; j < entries.size(); ++j) {
            const int rank = exam.Classes[std::size_t(entries[j])].Stats.Total.ClassRank;
            const int row = 2 * int(j) + 3;
            const TColor colour = rank == 1 ? clGreen : rank == worst ? clRed : clNone;
            if (colour == clNone)
                continue;
            t.CellAt(last, row).Font.Color = colour;
            t.CellAt(last, row + 1).Font.Color = colour;
        }
    }

    // The grade's row follows the last class pair and reads entry 0, which holds the whole grade's
    // statistics.
    const int gradeRow = 2 * C + 3;
    const TGeneralStats &grade = exam.Classes[0].Stats;
    t.SetText(0, gradeRow, QStringLiteral("全年级"));
    for (int i = 0; i < SC; ++i)
        WriteFive(t, 5 * i + 1, gradeRow, grade.Subjects[std::size_t(i)]);
    t.SetNumber(last, gradeRow, grade.Total.Sum, kMask2);
    t.SetText(last + 1, gradeRow, QStringLiteral("全年级"));
    t.SetFontColor({1, gradeRow, last, gradeRow}, clBlue);
    StyleHeader(t, {0, gradeRow, cols - 1, gradeRow});
    return t;
}

TTopNCounts TopNCounts(const TExam &exam, int k)
{
    TTopNCounts top;
    if (k >= 0 && k < int(exam.RankSectionLabels.size())) {
        // Section labels read like "51-100"; the number after the dash becomes N. A label without
        // a dash, or with an unreadable number, leaves N at 0.
        const QString range = exam.RankSectionLabels[std::size_t(k)][0];
        const int dash = int(range.indexOf(QLatin1Char('-')));
        double n = 0;
        if (dash >= 0 && ParseFloat(range.mid(dash + 1).trimmed(), n))
            top.N = int(n);
    }
    top.Entries = ComparedEntries(exam);
    // Each count sums the entry's sections 0 .. k, giving its students within the grade's first N
    // ranks.
    for (int e : top.Entries)
        top.Counts.push_back(RankSectionTotal(exam.Classes[std::size_t(e)].Stats, k));
    return top;
}

TSheet TopNSheet(const TSheet &settings, const TExam &exam, int k)
{
    const TTopNCounts top = TopNCounts(exam, k);
    const QString n = FormatGeneral(top.N);
    TSheet t = EmptyReport(settings, exam.Name + QStringLiteral("-前") + n + QStringLiteral("名年级入围人数表"));
    const int C = int(top.Entries.size());
    const int R = int(exam.RankSectionLabels.size());
    // The class name is merged over columns 0-1, sections 0 .. k take columns 2 .. k+2, and the
    // sum takes the last column; k = 2 gives 6 columns.
    const int cols = k + 4;
    t.SetColCount(cols);
    t.SetRowCount(C + 3);
    t.SetDefaultColWidth(70);
    t.SetColWidth(0, 35);
    t.SetColWidth(1, 35);
    SizeRows(t, cols - 1, 0, C + 2);
    SilverBorders(t, t.DataRange());
    const QString name = QStringLiteral("前") + n + QStringLiteral("名年级入围人数表");
    const QString date = ReportDate(exam.Date);
    // Above rank 150 the one-line title is used; otherwise the two-line title (exam name, then
    // report name and date) needs the 40-pixel row.
    if (top.N > 150)
        WhiteTitleRow(t, cols, ReportTitle(exam, name), 30);
    else
        WhiteTitleRow(t, cols,
                      QStringLiteral("《") + exam.Name + QStringLiteral("》\r") + name
                          + (date.isEmpty() ? QString() : QStringLiteral("  ") + date),
                      40);

    t.SetText(0, 1, QStringLiteral("班别"));
    t.Merge({0, 1, 0, 2});
    t.SetText(1, 1, QStringLiteral("名次"));
    t.SetText(1, 2, QStringLiteral("总分"));
    // Headers stop at the last existing section, while the data loop below writes 0 for sections
    // an entry lacks.
    for (int s = 0; s <= k && s < R; ++s) {
        t.SetText(s + 2, 1, exam.RankSectionLabels[std::size_t(s)][0]);
        t.SetText(s + 2, 2, exam.RankSectionLabels[std::size_t(s)][1]);
    }
    t.SetText(cols - 1, 1, QStringLiteral("人数"));
    t.Merge({cols - 1, 1, cols - 1, 2});
    StyleHeader(t, {0, 1, cols - 1, 2});

    for (int j = 0; j < C; ++j) {
        const TExamClass &entry = exam.Classes[std::size_t(top.Entries[std::size_t(j)])];
        const int row = j + 3;
        t.SetText(0, row, entry.Name);
        t.Merge({0, row, 1, row});
        for (int s = 0; s <= k; ++s)
            t.SetNumber(s + 2, row, s < int(entry.Stats.RankSectionCounts.size()) ? entry.Stats.RankSectionCounts[std::size_t(s)] : 0);
        t.SetNumber(cols - 1, row, top.Counts[std::size_t(j)]);
        StyleHeader(t, {0, row, 1, row});
    }
    if (C <= 1)
        return t;
    for (int s = 0; s <= k; ++s) {
        int max = 0, min = 0;
        for (int j = 0; j < C; ++j) {
            const int v = int(t.Cell(s + 2, j + 3).Number);
            max = j == 0 ? v : std::max(max, v);
            min = j == 0 ? v : std::min(min, v);
        }
        if (max <= 0)
            continue;   // every count 0: nothing marked
        // In the grade's lower half more students is the worse result, so the colours swap; with R
        // = 10, sections 5 .. 9 count as lower. The min pass runs last, so when every count in a
        // column is equal, the min colour is the one kept.
        const bool lower = s + 1 > R / 2;
        for (int j = 0; j < C; ++j)
            if (int(t.Cell(s + 2, j + 3).Number) == max)
                t.CellAt(s + 2, j + 3).Font.Color = lower ? clRed : clGreen;
        for (int j = 0; j < C; ++j)
            if (int(t.Cell(s + 2, j + 3).Number) == min)
                t.CellAt(s + 2, j + 3).Font.Color = lower ? clGreen : clRed;
    }
    return t;
}

std::vector<TTeacher> TeacherResults(const TExam &exam, int subject)
{
    std::vector<TTeacher> teachers;
    if (subject < 0 || subject >= exam.SubjectCount)
        return teachers;
    for (int e : ComparedEntries(exam)) {
        const TExamClass &entry = exam.Classes[std::size_t(e)];
        const TSubject &s = entry.Stats.Subjects[std::size_t(subject)];
        // Teachers match by exact name, so classes whose teacher is blank pool under one
        // empty-named teacher.
        auto it = std::find_if(teachers.begin(), teachers.end(), [&s](const TTeacher &t) { return t.Name == s.Teacher; });
        if (it == teachers.end()) {
            teachers.push_back(TTeacher{});
            it = teachers.end() - 1;
            it->Name = s.Teacher;
        }
        // Counts and sums are added rather than rates, so each class weighs by its students. E.g.
        // 40 students summing 3200 and 50 summing 3500 give Count 90 and a mean of 6700 / 90 ≈
        // 74.44.
        it->Count += s.Count;
        it->LowCount += s.LowCount;
        it->PassCount += s.PassCount;
        it->ExcellentCount += s.ExcellentCount;
        it->Sum += s.Sum;
        it->Classes << entry.Name;
    }
    for (TTeacher &t : teachers) {
        // A teacher without students keeps every figure at 0 and skips the divisions.
        if (t.Count == 0)
            continue;
        t.Mean = t.Sum / t.Count;
        t.LowRate = double(t.LowCount) / t.Count;
        t.PassRate = double(t.PassCount) / t.Count;
        t.ExcellentRate = double(t.ExcellentCount) / t.Count;
        t.Composite = CompositeScore(t.Mean, t.PassRate, t.ExcellentRate);
    }
    return teachers;
}

TSheet TeacherSummarySheet(const TSheet &settings, const TExam &exam)
{
    TSheet t = EmptyReport(settings, exam.Name + QStringLiteral("-任课教师统计表"));
    const int SC = exam.SubjectCount;
    // No name column here: subject i takes columns 5i .. 5i+4.
    const int cols = 5 * SC;
    t.SetColCount(cols);
    t.SetRowCount(5);
    SizeRows(t, cols - 1, 0, 4);
    // Row 3 holds the grade's figures and row 4 its label (the grade's teacher with one class);
    // teachers follow in row pairs from 5.
    const bool several = exam.ClassCount > 1;
    const TGeneralStats &grade = exam.Classes[0].Stats;
    for (int i = 0; i < SC; ++i) {
        const int col = 5 * i;
        SubjectHeader(t, col, exam.Subjects[std::size_t(i)].Name);
        WriteFive(t, col, 3, grade.Subjects[std::size_t(i)]);
        t.SetFontColor({col, 3, col + 4, 3}, clBlue);
        if (!several) {
            t.SetText(col, 4, grade.Subjects[std::size_t(i)].Teacher);
            continue;
        }
        t.SetText(col, 4, QStringLiteral("全年级"));
        const std::vector<TTeacher> teachers = TeacherResults(exam, i);
        const int before = t.RowCount();
        // Subjects can have different numbers of teachers, so the row count only grows; 3 teachers
        // need 11 rows.
        t.SetRowCount(std::max(before, 2 * int(teachers.size()) + 5));
        SizeRows(t, cols - 1, before, t.RowCount() - 1);
        std::vector<int> valueRows;
        for (std::size_t k = 0; k < teachers.size(); ++k) {
            const TTeacher &teacher = teachers[k];
            const int row = 2 * int(k) + 5;
            // Teachers without students get zeros and stay out of valueRows, so they are never
            // marked.
            if (teacher.Count > 0) {
                WriteFive(t, col, row, teacher.Mean, teacher.LowRate, teacher.PassRate, teacher.ExcellentRate,
                          teacher.Composite);
                valueRows.push_back(row);
            } else {
                for (int c = 0; c < 5; ++c)
                    t.SetNumber(col + c, row, 0);
            }
            t.SetText(col, row + 1, teacher.Name + QStringLiteral("  ") + teacher.Classes.join(QStringLiteral("、")));
        }
        MarkFive(t, col, valueRows);
    }
    // Every even row from 4 on is a name row, merged over each subject's five columns.
    const int rows = t.RowCount();
    for (int i = 0; i < SC; ++i)
        for (int r = 4; r < rows; r += 2)
            t.Merge({5 * i, r, 5 * i + 4, r});
    SilverBorders(t, {0, 3, cols - 1, rows - 1});
    WhiteTitleRow(t, cols, ReportTitle(exam, QStringLiteral("任课教师统计表")), 30);
    t.SetColWidth(0, 60);
    StyleHeader(t, {0, 1, cols - 1, 2});
    return t;
}

} // namespace fw
