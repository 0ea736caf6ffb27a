#pragma once
// Pointing a grid at another sheet.

class QTableView;

namespace fw {

class TSheet;
class TSheetModel;

// Shows the sheet in the grid through a new model and delegate owned by the grid (the pair it
// had before is deleted) and gives the grid the sheet's layout. Returns the new model.
TSheetModel *ShowSheetInGrid(QTableView *grid, TSheet *sheet);

} // namespace fw
