#pragma once
// Prints a report copy through the table editor to a PDF file and reads the file back with
// poppler's tools; saves a window's picture when FW_SCREENSHOTS names a folder.

#include "pdf_text.h"
#include "sheet/ui/sheet_pdf.h"

#include <QProcess>
#include <QString>
#include <QWidget>

namespace fw::test {

inline void SaveScreenshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("FW_SCREENSHOTS");
    if (!dir.isEmpty() && w)
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace fw::test
