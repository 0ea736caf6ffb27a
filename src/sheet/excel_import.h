#pragma once
// Excel import of the table editor: the first worksheet of a workbook, every value as text, no
// header row. ".xlsx" is read through our OOXML reader, ".xls" (BIFF) through libfreexl in the
// helper program fenwick-xls, a process of its own that a damaged file may break; the kind
// is told by the file's first bytes, not its name. Dates read "yyyy-MM-dd", numbers carry at most
// 15 significant digits, booleans read "TRUE"/"FALSE", texts stay as typed ("007").

#include "sheet/sheet.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace fw {

// The values of a worksheet: one list of texts a row (as long as its last value), and the count
// of columns (the longest row).
struct TImportedRows {
    std::vector<QStringList> Rows;
    int ColCount = 0;
    // Stores a value (an empty text is skipped).
    void Put(int col, int row, const QString &text);
};

// How the rows and shared strings of an .xlsx are read: straight from their text where the
// streaming reader knows every form in them (falling back to parsing the whole document), or always
// by parsing the whole document. Both give the same rows and errors; streamed says which was used.
enum class TXlsxReading { Streamed, WholeDocument };
bool ReadXlsxFirstSheet(const QString &path, TImportedRows &out, QString *error,
                        TXlsxReading how = TXlsxReading::Streamed, bool *streamed = nullptr);
bool ReadXlsFirstSheet(const QString &path, TImportedRows &out, QString *error);

// The .xls helper: beside the program's binary, else the one built with it, started once for each
// file. A read runs at most timeoutMs, a time that grows with the file's size (then the reader is
// killed: the read took too long, which says nothing against the file); a reader that faults,
// exits with an error or answers out of form makes the workbook damaged; one stopped from outside
// (a kill, the system short of memory) leaves the file's soundness open.
inline constexpr int kXlsHelperTimeoutMs = 10000;
inline constexpr int kXlsHelperMsPerMB = 500;
int XlsHelperTimeoutMs(qint64 fileBytes);
QString XlsHelperProgram();
bool ReadXlsWith(const QString &helper, const QString &path, TImportedRows &out, QString *error,
                 int timeoutMs = kXlsHelperTimeoutMs);
// Reads the helper's answer for the file named fileName (for the messages).
bool ParseXlsAnswer(const QByteArray &answer, const QString &fileName, TImportedRows &out, QString *error);
bool ReadExcelFirstSheet(const QString &path, TImportedRows &out, QString *error);

// Reads the whole workbook first; only then replaces the sheet (column letters, row numbers,
// row-title column 30 wide, trailing empty rows and columns trimmed). On an error the sheet is
// left as it was.
bool ImportExcel(const QString &path, TSheet &sheet, QString *error);

} // namespace fw
