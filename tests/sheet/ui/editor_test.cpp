/*
 * Drives the table editor through its public commands, scripted dialogs and real mouse and key
 * events, then checks that each change lands in the caller's TSheet and in the grid that shows it.
 * Each fixture test builds a small sheet, opens a designer window on it through Open, and swaps
 * every dialog for a TScriptedDialogs object. That object is primed with an answer before an
 * action is triggered, and afterwards records the prompt it was shown. Cells are addressed as
 * (column, row), with row or column -1 for the title line, while the grid's own Qt calls take
 * (row, column). A few plain tests cover the tab-text, vertical-text and hyperlink helpers, which
 * need no window.
 */
#include "cell_typing.h"
#include "child_wait.h"
#include "editor_fixture.h"

#include "sheet/ui/editor_grid.h"
#include "sheet/ui/editor_text.h"
#include "sheet/ui/table_editor.h"
#include "sheet/xlf_file.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace fw {
namespace {

using test::TScriptedDialogs;

// Three columns by two rows: row 0 holds the headings and row 1 one record, whose third field is
// stored as a number (88) so tests can tell numeric cells from text ones.
TSheet SmallScoreSheet()
{
    TSheet s;
    s.SetName(QStringLiteral("成绩"));
    s.SetText(0, 0, QStringLiteral("学号"));
    s.SetText(1, 0, QStringLiteral("姓名"));
    s.SetText(2, 0, QStringLiteral("语文~100"));
    s.SetText(0, 1, QStringLiteral("001"));
    s.SetText(1, 1, QStringLiteral("张三"));
    s.SetNumber(2, 1, 88);
    return s;
}

// Shares one editor window and one scripted-dialog object across the steps of a test; the dialog
// object is created before any editor, so every designer built by Open answers through it.
class EditorTest : public ::testing::Test {
protected:
    // Widgets need a single application object for the whole suite, so it is created once here
    // rather than per test.
    static void SetUpTestSuite() { test::EnsureApplication(); }

    // Each call replaces any earlier editor, which destroys it, so the returned reference is valid
    // only until the next Open. The call waits until the window is exposed so that later mouse
    // clicks, header positions and viewport grabs hit real on-screen geometry; EXPECT rather than
    // ASSERT is used because a fatal assertion cannot return from a function with a value.
    TXLSheetDesigner &Open(TSheet &sheet)
    {
        editor = std::make_unique<TXLSheetDesigner>(&sheet, dialogs);
        editor->resize(800, 500);
        editor->show();
        editor->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get(), fw::test::kWaitLimitMs));
        return *editor;
    }

    // Types into the current cell the way a user does: the first key opens the cell editor.
    static void Type(TEditorGrid *grid, const QString &text) { test::TypeInCell(grid, text); }

    // Tests set fields such as Number, Text, Color, Answer, OpenFile and SaveFile before
    // triggering an action, then read Asked and Errors to see which prompt appeared and whether an
    // error was reported.
    std::shared_ptr<TScriptedDialogs> dialogs = std::make_shared<TScriptedDialogs>();
    std::unique_ptr<TXLSheetDesigner> editor;
};

// EditSheet shows the editor modally and returns only after it closes, so all checks on the open
// window have to run inside a timer callback.
TEST_F(EditorTest, EditSheetTypesIntoTheCallersSheetAndEnterMovesDown)
{
    TSheet sheet = SmallScoreSheet();
    sheet.SetRowCount(3);
    bool seen = false;
    // A zero-delay single shot fires once the modal loop started by EditSheet is processing
    // events; the window is found by scanning the visible top-level widgets, because EditSheet
    // does not return it.
    QTimer::singleShot(0, [&] {
        TXLSheetDesigner *ed = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TXLSheetDesigner *>(w); d && d->isVisible()) ed = d;
        ASSERT_NE(ed, nullptr);
        // Set before the checks so the test can tell afterwards that the callback really ran
        // rather than EditSheet returning early.
        seen = true;
        EXPECT_EQ(ed->windowTitle(), QStringLiteral("表格编辑器"));
        EXPECT_EQ(ed->geometry(), QRect(30, 40, 700, 450));
        EXPECT_EQ(ed->TextFormat(), QStringLiteral("@"));
        EXPECT_TRUE(ed->isModal() || ed->windowModality() == Qt::ApplicationModal);
        // Row count was raised to 3 above so that Enter from row 1 has a row 2 to move into; the
        // column stays 2.
        ed->SetCurrentCell(2, 1);
        Type(ed->Grid(), QStringLiteral("95.5"));
        EXPECT_EQ(ed->CurrentRow(), 2) << "Enter moves down";
        EXPECT_EQ(ed->CurrentCol(), 2);
        ed->SetCurrentCell(0, 1);
        Type(ed->Grid(), QStringLiteral("007"));
        ed->SetCurrentCell(1, 2);
        // Eighteen digits would lose precision as a double, so the check below expects the cell to
        // keep them as text.
        Type(ed->Grid(), QStringLiteral("440188201006170016"));
        ed->close();
    });
    // Position and size (30, 40, 700, 450) and the format "@" are the values the callback expects
    // to see on the window.
    EditSheet(&sheet, 30, 40, 700, 450, QStringLiteral("@"));
    ASSERT_TRUE(seen);
    EXPECT_EQ(sheet.Cell(2, 1).Kind, TCellKind::Number);
    EXPECT_DOUBLE_EQ(sheet.Cell(2, 1).Number, 95.5);
    EXPECT_EQ(sheet.Cell(0, 1).Kind, TCellKind::Text) << "a student number keeps its leading zeros";
    EXPECT_EQ(sheet.Cell(0, 1).Text, QStringLiteral("007"));
    EXPECT_EQ(sheet.Cell(1, 2).Kind, TCellKind::Text) << "an ID of 18 digits keeps its digits";
    EXPECT_EQ(sheet.Cell(1, 2).Text, QStringLiteral("440188201006170016"));
    EXPECT_EQ(sheet.Name(), QStringLiteral("成绩"));
}

