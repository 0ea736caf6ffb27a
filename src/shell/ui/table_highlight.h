#pragma once
// Marking the looked-up cell of a reference-table sheet: red and bold, the grid's current cell,
// its whole (merged) range selected; and taking the mark away again.

class QTableView;

namespace fw {

class TSheet;

// The grid shows the sheet through a TSheetModel; row and col are a data cell of the sheet.
void HighlightTableCell(int row, int col, TSheet &sheet, QTableView &grid);
// HighlightTableCell, then the selection widened to the whole rows of the cell's range.
void HighlightTableRow(int row, int col, TSheet &sheet, QTableView &grid);
// The selection collapsed to the current cell; the cell's font back to the window text, not bold.
void ClearTableHighlight(int row, int col, TSheet &sheet, QTableView &grid);

} // namespace fw
