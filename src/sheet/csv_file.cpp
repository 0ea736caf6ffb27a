/*
 * Reads and writes the table editor's CSV. ImportCsvBytes picks the encoding, then makes one pass
 * over the text to count lines and first-line commas and sizes the sheet. A second pass cuts each
 * line at commas and writes the cells. ImportCsv adds reading the file, and ExportCsv writes
 * SheetToCsv's flattened rows atomically. FillImportedSheet fills a sheet from rows already split
 * elsewhere. ForEachLine is the line splitter used by both passes and by SplitTextLines.
 */
#include "sheet/csv_file.h"

#include "foundation/text_codec.h"
#include "sheet/file_util.h"

#include <QFileInfo>

#include <algorithm>

namespace fw {

namespace {

// Calls f(begin, end) for every line: CR, LF or CR LF end a line, and a break at the very end
// adds no empty line.
template <typename F>
void ForEachLine(const char16_t *text, const char16_t *end, F &&f)
{
    // For "a\r\nb\n" f gets "a" and then "b", with nothing after the final break. "a\n\nb" gives
    // "a", "" and "b", because inner empty lines are kept.
    const char16_t *start = text;
    for (const char16_t *p = text; p < end; ++p) {
        if (*p != u'\r' && *p != u'\n')
            continue;
        f(start, p);
        // A CR directly followed by LF is one break, while a lone CR or lone LF each ends a line.
        if (*p == u'\r' && p + 1 < end && p[1] == u'\n')
            ++p;
        start = p + 1;
    }
    // Text without a final break reports its last line here.
    if (start < end)
        f(start, end);
}

// Views the QString's UTF-16 storage; the pointer is valid only while the string lives unchanged.
const char16_t *Utf16(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

// Clears the sheet and sizes it for the imported rows.
void PrepareImportedSheet(TSheet &sheet, int rowCount, int colCount)
{
    sheet.Clear();
    sheet.SetColWidth(-1, 30);
    sheet.SetColCount(colCount);
    sheet.SetRowCount(rowCount);
}

QString UnknownEncoding()
{
    return QStringLiteral("CSV 文件的编码无法识别（只支持 UTF-8 和 GBK），请另存为 UTF-8 或 GBK 编码后再导入。");
}

} // namespace

QStringList SplitTextLines(const QString &text)
{
    QStringList lines;
    ForEachLine(Utf16(text), Utf16(text) + text.size(), [&lines](const char16_t *b, const char16_t *e) {
        lines.append(QString(reinterpret_cast<const QChar *>(b), e - b));
    });
    return lines;
}

void FillImportedSheet(TSheet &sheet, std::vector<QStringList> &&records, int colCount)
{
    PrepareImportedSheet(sheet, int(records.size()), colCount);
    for (int r = 0; r < int(records.size()); ++r) {
        QStringList &fields = records[size_t(r)];
        // Fields past colCount are dropped, and a shorter record leaves its remaining cells empty.
        const int n = std::min<int>(colCount, int(fields.size()));
        for (int c = n - 1; c >= 0; --c)   // right to left: the row's storage is sized once
            if (!fields[c].isEmpty())
                sheet.SetText(c, r, std::move(fields[c]));
    }
    // The moved-from strings are released here before trimming.
    records.clear();
    sheet.TrimEmpty();
}

bool ImportCsvBytes(const QByteArray &bytes, TSheet &sheet, QString *error)
{
    // With a BOM the rest is taken as UTF-8 without the IsValidUtf8 check.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const bool utf8 = bom || IsValidUtf8(bytes);
    // A NUL byte or a UTF-16 byte-order mark means text that neither decoder reads. These are
    // refused before any decoding.
    if (bytes.contains('\0') || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return SetError(error, UnknownEncoding());
    const QString text = bom    ? QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3)
                         : utf8 ? QString::fromUtf8(bytes)
                                : FromGB18030(bytes);
    // Only the GB18030 path is checked for U+FFFD, since valid UTF-8 may contain that character
    // itself.
    if (!utf8 && text.contains(QChar::ReplacementCharacter))
        return SetError(error, UnknownEncoding());

    const char16_t *begin = Utf16(text), *end = begin + text.size();
    qsizetype lineCount = 0;
    qsizetype commas = 0;
    // The first pass counts every line but counts commas on the first line only.
    ForEachLine(begin, end, [&](const char16_t *b, const char16_t *e) {
        if (lineCount++ == 0)
            commas = std::count(b, e, u',');
    });
    // Only zero-length text has no line, for example an empty file or a BOM alone; a lone "\n"
    // already counts as one line.
    if (lineCount == 0) {
        sheet.TrimEmpty();
        return true;
    }
    // Both limits are checked before the sheet is touched, so a refusal leaves the sheet as it
    // was.
    if (lineCount > kMaxSheetRows)
        return SetError(error, QStringLiteral("CSV 文件超过 %1 行，无法导入。").arg(kMaxSheetRows));
    if (commas + 1 > kMaxSheetCols)
        return SetError(error, QStringLiteral("CSV 文件超过 %1 列，无法导入。").arg(kMaxSheetCols));
    // "name,math,english" has 2 commas, so 3 columns.
    const int colCount = int(commas) + 1;

    // Fields are cut at every ","; those past colCount are dropped. Each row is written right to
    // left so its storage is sized once.
    PrepareImportedSheet(sheet, int(lineCount), colCount);
    // Holds a begin and end pair for each field, reused for every line.
    std::vector<const char16_t *> cuts(size_t(colCount) * 2);
    int row = 0;
    ForEachLine(begin, end, [&](const char16_t *b, const char16_t *e) {
        int n = 0;
        const char16_t *field = b;
        // Reaching e closes the last field. With colCount 2, "a,,b" stops at the second comma with
        // "a" and "", and "b" is dropped.
        for (const char16_t *p = b;; ++p) {
            if (p != e && *p != u',')
                continue;
            cuts[size_t(2 * n)] = field;
            cuts[size_t(2 * n + 1)] = p;
            if (++n == colCount || p == e)
                break;
            field = p + 1;
        }
        for (int c = n - 1; c >= 0; --c) {
            const char16_t *from = cuts[size_t(2 * c)], *to = cuts[size_t(2 * c + 1)];
            // Empty fields write no cell.
            if (to > from)
                sheet.SetText(c, row, QString(reinterpret_cast<const QChar *>(from), to - from));
        }
        ++row;
    });
    sheet.TrimEmpty();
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
            // A cell holding a picture exports as an empty field.
            QString field = cell.Picture.IsNull() ? cell.DisplayText() : QString();
            field.replace(u',', u'，');
            // CR LF is replaced before the lone CR and LF, so "a\r\nb" becomes "a b" with one
            // blank, not two.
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
    // The check comes before writing, so no file is created for an empty sheet.
    if (sheet.RowCount() < 1 || sheet.ColCount() < 1)
        return SetError(error, QStringLiteral("表格没有数据，无法导出。"));
    return WriteFileAtomic(path, SheetToCsv(sheet), error);
}

} // namespace fw
