// The title rows and columns of a sheet in a grid's headers: both title lines each way, their
// spans and fills, and the corner where they meet.

#include "editor_fixture.h"
#include "child_wait.h"

#include "foundation/ui/color_convert.h"
#include "sheet/ui/editor_grid.h"
#include "sheet/ui/sheet_header.h"
#include "sheet/ui/sheet_model.h"
#include "sheet/ui/table_editor.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace fw {
namespace {

// A reference-table layout: a heading over three columns in title row -2, a title spanning both
// title rows, a key spanning two rows in title column -2, a corner spanning the whole corner.
TSheet TwoTitleLines()
{
    TSheet s;
    s.SetTitleRows(2);
    s.SetTitleCols(2);
    s.SetColCount(4);
    s.SetRowCount(4);
    s.SetRowHeight(-2, 24);
    s.SetRowHeight(-1, 20);
    s.SetColWidth(-2, 30);
    s.SetColWidth(-1, 40);
    for (int c = 0; c < 4; ++c)
        s.SetColWidth(c, 60);
    s.SetText(0, -2, QStringLiteral("成绩"));
    s.SetFill({0, -2, 2, -2}, clRed);
    s.Merge({0, -2, 2, -2});
    s.SetText(3, -2, QStringLiteral("名次"));
    s.SetFill({3, -2, 3, -1}, clGreen);
    s.Merge({3, -2, 3, -1});
    s.SetNumber(-2, 0, 1);
    s.SetFill({-2, 0, -2, 1}, clBlue);
    s.Merge({-2, 0, -2, 1});
    s.SetText(-2, -2, QStringLiteral("df"));
    s.SetFill({-2, -2, -1, -1}, TColor(0x00FFFF));
    s.Merge({-2, -2, -1, -1});
    return s;
}

class SheetHeaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
};

TEST_F(SheetHeaderTest, EditorShowsBothTitleLinesWithTheirSpans)
{
    TSheet sheet = TwoTitleLines();
    TXLSheetDesigner editor(&sheet, std::make_shared<test::TScriptedDialogs>());
    editor.resize(700, 400);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, fw::test::kWaitLimitMs));
    QHeaderView *top = editor.Grid()->horizontalHeader();
    QHeaderView *left = editor.Grid()->verticalHeader();
    ASSERT_TRUE(top->isVisible());
    EXPECT_EQ(top->height(), 44);
    EXPECT_EQ(left->width(), 70);

    const QImage across = top->grab().toImage();
    // Column C: within the heading's span, clear of its centred text.
    const int col2 = top->sectionViewportPosition(2) + 30, col3 = top->sectionViewportPosition(3) + 30;
    const QColor red = ToQColor(clRed), green = ToQColor(clGreen), blue = ToQColor(clBlue);
    EXPECT_EQ(across.pixelColor(col2, 12), red) << "the heading spans columns A to C in title row -2";
    EXPECT_NE(across.pixelColor(col2, 34), red) << "title row -1 keeps its own cells";
    EXPECT_EQ(across.pixelColor(col3, 12), green);
    EXPECT_EQ(across.pixelColor(col3, 34), green) << "a title spanning both title rows";

    const QImage down = left->grab().toImage();
    const int row1 = left->sectionViewportPosition(1) + 10;
    EXPECT_EQ(down.pixelColor(15, row1), blue) << "the key spans rows 1 and 2 in title column -2";
    EXPECT_NE(down.pixelColor(50, row1), blue);

    QAbstractButton *corner = editor.Grid()->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->grab().toImage().pixelColor(50, 30), ToQColor(TColor(0x00FFFF)));

    // One title row: the header is as deep as that row alone.
    sheet.SetTitleRows(1);
    editor.Refresh();
    EXPECT_EQ(top->height(), 20);
    sheet.SetTitleRows(0);
    editor.Refresh();
    EXPECT_TRUE(top->isHidden());
}

TEST_F(SheetHeaderTest, ViewsOverTheSheetModelGetTheSameHeaders)
{
    TSheet sheet = TwoTitleLines();
    TSheetModel model(&sheet);
    QTableView view;
    view.setModel(&model);
    ApplySheetLayout(&view, sheet);
    ASSERT_NE(qobject_cast<TSheetHeader *>(view.horizontalHeader()), nullptr);
    ASSERT_NE(qobject_cast<TSheetHeader *>(view.verticalHeader()), nullptr);
    EXPECT_EQ(view.horizontalHeader()->height(), 44);
    EXPECT_EQ(view.verticalHeader()->width(), 70);
    // A second layout keeps the headers it installed.
    QHeaderView *top = view.horizontalHeader();
    ApplySheetLayout(&view, sheet);
    EXPECT_EQ(view.horizontalHeader(), top);
}

} // namespace
} // namespace fw
