#pragma once
// Text helpers of the table editor: cell references, vertical text and the tab-separated blocks that
// the clipboard carries between the grid and other spreadsheet programs.

#include <QString>
#include <QStringList>
#include <QVector>

namespace fw {

// A cell reference such as "B3" (column and row from 0).
QString EditorCellReference(int column, int row);
// A carriage return between every two characters (code points), so the text reads top to bottom.
QString VerticalText(const QString &text);

struct TCell;
// Puts typed or pasted text into a cell: a decimal number becomes a number (its format kept), other
// text stays text, so "007" and "1e" keep their characters; empty text empties the value.
void SetCellFromText(TCell &cell, const QString &text);

using TTextBlock = QVector<QStringList>;
// Parses a tab-separated block: rows end in LF or CR LF (a final line end adds no row); a field that
// begins with a double quote runs to the closing quote and may hold tabs, line ends and "" for ".
TTextBlock ParseTabText(const QString &text);
// Writes a block the way spreadsheet programs read it back: quotes only where needed, every row
// ended by CR LF.
QString FormatTabText(const TTextBlock &block);

} // namespace fw