TEST_F(EditorTest, PastingATabSeparatedBlockGrowsTheSheet)
{
    // Pasting at B2 (column 1, row 1) a block of three lines whose widest line has three fields
    // covers columns 1 to 3 and rows 1 to 3, so the sheet grows from 3×2 to 4×4 and the grid's
    // model must follow.
    TSheet sheet = SmallScoreSheet();   // 3 columns, 2 rows
    auto &ed = Open(sheet);
    ed.SetCurrentCell(1, 1);
    // The quoted field holds a tab that must not split it; the middle line has an empty second
    // field; the last line ends with an empty field and a bare newline.
    QApplication::clipboard()->setText(QStringLiteral("李四\t76\t\"备\t注\"\r\n王五\t\t0123\r\n赵六\t90.5\t\n"));
    ed.Paste();
    EXPECT_EQ(sheet.ColCount(), 4);
    EXPECT_EQ(sheet.RowCount(), 4);
    EXPECT_EQ(ed.Grid()->model()->rowCount(), 4);
    EXPECT_EQ(sheet.Cell(1, 1).Text, QStringLiteral("李四"));
    EXPECT_DOUBLE_EQ(sheet.Cell(2, 1).Number, 76);
    EXPECT_EQ(sheet.Cell(3, 1).Text, QStringLiteral("备\t注")) << "a quoted field keeps its tab";
    EXPECT_FALSE(sheet.Cell(2, 2).HasValue()) << "an empty field empties the cell";
    EXPECT_EQ(sheet.Cell(3, 2).Text, QStringLiteral("0123"));
    EXPECT_DOUBLE_EQ(sheet.Cell(2, 3).Number, 90.5);
    EXPECT_EQ(sheet.Cell(0, 0).Text, QStringLiteral("学号")) << "cells outside the block stay";
    // The status text for the pasted block runs from B2 to D4, which are columns 1–3 and rows 1–3
    // in one-based letters and numbers.
    EXPECT_EQ(ed.StatusText(2), QStringLiteral("[B2:D4]")) << "the pasted block is selected";
}

TEST_F(EditorTest, CopyThenPasteElsewhereKeepsValuesAndFormats)
{
    // A bold cell and a text holding a newline are used so the copy must carry both the format and
    // a value that needs quoting.
    TSheet sheet = SmallScoreSheet();
    sheet.CellAt(1, 1).Font.Bold = true;
    sheet.SetText(0, 1, QStringLiteral("两\n行"));
    // Four rows give the two paste targets, rows 2 and 3, a place inside the sheet.
    sheet.SetRowCount(4);
    auto &ed = Open(sheet);
    ed.SelectRange({0, 1, 2, 1});
    ed.Copy();
    const QString copied = QApplication::clipboard()->text();
    // The clipboard text is parsed back rather than compared as a string, so the test does not
    // depend on how the newline is quoted.
    EXPECT_EQ(ParseTabText(copied), (TTextBlock{{QStringLiteral("两\n行"), QStringLiteral("张三"), QStringLiteral("88")}}))
        << copied.toStdString();
    ed.SetCurrentCell(0, 3);
    ed.Paste();
    EXPECT_EQ(sheet.Cell(0, 3).Text, QStringLiteral("两\n行"));
    EXPECT_TRUE(sheet.Cell(1, 3).Font.Bold);
    EXPECT_EQ(sheet.Cell(2, 3).Kind, TCellKind::Number);
    ed.SetCurrentCell(0, 2);
    // With true only values are pasted, so the bold of the source cell must not reach column 1 of
    // row 2.
    ed.Paste(true);   // values only
    EXPECT_EQ(sheet.Cell(1, 2).Text, QStringLiteral("张三"));
    EXPECT_FALSE(sheet.Cell(1, 2).Font.Bold);
}

TEST(EditorText, TabTextParsesWhatSpreadsheetProgramsCopy)
{
    struct Case { const char *text; TTextBlock block; };
    // The cases cover CRLF and LF endings, a ragged last line without a newline, a quoted field
    // with a doubled quote and an embedded newline, lines of empty fields, and a single bare
    // value.
    const Case cases[] = {
        {"a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a\tb\nc", {{"a", "b"}, {"c"}}},
        {"\"x\"\"y\"\t\"1\n2\"\n", {{"x\"y", "1\n2"}}},
        {"\t\n\t\n", {{"", ""}, {"", ""}}},
        {"x", {{"x"}}},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ParseTabText(text), c.block) << c.text;
        // Formatting a block and parsing the result must give the same block back, so
        // FormatTabText has to quote whatever ParseTabText would otherwise split.
        EXPECT_EQ(ParseTabText(FormatTabText(c.block)), c.block) << c.text;
    }
}

