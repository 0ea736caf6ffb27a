#pragma once
// The export of a computed exam: the teacher table, one score table per computed class entry and
// the data source, built as sheets for a workbook or for CSV files, and the files around them (the
// Temp folder of the CSV files, the name of the workbook).
//
// Every exported sheet has the exam's heading in A1 merged across row 1 and, from row 2, its
// table; every used cell "宋体" 9 centred, thin black borders from row 2, grey header fills.

#include "foundation/prompt.h"
#include "sheet/sheet.h"
#include "statistics/exam.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace fw {

inline constexpr TColor kExportHeaderFill = 0xC0C0C0;

struct TExportSheet {
    QString Name;   // worksheet name, or the CSV file's name without ".csv"
    TSheet Sheet;
};

// What the export reads: the published exam (date, subjects, classes, teachers), the data-source
// sheet and the result sheets as the view shows them, with their tab captions, in entry order.
struct TResultExportSource {
    const TExam *Exam = nullptr;
    const TSheet *DataSheet = nullptr;
    std::vector<const TSheet *> Results;
    QStringList Captions;
};

// "任课教师表": A1 the title, eight blanks and the exam date "yyyy.m.d"; row 2 the subjects from B
// and "班主任"; one class a row (the one entry of a one-class exam), its teachers and head teacher.
TSheet TeacherExportSheet(const TExam &exam);
// A score table: A1 the data sheet's A1, row 2 the result sheet's column titles, then its rows.
TSheet ScoreExportSheet(const TSheet &dataSheet, const TSheet &result);
// "数据源": A1 the data sheet's A1, then its rows from the second on. With numberCells (the
// workbook's), a text that is a number once trimmed (IsNumeric's rule) becomes a number cell.
TSheet DataSourceExportSheet(const TSheet &dataSheet, bool numberCells = false);

// The workbook: "任课教师表", "<caption>成绩统计表" per entry in tab order, "数据源" (its number
// texts as number cells).
std::vector<TExportSheet> ResultWorkbookPlan(const TResultExportSource &source);
// The CSV files: the score tables and "数据源" (its texts as typed), named as their worksheets.
std::vector<TExportSheet> ResultCsvPlan(const TResultExportSource &source);

// A file name for a CSV file of the Temp folder: "/", "\" and control characters become "_", the
// name is cut to fit 255 bytes with its ".csv", and made unique among `used` (" (2)" ...); the
// result is added to `used`.
QString CsvFileName(const QString &name, QStringList &used);

// Readies the Temp folder of the CSV export: created when missing, its plain files and links
// deleted (subfolders stay). Refused when the folder is a link or not a folder.
bool PrepareCsvFolder(const QString &folder, QString *error);

// Writes the files into the folder (GB18030, CR LF), announcing each to the progress as
// "n→name" (n counting down) and stepping once per cell and once per file. Stops at the first
// file that cannot be written; the files written before it stay whole.
bool WriteResultCsvFiles(const std::vector<TExportSheet> &files, const QString &folder, IProgress &progress,
                         QString *error);

// "Temp.xlsx" in the folder, or "Temp(n).xlsx" (n = 1, 2 ...) while the name is held by an
// office lock file (".~lock.<name>#" or "~$<name>").
QString FreeWorkbookName(const QString &folder);

// The progress caption of a sheet or file: the number still to come, this one included, "→" and
// its name.
QString ExportCaption(int remaining, const QString &name);

} // namespace fw
