// The table editor's diagonal border buttons and how the grid paints diagonals.

#include "editor_fixture.h"
#include "child_wait.h"
#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/table_editor.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>

namespace fw {
namespace {

// Tests of the editor's diagonal border commands and the delegate's painting of diagonals.
class EditorDiagonalTest : public ::testing::Test {
protected:
    // One QApplication serves the whole suite; EnsureApplication makes it only if none exists.
    static void SetUpTestSuite() { test::EnsureApplication(); }
    std::shared_ptr<test::TScriptedDialogs> dialogs = std::make_shared<test::TScriptedDialogs>();
};

TEST_F(EditorDiagonalTest, StandardBarButtonsDrawAndRemoveDiagonals)
{
    TSheet sheet;
    sheet.SetColCount(3);
    sheet.SetRowCount(3);
    sheet.SetText(0, 0, QStringLiteral("科目"));
    // The editor works directly on the sheet, so its commands are checked by reading the sheet's
    // cells.
    TXLSheetDesigner ed(&sheet, dialogs);
    ed.resize(800, 500);
    ed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed, fw::test::kWaitLimitMs));

    auto *bar = ed.findChild<QToolBar *>(QStringLiteral("StandardBar"));
    ASSERT_NE(bar, nullptr);
    // Both diagonal commands must exist as actions and sit on the standard toolbar.
    for (const char *name : {"acBorderDiagonalUp", "acBorderDiagonalDown"}) {
        QAction *action = ed.Action(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(bar->actions().contains(action)) << name;
    }

    // The line style action is triggered before the diagonal action, so the diagonal takes that
    // style across the selection.
    ed.SelectRange({0, 0, 1, 1});
    ed.Action(QStringLiteral("acLineMedium"))->trigger();
    ed.Action(QStringLiteral("acBorderDiagonalUp"))->trigger();
    // The second selection overlaps the first at (1, 1), which must end with both diagonals in
    // different styles.
    ed.SelectRange({1, 1, 2, 2});
    ed.Action(QStringLiteral("acLineThin"))->trigger();
    ed.Action(QStringLiteral("acBorderDiagonalDown"))->trigger();
    EXPECT_EQ(sheet.Cell(0, 0).DiagonalUp.Style, TLineStyle::Medium);
    EXPECT_EQ(sheet.Cell(1, 1).DiagonalUp.Style, TLineStyle::Medium);
    EXPECT_EQ(sheet.Cell(1, 1).DiagonalDown.Style, TLineStyle::Thin);
    // (2, 2) was only in the second selection, so it has a down diagonal but no up one.
    EXPECT_EQ(sheet.Cell(2, 2).DiagonalUp.Style, TLineStyle::None);
    EXPECT_EQ(sheet.Cell(0, 0).Text, QStringLiteral("科目")) << "the value stays";

    // Clearing borders on (1, 1) alone removes both diagonals there while (2, 2) keeps its own.
    ed.SelectRange({1, 1, 1, 1});
    ed.Action(QStringLiteral("acBorderNone"))->trigger();
    EXPECT_EQ(sheet.Cell(1, 1).DiagonalUp, TBorder());
    EXPECT_EQ(sheet.Cell(1, 1).DiagonalDown, TBorder());
    EXPECT_EQ(sheet.Cell(2, 2).DiagonalDown.Style, TLineStyle::Thin);
}

// Dark pixels along each diagonal of a painted cell, none on the other one.
TEST_F(EditorDiagonalTest, GridPaintsDiagonalsAcrossTheCellOrItsSpan)
{
    TSheet sheet;
    sheet.SetColCount(4);
    sheet.SetRowCount(2);
    sheet.SetBorders({0, 0, 0, 0}, TBorderSet::DiagonalUp, {TLineStyle::Medium, clBlack});
    sheet.SetBorders({2, 0, 2, 0}, TBorderSet::DiagonalDown, {TLineStyle::Medium, clBlack});
    // The merge makes column 2's down diagonal run across a two-by-two span rather than one cell.
    sheet.Merge({2, 0, 3, 1});
    // Paints one cell, or its whole span, into a white image of the given size through the grid's
    // delegate.
    auto paint = [&](int col, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        TSheetDelegate::PaintCell(&p, QRect(QPoint(0, 0), size), sheet, col, 0);
        p.end();
        return image;
    };
    // Samples a pixel at a fraction of the image's width and height and calls it dark below
    // lightness 160.
    auto dark = [](const QImage &image, double fx, double fy) {
        const QColor c = image.pixelColor(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
        return c.lightness() < 160;
    };
    // The up diagonal runs from bottom left to top right, so (0.25, 0.75) lies on it and (0.25,
    // 0.25) does not.
    const QImage up = paint(0, {80, 40});
    EXPECT_TRUE(dark(up, 0.5, 0.5));
    EXPECT_TRUE(dark(up, 0.25, 0.75));
    EXPECT_FALSE(dark(up, 0.25, 0.25));
    // The down diagonal runs from top left to bottom right across the whole span, through (0.25,
    // 0.25) and (0.75, 0.75) but not (0.75, 0.25).
    const QImage down = paint(2, {160, 80});   // the span of two columns and two rows
    EXPECT_TRUE(dark(down, 0.25, 0.25));
    EXPECT_TRUE(dark(down, 0.75, 0.75));
    EXPECT_FALSE(dark(down, 0.75, 0.25));
}

} // namespace
} // namespace fw
