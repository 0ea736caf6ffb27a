/*
 * Builds a student's read-only report sheet and, from it, an editable personal analysis sheet.
 * BuildStudentSheet lays out eleven columns under two title rows, with one row per subject and a
 * summary row. The columns hold subject, full mark, personal score, class and grade means, then
 * class and grade standard score, percentile rank and rank. It finds the student in the grade
 * entry and in the student's class entry by the class, number and name columns; class figures stay
 * empty when either is not found. PersonalAnalysisSheet copies that sheet, turns its two title
 * rows into body rows under a new title, and appends a tall summary row.
 */
#include "statistics/student_report.h"

#include "foundation/compare.h"
#include "foundation/number_format.h"
#include "statistics/report_kit.h"

namespace fw {

namespace {

const QString kMask2 = QStringLiteral("0.##");
// One title per column, 0 to 10; the class/grade pairs sit under the groups that Groups spans over
// them.
const QStringList kLowerTitles = {QStringLiteral("学科"), QStringLiteral("分制"), QStringLiteral("个人"),
                                  QStringLiteral("班级"), QStringLiteral("年级"), QStringLiteral("班级"),
                                  QStringLiteral("年级"), QStringLiteral("班级"), QStringLiteral("年级"),
                                  QStringLiteral("班级"), QStringLiteral("年级")};

// The upper header: (column, span, text) over the eleven columns.
struct TGroup {
    int Col;
    int Span;
    QString Text;
};
// The spans 2+3+2+2+2 cover exactly the eleven columns. The first group, over subject and full
// mark, carries the caller's text.
std::vector<TGroup> Groups(const QString &first)
{
    return {{0, 2, first}, {2, 3, QStringLiteral("成绩")}, {5, 2, QStringLiteral("标准分")},
            {7, 2, QStringLiteral("百分等级")}, {9, 2, QStringLiteral("名次")}};
}

// A standard score: "0.##" green above 0, red below, the plain number 0 at 0.
void WriteZ(TSheet &sheet, int col, int row, double z)
{
    if (IsZeroValue(z)) {
        sheet.SetNumber(col, row, 0);
        return;
    }
    sheet.SetNumber(col, row, z, kMask2);
    sheet.CellAt(col, row).Font.Color = SignColor(z);
}

// Linear search by student index. Returns nullptr when the subject holds no score for that
// student.
const TSubjectScore *ScoreOf(const TSubject &s, int student)
{
    for (const TSubjectScore &score : s.Scores)
        if (score.Student == student)
            return &score;
    return nullptr;
}

} // namespace

// columns supplies the column positions, so a class entry can be searched with the grade's layout.
// A column below 0 is skipped, and with all three missing the first student matches. Cells are
// compared untrimmed, and the first match wins.
int FindStudent(const TGeneralStats &stats, const TGeneralStats &columns, const QStringList &keyInfo)
{
    const int cols[] = {columns.ClassColumn, columns.NumberColumn, columns.NameColumn};
    for (std::size_t i = 0; i < stats.Students.size(); ++i) {
        const QStringList &info = stats.Students[i].Info;
        bool same = true;
        for (int c : cols)
            same = same && (c < 0 || info.value(c) == keyInfo.value(c));
        if (same)
            return int(i);
    }
    return -1;
}

// In an exam of one class that class lives in entry 0. Otherwise entries 1..ClassCount are
// searched by exact name.
int StudentClassEntry(const TExam &exam, const QString &className)
{
    if (exam.Classes.empty())
        return -1;
    if (exam.ClassCount <= 1)
        return exam.Classes[0].Name == className ? 0 : -1;
    for (int e = 1; e <= exam.ClassCount && e < int(exam.Classes.size()); ++e)
        if (exam.Classes[std::size_t(e)].Name == className)
            return e;
    return -1;
}

QString StudentReportCaption(const TExam &exam, const TStudentKey &key)
{
    const QString dot = QStringLiteral("·");
    return exam.Name + dot + key.Class + dot + key.Number + dot + key.Name + QStringLiteral(" - 学生报表");
}

void BuildStudentSheet(TSheet &sheet, const TExam &exam, const TStudentKey &key)
{
    sheet.Clear();
    sheet.SetName(QStringLiteral("Sheet"));
    sheet.SetTitle(QStringLiteral("成绩统计"));
    sheet.SetTitleRows(2);
    sheet.SetTitleCols(0);
    sheet.SetDefaultColWidth(55);
    sheet.SetDefaultRowHeight(22);
    sheet.SetMargins(5, 5, 0, 5);
    sheet.SetPrintTitles(true);
    sheet.SetTitleColor(TitleCellColor);
    sheet.SetReadOnly(true);
    // An exam with no entries leaves a sheet that has only its settings.
    if (exam.Classes.empty())
        return;
    const int SC = exam.SubjectCount;
    sheet.SetColCount(11);
    // One row per subject plus the summary row at index SC; rows -2 and -1 are the two title rows.
    sheet.SetRowCount(SC + 1);
    SizeRows(sheet, 10, -2, SC);
    for (const TGroup &g : Groups(key.Class + QStringLiteral("·") + key.Name)) {
        sheet.SetText(g.Col, -2, g.Text);
        sheet.Merge({g.Col, -2, g.Col + g.Span - 1, -2});
    }
    for (int c = 0; c < 11; ++c)
        sheet.SetText(c, -1, kLowerTitles[c]);

    const TGeneralStats &grade = exam.Classes[0].Stats;
    const int entry = StudentClassEntry(exam, key.Class);
    const TGeneralStats *cls = entry >= 0 ? &exam.Classes[std::size_t(entry)].Stats : nullptr;
    // Both searches use the grade's columns, which is valid because SetUpEntry gives every entry
    // the same column layout.
    const int gi = FindStudent(grade, grade, key.Row.Info);
    const int ci = cls ? FindStudent(*cls, grade, key.Row.Info) : -1;
    const TScore *student = gi >= 0 ? &grade.Students[std::size_t(gi)] : nullptr;

    for (int j = 0; j < SC; ++j) {
        const TSubject &gs = grade.Subjects[std::size_t(j)];
        sheet.SetText(0, j, gs.Name);
        StyleHeader(sheet, {0, j, 0, j});
        sheet.SetNumber(1, j, exam.Subjects[std::size_t(j)].FullScore);
        if (cls)
            sheet.SetNumber(3, j, cls->Subjects[std::size_t(j)].Mean, kMask2);
        sheet.SetNumber(4, j, gs.Mean, kMask2);
        // A missing or negative score leaves the personal, standard-score, percentile and rank
        // cells empty for that subject, while its means are still shown.
        const double score = student && j < int(student->Scores.size()) ? student->Scores[std::size_t(j)] : -1;
        if (score < 0)
            continue;
        sheet.SetNumber(2, j, score);
        sheet.CellAt(2, j).Font.Color = clMaroon;
        // Class figures need both the class entry and the student's index in it.
        if (cls && ci >= 0)
            if (const TSubjectScore *s = ScoreOf(cls->Subjects[std::size_t(j)], ci)) {
                WriteZ(sheet, 5, j, s->Z);
                sheet.SetNumber(7, j, s->PercentileRank, kMask2);
                sheet.SetNumber(9, j, s->Rank);
            }
        if (const TSubjectScore *s = ScoreOf(gs, gi)) {
            WriteZ(sheet, 6, j, s->Z);
            sheet.SetNumber(8, j, s->PercentileRank, kMask2);
            sheet.SetNumber(10, j, s->Rank);
        }
    }

    const int t = SC;
    sheet.SetText(0, t, QStringLiteral("汇总"));
    StyleHeader(sheet, {0, t, 0, t});
    sheet.SetNumber(1, t, grade.TotalFullScore);
    if (student) {
        sheet.SetNumber(2, t, student->Total);
        sheet.CellAt(2, t).Font.Color = clMaroon;
    }
    if (cls)
        sheet.SetNumber(3, t, cls->Total.Sum, kMask2);
    sheet.SetNumber(4, t, grade.Total.Sum, kMask2);
    // Writes the standard-score sum at col, the percentile at col+2 and the rank at col+4. So 5
    // fills class columns 5, 7 and 9, and 6 fills grade columns 6, 8 and 10. An unknown student
    // gets a plain 0 in the standard-score column only.
    auto totals = [&](const TGeneralStats *stats, int index, int col) {
        if (!stats || index < 0) {
            sheet.SetNumber(col, t, 0);
            return;
        }
        const TScore &s = stats->Students[std::size_t(index)];
        WriteZ(sheet, col, t, s.ZSum);
        sheet.SetNumber(col + 2, t, s.PercentileRank, kMask2);
        sheet.SetNumber(col + 4, t, s.Rank);
    };
    totals(cls, ci, 5);
    totals(&grade, gi, 6);
}

TSheet PersonalAnalysisSheet(const TSheet &sheet, const TExam &exam, const TStudentKey &key)
{
    TSheet copy = sheet;
    copy.SetReadOnly(false);
    copy.SetTitle(exam.Name + QLatin1Char('-') + key.Class + QLatin1Char('-') + key.Name + QLatin1Char('(')
                  + key.Number + QStringLiteral(")-个人分析表"));
    // Three rows inserted at the top take the title and the two header lines. The old title rows
    // -2 and -1 are unmerged and cleared, and SetTitleRows(0) then makes every row a body row.
    copy.InsertRows(0, 3);
    copy.Unmerge({0, -2, copy.ColCount() - 1, -1});
    for (int c = 0; c < copy.ColCount(); ++c) {
        copy.ClearCell(c, -2);
        copy.ClearCell(c, -1);
    }
    copy.SetTitleRows(0);
    const int cols = copy.ColCount();
    const QString date = ReportDate(exam.Date);
    QString title = QStringLiteral("《") + exam.Name + QStringLiteral("》个人分析表") + QString(4, QLatin1Char(' '))
                    + key.Class + QStringLiteral("·") + key.Name;
    if (!date.isEmpty())
        title += QString(4, QLatin1Char(' ')) + date;
    AddTitleRow(copy, 0, cols, title, 30);
    for (const TGroup &g : Groups(QStringLiteral("NO.") + key.Number)) {
        copy.SetText(g.Col, 1, g.Text);
        copy.Merge({g.Col, 1, g.Col + g.Span - 1, 1});
    }
    for (int c = 0; c < cols; ++c)
        copy.SetText(c, 2, kLowerTitles.value(c));
    // After this the first group on row 1 spans columns 0–1, and row 2 keeps separate subject and
    // full-mark titles.
    copy.Unmerge({0, 1, 1, 2});
    copy.Merge({0, 1, 1, 1});
    copy.AppendRows(1);
    const int last = copy.RowCount() - 1;
    // The label goes in column 0, and columns 1 to the last are merged into one cell of height
    // 200.
    copy.SetText(0, last, QStringLiteral("小\r\r\r\r结"));
    copy.Merge({1, last, cols - 1, last});
    copy.SetRowHeight(last, 200);

    copy.SetBorders({0, 0, cols - 1, 0}, TBorderSet::All, kWhiteLine);
    StyleHeader(copy, {0, 1, cols - 1, 2});
    // Column 0 from the title rows down to the summary row is styled as a header, so the subject
    // names and the summary label match the column titles.
    StyleHeader(copy, {0, 3, 0, last});
    SilverBorders(copy, {0, 1, cols - 1, last});
    return copy;
}

} // namespace fw
