#pragma once
// How a TSheet cell looks on screen: its font, its alignment and its text broken into lines.

#include "sheet/sheet.h"

#include <QFont>
#include <QString>

namespace fw {

QFont SheetFont(const TFont &font);
// General alignment puts numbers right and everything else left.
Qt::Alignment SheetAlignment(const TCell &cell);
// The shown text with every CR LF, CR or LF as one line break.
QString SheetLines(const TCell &cell);

} // namespace fw
