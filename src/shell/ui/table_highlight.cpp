/*
 * Marks one data cell of a sheet shown in a grid: it becomes the current cell, its merged span is
 * selected, its font turns red and bold, and the view scrolls to it. The row variant widens the
 * selection to whole rows, and the clear function collapses the selection back to the current cell
 * and resets the font. Sheet coordinates go through IndexOf, so a TSheetModel can shift them past
 * its title lines. SetMark changes the sheet and then tells the model which span changed.
 */
#include "shell/ui/table_highlight.h"

#include "sheet/sheet.h"
#include "sheet/ui/sheet_model.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace fw {

namespace {

// The font goes on the top-left cell of the span holding (col, row), so clicking anywhere in a
// merged range marks the same cell. Note that SpanAt and CellAt take the column first, while this
// function takes the row first.
void SetMark(int row, int col, TSheet &sheet, QTableView &grid, bool marked)
{
    const TCellRange span = sheet.SpanAt(col, row);
    TCell &cell = sheet.CellAt(span.Left, span.Top);
    cell.Font.Color = marked ? clRed : clNone;
    cell.Font.Bold = marked;
    // The whole span is reported as changed so that the model can refresh it; with any other model
    // the font changes without notice.
    if (auto *model = qobject_cast<TSheetModel *>(grid.model()))
        model->CellsChanged(span);
}

// The model index of a sheet cell: a TSheetModel in Cells mode puts the title lines first.
QModelIndex IndexOf(QAbstractItemModel *model, int col, int row)
{
    if (auto *sheetModel = qobject_cast<TSheetModel *>(model))
        return sheetModel->IndexOf(col, row);
    // Other models get plain (row, col) indexes with no title offset.
    return model->index(row, col);
}

} // namespace

void HighlightTableCell(int row, int col, TSheet &sheet, QTableView &grid)
{
    QAbstractItemModel *model = grid.model();
    QItemSelectionModel *selection = grid.selectionModel();
    // With no model or no selection model, nothing is touched, including the font.
    if (!model || !selection)
        return;
    const TCellRange span = sheet.SpanAt(col, row);
    const QModelIndex index = IndexOf(model, col, row);
    // NoUpdate moves the current index without touching the selection. The next select then
    // replaces the selection with the span: clicking (5,2) inside a span from column 2, row 5 to
    // column 3, row 6 selects those four cells, and (5,2) stays current.
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selection->select(QItemSelection(IndexOf(model, span.Left, span.Top), IndexOf(model, span.Right, span.Bottom)),
                      QItemSelectionModel::ClearAndSelect);
    SetMark(row, col, sheet, grid, true);
    // The view scrolls to the clicked cell, not to the span's corner.
    grid.scrollTo(index);
}

void HighlightTableRow(int row, int col, TSheet &sheet, QTableView &grid)
{
    HighlightTableCell(row, col, sheet, grid);
    QAbstractItemModel *model = grid.model();
    if (!model || !grid.selectionModel())
        return;
    const TCellRange span = sheet.SpanAt(col, row);
    // The whole data rows of the cell's range (in Cells mode the title columns are left out).
    const QModelIndex top = IndexOf(model, 0, span.Top);
    // This selects columns 0 to ColCount()-1 across rows span.Top to span.Bottom. ClearAndSelect
    // drops the span selection that HighlightTableCell made.
    const QModelIndex bottom = IndexOf(model, sheet.ColCount() - 1, span.Bottom);
    grid.selectionModel()->select(QItemSelection(top, bottom), QItemSelectionModel::ClearAndSelect);
}

void ClearTableHighlight(int row, int col, TSheet &sheet, QTableView &grid)
{
    if (QItemSelectionModel *selection = grid.selectionModel()) {
        // The current index is saved before clearSelection and selected again afterwards, so
        // exactly one cell stays selected when one was current.
        const QModelIndex current = selection->currentIndex();
        selection->clearSelection();
        if (current.isValid())
            selection->select(current, QItemSelectionModel::Select);
    }
    // The font is reset even when the grid has no selection model.
    SetMark(row, col, sheet, grid, false);
}

} // namespace fw
