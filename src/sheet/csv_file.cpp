#include "sheet/csv_file.h"

#include "foundation/text_codec.h"
#include "sheet/file_util.h"

#include <QFileInfo>

namespace fw {

QStringList SplitTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (ch != u'\r' && ch != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

void FillImportedSheet(TSheet &sheet, const std::vector<QStringList> &records, int colCount)
{
    sheet.Clear();
    sheet.SetColWidth(-1, 30);
    sheet.SetColCount(colCount);
    sheet.SetRowCount(int(records.size()));
    for (int r = 0; r < int(records.size()); ++r) {
        const QStringList &fields = records[size_t(r)];
        const int n = std::min<int>(colCount, int(fields.size()));
        for (int c = n - 1; c >= 0; --c)   // right to left: the row's storage is sized once
            if (!fields[c].isEmpty())
                sheet.SetText(c, r, fields[c]);
    }
    sheet.TrimEmpty();
}

bool ImportCsvBytes(const QByteArray &bytes, TSheet &sheet, QString *error)
{
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF") || IsValidUtf8(bytes);
    if (bytes.contains('\0') || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return SetError(error, QStringLiteral("CSV 文件的编码无法识别（只支持 UTF-8 和 GBK），请另存为 UTF-8 或 GBK 编码后再导入。"));
    const QString text = DecodeUtf8OrGbk(bytes);
    if (!utf8 && text.contains(QChar::ReplacementCharacter))
        return SetError(error, QStringLiteral("CSV 文件的编码无法识别（只支持 UTF-8 和 GBK），请另存为 UTF-8 或 GBK 编码后再导入。"));

    const QStringList lines = SplitTextLines(text);
    if (lines.isEmpty()) {
        sheet.TrimEmpty();
        return true;
    }
    if (lines.size() > kMaxSheetRows)
        return SetError(error, QStringLiteral("CSV 文件超过 %1 行，无法导入。").arg(kMaxSheetRows));
    const int colCount = int(lines.first().count(u',')) + 1;
    if (colCount > kMaxSheetCols)
        return SetError(error, QStringLiteral("CSV 文件超过 %1 列，无法导入。").arg(kMaxSheetCols));

    std::vector<QStringList> records;
    records.reserve(size_t(lines.size()));
    for (const QString &line : lines)
        records.push_back(line.split(u','));
    FillImportedSheet(sheet, records, colCount);
    return true;
}

bool ImportCsv(const QString &path, TSheet &sheet, QString *error)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    return ImportCsvBytes(bytes, sheet, error);
}

QByteArray SheetToCsv(const TSheet &sheet)
{
    QString text;
    QStringList fields;
    for (int r = 0; r < sheet.RowCount(); ++r) {
        fields.clear();
        for (int c = 0; c < sheet.ColCount(); ++c) {
            const TCell &cell = sheet.Cell(c, r);
            QString field = cell.Picture.IsNull() ? cell.DisplayText() : QString();
            field.replace(u',', u'，');
            field.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            field.replace(u'\r', u' ');
            field.replace(u'\n', u' ');
            fields.append(field);
        }
        text += fields.join(u',');
        text += QStringLiteral("\r\n");
    }
    return ToGB18030(text);
}

bool ExportCsv(const TSheet &sheet, const QString &path, QString *error)
{
    if (sheet.RowCount() < 1 || sheet.ColCount() < 1)
        return SetError(error, QStringLiteral("表格没有数据，无法导出。"));
    return WriteFileAtomic(path, SheetToCsv(sheet), error);
}

} // namespace fw
