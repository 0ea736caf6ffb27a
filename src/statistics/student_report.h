#pragma once
// The student report: one student's results in every subject beside the means of the class and
// the grade, with the standard scores, percentile ranks and ranks in both; and its printable
// personal analysis sheet.

#include "sheet/sheet.h"
#include "statistics/exam.h"

#include <QString>

namespace fw {

// The student the report is about: the row read back from the score table and its texts.
struct TStudentKey {
    TScore Row;        // Info, as shown; only the key
    QString Number;    // empty without a number column
    QString Class;     // empty without a class column
    QString Name;
};

// Index in stats.Students of the first student whose class, number and name cells (at the
// columns of columns) equal the key's Info exactly; -1 when none does.
int FindStudent(const TGeneralStats &stats, const TGeneralStats &columns, const QStringList &keyInfo);
// The student's class entry: with several classes the class of that name (1 .. ClassCount), with
// one class entry 0; -1 when none.
int StudentClassEntry(const TExam &exam, const QString &className);
// "exam·class·number·name - 学生报表".
QString StudentReportCaption(const TExam &exam, const TStudentKey &key);
// The "成绩统计" sheet: 11 columns, SubjectCount + 1 rows, two title rows.
void BuildStudentSheet(TSheet &sheet, const TExam &exam, const TStudentKey &key);
// The printable "个人分析" copy of the sheet.
TSheet PersonalAnalysisSheet(const TSheet &sheet, const TExam &exam, const TStudentKey &key);

} // namespace fw
