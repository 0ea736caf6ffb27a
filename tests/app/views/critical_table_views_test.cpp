// The critical-value table views inside the main window: picking and typing keys, the highlighted
// cell, the result label and the clipboard.

#include "sheet/ui/sheet_model.h"
#include "child_wait.h"
#include "table_views_fixture.h"
#include "tables/table_sheets.h"
#include "tables/ui/critical_table_view.h"

#include <QTabBar>
#include <functional>

using namespace fw;
using namespace fw::test;

namespace {

// Qualified so the call reaches the fixture helper that takes the grid rather than this overload.
// The point it returns is compared with the sheet's (column, row) cells and with HighlightedCell,
// so the two must agree.
QPoint CurrentCell(TCriticalTableView *view) { return fw::test::CurrentCell(view->Grid()); }

} // namespace

// An empty subclass that gives these tests their own suite name. Open, Combo, Pick, Type, Label,
// RedCells, Clipboard, Prompt and Window all come from TableViewsTest.
class CriticalTableViews : public TableViewsTest {};

// A complete look-up on the t table checks the same effects in several places: the cell turns red
// and bold, it becomes the grid's current cell, and its text goes to the label and the clipboard.
// Changing a key then undoes only part of this.
TEST_F(CriticalTableViews, TLookupMarksTheCellShowsItAndCopiesIt)
{
    // Open takes the form's object name and the side-bar action. Later tests show it returns the
    // same view object when that view is already open.
    auto *view = Open<TCriticalTableView>("frmTDistribution", "ac_TDistribution");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Window->windowTitle().contains(QStringLiteral("t分布临界值表")), true);
    // The starting state: the type is preset, but no level is chosen and the label is empty, so no
    // look-up has run yet.
    EXPECT_EQ(Combo(view, "selType")->currentText(), QStringLiteral("P(2)"));
    EXPECT_EQ(Combo(view, "selP")->currentIndex(), -1);
    EXPECT_TRUE(Label(view).isEmpty());

    Pick(view, "selP", QStringLiteral("0.05"));
    Pick(view, "seldf", QStringLiteral("∞"));
    const TSheet &sheet = view->ShownSheet();
    // Exactly one red cell: for P(2) 0.05 and df ∞ the hit is column 3 of row 49.
    EXPECT_EQ(RedCells(sheet), QList<QPoint>{QPoint(3, 49)});
    EXPECT_TRUE(sheet.Cell(3, 49).Font.Bold);
    EXPECT_EQ(CurrentCell(view), QPoint(3, 49));
    EXPECT_EQ(Label(view), QStringLiteral("1.9600"));
    EXPECT_EQ(Clipboard.Text(), QStringLiteral("1.9600"));

    // The type refills the levels without a selection; the label stays until the next look-up.
    Pick(view, "selType", QStringLiteral("P(1)"));
    // The level list is read after the type change to show that P(1) refills it.
    QStringList levels;
    for (int i = 0; i < Combo(view, "selP")->count(); ++i)
        levels << Combo(view, "selP")->itemText(i);
    EXPECT_EQ(levels.join(' '), QStringLiteral("0.25 0.10 0.05 0.025 0.01 0.005 0.0025 0.001 0.0005"));
    EXPECT_EQ(Combo(view, "selP")->currentIndex(), -1);
    EXPECT_EQ(Label(view), QStringLiteral("1.9600"));
    // The type change removes the mark but leaves the label, so the two are cleared separately.
    EXPECT_TRUE(RedCells(sheet).isEmpty());

    // Typing: a digit looks up at once, a non-digit clears at the key-up.
    Pick(view, "selP", QStringLiteral("0.001"));
    // Type replaces the editable df text. "1" at 0.001 finds 318.300, and "3" then finds 10.215
    // without any extra step.
    Type(view, "seldf", QStringLiteral("1"));
    EXPECT_EQ(Label(view), QStringLiteral("318.300"));
    Type(view, "seldf", QStringLiteral("3"));
    EXPECT_EQ(Label(view), QStringLiteral("10.215"));
    // keyClicks appends, so the text becomes "3x". The look-up is dropped without a warning, and
    // the label, clipboard and mark are all cleared.
    QTest::keyClicks(Combo(view, "seldf"), QStringLiteral("x"));
    EXPECT_TRUE(Label(view).isEmpty());
    EXPECT_TRUE(Clipboard.Text().isEmpty());
    EXPECT_TRUE(RedCells(sheet).isEmpty());
    EXPECT_TRUE(Prompt->Messages.isEmpty());
}

