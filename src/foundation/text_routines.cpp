/*
 * Standalone helpers that walk QString and QStringView text by UTF-16 code units and share no
 * state. Number tests defer to ParseFloat. Splitting appends to the caller's list and cutting can
 * shrink the caller's text, while the escapers and ReplaceAllFast build a fresh string.
 */
#include "foundation/text_routines.h"

#include "foundation/number_format.h"

namespace fw {

namespace {

inline bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

inline char16_t UpperAscii(char16_t c) { return (c >= 'a' && c <= 'z') ? char16_t(c - 'a' + 'A') : c; }

// Brute-force search that folds only a to z, so other letters must match exactly; when what is
// longer than text, last is negative, the loop never runs and the result is -1.
qsizetype FindAsciiCaseless(QStringView text, QStringView what)
{
    const qsizetype last = text.size() - what.size();
    for (qsizetype i = 0; i <= last; ++i) {
        qsizetype k = 0;
        while (k < what.size() && UpperAscii(text[i + k].unicode()) == UpperAscii(what[k].unicode()))
            ++k;
        if (k == what.size())
            return i;
    }
    return -1;
}

void AppendUnicodeEscape(QString &out, char16_t c)
{
    static const char hex[] = "0123456789abcdef";
    out += QStringLiteral("\\u");
    for (int shift = 12; shift >= 0; shift -= 4)
        out += QLatin1Char(hex[(c >> shift) & 0xF]);
}

} // namespace

bool IsNumeric(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    double value = 0;
    return ParseFloat(text.mid(i), value);
}

bool IsDigitString(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

int SplitText(QStringView separators, QStringView blanks, QStringView text, QStringList &list)
{
    // With nothing above space except DEL, no field is appended, not even an empty one.
    bool anyContent = false;
    for (QChar c : text)
        if (c.unicode() > ' ' && c.unicode() != 0x7F) {
            anyContent = true;
            break;
        }
    if (!anyContent)
        return 0;
    // CR and LF count as blanks whatever blanks holds.
    const auto isBlank = [&blanks](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n') || blanks.contains(c);
    };
    int count = 0;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (true) {
        while (pos < n && isBlank(text[pos]))
            ++pos;
        if (pos >= n)
            break;
        qsizetype end = pos;
        // Blanks are trimmed only at a field's start; inner and trailing blanks stay in the field.
        while (end < n && !separators.contains(text[end]))
            ++end;
        list.append(text.mid(pos, end - pos).toString());
        ++count;
        if (end >= n)
            break;
        pos = end + 1;
        if (pos == n) {   // the text ends with a separator: one more empty field
            list.append(QString());
            ++count;
            break;
        }
    }
    return count;
}

QString CutToken(QString &text, QStringView delimiter, bool remove, bool caseSensitive)
{
    // An empty delimiter is never searched for, so it counts as absent and the whole text comes
    // back.
    qsizetype at = -1;
    if (!delimiter.isEmpty())
        at = caseSensitive ? QStringView(text).indexOf(delimiter) : FindAsciiCaseless(text, delimiter);
    if (at < 0) {
        QString all = text;
        if (remove)
            text.clear();
        return all;
    }
    QString head = text.left(at);
    // Cutting "x;y" at ";" returns "x" and leaves "y".
    if (remove)
        text.remove(0, at + delimiter.size());
    return head;
}

QString ColumnName(int column)
{
    if (column < 0)
        return QString();
    if (column < 26)
        return QString(QChar(char16_t('A' + column)));
    // Column 27 gives 27/26-1 = 0, "A", and 27%26 = 1, "B", so "AB"; from 52 on the label is
    // "C<n>R".
    if (column < 52)
        return QString(QChar(char16_t('A' + column / 26 - 1))) + QChar(char16_t('A' + column % 26));
    return QStringLiteral("C%1R").arg(column + 1);
}

QString EscapeDoubleQuotes(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return out;
}

QString EscapeForScript(const QString &text, bool forPage)
{
    static const QString br = QStringLiteral("<br>");
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // The whole four-character tag, matched in any case, becomes the escape \n, and i skips
        // its last three characters.
        if (forPage && c == '<' && QStringView(text).mid(i, 4).compare(br, Qt::CaseInsensitive) == 0) {
            out += QStringLiteral("\\n");
            i += 3;
        } else if (!forPage && c == '\r' && i + 1 < n && text[i + 1] == QLatin1Char('\n')) {
            out += br;
            ++i;
        } else if (c == '"' || c == '\\') {
            out += QLatin1Char('\\');
            out += QChar(c);
        } else if (c == '\n') {
            out += QStringLiteral("\\n");
        } else if (c == '\r') {
            out += QStringLiteral("\\r");
        } else if (c == '\t') {
            out += QStringLiteral("\\t");
        } else if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) {
            AppendUnicodeEscape(out, c);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

void ReplaceAllFast(QString &text, QStringView search, QStringView replacement)
{
    if (search.isEmpty())
        return;
    // Counting first lets the result be reserved once; the second pass copies the gaps and the
    // replacements.
    const QStringView view(text);
    qsizetype count = 0;
    // Each search resumes after the previous match: "aaa" searched for "aa" counts 1.
    for (qsizetype at = view.indexOf(search); at >= 0; at = view.indexOf(search, at + search.size()))
        ++count;
    if (count == 0)
        return;
    QString out;
    out.reserve(text.size() + count * (replacement.size() - search.size()));
    qsizetype from = 0;
    for (qsizetype at = view.indexOf(search); at >= 0; at = view.indexOf(search, at + search.size())) {
        out += view.mid(from, at - from);
        out += replacement;
        from = at + search.size();
    }
    out += view.mid(from);
    text = std::move(out);
}

} // namespace fw
