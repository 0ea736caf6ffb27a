/*
 * Tests the table highlight helpers, which mark a sheet cell red and bold, move the view's current
 * cell and selection onto it, and undo that. The fixture fills a 6-row by 5-column sheet with
 * r*10+c, merges B3:C4, and shows it in a QTableView through a TSheetModel. The highlight helpers
 * take row then column, while TSheet's SetNumber and Cell take column then row.
 */
#include "gui_app.h"
#include "sheet/sheet.h"
#include "sheet/ui/sheet_model.h"
#include "shell/ui/table_highlight.h"

#include <QTableView>
#include <gtest/gtest.h>

using namespace fw;

namespace {

class TableHighlightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApp();
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 5; ++c)
                sheet.SetNumber(c, r, r * 10 + c);
        sheet.Merge(1, 2, 2, 2);   // B3:C4
        model = std::make_unique<TSheetModel>(&sheet);
        view = std::make_unique<QTableView>();
        view->setModel(model.get());
        ApplySheetLayout(view.get(), sheet);
    }
    // Collects the selected indexes as (row, column) pairs so selections compare as sets.
    QSet<std::pair<int, int>> Selected() const
    {
        QSet<std::pair<int, int>> cells;
        for (const QModelIndex &i : view->selectionModel()->selectedIndexes())
            cells.insert({i.row(), i.column()});
        return cells;
    }

    TSheet sheet;
    std::unique_ptr<TSheetModel> model;
    std::unique_ptr<QTableView> view;
};

} // namespace

TEST_F(TableHighlightTest, CellIsMarkedRedBoldAndBecomesTheCurrentCell)
{
    // Row 4, column 3 is sheet cell (3, 4), shown at model index (4, 3).
    HighlightTableCell(4, 3, sheet, *view);
    EXPECT_EQ(view->currentIndex(), model->index(4, 3));
    EXPECT_EQ(sheet.Cell(3, 4).Font.Color, clRed);
    EXPECT_TRUE(sheet.Cell(3, 4).Font.Bold);
    EXPECT_EQ(Selected(), (QSet<std::pair<int, int>>{{4, 3}}));
    EXPECT_EQ(model->data(model->index(4, 3), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
}

TEST_F(TableHighlightTest, RowOfAMergedCellSelectsItsWholeRowsAndClearLeavesOneCell)
{
    // Row 2, column 1 lies in merged B3:C4, so the row highlight spans rows 2 and 3 across all
    // five columns.
    HighlightTableRow(2, 1, sheet, *view);
    QSet<std::pair<int, int>> rows;
    for (int r : {2, 3})
        for (int c = 0; c < 5; ++c)
            rows.insert({r, c});
    EXPECT_EQ(Selected(), rows);
    EXPECT_EQ(sheet.Cell(1, 2).Font.Color, clRed);

    // Clearing resets the font to clNone and not bold, and shrinks the selection to the one
    // current cell.
    ClearTableHighlight(2, 1, sheet, *view);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(view->currentIndex(), model->index(2, 1));
    EXPECT_EQ(sheet.Cell(1, 2).Font.Color, clNone);
    EXPECT_FALSE(sheet.Cell(1, 2).Font.Bold);
}

TEST_F(TableHighlightTest, CellsModeMapsSheetCellsPastTheTitleLines)
{
    sheet.SetTitleRows(2);
    sheet.SetTitleCols(2);
    // With two title rows and columns in Cells mode, sheet cell (col 3, row 4) sits at model index
    // (6, 5); SheetRow and SheetCol map indexes back.
    TSheetModel cells(&sheet, nullptr, TTitleMode::Cells);
    QTableView grid;
    grid.setModel(&cells);
    ApplySheetLayout(&grid, sheet);

    HighlightTableCell(4, 3, sheet, grid);
    EXPECT_EQ(grid.currentIndex(), cells.IndexOf(3, 4));
    EXPECT_EQ(grid.currentIndex(), cells.index(6, 5));
    EXPECT_EQ(cells.data(cells.index(6, 5), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));

    HighlightTableRow(2, 1, sheet, grid);
    QSet<std::pair<int, int>> rows;
    for (const QModelIndex &i : grid.selectionModel()->selectedIndexes())
        rows.insert({cells.SheetRow(i), cells.SheetCol(i)});
    QSet<std::pair<int, int>> want;
    for (int r : {2, 3})
        for (int c = 0; c < 5; ++c)
            want.insert({r, c});
    EXPECT_EQ(rows, want);

    ClearTableHighlight(2, 1, sheet, grid);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes(), QModelIndexList{cells.IndexOf(1, 2)});
    EXPECT_FALSE(sheet.Cell(1, 2).Font.Bold);
}