// One look-up in one view. An empty label together with a cell means the keys land on a cell that
// shows no value: that cell is still current and red, but nothing is shown or copied.
struct TViewCase {
    const char *view;
    const char *action;
    // Receives the opened view and sets its key combos in the order listed.
    std::function<void(QWidget *)> keys;
    QPoint cell;        // (col, row); (-1, -1): no hit
    QString label;
    QString clipboard;
};

// Each case opens its view through the side bar, sets its keys and checks the label, the clipboard
// and where the mark lands.
TEST_F(CriticalTableViews, EveryMemberFindsItsCell)
{
    // Builds the keys callable. An editable combo is typed into and a fixed list is picked from,
    // so one key list works for every view whatever kind each combo is.
    auto pick = [](std::vector<std::pair<const char *, QString>> keys) {
        return [keys](QWidget *view) {
            for (const auto &[name, text] : keys) {
                if (Combo(view, name)->isEditable())
                    Type(view, name, text);
                else
                    Pick(view, name, text);
            }
        };
    };
    // The same as pick, but it first switches tcInfo to index 1, which shows the two-tailed F
    // sheet (see the tab-switch test). The keys are captured by value because the callable
    // outlives this call inside the cases vector.
    auto twoTailed = [pick](std::vector<std::pair<const char *, QString>> keys) {
        return [keys = pick(keys)](QWidget *view) {
            view->findChild<QTabBar *>("tcInfo")->setCurrentIndex(1);
            keys(view);
        };
    };
    // The cases for one view run one after another on the same view object, so each case sets
    // every key it depends on. The last case has no hit at all, which the loop checks as no red
    // cell anywhere.
    const std::vector<TViewCase> cases = {
        {"frmFCheck", "ac_FCheck", pick({{"selP", "0.01"}, {"seldf2", "1"}, {"seldf1", "1"}}), {0, 1}, "4052", "4052"},
        {"frmFCheck", "ac_FCheck", pick({{"selP", "0.05"}, {"seldf2", "∞"}, {"seldf1", "∞"}}), {29, 98}, "1", "1"},
        // two-tailed points shown to two decimals, rounded once (4.41499906, 9.6045, 4.99491, 8.49462)
        {"frmFCheck", "ac_FCheck", twoTailed({{"selP", "0.05"}, {"seldf2", "24"}, {"seldf1", "7"}}), {13, 12}, "4.41", "4.41"},
        {"frmFCheck", "ac_FCheck", twoTailed({{"selP", "0.05"}, {"seldf2", "4"}, {"seldf1", "4"}}), {3, 6}, "9.6", "9.6"},
        {"frmFCheck", "ac_FCheck", twoTailed({{"selP", "0.05"}, {"seldf2", "7"}, {"seldf1", "7"}}), {6, 12}, "4.99", "4.99"},
        {"frmFCheck", "ac_FCheck", twoTailed({{"selP", "0.01"}, {"seldf2", "1"}, {"seldf1", "60"}}), {0, 33}, "8.49", "8.49"},
        {"frmFCheck", "ac_FCheck", twoTailed({{"selP", "0.01"}, {"seldf2", "3"}, {"seldf1", "1"}}), {2, 1}, "21615", "21615"},
        {"frmFCheck", "ac_FCheck", twoTailed({{"selP", "0.05"}, {"seldf2", "2"}, {"seldf1", "1"}}), {1, 0}, "799.5", "799.5"},
        {"frmCC", "ac_CC", pick({{"selType", "P(2)"}, {"selP", "0.50"}, {"seldf", "1"}}), {0, 0}, "0.707", "0.707"},
        {"frmGCC", "ac_GCC", pick({{"selType", "P(1)"}, {"selP", "0.005"}, {"seldf", "4"}}), {5, 0}, "", ""},
        // exact at the small levels the printed table lacks
        {"frmGCC", "ac_GCC", pick({{"selType", "P(1)"}, {"selP", "0.0005"}, {"seldf", "18"}}), {8, 14}, "0.725", "0.725"},
        {"frmGCC", "ac_GCC", pick({{"selType", "P(1)"}, {"selP", "0.0025"}, {"seldf", "19"}}), {6, 15}, "0.626", "0.626"},
        {"frmGCC", "ac_GCC", pick({{"selType", "P(2)"}, {"selP", "0.001"}, {"seldf", "21"}}), {8, 17}, "0.679", "0.679"},
        {"frmGCC", "ac_GCC", pick({{"selType", "P(1)"}, {"selP", "0.0005"}, {"seldf", "22"}}), {8, 18}, "0.666", "0.666"},
        {"frmX2", "ac_X2", pick({{"selP", "0.050"}, {"seldf", "1"}}), {9, 0}, "3.84", "3.84"},
        {"frmX2", "ac_X2", pick({{"selP", "0.995"}, {"seldf", "1"}}), {0, 0}, "0.00004", "0.00004"},
        {"frmX2", "ac_X2", pick({{"selP", "0.995"}, {"seldf", "8"}}), {0, 7}, "1.34", "1.34"},
        {"frmFmax", "ac_Fmax", pick({{"selP", "0.05"}, {"selk", "9"}, {"seldf", "4"}}), {7, 0}, "41.4", "41.4"},
        {"frmFmax", "ac_Fmax", pick({{"selP", "0.01"}, {"selk", "2"}, {"seldf", "∞"}}), {0, 25}, "1.00", "1.00"},
        {"frmq", "ac_q", pick({{"selP", "0.01"}, {"selk", "20"}, {"seldf", "1"}}), {18, 1}, "297.997", "297.997"},
        {"frmkw", "ac_kw", pick({{"selType", "0.05"}, {"selN", "4"}, {"selk", "9"}}), {1, 10}, "", ""},
        {"frmkw", "ac_kw", pick({{"selType", "0.05"}, {"selN", "3"}, {"selk", "8"}}), {0, 8}, "SS = 48.1", "48.1"},
        {"frmDCC", "ac_DCC", pick({{"selType", "0.01"}, {"selx", "4"}, {"seldf", "30"}}), {3, 59}, "0.591", "0.591"},
        {"frmSGCC", "ac_SGCC", pick({{"selP", "0.01"}, {"selN", "4"}}), {1, 0}, "", ""},
        {"frmSGCC", "ac_SGCC", pick({{"selP", "0.05"}, {"selN", "30"}}), {0, 16}, "0.306", "0.306"},
        {"frmSignTest", "ac_SignTest", pick({{"selType", "P(2)"}, {"selP", "0.10"}, {"selN", "8"}}), {2, 7}, "1", "1"},
        {"frmSignTest", "ac_SignTest", pick({{"selType", "P(1)"}, {"selP", "0.005"}, {"selN", "5"}}), {0, 4}, "", ""},
        {"frmSGT", "ac_SGT", pick({{"selType", "P(2)"}, {"selP", "0.01"}, {"selN", "25"}}), {2, 19}, "68", "68"},
        {"frmSGT", "ac_SGT", pick({{"selType", "P(1)"}, {"selP", "0.025"}, {"selN", "26"}}), {-1, -1}, "", ""},
    };
    // Clearing the clipboard before each case is what lets an expected empty clipboard prove that
    // this case copied nothing.
    for (const TViewCase &c : cases) {
        // The failure tag pairs the form name with the expected label, because several cases share
        // the same view.
        const std::string name = std::string(c.view) + " -> " + c.label.toStdString();
        auto *view = Open<TCriticalTableView>(c.view, c.action);
        ASSERT_NE(view, nullptr) << name;
        Clipboard.SetText(QString());
        c.keys(view);
        EXPECT_EQ(Label(view), c.label) << name;
        EXPECT_EQ(Clipboard.Text(), c.clipboard) << name;
        // x >= 0 separates a hit from the (-1, -1) no-hit case.
        if (c.cell.x() >= 0) {
            EXPECT_EQ(CurrentCell(view), c.cell) << name;
            EXPECT_EQ(view->HighlightedCell(), c.cell) << name;
            // The expected cell may lie inside a merged range, so the red is read from that
            // range's top-left cell.
            const TCellRange span = view->ShownSheet().SpanAt(c.cell.x(), c.cell.y());
            EXPECT_EQ(view->ShownSheet().Cell(span.Left, span.Top).Font.Color, clRed) << name;
        } else {
            // A key with no entry in the table must leave the sheet without any mark.
            EXPECT_TRUE(RedCells(view->ShownSheet()).isEmpty()) << name;
        }
        // None of these key sets is out of range, so none of them may raise a prompt.
        EXPECT_TRUE(Prompt->Messages.isEmpty()) << name;
    }
}

