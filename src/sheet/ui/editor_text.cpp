/*
 * Converts between cells and text: cell references, text stacked one character per line, typed
 * text into cell values, and the tab-separated blocks of the clipboard. ParseTabText and
 * FormatTabText use the same quoting, so a block written by one reads back the same through the
 * other.
 */
#include "sheet/ui/editor_text.h"

#include "foundation/number_format.h"
#include "sheet/sheet.h"

namespace fw {

QString EditorCellReference(int column, int row)
{
    // The row is widened before adding 1 so that the largest int row cannot overflow. Row 2 gives
    // "3".
    return ColumnLetters(column) + QString::number(qint64(row) + 1);
}

QString VerticalText(const QString &text)
{
    const QList<uint> chars = text.toUcs4();
    // Text of zero or one code point has nothing to separate and is returned unchanged.
    if (chars.size() < 2)
        return text;
    QString out;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (i > 0)
            out += QChar(u'\r');
        // One code point is appended at a time, so a surrogate pair stays together as one
        // character.
        out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&chars[i]), 1);
    }
    return out;
}

void SetCellFromText(TCell &cell, const QString &text)
{
    // Empty text clears the value instead of storing an empty string.
    if (text.isEmpty()) {
        cell.ClearValue();
        return;
    }
    double value = 0;
    // Codes such as student numbers "007" and IDs of 18 digits (trailing zeros or not) stay texts.
    if (ParseNumberText(text, value))
        cell.SetNumber(value);
    else
        cell.SetText(text);
}

TTextBlock ParseTabText(const QString &text)
{
    TTextBlock rows;
    QStringList row;
    QString field;
    bool quoted = false, fieldStarted = false, rowStarted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        // Inside quotes, a doubled quote adds one quote and a single quote ends the quoting.
        // Characters after the closing quote, up to the next tab or line end, are added to the
        // field as plain text.
        if (quoted) {
            if (ch == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') { field += u'"'; ++i; }
                else quoted = false;
            } else {
                field += ch;
            }
            continue;
        }
        // A quote opens quoting only at the very start of a field; in the middle of a field it is
        // an ordinary character.
        if (ch == u'"' && !fieldStarted) { quoted = true; fieldStarted = rowStarted = true; continue; }
        if (ch == u'\t') {
            row.append(field); field.clear(); fieldStarted = false; rowStarted = true;
            continue;
        }
        if (ch == u'\r' || ch == u'\n') {
            // CR LF counts as one line end, and a lone CR or LF also ends the row.
            if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            row.append(field); rows.append(row);
            row.clear(); field.clear(); fieldStarted = rowStarted = false;
            continue;
        }
        field += ch; fieldStarted = rowStarted = true;
    }
    // The last row is added only if it had content or a tab. So a final line end adds no empty
    // row, and empty input gives no rows.
    if (rowStarted) { row.append(field); rows.append(row); }
    return rows;
}

QString FormatTabText(const TTextBlock &block)
{
    QString out;
    for (const QStringList &row : block) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0) out += u'\t';
            QString f = row[c];
            // A field is quoted when it holds a tab or line end, or starts with a quote, which
            // ParseTabText would otherwise read as opening quotes. Quotes inside are doubled.
            if (f.contains(u'\t') || f.contains(u'\n') || f.contains(u'\r') || f.startsWith(u'"')) {
                f.replace(QStringLiteral("\""), QStringLiteral("\"\""));
                f = u'"' + f + u'"';
            }
            out += f;
        }
        out += QStringLiteral("\r\n");
    }
    return out;
}

} // namespace fw
