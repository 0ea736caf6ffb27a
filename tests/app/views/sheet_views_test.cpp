// The sheet views inside the program's main window: their background frame, numbers too wide for
// their columns, and a sheet printed from the table editor that the general statistics view opens.

#include "cell_typing.h"
#include "child_wait.h"
#include "foundation/ui/background_frame.h"
#include "painted_texts.h"
#include "pdf_text.h"
#include "program_fixture.h"
#include "sheet/ui/editor_grid.h"
#include "sheet/ui/sheet_look.h"
#include "sheet/ui/sheet_model.h"
#include "sheet/ui/table_editor.h"
#include "statistics/ui/general_stats_view.h"
#include "statistics/ui/item_analysis_view.h"

#include <QAction>
#include <QColorDialog>
#include <QMenu>
#include <QApplication>
#include <QPrinter>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>

using namespace fw;

namespace {

using test::PdfText;

class SheetViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = std::make_unique<test::TProgram>();
        ASSERT_TRUE(program->started);
        window = &program->window;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, fw::test::kWaitLimitMs));
        general = qobject_cast<TfrmGeneralStats *>(window->View(QStringLiteral("frmGeneralStats")));
        ASSERT_NE(general, nullptr);
    }
    void TearDown() override { program.reset(); }

    // Runs the general statistics view's "数据编辑" and, while the editor runs modally, does work
    // with it and closes it.
    void EditData(const std::function<void(TXLSheetDesigner &editor)> &work)
    {
        const test::TWhenFound shown(test::ActiveModal<TXLSheetDesigner>, [&](QWidget *w) {
            auto *editor = static_cast<TXLSheetDesigner *>(w);
            work(*editor);
            editor->close();
        });
        general->Action(QStringLiteral("ac_Edit"))->trigger();
        EXPECT_TRUE(shown.Ran()) << "the table editor did not open modally";
    }

    std::unique_ptr<test::TProgram> program;
    TfrmMain *window = nullptr;
    TfrmGeneralStats *general = nullptr;
};

TEST_F(SheetViewsTest, ViewsShowTheirBackgroundUntilASheetHasCells)
{
    TfrmBackground *frame = general->Background();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->Picture().size(), QSize(128, 128));
    EXPECT_FALSE(general->Grid()->isVisible()) << "no sheet yet: the background shows";
    auto *image = frame->findChild<QWidget *>(QStringLiteral("Image"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isVisible());
    EXPECT_EQ(image->pos(), QPoint((frame->width() - 128) / 2, (frame->height() - 128) / 2));

    EditData([](TXLSheetDesigner &editor) {
        editor.PasteText(QStringLiteral("期中考试\n学号\t姓名\t语文~100\n1\t张三\t90\n"));
    });
    EXPECT_TRUE(general->Grid()->isVisible());
    general->Action(QStringLiteral("ac_Clear"))->trigger();
    EXPECT_FALSE(general->Grid()->isVisible()) << "a cleared sheet gives the background back";

    window->Action(QStringLiteral("ac_BaseStats"))->trigger();
    auto *items = qobject_cast<TfrmBaseStats *>(window->View(QStringLiteral("frmBaseStats")));
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(items->Background()->isVisible());
    EXPECT_EQ(items->Background()->Picture().size(), QSize(128, 128));
    EXPECT_FALSE(items->Grid()->isVisible());
}

TEST_F(SheetViewsTest, AnEmptySheetOpensOnABlankGridToTypeInto)
{
    general->Action(QStringLiteral("ac_Clear"))->trigger();
    ASSERT_EQ(general->Sheet().ColCount(), 0);
    int rows = 0, cols = 0;
    QString movedTo;
    EditData([&](TXLSheetDesigner &editor) {
        TEditorGrid *grid = editor.Grid();
        rows = grid->model()->rowCount();
        cols = grid->model()->columnCount();
        EXPECT_EQ(editor.Sheet()->ColCount(), 0) << "the blank grid is no part of the sheet";
        editor.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&editor, fw::test::kWaitLimitMs));
        // Click C5 and type, as a teacher does; Enter moves down into the blank grid.
        grid->scrollTo(grid->model()->index(4, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(4, 2)).center());
        test::TypeInCell(grid, QStringLiteral("88"));
        movedTo = editor.StatusText(1);
    });
    EXPECT_EQ(cols, 20);
    EXPECT_EQ(rows, 100);
    EXPECT_EQ(movedTo, QStringLiteral("C6"));
    EXPECT_EQ(general->Sheet().DisplayText(2, 4), QStringLiteral("88"));
    EXPECT_EQ(general->Sheet().ColCount(), 3);
    EXPECT_EQ(general->Sheet().RowCount(), 5) << "the sheet holds what was typed, no blank rows";
    EXPECT_TRUE(general->Grid()->isVisible());
}