// For every view a look-up first succeeds. Then an 'x' is pressed and released separately, to show
// that the view keeps its result through the key press and clears it only at the key release.
TEST_F(CriticalTableViews, ANonDigitTypedIntoTheFocusedKeyClearsAtItsKeyUp)
{
    struct TCase {
        const char *view;
        const char *action;
        std::vector<std::pair<const char *, QString>> keys;   // set first, in this order
        const char *typed;                                    // the editable key typed into
        QString digits;                                       // a key that finds a value
    };
    // The typed digits are chosen so the look-up finds a value; the checks after keyClicks below
    // rely on that.
    const std::vector<TCase> cases = {
        {"frmTDistribution", "ac_TDistribution", {{"selType", "P(2)"}, {"selP", "0.05"}}, "seldf", "3"},
        {"frmFCheck", "ac_FCheck", {{"selP", "0.05"}, {"seldf2", "1"}}, "seldf1", "3"},
        {"frmCC", "ac_CC", {{"selType", "P(2)"}, {"selP", "0.05"}}, "seldf", "3"},
        {"frmGCC", "ac_GCC", {{"selType", "P(2)"}, {"selP", "0.05"}}, "seldf", "30"},
        {"frmX2", "ac_X2", {{"selP", "0.050"}}, "seldf", "3"},
        {"frmFmax", "ac_Fmax", {{"selP", "0.05"}, {"seldf", "4"}}, "selk", "3"},
        {"frmq", "ac_q", {{"selP", "0.05"}, {"seldf", "1"}}, "selk", "3"},
        {"frmkw", "ac_kw", {{"selType", "0.05"}, {"selN", "5"}}, "selk", "3"},
        {"frmDCC", "ac_DCC", {{"selType", "0.05"}, {"selx", "1"}}, "seldf", "3"},
        {"frmSGCC", "ac_SGCC", {{"selP", "0.05"}}, "selN", "30"},
        {"frmRST", "ac_RST", {{"selP", "0.025"}, {"seln2", "5"}}, "seln1", "3"},
        {"frmSignTest", "ac_SignTest", {{"selType", "P(1)"}, {"selP", "0.05"}}, "selN", "30"},
        {"frmSGT", "ac_SGT", {{"selType", "P(1)"}, {"selP", "0.025"}}, "selN", "20"},
    };
    // The window is shown and made active so that setFocus can really give the combo focus, which
    // the test asserts before any key is sent.
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window, fw::test::kWaitLimitMs));
    for (const TCase &c : cases) {
        auto *view = Open<TCriticalTableView>(c.view, c.action);
        ASSERT_NE(view, nullptr) << c.view;
        QComboBox *combo = Combo(view, c.typed);
        // The preset keys go in first, in the listed order, so typing into the focused combo
        // completes the look-up.
        for (const auto &[name, text] : c.keys) {
            if (Combo(view, name)->isEditable())
                Type(view, name, text);
            else
                Pick(view, name, text);
        }
        combo->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(combo->hasFocus()) << c.view;
        // The digits complete a look-up, and the label, clipboard and mark must all be set before
        // the clearing is tested.
        QTest::keyClicks(combo, c.digits);
        EXPECT_FALSE(Label(view).isEmpty()) << c.view;
        EXPECT_FALSE(Clipboard.Text().isEmpty()) << c.view;
        EXPECT_FALSE(RedCells(view->ShownSheet()).isEmpty()) << c.view;

        // After the press alone the combo already reads the digits plus 'x', yet the result is
        // still shown. Only the release on the next line clears the label, the clipboard and the
        // mark.
        QTest::keyPress(combo, Qt::Key_X);
        EXPECT_EQ(combo->currentText(), c.digits + u'x') << c.view;
        EXPECT_FALSE(Label(view).isEmpty()) << c.view << ": cleared before the key-up";
        QTest::keyRelease(combo, Qt::Key_X);
        EXPECT_TRUE(Label(view).isEmpty()) << c.view;
        EXPECT_TRUE(Clipboard.Text().isEmpty()) << c.view;
        EXPECT_TRUE(RedCells(view->ShownSheet()).isEmpty()) << c.view;
        EXPECT_TRUE(Prompt->Messages.isEmpty()) << c.view << ": " << Prompt->Messages.join('|').toStdString();
    }
    Window->hide();
}

