#include "shell/ui/table_highlight.h"

#include "sheet/sheet.h"
#include "sheet/ui/sheet_model.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace fw {

namespace {

void SetMark(int row, int col, TSheet &sheet, QTableView &grid, bool marked)
{
    const TCellRange span = sheet.SpanAt(col, row);
    TCell &cell = sheet.CellAt(span.Left, span.Top);
    cell.Font.Color = marked ? clRed : clNone;
    cell.Font.Bold = marked;
    if (auto *model = qobject_cast<TSheetModel *>(grid.model()))
        model->CellsChanged(span);
}

} // namespace

void HighlightTableCell(int row, int col, TSheet &sheet, QTableView &grid)
{
    QAbstractItemModel *model = grid.model();
    QItemSelectionModel *selection = grid.selectionModel();
    if (!model || !selection)
        return;
    const TCellRange span = sheet.SpanAt(col, row);
    selection->setCurrentIndex(model->index(row, col), QItemSelectionModel::NoUpdate);
    selection->select(QItemSelection(model->index(span.Top, span.Left), model->index(span.Bottom, span.Right)),
                      QItemSelectionModel::ClearAndSelect);
    SetMark(row, col, sheet, grid, true);
    grid.scrollTo(model->index(row, col));
}

void HighlightTableRow(int row, int col, TSheet &sheet, QTableView &grid)
{
    HighlightTableCell(row, col, sheet, grid);
    QAbstractItemModel *model = grid.model();
    if (!model || !grid.selectionModel())
        return;
    const TCellRange span = sheet.SpanAt(col, row);
    grid.selectionModel()->select(QItemSelection(model->index(span.Top, 0), model->index(span.Bottom, model->columnCount() - 1)),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ClearTableHighlight(int row, int col, TSheet &sheet, QTableView &grid)
{
    if (QItemSelectionModel *selection = grid.selectionModel()) {
        const QModelIndex current = selection->currentIndex();
        selection->clearSelection();
        if (current.isValid())
            selection->select(current, QItemSelectionModel::Select);
    }
    SetMark(row, col, sheet, grid, false);
}

} // namespace fw
