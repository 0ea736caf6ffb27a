#pragma once
// What poppler's tools read from a PDF file: one page's text, the page count.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace fw::test {

inline QString PdfText(const QString &file, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    // The CJK font maps some ideographs to their Kangxi radical forms (一 as U+2F00): undo that.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

inline int PdfPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(30000);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace fw::test