// The title rows and title columns are separate overlay tables inside the grid, so they stay put
// while the data scrolls.
TEST_F(CriticalTableViews, TitleLinesStayInPlaceOverTheScrolledData)
{
    Window->show();
    auto *view = Open<TCriticalTableView>("frmTDistribution", "ac_TDistribution");
    QApplication::processEvents();
    Pick(view, "selType", QStringLiteral("P(2)"));
    Pick(view, "selP", QStringLiteral("0.05"));
    // ∞ scrolls the grid down to the last row. Typing "1" then scrolls it back to the first data
    // row, where a cell could end up hidden under the title overlay.
    Type(view, "seldf", QStringLiteral("∞"));
    Type(view, "seldf", QStringLiteral("1"));   // back up to the first row, under the title rows
    QApplication::processEvents();
    // The overlays are found by object name as children of the grid.
    auto *rows = view->Grid()->findChild<QTableView *>("GridTitleRows");
    auto *cols = view->Grid()->findChild<QTableView *>("GridTitleCols");
    ASSERT_TRUE(rows && cols);
    EXPECT_TRUE(rows->isVisible());
    EXPECT_EQ(rows->height(), 44);   // two title rows of 22
    EXPECT_EQ(cols->width(), 50);    // title columns of 20 and 30
    auto *model = qobject_cast<TSheetModel *>(view->Grid()->model());
    // Cell (3, 0) is the df 1 entry in the same P(2) 0.05 column as the ∞ hit at (3, 49).
    const QRect cell = view->Grid()->visualRect(model->IndexOf(3, 0));
    EXPECT_GE(cell.top(), 44);       // the found cell is not hidden under the titles
    // The first title cell holds the df heading, which shows the overlay is fed from the sheet's
    // title rows.
    EXPECT_EQ(rows->model()->data(rows->model()->index(0, 0)).toString(), QStringLiteral("df"));
    Window->hide();
}