// What a grid paints of row 2 with its columns A and B set to the width: the number 202600101 in A
// and a text of the same digits in B.
QStringList PaintedAtWidth(QTableView *grid, int width)
{
    auto *model = qobject_cast<TSheetModel *>(grid->model());
    for (int c : {0, 1})
        grid->setColumnWidth(model->IndexOf(c, 2).column(), width);
    return test::PaintedTexts(grid->viewport());
}

// A number wider than its column, in the table editor and in the view's data-source grid, is painted
// as "#" filling the cell, never as a part of its digits (an integer has no decimals to round away);
// a text as wide is drawn whole, and a column wide enough shows the number.
TEST_F(SheetViewsTest, ANumberWiderThanItsColumnIsPaintedAsHashes)
{
    const QString number = QStringLiteral("202600101"), text = QStringLiteral("202600101号");
    const auto expectPainted = [&](const QStringList &painted, bool fits) {
        SCOPED_TRACE(painted.join(u'|').toStdString());
        EXPECT_EQ(painted.count(number), fits ? 1 : 0);
        EXPECT_GE(painted.count(text), 1) << "a text is drawn whole, running on into the empty cell beside it";
        const bool hashes = std::any_of(painted.begin(), painted.end(), [](const QString &t) {
            return !t.isEmpty() && t.count(u'#') == t.size();
        });
        EXPECT_EQ(hashes, !fits);
    };
    const struct {
        int Width;
        bool Fits;
    } widths[] = {{40, false}, {160, true}, {20, false}};
    EditData([&](TXLSheetDesigner &editor) {
        editor.PasteText(QStringLiteral("期中考试\n学号\t姓名\n") + number + u'\t' + text + u'\n');
        ASSERT_EQ(editor.Sheet()->Cell(0, 2).Kind, TCellKind::Number);
        ASSERT_EQ(editor.Sheet()->Cell(1, 2).Kind, TCellKind::Text);
        for (const auto &w : widths) {
            SCOPED_TRACE("table editor, width " + std::to_string(w.Width));
            expectPainted(PaintedAtWidth(editor.Grid(), w.Width), w.Fits);
        }
    });
    ASSERT_TRUE(general->Grid()->isVisible());
    for (const auto &w : widths) {
        SCOPED_TRACE("data-source grid, width " + std::to_string(w.Width));
        expectPainted(PaintedAtWidth(general->Grid(), w.Width), w.Fits);
    }
}

// The rightmost dark pixel of a band of an image (grid lines are light), or -1.
int LastDarkColumn(const QImage &image, int top, int bottom, int from, int to)
{
    for (int x = std::min(to, image.width()) - 1; x >= std::max(from, 0); --x)
        for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return x;
    return -1;
}

