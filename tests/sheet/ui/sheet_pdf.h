#pragma once
// Prints a sheet through the table editor to an A4 PDF file.

#include "sheet/ui/table_editor.h"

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

} // namespace fw::test