// Switching tabs swaps the sheet, refills the df lists (19 entries two-tailed, 50 one-tailed) and
// looks up right away. With no key touched, cell (0, 0) is marked and its value is copied.
TEST_F(CriticalTableViews, FTabSwitchShowsTheTwoTailedSheetAndLooksUpAtOnce)
{
    auto *view = Open<TCriticalTableView>("frmFCheck", "ac_FCheck");
    ASSERT_NE(view, nullptr);
    auto *tabs = view->findChild<QTabBar *>("tcInfo");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(view->ShownSheet().Title(), QStringLiteral("F值表-双侧检验"));
    EXPECT_EQ(Combo(view, "seldf1")->count(), 19);
    EXPECT_EQ(Label(view), QStringLiteral("647.8"));
    EXPECT_EQ(Clipboard.Text(), QStringLiteral("647.8"));
    EXPECT_EQ(RedCells(view->ShownSheet()), QList<QPoint>{QPoint(0, 0)});
    tabs->setCurrentIndex(0);
    EXPECT_EQ(view->ShownSheet().Title(), QStringLiteral("F值表-单侧检验"));
    EXPECT_EQ(Label(view), QStringLiteral("161"));
    EXPECT_EQ(Combo(view, "seldf1")->count(), 50);
}

// The view keeps its tab, sheet, key lists, label and mark when another view is shown and this one
// is opened again.
TEST_F(CriticalTableViews, FViewReopenedOnItsTwoTailedTabShowsWhatWasLeft)
{
    auto *view = Open<TCriticalTableView>("frmFCheck", "ac_FCheck");
    ASSERT_NE(view, nullptr);
    auto *tabs = view->findChild<QTabBar *>("tcInfo");
    tabs->setCurrentIndex(1);
    Pick(view, "selP", QStringLiteral("0.01"));
    Type(view, "seldf2", QStringLiteral("1"));
    Type(view, "seldf1", QStringLiteral("60"));
    ASSERT_EQ(Label(view), QStringLiteral("8.49"));

    // Another view, then the F view again from the side bar: the tab, its sheet in the grid, its
    // key lists and the result stay as they were left.
    ASSERT_NE(Open<TCriticalTableView>("frmTDistribution", "ac_TDistribution"), nullptr);
    // The clipboard is changed while the F view is hidden. Reopening must not copy again, which
    // the check of "copied meanwhile" below proves.
    Clipboard.SetText(QStringLiteral("copied meanwhile"));
    // The same pointer comes back: reopening shows the existing view rather than building a new
    // one.
    ASSERT_EQ(Open<TCriticalTableView>("frmFCheck", "ac_FCheck"), view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(view->ShownSheet().Title(), QStringLiteral("F值表-双侧检验"));
    auto *model = qobject_cast<TSheetModel *>(view->Grid()->model());
    // The grid's model must still point at the view's current two-tailed sheet, not at the
    // one-tailed sheet.
    EXPECT_EQ(model->Sheet(), &view->ShownSheet());
    EXPECT_EQ(Combo(view, "seldf1")->count(), 19);
    EXPECT_EQ(Combo(view, "seldf2")->count(), 19);
    EXPECT_EQ(Label(view), QStringLiteral("8.49"));
    EXPECT_EQ(RedCells(view->ShownSheet()), QList<QPoint>{QPoint(0, 33)});
    EXPECT_EQ(CurrentCell(view), QPoint(0, 33));
    EXPECT_EQ(Clipboard.Text(), QStringLiteral("copied meanwhile"));

    // The next look-up works on the two-tailed sheet and moves the one mark there.
    Pick(view, "selP", QStringLiteral("0.05"));
    Type(view, "seldf2", QStringLiteral("24"));
    Type(view, "seldf1", QStringLiteral("7"));
    EXPECT_EQ(Label(view), QStringLiteral("4.41"));
    EXPECT_EQ(RedCells(view->ShownSheet()), QList<QPoint>{QPoint(13, 12)});
    EXPECT_EQ(Clipboard.Text(), QStringLiteral("4.41"));

    // Back to the one-tailed tab: its first value at once, and no mark left on the two-tailed sheet.
    const TSheet *twoTailed = &view->ShownSheet();
    tabs->setCurrentIndex(0);
    EXPECT_EQ(view->ShownSheet().Title(), QStringLiteral("F值表-单侧检验"));
    EXPECT_EQ(Label(view), QStringLiteral("161"));
    EXPECT_EQ(RedCells(view->ShownSheet()), QList<QPoint>{QPoint(0, 0)});
    EXPECT_TRUE(RedCells(*twoTailed).isEmpty());
    EXPECT_TRUE(Prompt->Messages.isEmpty());
}

// The rank-sum table gives two values per look-up, T1 and T2, in adjacent cells of one row. Both
// are marked and both go into a single label.
TEST_F(CriticalTableViews, RankSumMarksT1AndT2)
{
    auto *view = Open<TCriticalTableView>("frmRST", "ac_RST");
    ASSERT_NE(view, nullptr);
    // The level is preset to 0.025, so typing the two sample sizes is enough to start a look-up.
    EXPECT_EQ(Combo(view, "selP")->currentText(), QStringLiteral("0.025"));
    // n1 = 2 and n2 = 4 give row 0, columns 2 and 3.
    Type(view, "seln1", QStringLiteral("2"));
    Type(view, "seln2", QStringLiteral("4"));
    EXPECT_EQ(RedCells(view->ShownSheet()), (QList<QPoint>{QPoint(2, 0), QPoint(3, 0)}));
    EXPECT_EQ(Label(view), QStringLiteral("T1=3 T2=11"));
    EXPECT_EQ(Clipboard.Text(), QStringLiteral("T1=3 T2=11"));

    // At 0.05 the pair (2, 4) has no entry. Both marks go, and cell (2, 0) goes back to teal, the
    // colour the sheet gives those cells when they are not marked.
    Pick(view, "selP", QStringLiteral("0.05"));
    EXPECT_TRUE(RedCells(view->ShownSheet()).isEmpty());
    EXPECT_EQ(view->ShownSheet().Cell(2, 0).Font.Color, clTeal);
    EXPECT_TRUE(Label(view).isEmpty());
    EXPECT_TRUE(Clipboard.Text().isEmpty());

    // n2 = 5 moves the hit to row 1, and T2 changes from 11 to 13.
    Type(view, "seln2", QStringLiteral("5"));
    EXPECT_EQ(RedCells(view->ShownSheet()), (QList<QPoint>{QPoint(2, 1), QPoint(3, 1)}));
    EXPECT_EQ(Label(view), QStringLiteral("T1=3 T2=13"));

    // The smallest samples follow the printed table's rule: the T1 whose exact lower-tail probability
    // is nearest the level.
    const struct {
        const char *Alpha, *N1, *N2, *Label;
    } exact[] = {
        {"0.05", "2", "6", "T1=3 T2=15"},
        {"0.05", "2", "9", "T1=4 T2=20"},
        {"0.025", "2", "10", "T1=4 T2=22"},
        {"0.025", "3", "3", "T1=6 T2=15"},
        {"0.05", "3", "10", "T1=11 T2=31"},
    };
    // The level is set first and n2 last, so each case's look-up runs with all three keys in
    // place.
    for (const auto &c : exact) {
        Pick(view, "selP", QLatin1String(c.Alpha));
        Type(view, "seln1", QLatin1String(c.N1));
        Type(view, "seln2", QLatin1String(c.N2));
        EXPECT_EQ(Label(view), QLatin1String(c.Label)) << c.Alpha << " " << c.N1 << " " << c.N2;
    }
}

// A key too large for an int gives a warning and clears the previous result instead of looking up.
TEST_F(CriticalTableViews, KeyBeyondTheIntegerRangeWarnsAndClears)
{
    auto *view = Open<TCriticalTableView>("frmTDistribution", "ac_TDistribution");
    Pick(view, "selType", QStringLiteral("P(2)"));
    Pick(view, "selP", QStringLiteral("0.05"));
    Pick(view, "seldf", QStringLiteral("10"));
    EXPECT_EQ(Label(view), QStringLiteral("2.228"));
    // 12345678901 is above 2147483647, the largest 32-bit int. The warning text is checked as the
    // first message and its kind as the last.
    Type(view, "seldf", QStringLiteral("12345678901"));
    EXPECT_EQ(Prompt->Messages.value(0), QStringLiteral("df值不合法"));
    EXPECT_EQ(Prompt->Kinds.back(), TMsgKind::Warning);
    EXPECT_TRUE(Label(view).isEmpty());
    EXPECT_TRUE(RedCells(view->ShownSheet()).isEmpty());

    auto *f = Open<TCriticalTableView>("frmFCheck", "ac_FCheck");
    // seldf1 is emptied first so that typing the huge seldf2 value cannot yet complete a look-up.
    Combo(f, "seldf1")->lineEdit()->clear();
    Type(f, "seldf2", QStringLiteral("99999999999"));
    // Clearing the messages here makes the next comparison see only the warning from the look-up
    // that seldf1 triggers, which is about the out-of-range seldf2.
    Prompt->Messages.clear();
    Type(f, "seldf1", QStringLiteral("1"));
    EXPECT_EQ(Prompt->Messages, QStringList{QStringLiteral("分子df值不合法")});
}

// However often a look-up is repeated, the sheet holds at most one mark. A click in the grid
// removes the mark and the view's own copy but keeps the label.
TEST_F(CriticalTableViews, OneMarkAtATimeAndAClickTakesItAway)
{
    auto *view = Open<TCriticalTableView>("frmCC", "ac_CC");
    Pick(view, "selType", QStringLiteral("P(2)"));
    Pick(view, "selP", QStringLiteral("0.05"));
    // df 10 and then df 20: the mark moves from the first hit to (3, 19) instead of adding a
    // second one.
    Type(view, "seldf", QStringLiteral("10"));
    Type(view, "seldf", QStringLiteral("20"));
    EXPECT_EQ(RedCells(view->ShownSheet()), QList<QPoint>{QPoint(3, 19)});
    // The same cell once more: it is already current, and stays the only mark.
    Type(view, "seldf", QStringLiteral("20"));
    EXPECT_EQ(RedCells(view->ShownSheet()), QList<QPoint>{QPoint(3, 19)});
    EXPECT_EQ(Clipboard.Text(), QStringLiteral("0.423"));

    // The user clicks another cell: the mark goes, the clipboard empties, the label stays.
    auto *model = qobject_cast<TSheetModel *>(view->Grid()->model());
    // Cell (0, 2) is a different cell from the hit, and it is clicked at its centre on the
    // viewport.
    const QRect rect = view->Grid()->visualRect(model->IndexOf(0, 2));
    QTest::mouseClick(view->Grid()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(RedCells(view->ShownSheet()).isEmpty());
    EXPECT_TRUE(Clipboard.Text().isEmpty());
    EXPECT_EQ(Label(view), QStringLiteral("0.423"));

    // Text another program put on the clipboard since the look-up survives a click.
    Type(view, "seldf", QStringLiteral("30"));
    // The clipboard is overwritten after the look-up. The click must clear only text the view
    // itself copied, so this text has to survive.
    Clipboard.SetText(QStringLiteral("from another program"));
    QTest::mouseClick(view->Grid()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(Clipboard.Text(), QStringLiteral("from another program"));
}
