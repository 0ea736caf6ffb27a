/*
 * Small HTML text helpers for the score pages: joining lines with CR LF, escaping text into table
 * cells, and formatting numbers through FormatFloat patterns.
 */
#include "web/page_html.h"

#include "foundation/number_format.h"

namespace fw {

QString PageLines(const QStringList &lines)
{
    // Adds 2 per line for the CR LF so that reserve allocates only once; lines "ab" and "" need 4
    // + 2 = 6.
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

void AppendEscaped(QString &line, QStringView text)
{
    // Unescaped runs are copied in one piece, with from marking where the current run starts. For
    // "a<b" this appends "a", then "&lt;", then "b" after the loop.
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'&' && c != u'<' && c != u'>' && c != u'"')
            continue;
        line += text.mid(from, i - from);
        line += c == u'&' ? QStringView(u"&amp;") : c == u'<' ? QStringView(u"&lt;") : c == u'>' ? QStringView(u"&gt;") : QStringView(u"&quot;");
        from = i + 1;
    }
    line += text.mid(from);
}

void AppendCells(QString &line, const QStringList &cells, QStringView open)
{
    for (const QString &cell : cells) {
        line += open;
        AppendEscaped(line, cell);
        line += QStringLiteral("</td>");
    }
}

QString IntText(long long value)
{
    return FormatFloat(QStringLiteral("0"), double(value));
}

QString Round2Text(double value)
{
    return FormatFloat(QStringLiteral("0.##"), value);
}

} // namespace fw
