#pragma once
// End-to-end checks of written documents through LibreOffice and poppler: one LibreOffice call
// converts every file of a test (it takes seconds to start), with a profile of its own, and is
// killed after 120 s. Then the PDF's text and pictures and the XHTML's tables are read.

#include "pdf_text.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <vector>

namespace fw::test {

// Converts files into outDir ("pdf", "docx", "html:XHTML Writer File:UTF8"); the profile lives in
// workDir. Returns an empty text, or what went wrong. LibreOffice exits 0 also when it cannot
// load a file, so every output file is checked.
inline QString OfficeConvert(const QStringList &files, const QString &format, const QString &outDir,
                             const QString &workDir)
{
    QDir().mkpath(outDir);
    QProcess p;
    QStringList args = {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                        QStringLiteral("-env:UserInstallation=file://") + workDir + QStringLiteral("/lo"),
                        QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir};
    args += files;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("soffice"), args);
    if (!p.waitForStarted(kStartLimitMs))
        return QStringLiteral("soffice did not start");
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return QStringLiteral("soffice was killed after 120 s");
    }
    const QString extension = format.section(QLatin1Char(':'), 0, 0);
    for (const QString &f : files) {
        const QString target = outDir + QLatin1Char('/') + QFileInfo(f).completeBaseName() + QLatin1Char('.') + extension;
        if (!QFileInfo(target).isFile() || QFileInfo(target).size() == 0)
            return QStringLiteral("no %1 from %2: %3").arg(target, f, QString::fromUtf8(p.readAll()));
    }
    return {};
}

struct TPdfImage {
    int Width = 0, Height = 0;
};

// The pictures pdfimages -list names (smasks left out).
inline std::vector<TPdfImage> PdfImages(const QString &pdf)
{
    std::vector<TPdfImage> out;
    const QStringList lines = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (f.size() > 4 && f[2] == QStringLiteral("image"))
            out.push_back({f[3].toInt(), f[4].toInt()});
    }
    return out;
}

struct THtmlCell {
    QString Text;
    int RowSpan = 1, ColSpan = 1;
};
using THtmlTable = std::vector<std::vector<THtmlCell>>;

// Every table of an XHTML file in document order (nested tables as tables of their own, their
// text also in the outer cell).
inline std::vector<THtmlTable> HtmlTables(const QString &file)
{
    QFile f(file);
    std::vector<THtmlTable> tables;
    if (!f.open(QIODevice::ReadOnly))
        return tables;
    QXmlStreamReader x(&f);
    std::vector<size_t> open;   // indexes of the tables being read
    struct TAt {
        size_t t, r, c;
    };
    std::vector<TAt> cells;   // the cells being read (indexes: the vectors grow meanwhile)
    while (!x.atEnd()) {
        x.readNext();
        const QString name = x.name().toString().toLower();
        if (x.isStartElement()) {
            if (name == QStringLiteral("table")) {
                tables.emplace_back();
                open.push_back(tables.size() - 1);
            } else if (name == QStringLiteral("tr") && !open.empty()) {
                tables[open.back()].emplace_back();
            } else if ((name == QStringLiteral("td") || name == QStringLiteral("th")) && !open.empty() &&
                       !tables[open.back()].empty()) {
                THtmlCell c;
                const auto a = x.attributes();
                if (a.hasAttribute(QStringLiteral("rowspan")))
                    c.RowSpan = a.value(QStringLiteral("rowspan")).toInt();
                if (a.hasAttribute(QStringLiteral("colspan")))
                    c.ColSpan = a.value(QStringLiteral("colspan")).toInt();
                auto &row = tables[open.back()].back();
                row.push_back(c);
                cells.push_back({open.back(), tables[open.back()].size() - 1, row.size() - 1});
            }
        } else if (x.isEndElement()) {
            if (name == QStringLiteral("table") && !open.empty())
                open.pop_back();
            else if ((name == QStringLiteral("td") || name == QStringLiteral("th")) && !cells.empty())
                cells.pop_back();
        } else if (x.isCharacters() && !cells.empty()) {
            for (const TAt &at : cells)
                tables[at.t][at.r][at.c].Text += x.text().toString().simplified();
        }
    }
    return tables;
}

} // namespace fw::test
