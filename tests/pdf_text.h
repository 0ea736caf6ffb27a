#pragma once
// What poppler's tools read from a PDF file: the text of one page or of all, the page count, a
// page's image.

#include "child_wait.h"

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace fw::test {

// What a tool writes to standard output.
inline QString RunTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(kStartLimitMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext -layout of one page (from 1), or of every page when page is 0.
inline QString PdfText(const QString &file, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << QStringLiteral("-layout") << file << QStringLiteral("-");
    return RunTool(QStringLiteral("pdftotext"), args);
}

inline int PdfPages(const QString &file)
{
    for (const QString &line : RunTool(QStringLiteral("pdfinfo"), {file}).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// A page (from 1) as poppler draws it at 96 dots per inch, written beside the file.
inline QImage PdfPage(const QString &file, int page)
{
    const QString base = file + QStringLiteral("-%1").arg(page);
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-singlefile"), file, base});
    return QImage(base + QStringLiteral(".png"));
}

} // namespace fw::test
