#pragma once
// CSV import and export of the table editor. No quoting: fields are cut at every ",".
// Import: the column count comes from the first line (its commas + 1); later fields beyond it are
// dropped, missing ones stay empty; the file may be UTF-8 (with or without BOM) or GBK/GB18030.
// Export: GB18030, lines ended by CR LF; "," in a cell becomes the full-width "，" and a line break
// in a cell a blank, so every sheet row is one line.

#include "sheet/sheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace fw {

// The lines of a text as the editor reads them: CR, LF or CR LF end a line, and a break at the
// very end adds no empty line.
QStringList SplitTextLines(const QString &text);

// Replaces the sheet with the file's rows (then trims it). An empty file keeps the sheet and only
// trims it. On an error the sheet is left as it was.
bool ImportCsv(const QString &path, TSheet &sheet, QString *error);
bool ImportCsvBytes(const QByteArray &bytes, TSheet &sheet, QString *error);

QByteArray SheetToCsv(const TSheet &sheet);
// Refuses a sheet without rows or columns.
bool ExportCsv(const TSheet &sheet, const QString &path, QString *error);

// Fills a sheet from imported rows of texts as both imports do: clears it, widens the row-title
// column to 30, sizes it to colCount columns and one row a record, writes the texts (a record
// longer than colCount is cut; the texts are moved into the cells), then trims trailing empty rows
// and columns.
void FillImportedSheet(TSheet &sheet, std::vector<QStringList> &&records, int colCount);

} // namespace fw
