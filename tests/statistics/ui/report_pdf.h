#pragma once
// Prints a report copy through the table editor to a PDF file and reads the file back with
// poppler's tools; saves a window's picture when FW_SCREENSHOTS names a folder.

#include "pdf_text.h"
#include "sheet/ui/table_editor.h"

#include <QPrinter>
#include <QProcess>
#include <QString>
#include <QWidget>

namespace fw::test {

inline int PrintSheetToPdf(TSheet &sheet, const QString &file)
{
    TXLSheetDesigner editor(&sheet);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    return editor.PrintTo(&printer);
}

inline void SaveScreenshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("FW_SCREENSHOTS");
    if (!dir.isEmpty() && w)
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace fw::test
