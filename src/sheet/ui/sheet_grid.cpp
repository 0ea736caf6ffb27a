/*
 * Replaces a grid's model and delegate with new ones for the sheet, then gives the grid the
 * sheet's layout.
 */
#include "sheet/ui/sheet_grid.h"

#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/sheet_model.h"

#include <QTableView>

namespace fw {

TSheetModel *ShowSheetInGrid(QTableView *grid, TSheet *sheet)
{
    QAbstractItemModel *oldModel = grid->model();
    QAbstractItemDelegate *oldDelegate = grid->itemDelegate();
    auto *model = new TSheetModel(sheet, grid);
    grid->setModel(model);
    grid->setItemDelegate(new TSheetDelegate(sheet, grid));
    // The old pair is deleted only after the view has switched over, and only if it is of the
    // sheet types; any other model or delegate is not deleted here.
    if (qobject_cast<TSheetModel *>(oldModel))
        delete oldModel;
    if (qobject_cast<TSheetDelegate *>(oldDelegate))
        delete oldDelegate;
    ApplySheetLayout(grid, *sheet);
    return model;
}

} // namespace fw
