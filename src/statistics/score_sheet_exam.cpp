/*
 * Turns a checked score sheet into a filled TExam. ParseDataSheet runs CheckScoreSheet and copies
 * the columns it found into the shared atomic globals. When ComputeMode is 1 it lets the select
 * callback narrow the classes and the sex, then calls BuildExamFromSheet. The build reads each
 * kept data row once into the grade entry (trimmed cells plus one score per subject) and remembers
 * each row's class entry. It then copies those rows and scores into the per-class entries.
 * SetUpEntry gives every entry the same columns, full score and subject schemes, and ApplyTeachers
 * adds teacher names when a teacher matrix is loaded.
 */
#include "statistics/score_sheet_exam.h"

namespace fw {

namespace {

// Reads every column of the row, so the list has ColCount entries and cells.value(c) lines up with
// sheet column c; a column past the end gives an empty string.
QStringList TrimmedRow(const TSheet &sheet, int row)
{
    QStringList cells;
    cells.reserve(sheet.ColCount());
    for (int c = 0; c < sheet.ColCount(); ++c)
        cells << SheetCellText(sheet, c, row).trimmed();
    return cells;
}

// StudentCount is taken from Rows, so this must run after the entry's rows are pushed. Each
// subject takes the scheme at its SchemeIndex in exam.Settings.ScoreSchemes, so that index must
// lie inside the list.
void SetUpEntry(TGeneralStats &stats, const TSheetCheck &check, const TExam &exam)
{
    stats.TotalFullScore = check.TotalFullScore;
    stats.StudentCount = int(stats.Rows.size());
    stats.FirstScoreColumn = check.FirstSubjectColumn;
    stats.ClassColumn = check.ClassColumn;
    stats.NameColumn = check.NameColumn;
    stats.SexColumn = check.SexColumn;
    stats.NumberColumn = check.NumberColumn;
    stats.SetSubjectCount(exam.SubjectCount);
    for (int k = 0; k < exam.SubjectCount; ++k) {
        const TExamSubject &es = exam.Subjects[std::size_t(k)];
        TSubject &s = stats.Subjects[std::size_t(k)];
        s.SetScheme(es.SchemeIndex, exam.Settings.ScoreSchemes[std::size_t(es.SchemeIndex)]);
        s.Name = es.Name;
        s.FullScore = es.FullScore;
    }
}

// A class missing from the matrix, or a row index past Teachers, leaves the entry untouched.
// Subjects not in SubjectNames keep their teacher, and the row's last cell becomes the head
// teacher: cells {A, B, C} give HeadTeacher C.
void ApplyTeachers(TExamClass &entry, const TTeacherMatrix &teachers)
{
    const int row = teachers.ClassNames.indexOf(entry.Name);
    if (row < 0 || row >= int(teachers.Teachers.size()))
        return;
    const QStringList &cells = teachers.Teachers[std::size_t(row)];
    for (TSubject &s : entry.Stats.Subjects) {
        const int col = teachers.SubjectNames.indexOf(s.Name);
        if (col >= 0)
            s.Teacher = cells.value(col);
    }
    if (!cells.isEmpty())
        entry.HeadTeacher = cells.last();
}

} // namespace

bool PassesSexFilter(const QString &trimmedSex, int sexFilter)
{
    switch (sexFilter) {
    case 1: return trimmedSex == QStringLiteral("男");
    case 2: return trimmedSex == QStringLiteral("女");
    default: return true;
    }
}

bool BuildExamFromSheet(const TSheet &sheet, const TSheetCheck &check, const TExamSelection &selection,
                        const TTeacherMatrix &teachers, TExam &exam)
{
    const QStringList &classes = selection.Classes;
    // Without a sex column the selection's sex is ignored. cells.value(-1) below then yields an
    // empty string, and filter 0 lets every row pass.
    const int sexFilter = check.SexColumn >= 0 ? selection.Sex : 0;
    exam.Name = selection.ExamName.trimmed();
    exam.Subjects = check.Subjects;
    exam.SubjectCount = int(check.Subjects.size());
    exam.ClassCount = int(classes.size());
    // Slot 0 is the grade and slots 1..ClassCount hold the chosen classes in selection order, so a
    // class's entry index is its list position plus one.
    exam.Classes.assign(std::size_t(classes.size()) + 1, TExamClass());
    for (int c = 0; c < classes.size(); ++c)
        exam.Classes[std::size_t(c) + 1].Name = classes[c];
    exam.Header = {TrimmedRow(sheet, 0), TrimmedRow(sheet, HeaderRow)};

    // The rows of the grade, in sheet order, and which class entry each belongs to.
    TGeneralStats &grade = exam.Classes[0].Stats;
    std::vector<int> entryOfRow;
    for (int r = HeaderRow + 1; r < sheet.RowCount(); ++r) {
        QStringList cells = TrimmedRow(sheet, r);
        // indexOf gives -1 for a class that is not ticked, so entry 0 marks a row to skip. With
        // classes {A, B}, a row of class B gets entry 2.
        const int entry = int(classes.indexOf(cells.value(check.ClassColumn))) + 1;
        if (entry == 0 || !PassesSexFilter(cells.value(check.SexColumn), sexFilter))
            continue;
        // The scores as numbers: a number cell's own value, a text read once here.
        for (int k = 0; k < exam.SubjectCount; ++k) {
            const int c = check.FirstSubjectColumn + k;
            const TCell &cell = sheet.Cell(c, r);
            // A number cell keeps its stored value, and any other cell is parsed from its trimmed
            // text. RowScores is flat: SubjectCount values per kept row, in row order.
            grade.RowScores.push_back(c < sheet.ColCount() && cell.Kind == TCellKind::Number
                                          ? ScoreOfNumber(cell.Number)
                                          : ScoreOfText(cells.value(c)));
        }
        grade.Rows.push_back(std::move(cells));
        entryOfRow.push_back(entry);
    }
    SetUpEntry(grade, check, exam);

    // With one class, entry 0 is named after that class and entries 1.. stay empty. Otherwise each
    // row and its block of scores is copied to its class entry.
    if (exam.ClassCount == 1) {
        exam.Classes[0].Name = classes[0];
    } else {
        const std::size_t stride = std::size_t(exam.SubjectCount);
        for (std::size_t i = 0; i < grade.Rows.size(); ++i) {
            TGeneralStats &entry = exam.Classes[std::size_t(entryOfRow[i])].Stats;
            entry.Rows.push_back(grade.Rows[i]);
            // Row i's scores start at i * SubjectCount. With 3 subjects, row 2 takes
            // RowScores[6..8].
            const auto scores = grade.RowScores.begin() + std::ptrdiff_t(i * stride);
            entry.RowScores.insert(entry.RowScores.end(), scores, scores + std::ptrdiff_t(stride));
        }
        for (std::size_t e = 1; e < exam.Classes.size(); ++e)
            SetUpEntry(exam.Classes[e].Stats, check, exam);
    }
    // Only the single-class branch names entry 0, so a multi-class exam gets the grade name here.
    if (exam.Classes[0].Name.isEmpty())
        exam.Classes[0].Name = QStringLiteral("全年级");

    if (!teachers.IsEmpty()) {
        if (exam.ClassCount == 1) {
            ApplyTeachers(exam.Classes[0], teachers);
        } else {
            for (std::size_t e = 1; e < exam.Classes.size(); ++e)
                ApplyTeachers(exam.Classes[e], teachers);
        }
    }
    // False when no row survived the class and sex filters; by then the exam's fields have already
    // been overwritten.
    return !grade.Rows.empty();
}

bool ParseDataSheet(TSheet &sheet, TExam &exam, IPrompt &prompt, const TSelectClasses &select,
                    const TTeacherMatrix &teachers)
{
    const TSheetCheck check = CheckScoreSheet(sheet, exam.Settings);
    // Columns are published even when the check fails, so the globals show as much as the check
    // found.
    NumberColumn = check.NumberColumn;
    ClassColumn = check.ClassColumn;
    NameColumn = check.NameColumn;
    SexColumn = check.SexColumn;
    FirstSubjectColumn = check.FirstSubjectColumn;
    LastSubjectColumn = check.LastSubjectColumn;
    if (!check.Ok) {
        prompt.Warning(check.Message);
        return false;
    }

    // The proposal: the exam name from A1, every class the check found, and sex 0.
    TExamSelection selection{SheetCellText(sheet, 0, 0).trimmed(), check.Classes, 0};
    ClassSelectionChanged = 0;
    SexFilter = 0;
    // The dialog runs only in mode 1 with a callback; otherwise every class and every student is
    // taken.
    if (ComputeMode == 1 && select) {
        selection = select(selection, check.SexColumn >= 0);
        // QStringList equality compares element by element, so a dropped class and a reordered
        // list both count as a change.
        if (selection.Classes != check.Classes)
            ClassSelectionChanged = 1;
        if (check.SexColumn >= 0)
            SexFilter = selection.Sex;
    }
    exam.SavedTestId = PendingExamId;
    exam.Date = PendingExamDate;
    // An empty ticked list and a build that keeps no row both end in the same "nobody selected"
    // warning.
    if (selection.Classes.isEmpty() || !BuildExamFromSheet(sheet, check, selection, teachers, exam)) {
        prompt.Warning(kNobodySelectedMessage);
        return false;
    }
    return true;
}

} // namespace fw
