#pragma once
// The teacher sheet of the teacher setup: the subjects in the title row with "班主任" last, the
// classes in the title column, one teacher a cell; its checks against the exam, the editor copy
// that carries the titles in row 0 and column 0, and the exam copy the sheet is written into.

#include "sheet/sheet.h"
#include "statistics/exam.h"
#include "statistics/score_sheet_exam.h"

#include <QString>

#include <memory>

namespace fw {

// The sheet's settings and cells from the exam (settings alone without one).
void FillTeacherSheet(TSheet &sheet, const TExam *exam);
// The first mismatch's message, or empty. The copy form has the titles in row 0 and column 0.
QString CheckTeacherSheet(const TSheet &sheet, const TExam &exam);
QString CheckTeacherCopy(const TSheet &copy, const TExam &exam);
// The copy for the table editor, and its cells taken back into the teacher sheet.
TSheet TeacherSheetCopy(const TSheet &sheet);
void TakeTeacherCopy(const TSheet &copy, TSheet &sheet);
// A copy of the exam (same ID) with the sheet's trimmed names; the sheet must have passed the check.
std::shared_ptr<TExam> ApplyTeacherSheet(const TSheet &sheet, const TExam &exam);

// The exam's teachers by class and subject name, for the next computation of the same sheet.
TTeacherMatrix TeacherMatrixOf(const TExam &exam);

} // namespace fw