TEST(EditorText, VerticalTextPutsACarriageReturnBetweenCharacters)
{
    // A single character and the empty string come back unchanged, because a separator goes only
    // between two characters.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("中文"), QStringLiteral("中\r文")},
        {QStringLiteral("中"), QStringLiteral("中")},
        {QString(), QString()},
        {QStringLiteral("ab𠀋"), QStringLiteral("a\rb\r𠀋")},   // a character outside the BMP stays whole
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(VerticalText(in), out) << in.toStdString();
}

// The one-character cell is tried first to show the command changes nothing there; the
// two-character cell then gets one carriage return.
TEST_F(EditorTest, VerticalTextCommandRewritesOnlyTheCurrentCell)
{
    TSheet sheet;
    sheet.SetText(0, 0, QStringLiteral("中文"));
    sheet.SetText(1, 0, QStringLiteral("中"));
    auto &ed = Open(sheet);
    ed.SetCurrentCell(1, 0);
    ed.Action(QStringLiteral("acVerticalText"))->trigger();
    EXPECT_EQ(sheet.Cell(1, 0).Text, QStringLiteral("中"));
    ed.SetCurrentCell(0, 0);
    ed.Action(QStringLiteral("acVerticalText"))->trigger();
    EXPECT_EQ(sheet.Cell(0, 0).Text, QStringLiteral("中\r文"));
}

