#pragma once
// Excel export: one worksheet per sheet into a new .xlsx workbook (libxlsxwriter). Data cells go
// to the same place (cell (c, r) -> Excel row r + 1, column c + 1); title rows and columns stay out.
// The full export carries fills, fonts, borders, alignment, column widths, row heights, hidden
// lines, merges and pictures; numbers stay numbers. The file is written through a temporary file
// and a rename, so a failed export leaves an older file whole.

#include "foundation/prompt.h"
#include "sheet/sheet.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace fw {

struct TXlsxOptions {
    // Number format given to every text cell: empty or "@" (Excel's text format), so that texts
    // such as "007" stay texts when edited in Excel.
    QString TextFormat;
    // Values only (with merges and pictures), every cell "宋体" 9 points, centred.
    bool Quick = false;
    // Called before each worksheet is written, with the number of worksheets still to come (this
    // one included) and its name, e.g. to show it as the progress caption.
    std::function<void(int remaining, const QString &name)> SheetStarted;
};

struct TXlsxSheet {
    const TSheet *Sheet = nullptr;
    QString Name;   // the worksheet's name; empty: the sheet's own name, else "Sheet1", "Sheet2" ...
};

// progress, when given, is started (one step a cell and one a worksheet, so it ends full), stepped
// a row at a time and finished.
bool ExportXlsx(const std::vector<TXlsxSheet> &sheets, const QString &path, const TXlsxOptions &options,
                QString *error, IProgress *progress = nullptr);
bool ExportXlsx(const TSheet &sheet, const QString &path, const TXlsxOptions &options, QString *error,
                IProgress *progress = nullptr);

// A worksheet name Excel accepts, not yet in `used` (compared without regard to case); it is added
// to `used`. "[]:*?/\" become "_", leading and trailing apostrophes go, at most 31 characters;
// a name already taken gets " (2)", " (3)" ...; an empty one becomes `fallback`.
QString MakeSheetName(const QString &wanted, QStringList &used, const QString &fallback);

} // namespace fw
