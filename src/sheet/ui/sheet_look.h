#pragma once
// How a TSheet cell looks on screen: its font, its alignment and its text broken into lines.

#include "sheet/sheet.h"

#include <QFont>
#include <QString>

namespace fw {

QFont SheetFont(const TFont &font);
// General alignment puts numbers right and everything else left.
Qt::Alignment SheetAlignment(const TCell &cell);
Qt::Alignment SheetAlignment(const TCellStyle &style, TCellKind kind);
// The shown text with every CR LF, CR or LF as one line break.
QString SheetLines(const TCell &cell);
QString SheetLines(QString shown);
// What an empty title cell shows: letters in title row -1, the row number in title column -1,
// nothing elsewhere.
QString SheetDefaultLabel(int col, int row);
// A cell's fill; a title cell without one takes the sheet's title colour.
TColor SheetFill(const TSheet &sheet, int col, int row);

// The width a column needs for its widest shown text among rows 0 to rowEnd - 1 and its own title
// (drawn in titleFont); cells and titles spanning several columns do not count. The sheet's default width when
// all are empty.
int ColumnTextWidth(const TSheet &sheet, int col, int rowEnd, const QFont &titleFont);
// Widens every column whose widest shown text needs more than its width, and the columns of a merged
// cell whose text needs more than they hold together; never narrows one, nor widens one without texts.
void WidenColumnsToText(TSheet &sheet, const QFont &titleFont);

} // namespace fw
