#pragma once
// Turns a checked score sheet into the class entries, subjects and rows of a new exam, for the
// classes and the sex the user chose.

#include "foundation/prompt.h"
#include "statistics/score_sheet_check.h"

#include <functional>

namespace fw {

// Teacher names per class and subject, filled when a saved test is loaded.
struct TTeacherMatrix {
    std::vector<QStringList> Teachers;   // [class][subject], the last cell the head teacher
    QStringList ClassNames;              // class of each row of Teachers
    QStringList SubjectNames;            // subject of each column (without the head teacher)

    bool IsEmpty() const { return Teachers.empty(); }
    void Clear() { *this = TTeacherMatrix(); }
};

// What the class selection dialog hands back.
struct TExamSelection {
    QString ExamName;
    QStringList Classes;   // ticked, in the dialog's order
    int Sex = 0;           // 0 all, 1 "男", 2 "女"
};

// Runs the class selection dialog over the proposal (exam name, every class, all students);
// hasSex tells whether the sheet has a sex column.
using TSelectClasses = std::function<TExamSelection(const TExamSelection &proposal, bool hasSex)>;

// True when the row passes the sex filter (1: "男", 2: "女", else everybody).
bool PassesSexFilter(const QString &trimmedSex, int sexFilter);

// Fills the exam's subjects, class entries and rows from a sheet that passed the check. Entry 0
// is the grade ("全年级"), or, in an exam of one class, that class (entry 1 then stays empty).
// False when the selection leaves nobody (the exam is then half filled and must be dropped).
bool BuildExamFromSheet(const TSheet &sheet, const TSheetCheck &check, const TExamSelection &selection,
                        const TTeacherMatrix &teachers, TExam &exam);

// The whole road from the sheet to a filled exam: the check (its message goes to prompt as a
// warning), the class selection when ComputeMode is 1, and the build. Sets the column globals,
// ClassSelectionChanged and SexFilter, and hands PendingExamId/PendingExamDate to the exam.
bool ParseDataSheet(TSheet &sheet, TExam &exam, IPrompt &prompt, const TSelectClasses &select,
                    const TTeacherMatrix &teachers);

} // namespace fw