// A text too wide for its cell runs on over the empty cells beside it, on screen and on paper, and
// stops at the first cell that is not empty; a number never runs on: the general form is rounded
// to the decimals that fit, an integer that does not fit shows "#".
TEST_F(SheetViewsTest, TextsRunOnIntoEmptyCellsAndNumbersRoundToFit)
{
    const QString exam = QStringLiteral("测验ID (2026年 期中考试 初二数学)"), id = QStringLiteral("440188201006171000");
    enum TEnd { AtTextEnd, AtCellEnd, InCell };
    struct Case {
        int Col;                  // the value's column; column Col + 1 holds 7 when Blocked
        QVariant Value;
        bool Blocked = false;
        THAlign Align = THAlign::General;
        TEnd End = AtTextEnd;     // where its ink ends: the text's end, its cell's end, inside its cell
        QString Painted = {};     // for a number: what is drawn
    };
    // Each case one row; column A at 64 pixels (the default), B at 40 and C at 64 (D and E empty).
    const Case cases[] = {
        {0, exam},
        {0, exam, true, THAlign::General, AtCellEnd},
        {0, id},
        {0, id, true, THAlign::General, AtCellEnd},
        {1, id, false, THAlign::Center},
        {2, exam, false, THAlign::Right},      // runs left over B and A
        {0, 3.14159265358979, false, THAlign::General, InCell, QStringLiteral("3.1415927")},
        {1, 3.14159265358979, false, THAlign::General, InCell, QStringLiteral("3.1416")},
        {0, -3.14159265358979, true, THAlign::General, InCell, QStringLiteral("-3.1415927")},
        {1, -3.14159265358979, false, THAlign::General, InCell, QStringLiteral("-3.142")},
        {0, 123456789012.0, false, THAlign::General, InCell, QStringLiteral("########")},
        {0, 1.23456789012345e20, false, THAlign::General, InCell, QStringLiteral("1.2346E20")},
        {0, 0.000123456789, false, THAlign::General, InCell, QStringLiteral("0.0001235")},
        {1, 99.99999, false, THAlign::General, InCell, QStringLiteral("100")},
    };
    const QList<int> widths{64, 40, 64, 64, 64};
    constexpr int kFirstRow = 2;   // under the exam name and the heads
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("sheet.pdf"));
    QList<int> top;   // per case: the row's top from the top of row kFirstRow
    QStringList painted;
    QImage screen;
    QPoint origin;    // where cell A of row kFirstRow lies on the screen image
    const QFontMetrics metrics(SheetFont(TFont()));
    QPoint paperOrigin;
    EditData([&](TXLSheetDesigner &editor) {
        editor.PasteText(exam + QStringLiteral("\n学号\t姓名\n"));
        TSheet &sheet = *editor.Sheet();
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const Case &c = cases[i];
            const int row = kFirstRow + i;
            if (c.Value.typeId() == QMetaType::Double)
                sheet.SetNumber(c.Col, row, c.Value.toDouble());
            else
                sheet.SetText(c.Col, row, c.Value.toString());
            sheet.ForRange({c.Col, row, c.Col, row}, [&](TCell &cell) { cell.HAlign = c.Align; });
            if (c.Blocked)
                sheet.SetNumber(c.Col + 1, row, 7);
            if (c.Align == THAlign::Right)
                sheet.ClearCell(0, row);
        }
        for (int col = 0; col < widths.size(); ++col)
            sheet.SetColWidth(col, widths[col]);
        sheet.SetColCount(8);
        editor.Refresh();
        paperOrigin = {qRound(sheet.Margin(sdLeft) / 25.4 * 96),
                       qRound(sheet.Margin(sdTop) / 25.4 * 96) + sheet.RowHeight(0) + sheet.RowHeight(1)};
        TEditorGrid *grid = editor.Grid();
        auto *model = qobject_cast<TSheetModel *>(grid->model());
        grid->setCurrentIndex(model->IndexOf(7, 0));
        grid->clearSelection();
        const QModelIndex first = model->IndexOf(0, kFirstRow);
        origin = {grid->columnViewportPosition(first.column()), grid->rowViewportPosition(first.row())};
        for (int i = 0; i < int(std::size(cases)); ++i)
            top.append(grid->rowViewportPosition(model->IndexOf(0, kFirstRow + i).row()) - origin.y());
        screen = grid->viewport()->grab().toImage();
        painted = test::PaintedTexts(grid->viewport());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        editor.PrintTo(&printer);
    });
    const QImage paper = test::PdfPage(pdf, 1);
    ASSERT_FALSE(paper.isNull());
    const int rowHeight = top.value(1) - top.value(0);
    // Each text once; the one cut short by the 7 keeps its whole text too, as clipped PDF text does.
    const QString printed = PdfText(pdf);
    EXPECT_EQ(printed.count(exam), 3) << printed.toStdString();
    EXPECT_EQ(printed.count(id), 3) << printed.toStdString();

    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE("row " + std::to_string(i) + ": " + c.Value.toString().toStdString());
        int left = 0;
        for (int col = 0; col < c.Col; ++col)
            left += widths[col];
        const int right = left + widths[c.Col];
        const int textWidth = metrics.horizontalAdvance(c.Painted.isEmpty() ? c.Value.toString() : c.Painted);
        if (!c.Painted.isEmpty()) {
            EXPECT_TRUE(painted.contains(c.Painted)) << painted.join(u'|').toStdString();
            EXPECT_TRUE(printed.contains(QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(c.Painted)))))
                << printed.toStdString();
        }
        for (const auto &[image, at, where] : {std::tuple(screen, origin, "screen"), std::tuple(paper, paperOrigin, "paper")}) {
            SCOPED_TRACE(where);
            const int y = at.y() + top[i];
            // Ink of the value alone: up to the blocking 7's cell, or all the row for a text.
            const int ink = LastDarkColumn(image, y + 3, y + rowHeight - 3, at.x(), at.x() + (c.Blocked ? right + 10 : 1000)) - at.x();
            switch (c.End) {
            case AtTextEnd:
                if (c.Align == THAlign::Right) {
                    EXPECT_NEAR(ink, right - 3, 2);
                    break;
                }
                EXPECT_NEAR(ink, (c.Align == THAlign::Center ? (left + right + textWidth) / 2 : left + 2 + textWidth), 4);
                break;
            case AtCellEnd:
                EXPECT_NEAR(ink, right - 1, 2) << "cut where the 7 begins";
                EXPECT_LT(LastDarkColumn(image, y + 3, y + rowHeight - 3, at.x() + right, at.x() + right + 20), 0)
                    << "nothing of it in the cell of the 7";
                break;
            case InCell:
                EXPECT_LT(ink, right - 1);
                EXPECT_GT(ink, right - 8);
                break;
            }
        }
    }
}

