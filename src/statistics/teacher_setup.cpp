/*
 * Builds, checks and reads back the teacher-setup grid: one row per class and one column per
 * subject, plus the head teacher. The rows are entries 1 on when there are several classes, and
 * entry 0 alone otherwise. FillTeacherSheet writes the exam's teachers, TeacherSheetCopy turns the
 * titles into ordinary cells, and TakeTeacherCopy writes such a copy back. Both checks return an
 * error text, or an empty text when the grid matches. ApplyTeacherSheet and TeacherMatrixOf read
 * the same grid into a new exam or into plain lists.
 */
#include "statistics/teacher_setup.h"

#include "statistics/report_kit.h"

namespace fw {

namespace {

// The title of the last column; Check refuses a sheet where it was changed.
const QString kHeadTeacher = QStringLiteral("班主任");

// The class name of teacher sheet row r.
QString ClassOfRow(const TExam &exam, int r)
{
    // With several classes entry 0 is skipped, so rows 0 to 2 of a 3-class exam are entries 1 to
    // 3. With one class, row 0 is entry 0.
    return exam.ClassCount > 1 ? exam.Classes[std::size_t(r + 1)].Name : exam.Classes[0].Name;
}

int ClassRows(const TExam &exam) { return exam.ClassCount > 1 ? exam.ClassCount : 1; }

// The checks of both forms: title(col) and rowTitle(row) read the titles, cols and rows the
// sheet's counts of teacher columns and class rows.
template <typename ColTitle, typename RowTitle>
QString Check(const TExam &exam, int cols, int rows, ColTitle colTitle, RowTitle rowTitle)
{
    // Returns the first mismatch found, checking each count before its names. Titles are trimmed,
    // so surrounding spaces still pass.
    if (cols != exam.SubjectCount + 1)
        return QStringLiteral("科目数不符合源数据");
    for (int c = 0; c < exam.SubjectCount; ++c) {
        const QString title = colTitle(c).trimmed();
        const QString name = exam.Subjects[std::size_t(c)].Name;
        if (title != name)
            return QStringLiteral("学科名称【") + title + QStringLiteral("】不符合源数据名称【") + name + QStringLiteral("】");
    }
    if (colTitle(exam.SubjectCount).trimmed() != kHeadTeacher)
        return QStringLiteral("班主任列名不能更改");
    if (rows != ClassRows(exam))
        return QStringLiteral("班级数不符合源数据");
    for (int r = 0; r < rows; ++r) {
        const QString title = rowTitle(r).trimmed();
        const QString name = ClassOfRow(exam, r);
        if (title != name)
            return QStringLiteral("班级名称【") + title + QStringLiteral("】不符合源数据名称【") + name + QStringLiteral("】");
    }
    return {};
}

} // namespace

void FillTeacherSheet(TSheet &sheet, const TExam *exam)
{
    sheet.Clear();
    sheet.SetName(QStringLiteral("Sheet"));
    sheet.SetTitle(QStringLiteral("教师设置"));
    sheet.SetTitleRows(1);
    sheet.SetTitleCols(1);
    sheet.SetDefaultColWidth(60);
    sheet.SetDefaultRowHeight(24);
    sheet.SetMargins(5, 5, 0, 5);
    sheet.SetPrintTitles(true);
    sheet.SetTitleColor(TitleCellColor);
    sheet.SetColWidth(-1, 70);
    // Without an exam or any class, only the empty set-up is left.
    if (!exam || exam->Classes.empty())
        return;
    const int cols = exam->SubjectCount + 1;
    const int rows = ClassRows(*exam);
    sheet.SetColCount(cols);
    sheet.SetRowCount(rows);
    SilverBorders(sheet, sheet.DataRange());
    for (int c = 0; c < exam->SubjectCount; ++c)
        sheet.SetText(c, -1, exam->Subjects[std::size_t(c)].Name);
    sheet.SetText(exam->SubjectCount, -1, kHeadTeacher);
    // Every second subject column, starting at column 1, gets the band fill.
    for (int c = 1; c < cols; c += 2)
        sheet.SetFill({c, 0, c, rows - 1}, kBandFill);
    for (int r = 0; r < rows; ++r) {
        const TExamClass &entry = exam->Classes[std::size_t(exam->ClassCount > 1 ? r + 1 : 0)];
        sheet.SetText(-1, r, entry.Name);
        for (int c = 0; c < exam->SubjectCount && c < int(entry.Stats.Subjects.size()); ++c)
            sheet.SetText(c, r, entry.Stats.Subjects[std::size_t(c)].Teacher);
        sheet.SetText(exam->SubjectCount, r, entry.HeadTeacher);
    }
}

QString CheckTeacherSheet(const TSheet &sheet, const TExam &exam)
{
    return Check(
        exam, sheet.ColCount(), sheet.RowCount(), [&](int c) { return sheet.Cell(c, -1).DisplayText(); },
        [&](int r) { return sheet.Cell(-1, r).DisplayText(); });
}

QString CheckTeacherCopy(const TSheet &copy, const TExam &exam)
{
    // The copy carries its titles as row 0 and column 0, so the counts drop by one and the indexes
    // rise by one.
    return Check(
        exam, copy.ColCount() - 1, copy.RowCount() - 1, [&](int c) { return copy.DisplayText(c + 1, 0); },
        [&](int r) { return copy.DisplayText(0, r + 1); });
}

TSheet TeacherSheetCopy(const TSheet &sheet)
{
    TSheet copy = sheet;
    copy.SetTitle(QStringLiteral("任课教师"));
    copy.InsertRows(0, 1);
    copy.InsertCols(0, 1);
    // Each title moves into the new row 0 or column 0, and its title cell is cleared, leaving the
    // copy's titles empty.
    for (int c = 0; c < sheet.ColCount(); ++c) {
        copy.SetText(c + 1, 0, sheet.Cell(c, -1).DisplayText());
        copy.ClearCell(c + 1, -1);
    }
    for (int r = 0; r < sheet.RowCount(); ++r) {
        copy.SetText(0, r + 1, sheet.Cell(-1, r).DisplayText());
        copy.ClearCell(-1, r + 1);
    }
    StyleHeader(copy, {1, 0, copy.ColCount() - 1, 0});
    StyleHeader(copy, {0, 1, 0, copy.RowCount() - 1});
    // The corner cell takes the header fill.
    copy.SetFill({0, 0, 0, 0}, kHeaderFill);
    copy.SetReadOnly(false);
    return copy;
}

void TakeTeacherCopy(const TSheet &copy, TSheet &sheet)
{
    for (int r = 0; r < copy.RowCount(); ++r)
        for (int c = 0; c < copy.ColCount(); ++c) {
            // Copy cell (c, r) goes to sheet cell (c - 1, r - 1), e.g. (3, 2) to (2, 1), so row 0
            // and column 0 land on the titles. The corner has no place. Empty texts clear the
            // cell, and neither sheet's size changes here.
            if (r == 0 && c == 0)
                continue;
            const QString text = copy.DisplayText(c, r);
            if (text.isEmpty())
                sheet.ClearCell(c - 1, r - 1);
            else
                sheet.SetText(c - 1, r - 1, text);
        }
}

std::shared_ptr<TExam> ApplyTeacherSheet(const TSheet &sheet, const TExam &exam)
{
    // The given exam is left as it was; an edited copy with trimmed texts is returned.
    auto edited = std::make_shared<TExam>(exam);
    const int rows = ClassRows(exam);
    for (int r = 0; r < rows; ++r) {
        TExamClass &entry = edited->Classes[std::size_t(exam.ClassCount > 1 ? r + 1 : 0)];
        for (int c = 0; c < exam.SubjectCount && c < int(entry.Stats.Subjects.size()); ++c)
            entry.Stats.Subjects[std::size_t(c)].Teacher = sheet.DisplayText(c, r).trimmed();
        entry.HeadTeacher = sheet.DisplayText(exam.SubjectCount, r).trimmed();
    }
    return edited;
}

TTeacherMatrix TeacherMatrixOf(const TExam &exam)
{
    TTeacherMatrix m;
    if (exam.Classes.empty())
        return m;
    for (const TExamSubject &s : exam.Subjects)
        m.SubjectNames << s.Name;
    const int rows = ClassRows(exam);
    for (int r = 0; r < rows; ++r) {
        const TExamClass &entry = exam.Classes[std::size_t(exam.ClassCount > 1 ? r + 1 : 0)];
        QStringList cells;
        for (int c = 0; c < exam.SubjectCount; ++c)
            cells << (c < int(entry.Stats.Subjects.size()) ? entry.Stats.Subjects[std::size_t(c)].Teacher : QString());
        cells << entry.HeadTeacher;
        m.ClassNames << entry.Name;
        m.Teachers.push_back(cells);
    }
    return m;
}

} // namespace fw
