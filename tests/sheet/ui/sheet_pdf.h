#pragma once
// Prints a sheet through the table editor to an A4 PDF file; checks a PDF's cross references.

#include "sheet/ui/table_editor.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPrinter>
#include <QString>

namespace fw::test {

// The page count, as the editor's print gives it.
inline int PrintSheetToPdf(TSheet &sheet, const QString &file)
{
    TXLSheetDesigner editor(&sheet);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    return editor.PrintTo(&printer);
}

// Whether the cross-reference table points at every object and startxref at the table: readers
// rebuild a broken table silently, so their text alone does not show it.
inline bool CrossReferencesHold(const QByteArray &pdf)
{
    const qsizetype tail = pdf.lastIndexOf("startxref\n");
    const qsizetype xref = pdf.mid(tail + 10, 20).split('\n').value(0).trimmed().toLongLong();
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    if (tail < 0 || lines.size() < 2 || lines[0] != "xref")
        return false;
    const int count = lines[1].split(' ').value(1).toInt();
    for (int i = 1; i < count && i + 2 < lines.size(); ++i)
        if (!pdf.mid(lines[i + 2].left(10).toLongLong()).startsWith(QByteArray::number(i) + " 0 obj"))
            return false;
    return count > 1;
}

inline bool CrossReferencesHold(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) && CrossReferencesHold(in.readAll());
}

} // namespace fw::test