// The exam name typed alone on the blank grid runs on over the blank columns the grid shows past
// the sheet's one column.
TEST_F(SheetViewsTest, ATextTypedOnTheBlankGridRunsOnOverItsBlankColumns)
{
    general->Action(QStringLiteral("ac_Clear"))->trigger();
    const QString exam = QStringLiteral("2026学年第一学期期中考试");
    QImage screen;
    int cellRight = 0, rowTop = 0, rowHeight = 0, sheetCols = 0;
    EditData([&](TXLSheetDesigner &editor) {
        editor.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor, fw::test::kWaitLimitMs));
        TEditorGrid *grid = editor.Grid();
        editor.SetCurrentCell(0, 0);
        test::TypeInCell(grid, exam);
        sheetCols = editor.Sheet()->ColCount();
        auto *model = qobject_cast<TSheetModel *>(grid->model());
        const QModelIndex a1 = model->IndexOf(0, 0);
        cellRight = grid->columnViewportPosition(a1.column()) + grid->columnWidth(a1.column());
        rowTop = grid->rowViewportPosition(a1.row());
        rowHeight = grid->rowHeight(a1.row());
        grid->setCurrentIndex(model->IndexOf(0, 5));
        grid->clearSelection();
        screen = grid->viewport()->grab().toImage();
    });
    ASSERT_EQ(sheetCols, 1);
    const int textWidth = QFontMetrics(SheetFont(TFont())).horizontalAdvance(exam);
    const int ink = LastDarkColumn(screen, rowTop + 3, rowTop + rowHeight - 3, 0, screen.width());
    EXPECT_GT(ink, cellRight + 20) << "runs on past its cell's end at " << cellRight;
    EXPECT_GE(ink, textWidth) << "the whole name shows";
}