// Index 25 is Z and index 26 wraps to AA, so the four columns 26 to 29 read AA to AD.
TEST_F(EditorTest, ColumnTitleLettersOnThirtyColumns)
{
    TSheet sheet;
    sheet.SetColCount(30);
    sheet.SetRowCount(2);
    // The existing title on column 0 shows that the command overwrites titles rather than filling
    // only empty ones.
    sheet.SetText(0, -1, QStringLiteral("学号"));
    auto &ed = Open(sheet);
    ed.Action(QStringLiteral("acTitleLetters"))->trigger();
    QStringList titles;
    for (int c = 0; c < 30; ++c) titles << sheet.Cell(c, -1).Text;
    EXPECT_EQ(titles.mid(0, 3), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(titles[25], QStringLiteral("Z"));
    EXPECT_EQ(titles.mid(26), (QStringList{"AA", "AB", "AC", "AD"}));
    EXPECT_EQ(ed.Grid()->model()->headerData(29, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("AD"));
}

TEST_F(EditorTest, OpeningAnXlfFileChangesTheCellsButKeepsTheSheetName)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("saved.xlf"));
    TSheet x = SmallScoreSheet();
    x.SetName(QStringLiteral("X"));
    x.SetText(1, 1, QStringLiteral("从文件来"));
    // The merge gives the grid a span to show after opening: row 2, column 0, one row high and two
    // columns wide.
    x.Merge(0, 2, 2, 1);
    QString error;
    ASSERT_TRUE(SaveXlf(x, file, &error)) << error.toStdString();

    TSheet y;
    y.SetName(QStringLiteral("Y"));
    y.SetText(0, 0, QStringLiteral("旧内容"));
    auto &ed = Open(y);
    // The scripted file dialog returns this path, and its prompt is recorded as title and filter
    // joined by a bar.
    dialogs->OpenFile = file;
    ed.Action(QStringLiteral("acOpen"))->trigger();
    // Opening replaces the cells but the editor keeps the name of the sheet it was given.
    EXPECT_EQ(y.Name(), QStringLiteral("Y"));
    EXPECT_EQ(y.Cell(1, 1).Text, QStringLiteral("从文件来"));
    EXPECT_EQ(y.Cell(0, 0).Text, QStringLiteral("学号"));
    EXPECT_EQ(ed.Grid()->rowSpan(2, 0), 1);
    EXPECT_EQ(ed.Grid()->columnSpan(2, 0), 2) << "the grid shows the file's merges";
    EXPECT_EQ(dialogs->Asked.last(), QStringLiteral("Open|XL File (*.xlf)"));

    // Saving writes the sheet under the editor's name; a bad file is refused and changes nothing.
    dialogs->SaveFile = dir.filePath(QStringLiteral("again.xlf"));
    ed.Action(QStringLiteral("acSave"))->trigger();
    TSheet back;
    ASSERT_TRUE(LoadXlf(dialogs->SaveFile, back, &error));
    EXPECT_EQ(back.Name(), QStringLiteral("Y"));
    EXPECT_EQ(back.Cell(1, 1).Text, QStringLiteral("从文件来"));

    QFile bad(dir.filePath(QStringLiteral("bad.xlf")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a sheet");
    bad.close();
    dialogs->OpenFile = bad.fileName();
    // A copy taken before the failed open must still equal the sheet afterwards, and exactly one
    // error must have been shown.
    const TSheet before = y;
    ed.Action(QStringLiteral("acOpen"))->trigger();
    EXPECT_EQ(y, before);
    EXPECT_EQ(dialogs->Errors.size(), 1);
}

TEST_F(EditorTest, TotalRowsAndColumnsFollowTheCurrentCell)
{
    struct Case { const char *action; int col, row; std::optional<int> answer; const char *title;
                  int titleRows, titleCols, rows, cols; };
    // Fields are the action, the current cell (column, row), the number the dialog answers or
    // nullopt for cancel, the prompt title expected, and the title rows, title columns, rows and
    // columns expected afterwards.
    const Case cases[] = {
        {"acTotalRows", 0, -1, 2, "标题行数", 2, 1, 2, 3},   // a title cell is current: only title rows
        {"acTotalRows", 1, 1, 5, "行数", 1, 1, 5, 3},
        {"acTotalRows", 1, 1, std::nullopt, "行数", 1, 1, 2, 3},   // cancel keeps the old count
        {"acTotalCols", -1, 1, 0, "标题列数", 1, 0, 2, 3},
        {"acTotalCols", 0, 0, 7, "列数", 1, 1, 2, 7},
        {"acTotalRows", 0, 0, 2000000, "行数", 1, 1, MaxEditorRows, 3},   // capped
    };
    // Every case starts from a fresh sheet and a fresh editor, so counts changed by one case
    // cannot leak into the next.
    for (const Case &c : cases) {
        TSheet sheet = SmallScoreSheet();
        auto &ed = Open(sheet);
        ed.SetCurrentCell(c.col, c.row);
        dialogs->Number = c.answer;
        ed.Action(QLatin1String(c.action))->trigger();
        EXPECT_TRUE(dialogs->Asked.last().startsWith(QString::fromUtf8(c.title) + QLatin1Char('|'))) << c.title;
        EXPECT_EQ(sheet.TitleRows(), c.titleRows) << c.title;
        EXPECT_EQ(sheet.TitleCols(), c.titleCols) << c.title;
        EXPECT_EQ(sheet.RowCount(), c.rows) << c.title;
        EXPECT_EQ(sheet.ColCount(), c.cols) << c.title;
        EXPECT_EQ(ed.Grid()->model()->rowCount(), c.rows);
        // The data cell at column 1, row 1 must survive every count change, including a cancel and
        // a capped answer.
        EXPECT_EQ(sheet.Cell(1, 1).Text, QStringLiteral("张三"));
    }
}

TEST_F(EditorTest, AClickOnAColumnTitleMakesTheTitleRowCurrent)
{
    TSheet sheet = SmallScoreSheet();
    auto &ed = Open(sheet);
    ed.SetCurrentCell(1, 1);
    QHeaderView *top = ed.Grid()->horizontalHeader();
    // The click lands 5 pixels into the header section of column 1, well inside it, and makes the
    // title row current, which reads as row -1.
    QTest::mouseClick(top->viewport(), Qt::LeftButton, {}, QPoint(top->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(ed.CurrentRow(), -1);
    dialogs->Number = 2;
    // With a title cell current the row-count command sets the number of title rows, so the data
    // row count stays 2.
    ed.Action(QStringLiteral("acTotalRows"))->trigger();
    EXPECT_EQ(sheet.TitleRows(), 2);
    EXPECT_EQ(sheet.RowCount(), 2);
    // A click on a data cell ends it.
    const QRect cell = ed.Grid()->visualRect(ed.Grid()->model()->index(1, 1));
    QTest::mouseClick(ed.Grid()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(ed.CurrentRow(), 1);
}

TEST_F(EditorTest, ZoomScalesTheGridButNotTheSheet)
{
    TSheet sheet = SmallScoreSheet();
    sheet.SetColWidth(1, 100);
    auto &ed = Open(sheet);
    ed.SetZoom(200);
    // At 200 percent a stored width of 100 shows as 200, and untouched lines show at twice the
    // sheet's defaults, while the sheet itself keeps 100.
    EXPECT_EQ(ed.Grid()->columnWidth(1), 200);
    EXPECT_EQ(ed.Grid()->columnWidth(0), 2 * sheet.DefaultColWidth());
    EXPECT_EQ(ed.Grid()->rowHeight(0), 2 * sheet.DefaultRowHeight());
    EXPECT_EQ(sheet.ColWidth(1), 100);
    ed.Grid()->horizontalHeader()->resizeSection(1, 300);   // the user drags the column wider
    // A drag to 300 pixels at 200 percent is stored as 300 × 100 / 200 = 150, and showing it again
    // at 100 percent gives 150 on screen.
    EXPECT_EQ(sheet.ColWidth(1), 150);
    ed.SetZoom(100);
    EXPECT_EQ(ed.Grid()->columnWidth(1), 150);
}

TEST_F(EditorTest, HyperlinksAreStoredOnTheCurrentCell)
{
    TSheet sheet = SmallScoreSheet();
    // The third row makes column 1, row 2 an empty cell, so the address is written as its text as
    // well as its link.
    sheet.SetRowCount(3);
    auto &ed = Open(sheet);
    ed.SetCurrentCell(1, 2);
    // The answer carries leading and trailing spaces, which the stored link must not keep.
    dialogs->Text = QStringLiteral(" https://example.org/成绩 ");
    ed.Action(QStringLiteral("acPopupLink"))->trigger();
    EXPECT_EQ(sheet.Cell(1, 2).Hyperlink, QStringLiteral("https://example.org/成绩"));
    EXPECT_EQ(sheet.Cell(1, 2).Text, QStringLiteral("https://example.org/成绩")) << "an empty cell shows the address";
    ed.SetCurrentCell(1, 1);
    dialogs->Text = QStringLiteral("mailto:office@example.org");
    ed.Action(QStringLiteral("acInsertLink"))->trigger();
    EXPECT_EQ(sheet.Cell(1, 1).Text, QStringLiteral("张三")) << "a value stays";
    // The reset answer stands for a cancelled dialog; the link set by the previous step must stay
    // on the cell.
    dialogs->Text.reset();
    ed.Action(QStringLiteral("acInsertLink"))->trigger();
    EXPECT_EQ(sheet.Cell(1, 1).Hyperlink, QStringLiteral("mailto:office@example.org"));
}

TEST_F(EditorTest, NewSheetAsksAndCancelChangesNothing)
{
    TSheet sheet = SmallScoreSheet();
    const TSheet before = sheet;
    auto &ed = Open(sheet);
    // Cancel on the confirmation must leave the sheet equal to the copy taken before the command.
    dialogs->Answer = QMessageBox::Cancel;
    ed.Action(QStringLiteral("acNew"))->trigger();
    EXPECT_EQ(dialogs->Asked.last(), QStringLiteral("空工作表|不保存当前工作表数据？"));
    EXPECT_EQ(sheet, before);
    dialogs->Answer = QMessageBox::Ok;
    ed.Action(QStringLiteral("acNew"))->trigger();
    EXPECT_EQ(sheet.RowCount(), 0);
    EXPECT_EQ(sheet.ColCount(), 0);
    EXPECT_FALSE(sheet.Cell(0, 0).HasValue());
    // Emptying the sheet resets its size to 0×0 but keeps its name.
    EXPECT_EQ(sheet.Name(), QStringLiteral("成绩"));
}

TEST_F(EditorTest, SizeDialogsSetEverySelectedLine)
{
    TSheet sheet = SmallScoreSheet();
    sheet.SetColCount(5);
    auto &ed = Open(sheet);
    // Columns 1 to 3 and rows 0 to 1 are selected, so the width and height commands have three
    // columns and two rows to set.
    ed.SelectRange({1, 0, 3, 1});
    dialogs->Number = 120;
    ed.Action(QStringLiteral("acColWidth"))->trigger();
    EXPECT_EQ(dialogs->Asked.last(), QStringLiteral("列宽|输入新列宽:"));
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(sheet.ColWidth(c), 120);
    // Column 0 lies outside the selection and keeps the default width.
    EXPECT_EQ(sheet.ColWidth(0), sheet.DefaultColWidth());
    EXPECT_EQ(ed.Grid()->columnWidth(2), 120);
    dialogs->Number = 33;
    ed.Action(QStringLiteral("acRowHeight"))->trigger();
    EXPECT_EQ(sheet.RowHeight(0), 33);
    EXPECT_EQ(sheet.RowHeight(1), 33);
    dialogs->Number = 50;
    ed.Action(QStringLiteral("acRowDefault"))->trigger();
    EXPECT_EQ(sheet.DefaultRowHeight(), 50);
    EXPECT_EQ(dialogs->Asked.last(), QStringLiteral("默认行高|输入新行高:"));
}

TEST_F(EditorTest, DoubleClickOnATitleFitsTheLine)
{
    TSheet sheet = SmallScoreSheet();
    sheet.SetColCount(4);
    sheet.SetText(1, 1, QStringLiteral("一个很长很长很长很长的名字"));
    sheet.SetText(0, 1, QStringLiteral("第一行\r第二行\r第三行"));
    auto &ed = Open(sheet);
    QHeaderView *top = ed.Grid()->horizontalHeader();
    // A double-click 20 pixels into the header section of column 1 fits that column to its widest
    // content, here the long text in row 1.
    QTest::mouseDClick(top->viewport(), Qt::LeftButton, {}, QPoint(top->sectionViewportPosition(1) + 20, 5));
    EXPECT_GT(sheet.ColWidth(1), sheet.DefaultColWidth());
    const int wide = sheet.ColWidth(1);
    sheet.SetColWidth(3, 200);
    // Column 3 holds no values, so fitting it returns to the default width even though it was set
    // to 200 just before.
    ed.FitColumn(3);   // all empty
    EXPECT_EQ(sheet.ColWidth(3), sheet.DefaultColWidth());
    sheet.SetText(3, -1, QStringLiteral("一个很长很长很长很长的标题"));
    ed.FitColumn(3);
    EXPECT_GT(sheet.ColWidth(3), sheet.DefaultColWidth()) << "the title counts";
    ed.FitRow(1);
    // Three lines separated by carriage returns need more than twice the default row height;
    // fitting the row must not touch the column width measured earlier.
    EXPECT_GT(sheet.RowHeight(1), 2 * sheet.DefaultRowHeight()) << "three lines";
    EXPECT_EQ(ed.Grid()->columnWidth(1), wide);
}

TEST_F(EditorTest, FormattingCommandsChangeTheSelectedCells)
{
    TSheet sheet = SmallScoreSheet();
    sheet.SetRowCount(3);
    auto &ed = Open(sheet);
    // The selection covers columns 0 to 1 and rows 1 to 2, a 2×2 block, so the outside border
    // gives each cell only its outer sides.
    ed.SelectRange({0, 1, 1, 2});
    ed.Action(QStringLiteral("acBold"))->trigger();
    ed.Action(QStringLiteral("acAlignCenter"))->trigger();
    ed.Action(QStringLiteral("acAlignBottom"))->trigger();
    ed.Action(QStringLiteral("acLineThick"))->trigger();
    ed.Action(QStringLiteral("acBorderOutside"))->trigger();
    dialogs->Color = clRed;
    ed.Action(QStringLiteral("acFontColor"))->trigger();
    // clNone picks the default fill, which the cell stores as clNone rather than as a colour.
    dialogs->Color = clNone;   // "默认"
    ed.Action(QStringLiteral("acFillColor"))->trigger();
    const TCell &a = sheet.Cell(0, 1);
    EXPECT_TRUE(a.Font.Bold);
    EXPECT_EQ(a.HAlign, THAlign::Center);
    EXPECT_EQ(a.VAlign, TVAlign::Bottom);
    EXPECT_EQ(a.Font.Color, clRed);
    EXPECT_EQ(a.Fill, clNone);
    EXPECT_EQ(a.Borders[sdLeft].Style, TLineStyle::Thick);
    EXPECT_EQ(a.Borders[sdTop].Style, TLineStyle::Thick);
    EXPECT_EQ(a.Borders[sdRight].Style, TLineStyle::None) << "an inner side";
    EXPECT_EQ(sheet.Cell(1, 2).Borders[sdBottom].Style, TLineStyle::Thick);
    EXPECT_FALSE(sheet.Cell(2, 1).Font.Bold) << "outside the selection";
    // Merging across joins each selected row on its own, giving two spans of columns 0 to 1, one
    // on row 1 and one on row 2.
    ed.Action(QStringLiteral("acMergeAcross"))->trigger();
    EXPECT_EQ(sheet.SpanAt(1, 2), (TCellRange{0, 2, 1, 2}));
    EXPECT_EQ(sheet.SpanAt(0, 1), (TCellRange{0, 1, 1, 1}));
}

TEST_F(EditorTest, HiddenLinesPicturesAndThePageBreakView)
{
    TSheet sheet = SmallScoreSheet();
    sheet.SetColCount(30);
    sheet.SetRowCount(100);
    auto &ed = Open(sheet);
    // Columns 1 and 2 are hidden, and a wider selection over columns 0 to 3 shows them again.
    ed.SelectRange({1, 0, 2, 0});
    ed.Action(QStringLiteral("acColHide"))->trigger();
    EXPECT_TRUE(sheet.ColHidden(1));
    EXPECT_TRUE(ed.Grid()->isColumnHidden(2));
    ed.SelectRange({0, 0, 3, 0});
    ed.Action(QStringLiteral("acColShow"))->trigger();
    EXPECT_FALSE(sheet.ColHidden(1));
    EXPECT_FALSE(ed.Grid()->isColumnHidden(2));

    QTemporaryDir dir;
    // A 40×30 image is written to disk so the picture command can read its size and bytes from the
    // file the scripted dialog returns.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    dialogs->OpenFile = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(image.save(dialogs->OpenFile));
    ed.SetCurrentCell(3, 1);
    ed.Action(QStringLiteral("acPopupPicture"))->trigger();
    EXPECT_EQ(sheet.Cell(3, 1).Picture.Width, 40);
    EXPECT_EQ(sheet.Cell(3, 1).Picture.Height, 30);
    EXPECT_FALSE(sheet.Cell(3, 1).Picture.Data.isEmpty());

    // 30 columns of 64 pixels and 100 rows of 20 do not fit one page either way.
    ed.Action(QStringLiteral("acViewPage"))->trigger();
    // Scans the pixel row 5 pixels below the top of the grid for a pure blue pixel; drawing
    // happens asynchronously, so the check is retried until the wait limit runs out.
    const auto blueDash = [&] {
        const QImage shown = ed.Grid()->viewport()->grab().toImage();
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixelColor(x, 5) == QColor(0, 0, 255))
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(blueDash, fw::test::kWaitLimitMs)) << "a page break is drawn";
}

TEST_F(EditorTest, BlackAndWhiteDropsColoursOnly)
{
    TSheet sheet = SmallScoreSheet();
    // Fills on row 0 and font colours on row 1 cover every cell of the 3×2 sheet, so the loop
    // below checks only cells that had a colour.
    sheet.SetFill({0, 0, 2, 0}, 0xF1E4E4);
    sheet.SetFontColor({0, 1, 2, 1}, clRed);
    sheet.CellAt(1, 1).Font.Bold = true;
    auto &ed = Open(sheet);
    ed.Action(QStringLiteral("acBlackWhite"))->trigger();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(sheet.Cell(c, r).Fill, clNone);
            EXPECT_EQ(sheet.Cell(c, r).Font.Color, clNone);
        }
    EXPECT_TRUE(sheet.Cell(1, 1).Font.Bold);
    EXPECT_EQ(sheet.Cell(1, 1).Text, QStringLiteral("张三"));
}

TEST_F(EditorTest, StatusBarShowsTheCellAndTheSelection)
{
    TSheet sheet = SmallScoreSheet();
    sheet.SetColCount(30);
    sheet.Merge(0, 1, 2, 1);
    auto &ed = Open(sheet);
    // Column 27 is AB (26 is AA) and row 1 reads as 2, so the cell field shows AB2; a single cell
    // has no range in the second field.
    ed.SetCurrentCell(27, 1);
    EXPECT_EQ(ed.StatusText(1), QStringLiteral("AB2"));
    EXPECT_EQ(ed.StatusText(2), QString());
    ed.SelectRange({1, 0, 2, 1});
    EXPECT_EQ(ed.StatusText(2), QStringLiteral("[B1:C2]"));
    // The merged cell covers columns 0 to 1 of row 1, so selecting it is a single cell and the
    // range field stays empty.
    ed.SelectRange({0, 1, 1, 1});   // the merged cell counts as one
    EXPECT_EQ(ed.StatusText(2), QString());
    EXPECT_EQ(ed.StatusText(3), QString());
}

TEST_F(EditorTest, MergeAndSplitAreOfferedOnlyWhereTheyApply)
{
    TSheet sheet = SmallScoreSheet();
    auto &ed = Open(sheet);
    QAction *merge = ed.Action(QStringLiteral("acMerge"));
    QAction *split = ed.Action(QStringLiteral("acUnmerge"));
    // A single cell can be neither merged nor split, so both actions start disabled.
    ed.SelectRange({0, 0, 0, 0});
    EXPECT_FALSE(merge->isEnabled());
    EXPECT_FALSE(split->isEnabled());
    ed.SelectRange({0, 0, 1, 1});
    EXPECT_TRUE(merge->isEnabled());
    merge->trigger();
    EXPECT_EQ(sheet.SpanAt(1, 1), (TCellRange{0, 0, 1, 1}));
    EXPECT_EQ(ed.Grid()->columnSpan(0, 0), 2);
    // Reselecting the merged block enables only splitting, since the range is already one span.
    ed.SelectRange({0, 0, 1, 1});
    EXPECT_FALSE(merge->isEnabled());
    EXPECT_TRUE(split->isEnabled());
    split->trigger();
    EXPECT_TRUE(sheet.Spans().empty());
    EXPECT_EQ(ed.Grid()->columnSpan(0, 0), 1);
}

TEST_F(EditorTest, RowAndColumnCommandsEditTheSelection)
{
    TSheet sheet = SmallScoreSheet();
    auto &ed = Open(sheet);
    // Row 1 is selected, so inserting a row pushes the record down to row 2 and the sheet grows to
    // 3 rows.
    ed.SelectRange({0, 1, 2, 1});
    ed.Action(QStringLiteral("acInsertRow"))->trigger();
    EXPECT_EQ(sheet.RowCount(), 3);
    EXPECT_EQ(sheet.Cell(1, 2).Text, QStringLiteral("张三"));
    ed.SelectRange({1, 0, 1, 2});
    // Deleting column 1 moves column 2's heading into column 1 and leaves 2 columns.
    ed.Action(QStringLiteral("acDeleteCols"))->trigger();
    EXPECT_EQ(sheet.ColCount(), 2);
    EXPECT_EQ(sheet.Cell(1, 0).Text, QStringLiteral("语文~100"));
    ed.SelectRange({0, 0, 1, 0});
    ed.Action(QStringLiteral("acClearContent"))->trigger();
    EXPECT_FALSE(sheet.Cell(0, 0).HasValue());
    // Clearing content empties cells but must not change the number of rows the grid shows.
    EXPECT_EQ(ed.Grid()->model()->rowCount(), 3);
    // "删除": whole rows go, the whole sheet is only emptied.
    ed.SelectRange({0, 2, 1, 2});
    ed.Action(QStringLiteral("acPopupDelete"))->trigger();
    EXPECT_EQ(sheet.RowCount(), 2);
    ed.Action(QStringLiteral("acSelectAll"))->trigger();
    // With the whole sheet selected, delete only empties the cells: rows and columns stay at 2
    // each.
    ed.Action(QStringLiteral("acDelete"))->trigger();
    EXPECT_EQ(sheet.RowCount(), 2);
    EXPECT_EQ(sheet.ColCount(), 2);
    EXPECT_FALSE(sheet.Cell(1, 1).HasValue());
}

// On an empty sheet's blank grid a line selected by its title runs past the sheet: it still counts
// as a whole line, and blank cells pasted beyond the sheet add nothing to it.
TEST_F(EditorTest, TheBlankGridBeyondATypedSheetIsNoPartOfIt)
{
    TSheet sheet;
    auto &ed = Open(sheet);
    // The grid shows more rows and columns than the empty sheet has; these counts are used below
    // to select whole lines by their titles.
    const int shownCols = ed.Grid()->model()->columnCount(), shownRows = ed.Grid()->model()->rowCount();
    ed.SetCurrentCell(0, 0);
    // The block has five lines; trailing empty fields and the final blank line add nothing, so the
    // sheet becomes 2 columns by 4 rows.
    ed.PasteText(QStringLiteral("期中\t\t\t\n学号\t姓名\t\n1\t张三\n2\t李四\t\t\n\t\t\t\n"));
    EXPECT_EQ(QSize(sheet.ColCount(), sheet.RowCount()), QSize(2, 4)) << "trailing blank fields and lines";
    ed.SetCurrentCell(1, 2);
    // At column 1 the first field empties a cell inside the sheet, while the fields that fall
    // beyond column 1 must not widen it.
    ed.PasteText(QStringLiteral("\t\t\n"));
    EXPECT_FALSE(sheet.Cell(1, 2).HasValue()) << "a blank field inside the sheet still empties its cell";
    EXPECT_EQ(QSize(sheet.ColCount(), sheet.RowCount()), QSize(2, 4));

    // A selection spanning every shown column is the same as clicking row 3's title, so it counts
    // as a whole row and the row is removed.
    ed.SelectRange({0, 2, shownCols - 1, 2});   // row 3 by its title
    ed.Action(QStringLiteral("acPopupDelete"))->trigger();
    EXPECT_EQ(sheet.RowCount(), 3) << "the row goes";
    // After the delete the former fourth line, whose first field is 2, has moved up into row 2.
    EXPECT_EQ(sheet.DisplayText(0, 2), QStringLiteral("2"));
    ed.SelectRange({1, 0, 1, shownRows - 1});   // column B by its title
    ed.Action(QStringLiteral("acHideCells"))->trigger();
    EXPECT_TRUE(sheet.ColHidden(1));
    EXPECT_FALSE(sheet.RowHidden(0)) << "the column hides, not the rows";
    // The range lies wholly beyond the 2×3 sheet, so merging, bordering and clearing there must
    // neither grow the sheet nor leave a span.
    ed.SelectRange({4, 10, 6, 12});   // wholly outside
    ed.Action(QStringLiteral("acMergeCells"))->trigger();
    ed.Action(QStringLiteral("acBorderOutside"))->trigger();
    ed.Action(QStringLiteral("acClearAll"))->trigger();
    EXPECT_EQ(QSize(sheet.ColCount(), sheet.RowCount()), QSize(2, 3));
    EXPECT_TRUE(sheet.Spans().empty());
}

TEST_F(EditorTest, CommandsOnAWholeHugeSheetWorkOnItsUsedPart)
{
    TSheet sheet = SmallScoreSheet();
    sheet.SetRowCount(MaxEditorRows);
    sheet.SetColCount(MaxEditorColumns);
    auto &ed = Open(sheet);
    ed.Action(QStringLiteral("acSelectAll"))->trigger();
    // Selecting all reports the full editor size, A1 to XFD1048576, although only two rows and
    // three columns hold data.
    EXPECT_EQ(ed.StatusText(2), QStringLiteral("[A1:XFD1048576]"));
    ed.Action(QStringLiteral("acBold"))->trigger();
    EXPECT_TRUE(sheet.Cell(2, 1).Font.Bold);
    ed.Action(QStringLiteral("acCopy"))->trigger();
    // The copy covers only the used part, so the clipboard parses as two rows rather than the
    // whole selected range.
    EXPECT_EQ(ParseTabText(QApplication::clipboard()->text()).size(), 2);
    ed.Action(QStringLiteral("acClearAll"))->trigger();
    // Clearing all resets the cell to a default TCell, bold included, while the sheet keeps its
    // row count.
    EXPECT_EQ(sheet.Cell(2, 1), TCell());
    EXPECT_EQ(sheet.RowCount(), MaxEditorRows);
}

TEST_F(EditorTest, NumberDialogIsCappedAndCountsOnlyOnOk)
{
    TNumberDialog d(nullptr, QStringLiteral("行数"), QStringLiteral("输入新行数:"), 10, MaxEditorRows);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("行数"));
    // The largest int is set as the value; Value must come back capped at the maximum the dialog
    // was given.
    d.Edit()->setValue(2147483647);
    EXPECT_EQ(d.Value(), MaxEditorRows);

    TEditorDialogs plain;
    // The editor-dialog call runs a modal loop, so the zero-delay callback acts on the active
    // modal dialog once that loop is running.
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<TNumberDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->Edit()->setValue(42);
        // Rejecting after changing the value must make AskNumber return nullopt, so a value typed
        // before cancel is never used.
        box->reject();
    });
    EXPECT_EQ(plain.AskNumber(nullptr, QStringLiteral("列数"), QStringLiteral("输入新列数:"), 3, MaxEditorColumns), std::nullopt);
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<TNumberDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->Edit()->setValue(20000);
        // Accepting through the OK button with 20000 must return the column maximum the call
        // passed in.
        box->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    EXPECT_EQ(plain.AskNumber(nullptr, QStringLiteral("列数"), QStringLiteral("输入新列数:"), 3, MaxEditorColumns), MaxEditorColumns);
}

