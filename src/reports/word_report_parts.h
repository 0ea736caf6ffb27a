#pragma once
// Pieces that the unit and term reports write alike: the run with its failure handling, pictures,
// the exam figures, the score-section table and the item part.

#include "reports/unit_report.h"

#include <functional>
#include <utility>
#include <vector>

namespace fw {

// Runs one report: progress started with `steps`; Reset and the template opened (a step each),
// fill, then the report written (a step). A template, document or writing failure closes the
// document (nothing written) and returns false with the message in error; the progress is
// finished in every case.
bool RunWordReport(TWordExport &word, IProgress &progress, const QString &caption, int steps,
                   const QString &templatePath, const std::function<void()> &fill, QString *error);

// "#撰写时间#"'s text: 2026年4月20日.
QString ReportDate(const QDate &date);

// The rows of a list into a table that holds the placeholder: row r of the list goes to cell
// (firstRow + r, column), a row inserted below the last for each row after the first; a step
// per row. An empty list only takes the placeholder away.
void WriteListRows(TWordExport &word, const QString &placeholder, const QStringList &list, int table, int firstRow,
                   int column, IProgress &progress);

// The picture in place of the placeholder; an empty picture just takes the placeholder away.
void PastePicture(TWordExport &word, const QString &placeholder, const TReportPicture &picture);

// The exam figures, as (placeholder, value) in the order they are written, of subject `subject`
// in entry `entry`: "#考试名称#" ... "#难度#", "#班别#" reading className, "#总分#" after
// "#缺考人数#" when withSum. The values are the statistics page's texts.
using TPlaceholderValues = std::vector<std::pair<QString, QString>>;
TPlaceholderValues ExamPlaceholderValues(const TExam &exam, int entry, int subject, const QString &className,
                                         bool withSum);

// Item results to report: a result sheet with at least one item.
bool HasItems(const TItemAnalysisResult *items);

// The number of sections of the subject's scheme.
int SectionRows(const TExam &exam, const TSubject &s);

// "#分数段表#": label and count per section, left-aligned, dotted inner lines, no outer lines; a
// step per section and one after.
void WriteSectionTable(TWordExport &word, const TExam &exam, const TSubject &s, IProgress &progress);

// "#题组分析#" (the item table in these widths), "#信度#" and the two curves; without item results
// the table's heading and one empty row, the rest taken away. Five steps with items, four without.
void WriteItemPart(TWordExport &word, const TItemAnalysisResult *items, const std::vector<float> &widths, bool remarks,
                   const TReportPicture &difficulty, const TReportPicture &discrimination, IProgress &progress);

} // namespace fw