// A score sheet typed on the blank grid and then formatted all over keeps its own size: only what
// is typed or pasted grows the sheet, and the compute run accepts it.
TEST_F(SheetViewsTest, ASheetTypedOnTheBlankGridKeepsItsSizeWhenFormattedAllOver)
{
    general->Action(QStringLiteral("ac_Clear"))->trigger();
    const QStringList columns[] = {{"期中考试", "学号", "2026001", "2026002"},
                                   {"班别", "1班", "1班"},
                                   {"姓名", "张三", "李四"},
                                   {"语文~100", "90", "85.5"}};
    const TColor yellow = 0x00FFFF;
    QSize typed, formatted;
    QString copied;
    EditData([&](TXLSheetDesigner &editor) {
        editor.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor, fw::test::kWaitLimitMs));
        TEditorGrid *grid = editor.Grid();
        TSheet &sheet = *editor.Sheet();
        for (int c = 0; c < 4; ++c) {
            editor.SetCurrentCell(c, c == 0 ? 0 : 1);   // Enter moves down the column
            for (const QString &text : columns[c])
                test::TypeInCell(grid, text);
        }
        typed = {sheet.ColCount(), sheet.RowCount()};

        editor.Action(QStringLiteral("acSelectAll"))->trigger();
        editor.Action(QStringLiteral("acAlignCenter"))->trigger();
        editor.Action(QStringLiteral("acBold"))->trigger();
        editor.Action(QStringLiteral("acBorderAll"))->trigger();
        // The fill colour through its menu and the colour dialog.
        bool chosen = false;
        test::TModalScript colours;
        colours.Then<QColorDialog>([&](QColorDialog *dialog) {
            dialog->setCurrentColor(QColor(255, 255, 0));
            dialog->accept();
            chosen = true;
        });
        const test::TWhenFound menuShown([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); },
                                         [](QWidget *w) {
            auto *menu = static_cast<QMenu *>(w);
            for (QAction *a : menu->actions())
                if (a->text() == QStringLiteral("其他颜色..."))
                    menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        editor.Action(QStringLiteral("acFillColor"))->trigger();
        EXPECT_TRUE(chosen) << "the colour dialog did not open";
        editor.SelectRange({0, 0, grid->model()->columnCount() - 1, 0});   // row 1 by its title
        editor.Action(QStringLiteral("acMergeAcross"))->trigger();
        // Delete on a blank cell outside the sheet, then on a blank block.
        editor.SetCurrentCell(10, 50);
        QTest::keyClick(grid, Qt::Key_Delete);
        editor.SelectRange({5, 5, 12, 60});
        QTest::keyClick(grid, Qt::Key_Delete);
        // Everything copied and pasted back where it was.
        editor.Action(QStringLiteral("acSelectAll"))->trigger();
        editor.Action(QStringLiteral("acCopy"))->trigger();
        editor.SetCurrentCell(0, 0);
        editor.Action(QStringLiteral("acPaste"))->trigger();
        formatted = {sheet.ColCount(), sheet.RowCount()};
        copied = sheet.DisplayText(3, 3);
    });
    EXPECT_EQ(typed, QSize(4, 4));
    EXPECT_EQ(formatted, QSize(4, 4)) << "formats, borders, colours and Delete outside the sheet grow nothing";
    EXPECT_EQ(copied, QStringLiteral("85.5"));
    const TSheet &sheet = general->Sheet();
    ASSERT_EQ(QSize(sheet.ColCount(), sheet.RowCount()), QSize(4, 4));
    const TCell last = sheet.Cell(3, 3);
    EXPECT_EQ(last.HAlign, THAlign::Center);
    EXPECT_TRUE(last.Font.Bold);
    EXPECT_EQ(last.Fill, yellow);
    EXPECT_EQ(last.Borders[sdRight].Style, TLineStyle::Thin);
    EXPECT_EQ(last.Borders[sdBottom].Style, TLineStyle::Thin);
    EXPECT_EQ(sheet.SpanAt(0, 0), (TCellRange{0, 0, 3, 0})) << "the merge ends with the sheet";

    QString refused;
    test::TModalScript messages;
    messages.ThenNamed(QStringLiteral("msgDialogBox"), [&refused](QWidget *box) {
        refused = test::DialogText(box);
        box->close();
    });
    window->ComputeMenu()->findChild<QAction *>(QStringLiteral("mnuComputeAll"))->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
    const std::shared_ptr<const TExam> exam = CurrentExam();
    ASSERT_TRUE(exam);
    EXPECT_EQ(exam->Classes[0].Stats.StudentCount, 2);
}

TEST_F(SheetViewsTest, TitleRowPrintsOnEveryPage)
{
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("sheet.pdf"));
    int pages = 0;
    EditData([&](TXLSheetDesigner &editor) {
        // 130 students: three A4 pages of rows under one title row.
        QString text = QStringLiteral("期中考试\n学号\t姓名\t数学~100\n");
        for (int i = 1; i <= 130; ++i)
            text += QStringLiteral("2026%1\t学生%2\t%3\n").arg(i, 3, 10, QLatin1Char('0')).arg(i).arg(60 + i % 40);
        editor.PasteText(text);
        TSheet &sheet = *editor.Sheet();
        sheet.SetText(0, -1, QStringLiteral("学号栏"));
        sheet.SetText(1, -1, QStringLiteral("姓名栏"));
        sheet.SetText(2, -1, QStringLiteral("分数栏"));
        sheet.SetPrintTitles(true);
        editor.Refresh();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        pages = editor.PrintTo(&printer);
    });
    ASSERT_EQ(pages, 3);
    for (int page = 1; page <= pages; ++page) {
        const QString text = PdfText(pdf, page);
        for (const char *title : {"学号栏", "姓名栏", "分数栏"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(title))) << "page " << page << ": " << title;
    }
    EXPECT_TRUE(PdfText(pdf, 3).contains(QStringLiteral("学生130")));
    EXPECT_FALSE(PdfText(pdf, 2).contains(QStringLiteral("期中考试")));
}

} // namespace
