/*
 * Tests TSheetModel, ApplySheetLayout and TSheetDelegate against small TSheet objects. Sample
 * builds one sheet whose cells, title row and column, merges, sizes and hidden rows feed the
 * model's roles, headers and spans. ApplySheetLayout then copies the sizes, spans and header
 * visibility onto a QTableView. In TTitleMode::Cells the title rows and columns become ordinary
 * model rows and columns, and IndexOf, SheetRow and SheetCol convert between the two coordinate
 * systems. Every test first calls App so that a QApplication exists before any font, brush, view
 * or painter is used.
 */
#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/sheet_model.h"
#include "sheet_test_util.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <gtest/gtest.h>

using namespace fw;

namespace {

// A single static QApplication is shared by all tests; argc and argv are static because
// QApplication keeps a reference to them.
QApplication &App()
{
    static int argc = 1;
    static char name[] = "sheet_model_test";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Coordinates are given as column then row, and index -1 names the title row or column.
TSheet Sample()
{
    TSheet s;
    s.SetTitleColor(TitleCellColor);
    s.SetText(1, -1, "姓名");
    s.SetNumber(0, 0, 85.333, "0.##");
    s.SetText(1, 0, "试\r\r卷");
    TCell &c = s.CellAt(2, 1);
    c.SetText("007");
    c.Font.Bold = true;
    c.Font.Color = clRed;
    // The fill is stored with blue in the high byte, so 0xF1E4E4 is read back as RGB (0xE4, 0xE4,
    // 0xF1).
    c.Fill = 0xF1E4E4;
    c.HAlign = THAlign::Center;
    // Merge takes left, top, right, bottom, so this covers columns 0 to 2 of row 2.
    s.Merge({0, 2, 2, 2});
    s.Merge({-1, 0, -1, 1});   // a title span: not a span of the data cells
    s.SetColWidth(1, 90);
    s.SetColWidth(-1, 30);
    s.SetRowHeight(1, 40);
    s.SetColHidden(2, false);
    s.SetRowCount(4);
    s.SetRowHidden(3, true);
    return s;
}

} // namespace

TEST(SheetModel, RolesComeFromTheCells)
{
    App();
    TSheet s = Sample();
    TSheetModel m(&s);
    EXPECT_EQ(m.rowCount(), 4);
    // Three columns follow from the highest column used, 2; the row count comes from SetRowCount.
    EXPECT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.data(m.index(0, 0), Qt::DisplayRole).toString(), "85.33");
    EXPECT_EQ(m.data(m.index(0, 0), Qt::EditRole).toString(), "85.333");
    EXPECT_EQ(m.data(m.index(0, 1), Qt::DisplayRole).toString(), "试\n\n卷");
    // A number with no alignment set is right aligned by default.
    EXPECT_EQ(m.data(m.index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    const QModelIndex styled = m.index(1, 2);
    EXPECT_TRUE(m.data(styled, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(m.data(styled, Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_EQ(m.data(styled, Qt::BackgroundRole).value<QBrush>().color(), QColor(0xE4, 0xE4, 0xF1));
    EXPECT_EQ(m.data(styled, Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter | Qt::AlignVCenter));
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::BackgroundRole).isValid());
    // A column with no title text shows its letter, and a column that has title text shows that
    // text.
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "A");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "姓名");
    // Vertical labels are one-based, so model row 2 shows 3.
    EXPECT_EQ(m.headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), "3");
    EXPECT_EQ(m.span(m.index(2, 0)), QSize(3, 1));
    EXPECT_EQ(m.span(m.index(2, 1)), QSize(1, 1));
}

TEST(SheetModel, EditingKeepsCodesAndHonoursReadOnly)
{
    App();
    TSheet s = Sample();
    TSheetModel m(&s);
    ASSERT_TRUE(m.setData(m.index(3, 0), "92.5"));
    EXPECT_EQ(s.Cell(0, 3).Kind, TCellKind::Number);
    // The leading zero keeps 007 as text instead of turning it into the number 7.
    ASSERT_TRUE(m.setData(m.index(3, 1), "007"));
    EXPECT_EQ(s.Cell(1, 3).Kind, TCellKind::Text);
    ASSERT_TRUE(m.setData(m.index(0, 1), ""));
    EXPECT_FALSE(s.Cell(1, 0).HasValue());
    s.SetReadOnly(true);
    EXPECT_FALSE(m.setData(m.index(3, 0), "1"));
    EXPECT_FALSE(m.flags(m.index(3, 0)) & Qt::ItemIsEditable);
    // The value written before the sheet became read-only is still there.
    EXPECT_EQ(s.Cell(0, 3).Number, 92.5);
}

TEST(SheetModel, LayoutReachesTheView)
{
    App();
    TSheet s = Sample();
    TSheetModel m(&s);
    QTableView view;
    view.setModel(&m);
    ApplySheetLayout(&view, s);
    EXPECT_EQ(view.columnWidth(1), 90);
    EXPECT_EQ(view.columnWidth(0), s.DefaultColWidth());
    EXPECT_EQ(view.rowHeight(1), 40);
    EXPECT_TRUE(view.isRowHidden(3));
    EXPECT_EQ(view.columnSpan(2, 0), 3);
    EXPECT_EQ(view.rowSpan(0, 0), 1);   // the title span stays out of the data cells
    // The vertical header takes its width from the title column, which was set to 30.
    EXPECT_EQ(view.verticalHeader()->width(), 30);

    s.SetTitleRows(0);
    s.SetTitleCols(0);
    ApplySheetLayout(&view, s);
    // With no title rows or columns left, both headers are hidden.
    EXPECT_TRUE(view.horizontalHeader()->isHidden());
    EXPECT_TRUE(view.verticalHeader()->isHidden());
}

TEST(SheetDelegate, PaintsFillBordersAndMergedRanges)
{
    App();
    TSheet s;
    s.SetFill({0, 0, 0, 0}, clRed);
    s.CellAt(0, 0).Borders[sdBottom] = {TLineStyle::Thick, clBlue};
    s.SetFill({1, 0, 1, 0}, clGreen);
    s.CellAt(2, 0).Borders[sdRight] = {TLineStyle::Thin, clBlack};
    s.Merge({1, 0, 2, 0});   // the range paints with its first cell's fill and its last cell's right border

    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // PaintCell is static and draws straight into the given rectangle, so no view is needed.
    TSheetDelegate::PaintCell(&p, QRect(0, 0, 60, 20), s, 0, 0);
    // The 120-pixel rectangle covers the merged cells 1 and 2, so x 60 to 179 belongs to the
    // range.
    TSheetDelegate::PaintCell(&p, QRect(60, 0, 120, 20), s, 1, 0);
    p.end();
    EXPECT_EQ(image.pixelColor(30, 5), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(30, 18), QColor(0, 0, 255));   // thick bottom border
    EXPECT_EQ(image.pixelColor(150, 10), QColor(0, 128, 0));  // fill across the merged range
    EXPECT_EQ(image.pixelColor(179, 10), QColor(0, 0, 0));    // right border of the range
    // Row 30 lies below the 20-pixel cell height, so it must stay the white background.
    EXPECT_EQ(image.pixelColor(150, 30), QColor(255, 255, 255));
}

TEST(SheetModel, TitleCellsAsCellsShowTwoTitleLinesAndTheirSpans)
{
    App();
    // A reference-table layout: two title rows and two title columns, the corner spanning both.
    TSheet s;
    s.SetTitleColor(TitleCellColor);
    s.SetTitleRows(2);
    s.SetTitleCols(2);
    s.SetColCount(3);
    s.SetRowCount(2);
    s.SetText(-2, -2, "df");
    s.Merge({-2, -2, -1, -1});
    s.SetText(0, -2, "P(2)");
    s.SetNumber(-2, 0, 1);
    s.Merge({-2, 0, -1, 0});
    s.SetNumber(0, 0, 12.706, "0.###");
    s.SetColWidth(-2, 20);
    s.SetColWidth(-1, 30);

    // In Cells mode the two title rows and two title columns become model rows and columns: 2 + 2
    // = 4 rows and 2 + 3 = 5 columns.
    TSheetModel m(&s, nullptr, TTitleMode::Cells);
    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.columnCount(), 5);
    EXPECT_EQ(m.data(m.IndexOf(-2, -2), Qt::DisplayRole).toString(), "df");
    EXPECT_EQ(m.data(m.IndexOf(0, -2), Qt::DisplayRole).toString(), "P(2)");
    EXPECT_EQ(m.data(m.IndexOf(1, -1), Qt::DisplayRole).toString(), "B");   // default label
    EXPECT_EQ(m.data(m.IndexOf(-1, 1), Qt::DisplayRole).toString(), "2");
    EXPECT_EQ(m.data(m.IndexOf(0, 0), Qt::DisplayRole).toString(), "12.706");
    // Title cells get the title fill, while data cells with no fill have no background.
    EXPECT_EQ(m.data(m.IndexOf(2, -1), Qt::BackgroundRole).value<QBrush>().color(), QColor(0xEC, 0xF0, 0xFF));
    EXPECT_FALSE(m.data(m.IndexOf(2, 1), Qt::BackgroundRole).isValid());
    EXPECT_EQ(m.SheetCol(m.index(0, 2)), 0);
    // Model column 2 minus two title columns is sheet column 0, and model row 0 is title row -2.
    EXPECT_EQ(m.SheetRow(m.index(0, 2)), -2);

    QTableView view;
    view.setModel(&m);
    ApplySheetLayout(&view, s);
    EXPECT_TRUE(view.horizontalHeader()->isHidden());
    EXPECT_EQ(view.rowSpan(0, 0), 2);
    EXPECT_EQ(view.columnSpan(0, 0), 2);
    // Model row 2 is sheet row 0, where title columns -2 and -1 are merged.
    EXPECT_EQ(view.columnSpan(2, 0), 2);
    EXPECT_EQ(view.columnWidth(0), 20);
    EXPECT_EQ(view.columnWidth(1), 30);
    EXPECT_EQ(view.columnWidth(2), s.DefaultColWidth());

    // Editing a title cell through the model writes the sheet's title cell.
    ASSERT_TRUE(m.setData(m.IndexOf(1, -1), "P(1)"));
    EXPECT_EQ(s.DisplayText(1, -1), "P(1)");
}
