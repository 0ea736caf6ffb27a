#pragma once
// Pieces shared by the score pages: lines joined with CR LF, escaped table cells, numbers as the
// pages write them.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace fw {

// Every line followed by CR LF.
QString PageLines(const QStringList &lines);
// Ends the line being appended to text (large tables are written straight into the page text).
inline void EndLine(QString &text)
{
    text += QStringLiteral("\r\n");
}

// Appends open + the escaped text + "</td>" for every cell.
void AppendCells(QString &line, const QStringList &cells, QStringView open = u"<td>");
// Appends the text with "&", "<", ">" and '"' as entities.
void AppendEscaped(QString &line, QStringView text);

// The subtitle of a page without its own: the logo.
inline const QString kLogoSubtitle = QStringLiteral("<img src=\"Logo.gif\">");
// The opening of a table's title row.
inline const QString kTitleRowOpen = QStringLiteral("<tr style=\"background-color:#f5fafe;color:#003366;\">");

// Whole numbers ("0") and at most two decimals ("0.##").
QString IntText(long long value);
QString Round2Text(double value);

} // namespace fw