TEST(EditorHyperlink, OnlyWebAndMailAddressesOpen)
{
    // Every address here is either empty, not a URL, a local path, or a scheme other than web and
    // mail, so each must be refused and nothing is launched during the test.
    for (const char *address : {"javascript:alert(1)", "file:///etc/passwd", "ftp://example.org/x", "", "notaurl",
                                "/usr/bin/xterm", "smb://server/share"})
        EXPECT_FALSE(TXLSheetDesigner::OpenHyperlink(QString::fromUtf8(address))) << address;
}

TEST_F(EditorTest, MenusCarryThePartsCaptions)
{
    TSheet sheet = SmallScoreSheet();
    auto &ed = Open(sheet);
    QStringList menus;
    for (QAction *a : ed.menuBar()->actions()) menus << a->text();
    // Two menus use the same accelerator letter F; the test pins the captions exactly as shown.
    EXPECT_EQ(menus, (QStringList{"文件(&F)", "编辑(&E)", "视图(&V)", "插入(&I)", "格式(&F)"}));
    EXPECT_EQ(ed.Action(QStringLiteral("AFLoadCSVData"))->toolTip(), QStringLiteral("Excel导入出错时可以导入CSV格式的数据文件"));
    // Tool bars, the selection menu and the grid are found by object name, so renaming any of them
    // breaks this check.
    EXPECT_NE(ed.findChild<QWidget *>(QStringLiteral("StandardBar")), nullptr);
    EXPECT_NE(ed.findChild<QWidget *>(QStringLiteral("FormattingBar")), nullptr);
    EXPECT_NE(ed.findChild<QMenu *>(QStringLiteral("SelectionMenu")), nullptr);
    EXPECT_NE(ed.findChild<QWidget *>(QStringLiteral("Grid")), nullptr);
    // The delete command in the popup carries no shortcut, so the key it would use is left to
    // other actions.
    EXPECT_TRUE(ed.Action(QStringLiteral("acPopupDelete"))->shortcut().isEmpty());
}

} // namespace
} // namespace fw
