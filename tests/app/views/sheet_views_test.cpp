// The sheet views inside the program's main window: their background frame, numbers too wide for
// their columns, and a sheet printed from the table editor that the general statistics view opens.

#include "cell_typing.h"
#include "child_wait.h"
#include "foundation/ui/background_frame.h"
#include "painted_texts.h"
#include "pdf_text.h"
#include "program_fixture.h"
#include "sheet/ui/editor_grid.h"
#include "sheet/ui/sheet_model.h"
#include "sheet/ui/table_editor.h"
#include "statistics/ui/general_stats_view.h"
#include "statistics/ui/item_analysis_view.h"

#include <QAction>
#include <QColorDialog>
#include <QMenu>
#include <QApplication>
#include <QPrinter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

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
// as "#" filling the cell, never as a part of its digits; a text as wide is clipped as before, and a
// column wide enough shows the number.
TEST_F(SheetViewsTest, ANumberWiderThanItsColumnIsPaintedAsHashes)
{
    const QString number = QStringLiteral("202600101"), text = QStringLiteral("202600101号");
    const auto expectPainted = [&](const QStringList &painted, bool fits) {
        SCOPED_TRACE(painted.join(u'|').toStdString());
        EXPECT_EQ(painted.count(number), fits ? 1 : 0);
        EXPECT_EQ(painted.count(text), 1) << "a text is drawn whole and clipped";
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
