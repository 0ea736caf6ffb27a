#pragma once
// What every reference-table view is made of: the 25-pixel tool bar, the result label, the
// read-only grid showing a sheet with its title lines, and marking a cell of it.

#include "sheet/sheet.h"

#include <QObject>
#include <QPoint>
#include <functional>

class QHBoxLayout;
class QLabel;
class QTableView;
class QWidget;

namespace fw {

class TSheetModel;
class TSheetDelegate;

// "ToolBar": 25 pixels high, its layout left to right.
QWidget *NewTableToolBar(QWidget *parent, QHBoxLayout *&layout);
// "lblResult": empty; black text on the result colour (from the main window's style sheet).
QLabel *NewResultLabel(QWidget *parent);
// "Grid": read-only, with the property tableGrid for the grid colour of the tables; its title lines stay in place while the data
// scrolls (frozen panes over the grid's first rows and columns).
QTableView *NewTableGrid(QWidget *parent);

// The sheet a grid shows, through the shared model with the title lines as cells.
class TGridSheet {
public:
    explicit TGridSheet(QTableView *grid) : FGrid(grid) {}
    // Shows the sheet (not owned); `changed` runs whenever the current cell moves.
    void Show(TSheet *sheet, QObject *owner, const std::function<void()> &changed);
    TSheet &Sheet() const { return *FSheet; }
    TSheetModel *Model() const { return FModel; }
    // The font of a cell (the top-left cell of its span) and a repaint.
    void Mark(int row, int col, TColor color, bool bold);
    // The grid's current data cell as (col, row); (-1, -1) when there is none.
    QPoint CurrentCell() const;
    // The selection collapsed to the current cell.
    void CollapseSelection();

private:
    QTableView *FGrid;
    TSheet *FSheet = nullptr;
    TSheetModel *FModel = nullptr;
    TSheetDelegate *FDelegate = nullptr;
};

} // namespace fw
