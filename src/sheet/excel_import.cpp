/*
 * Reads the first worksheet of an Excel workbook into TImportedRows. The reader is chosen by the
 * file's leading bytes, and the rows are then handed to FillImportedSheet. The sheet is therefore
 * only replaced once the whole read has succeeded. Put grows the rows lazily and pads gaps with
 * empty texts.
 */
#include "sheet/excel_import.h"

#include "foundation/error_text.h"
#include "sheet/csv_file.h"
#include "sheet/file_util.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace fw {

void TImportedRows::Put(int col, int row, const QString &text)
{
    if (text.isEmpty())
        return;
    if (row >= int(Rows.size()))
        Rows.resize(size_t(row) + 1);
    QStringList &fields = Rows[size_t(row)];
    if (fields.isEmpty())
        fields.reserve(std::max(ColCount, col + 1));   // rows tend to be as long as the longest so far
    // Put(3, 2, "x") on empty rows grows Rows to 3 and gives row 2 the fields "", "", "" and "x",
    // with ColCount 4. Writing a column already present keeps the row's length.
    while (fields.size() < col)
        fields.append(QString());
    if (fields.size() == col)
        fields.append(text);
    else
        fields[col] = text;
    ColCount = std::max(ColCount, col + 1);
}

bool ReadExcelFirstSheet(const QString &path, TImportedRows &out, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))   // the first bytes only, not a buffer's worth
        return SetError(error, QStringLiteral("无法打开文件“%1”：%2").arg(path, FileErrorText(path, errno)));
    // A file shorter than 8 bytes can still match the 4-byte zip mark, but never the 8-byte
    // compare below.
    const QByteArray head = f.read(8);
    f.close();
    if (head.startsWith("PK\x03\x04")) {
        if (ReadXlsxFirstSheet(path, out, error))
            return true;
        // Every refusal names the file, also those from deep in the workbook's parts.
        const QString name = QFileInfo(path).fileName();
        // The file name is added only when the message lacks it, so it never appears twice.
        if (error && !error->contains(name))
            *error = QStringLiteral("无法导入文件“%1”：%2").arg(name, *error);
        return false;
    }
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return ReadXlsFirstSheet(path, out, error);
    return SetError(error, QStringLiteral("文件“%1”不是 Excel 工作簿（.xls 或 .xlsx）。").arg(QFileInfo(path).fileName()));
}

bool ImportExcel(const QString &path, TSheet &sheet, QString *error)
{
    TImportedRows rows;
    if (!ReadExcelFirstSheet(path, rows, error))
        return false;
    FillImportedSheet(sheet, std::move(rows.Rows), rows.ColCount);
    return true;
}

} // namespace fw
