// The value-entry table views, the normal-curve charts and the random digit table inside the main
// window.

#include "foundation/random.h"
#include "sheet/ui/sheet_look.h"
#include "sheet/ui/sheet_model.h"
#include "table_views_fixture.h"
#include "tables/ui/critical_table_view.h"
#include "tables/ui/normal_curve_view.h"
#include "tables/ui/random_digits_view.h"
#include "tables/ui/value_table_view.h"

#include <QAreaSeries>
#include <QFontInfo>
#include <QStackedWidget>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <cmath>

using namespace fw;
using namespace fw::test;

namespace {

// Looks up a chart series by its object name and casts it to T. It gives null when no series has
// that name or the one found is not a T, so callers that use the result at once rely on the name
// existing.
template <typename T>
T *SeriesOf(QChartView *view, const char *name)
{
    for (QAbstractSeries *s : view->chart()->series())
        if (s->objectName() == QLatin1String(name))
            return qobject_cast<T *>(s);
    return nullptr;
}

// The point count of the named area's upper line stands for the size of the shaded area: 0 once a
// result is cleared. The series must exist, since it is used without a check.
int AreaPoints(QChartView *view, const char *name) { return SeriesOf<QAreaSeries>(view, name)->upperSeries()->count(); }

} // namespace

// Adds nothing to the fixture. Each test still gets a freshly started program.
class ValueTableViews : public TableViewsTest {};

// One typed entry and what it must leave: the single red, bold, current cell, the result label and
// the clipboard text.
struct TEntryCase {
    const char *view;
    const char *action;
    const char *edit;
    QString typed;
    QPoint cell;   // (-1, -1): cleared
    QString label;
    QString clipboard;
};

TEST_F(ValueTableViews, TypedValuesFindTheirCells)
{
    // The cases with (-1, -1) expect an empty label, an empty clipboard and no red cell: text that
    // does not parse, magnitudes such as 1e400, a lone sign or dot, or values like 0.501 and 3.05
    // for which the test expects no cell.
    const std::vector<TEntryCase> cases = {
        {"frmStanine", "ac_Stanine", "txtStand", "0", {0, 4}, "标准九分 = 5", "5"},
        {"frmStanine", "ac_Stanine", "txtStand", "-1.75", {0, 1}, "标准九分 = 2", "2"},
        {"frmStanine", "ac_Stanine", "txtStand", "1.75", {0, 8}, "标准九分 = 9", "9"},
        {"frmStanine", "ac_Stanine", "txtStand", " 2 ", {0, 8}, "标准九分 = 9", "9"},
        {"frmStanine", "ac_Stanine", "txtStand", "abc", {-1, -1}, "", ""},
        {"frmStanine", "ac_Stanine", "txtStand", "-1e400", {-1, -1}, "", ""},
        {"frmStanine", "ac_Stanine", "txtStand", "1e400", {-1, -1}, "", ""},
        {"frmStanine", "ac_Stanine", "txtStand", ".", {-1, -1}, "", ""},
        {"frmr2Zr", "ac_r2Zr", "txtr", "0.5", {5, 20}, "Zr = 0.549", "0.549"},
        {"frmr2Zr", "ac_r2Zr", "txtr", "0.501", {-1, -1}, "", ""},
        {"frmr2Zr", "ac_r2Zr", "txtr", ".", {-1, -1}, "", ""},
        {"frmr2Zr", "ac_r2Zr", "txtr", "+.", {-1, -1}, "", ""},
        {"frmND", "ac_ND", "txtx", "1.96", {6, 19}, "φ(1.96) = 0.9750", "0.9750"},
        {"frmND", "ac_ND", "txtx", "3.5", {5, 30}, "φ(3.5) = 0.9998", "0.9998"},
        {"frmND", "ac_ND", "txtx", "3.05", {-1, -1}, "", ""},
        {"frmND", "ac_ND", "txtx", "1e400", {-1, -1}, "", ""},
        {"frmND", "ac_ND", "txtx", "-1e400", {-1, -1}, "", ""},
        {"frmT2G", "ac_T2G", "txtT", "600", {0, 10}, "0.84130001", "0.84130001"},
        {"frmT2G", "ac_T2G", "txtT", "900", {0, 40}, "1.00000000", "1.00000000"},
        {"frmT2G", "ac_T2G", "txtT", "499", {-1, -1}, "", ""},
        {"frmT2G", "ac_T2G", "txtT", "6 0 0", {-1, -1}, "", ""},
        {"frmT2G", "ac_T2G", "txtT", "99999999999", {-1, -1}, "", ""},
    };
    for (const TEntryCase &c : cases) {
        // Tags each failure with the view and the typed text in quotes, so surrounding spaces as
        // in " 2 " stay visible.
        const std::string name = std::string(c.view) + " '" + c.typed.toStdString() + "'";
        auto *view = Open<TValueTableView>(c.view, c.action);
        ASSERT_NE(view, nullptr) << name;
        auto *edit = view->findChild<QLineEdit *>(c.edit);
        ASSERT_NE(edit, nullptr) << name;
        edit->setText(QStringLiteral("500"));   // an earlier result to be replaced or cleared
        // No key events are sent, so the lookup has to follow from the text change alone.
        edit->setText(c.typed);
        EXPECT_EQ(Label(view), c.label) << name;
        EXPECT_EQ(Clipboard.Text(), c.clipboard) << name;
        // RedCells compares the whole list, so a red cell left over from the earlier "500" would
        // fail a case even when the new cell is right.
        if (c.cell.x() >= 0) {
            EXPECT_EQ(RedCells(view->Sheet()), QList<QPoint>{c.cell}) << name;
            EXPECT_TRUE(view->Sheet().Cell(c.cell.x(), c.cell.y()).Font.Bold) << name;
            EXPECT_EQ(CurrentCell(view->Grid()), c.cell) << name;
        } else {
            EXPECT_TRUE(RedCells(view->Sheet()).isEmpty()) << name;
        }
    }
    // No case, bad input included, may show a prompt message: invalid entries are cleared quietly.
    EXPECT_TRUE(Prompt->Messages.isEmpty());

    // The stanine's whole row is selected.
    auto *stanine = Open<TValueTableView>("frmStanine", "ac_Stanine");
    stanine->Edit()->setText(QStringLiteral("0"));
    EXPECT_EQ(stanine->Grid()->selectionModel()->selectedIndexes().size(), 4);
}

TEST_F(ValueTableViews, NormalCurveShadesTheAreaAndClearsIt)
{
    auto *view = Open<TfrmNCArea>("frmNCArea", "ac_NCArea");
    ASSERT_NE(view, nullptr);
    QChartView *upper = view->ChartNCArea();
    QChartView *lower = view->ChartAll();
    // Before any entry, the lower chart's full curve has 800 points and the upper line starts at
    // the peak (0, 0.39894).
    EXPECT_EQ(SeriesOf<QLineSeries>(lower, "SeriesNCAllLine")->count(), 800);
    EXPECT_EQ(SeriesOf<QLineSeries>(upper, "SeriesNCLine")->at(0), QPointF(0, 0.39894));

    // With 1.96, the upper area runs from x = 0 to 1.96 in steps of 0.01, which is 197 points. The
    // lower chart covers both sides, 2 × 197 = 394 points from -1.96.
    view->Edit()->setText(QStringLiteral("1.96"));
    EXPECT_EQ(RedCells(view->Sheet()), QList<QPoint>{QPoint(2, 196)});
    EXPECT_EQ(CurrentCell(view->Grid()), QPoint(2, 196));
    EXPECT_EQ(view->Grid()->selectionModel()->selectedIndexes().size(), 3);
    EXPECT_EQ(Label(view), QStringLiteral("Y = 0.05844  P = 0.47500"));
    EXPECT_EQ(Clipboard.Text(), QStringLiteral("Z=1.96  纵线(Y)=0.05844  面积(P)=0.47500"));
    auto *axis = qobject_cast<QValueAxis *>(upper->chart()->axes(Qt::Horizontal).value(0));
    EXPECT_EQ(axis->titleText(), QStringLiteral("面积 = 0.47500"));
    EXPECT_EQ(axis->titleBrush().color(), QColor(Qt::red));
    QLineSeries *area = SeriesOf<QAreaSeries>(upper, "SeriesNCArea")->upperSeries();
    ASSERT_EQ(area->count(), 197);
    EXPECT_EQ(area->at(0).x(), 0);
    EXPECT_EQ(area->at(196).x(), 1.96);
    QLineSeries *all = SeriesOf<QAreaSeries>(lower, "SeriesNCAllArea")->upperSeries();
    ASSERT_EQ(all->count(), 394);
    EXPECT_EQ(all->at(0).x(), -1.96);
    EXPECT_EQ(all->at(393).x(), 1.96);
    // The joined sides must be sorted by x; the loop stops at the first out-of-order pair.
    for (int i = 1; i < all->count(); ++i)
        ASSERT_LE(all->at(i - 1).x(), all->at(i).x()) << i;
    // The marker drops from the curve height 0.05844 to the axis, and the lower chart's left
    // border repeats it at -1.96.
    EXPECT_EQ(SeriesOf<QLineSeries>(upper, "SeriesNCPoint")->points(), (QList<QPointF>{{1.96, 0.05844}, {1.96, 0}}));
    EXPECT_EQ(SeriesOf<QLineSeries>(lower, "SeriesNCAllBorder2")->points(), (QList<QPointF>{{-1.96, 0.05844}, {-1.96, 0}}));
    EXPECT_EQ(SeriesOf<QScatterSeries>(upper, "SeriesNCMark1")->pointLabelsFormat(), QStringLiteral("0.05844"));

    // Each miss starts from a good result, so the test sees that result taken away. Label, red
    // cell, both areas and the marker are emptied, and the axis title goes back to plain "Z" in
    // magenta.
    for (const QString &miss : {QStringLiteral("1.965"), QStringLiteral("4")}) {
        view->Edit()->setText(QStringLiteral("1.96"));
        view->Edit()->setText(miss);
        EXPECT_TRUE(Label(view).isEmpty());
        EXPECT_TRUE(RedCells(view->Sheet()).isEmpty());
        EXPECT_EQ(AreaPoints(upper, "SeriesNCArea"), 0);
        EXPECT_EQ(AreaPoints(lower, "SeriesNCAllArea"), 0);
        EXPECT_EQ(SeriesOf<QLineSeries>(upper, "SeriesNCPoint")->count(), 0);
        EXPECT_EQ(axis->titleText(), QStringLiteral("Z"));
        EXPECT_EQ(axis->titleBrush().color(), QColor(255, 0, 255));
    }
    // 3.99 gives 400 upper area points and 800 lower ones, as many as the full curve drawn at
    // start.
    view->Edit()->setText(QStringLiteral("3.99"));
    EXPECT_EQ(AreaPoints(upper, "SeriesNCArea"), 400);
    EXPECT_EQ(AreaPoints(lower, "SeriesNCAllArea"), 800);
    // A click elsewhere takes the result away, charts included.
    view->Grid()->setCurrentIndex(view->Grid()->model()->index(5, 1));
    EXPECT_TRUE(Label(view).isEmpty());
    EXPECT_TRUE(RedCells(view->Sheet()).isEmpty());
    EXPECT_EQ(AreaPoints(upper, "SeriesNCArea"), 0);
    EXPECT_TRUE(Clipboard.Text().isEmpty());
}

TEST_F(ValueTableViews, RandomDigitsComeFromTheGeneratorColumnByColumn)
{
    auto *view = Open<TfrmRandNum>("frmRandNum", "ac_RandNum");
    ASSERT_NE(view, nullptr);
    // The default width is 10 and the table is filled on creation, so the last cell (19, 99)
    // already holds ten digits.
    EXPECT_EQ(view->WidthBox()->currentText(), QStringLiteral("10"));
    EXPECT_EQ(view->Sheet().DisplayText(19, 99).size(), 10);   // filled at creation

    // r = 0 -> 0, 2^32 - 1 -> 9, 429496730 (just over 2^32 / 10) -> 1, 858993459 -> 1.
    view->SetRandom(std::make_unique<TScriptedRandom>(std::vector<std::uint32_t>{0, 0xFFFFFFFFu, 429496730u, 858993459u}));
    view->WidthBox()->setCurrentIndex(0);   // width 1 regenerates single digits
    EXPECT_EQ(view->Sheet().DisplayText(0, 0), QStringLiteral("0"));
    EXPECT_EQ(view->Sheet().DisplayText(0, 1), QStringLiteral("9"));   // down the column first
    EXPECT_EQ(view->Sheet().DisplayText(0, 2), QStringLiteral("1"));
    EXPECT_EQ(view->Sheet().DisplayText(0, 3), QStringLiteral("1"));
    EXPECT_EQ(view->Sheet().DisplayText(1, 0), QStringLiteral("0"));   // 100 rows: the cycle restarts
    EXPECT_TRUE(view->isEnabled());

    // Index 2 is width 3. The width-1 fill used 20 × 100 = 2000 values, a multiple of the four
    // scripted ones, so this fill starts again at 0 and gives 0, 9, 1.
    view->WidthBox()->setCurrentIndex(2);
    EXPECT_EQ(view->Sheet().DisplayText(0, 0), QStringLiteral("091"));

    // A click copies the cell's digits; regenerating empties the clipboard again.
    view->Grid()->setCurrentIndex(qobject_cast<TSheetModel *>(view->Grid()->model())->IndexOf(0, 0));
    EXPECT_EQ(Clipboard.Text(), QStringLiteral("091"));
    view->findChild<QAction *>("ac_Compute")->trigger();
    EXPECT_TRUE(Clipboard.Text().isEmpty());

    // The editor works on a copy named TempSheet; the view's sheet stays as it was and read-only.
    const TSheet before = view->Sheet();
    QString edited;
    // The editor gets the copy. Its name and changes must not reach the view's sheet, which the
    // comparison with the saved sheet checks.
    view->SetSheetEditor([&edited](TSheet &copy) {
        edited = copy.Name();
        copy.SetText(0, 0, QStringLiteral("changed"));
        copy.SetText(5, 5, QStringLiteral("x"));
    });
    view->findChild<QAction *>("ac_Edit")->trigger();
    EXPECT_EQ(edited, QStringLiteral("TempSheet"));
    EXPECT_TRUE(view->Sheet() == before);
    EXPECT_EQ(view->Sheet().Name(), QStringLiteral("Sheet"));
    EXPECT_TRUE(view->Sheet().ReadOnly());
    EXPECT_TRUE(view->Grid()->isEnabled());
}

// The reference tables' own texts show whole in the program's CJK face: ten digits at the default
// width (and fifty), the score 900's "1.00000000"; back at one digit the columns keep their 70 pixels.
TEST_F(ValueTableViews, TheTablesShowTheirTextsWhole)
{
    // Each action shows its view as the current page of EmbeddedFormPanel, and that page is taken
    // as the view just opened.
    const char *actions[] = {"ac_ND", "ac_NCArea", "ac_TDistribution", "ac_FCheck", "ac_Fmax", "ac_q", "ac_CC",
                             "ac_r2Zr", "ac_GCC", "ac_SGCC", "ac_kw", "ac_DCC", "ac_X2", "ac_RST", "ac_SignTest",
                             "ac_SGT", "ac_T2G", "ac_Stanine", "ac_RandNum"};
    for (const char *action : actions) {
        Window->Action(QString::fromLatin1(action))->trigger();
        auto *grid = Grid(Window->findChild<QStackedWidget *>("EmbeddedFormPanel")->currentWidget());
        ASSERT_NE(grid, nullptr) << action;
        EXPECT_EQ(CutTexts(grid), QStringList()) << action;
    }
    // The width checks hold for this face: a default font, passed through SheetFont, must resolve
    // to this family.
    EXPECT_EQ(QFontInfo(SheetFont(TFont())).family(), QStringLiteral("Noto Serif CJK SC"));

    auto *view = Open<TfrmRandNum>("frmRandNum", "ac_RandNum");
    // The scripted values are set while at width 2, so the following switch to width 10 fills from
    // them.
    view->WidthBox()->setCurrentIndex(1);
    view->SetRandom(std::make_unique<TScriptedRandom>(std::vector<std::uint32_t>{
        0xD9999999u, 0x40000000u, 0xC0000000u, 0x73333333u, 0x73333333u, 0x59999999u, 0x0CCCCCCCu, 0xF3333333u,
        0x26666666u, 0xA6666666u}));
    for (int width : {10, 50, 1}) {
        view->WidthBox()->setCurrentIndex(width - 1);
        EXPECT_EQ(CutTexts(view->Grid()), QStringList()) << width;
        if (width == 10) {
            EXPECT_EQ(view->Sheet().DisplayText(0, 0), QStringLiteral("8274430916"));
        }
    }
    // After going from 50 digits back to one, each data column, read at grid column c + 1, must be
    // 70 pixels again rather than keep the wider size.
    for (int c = 0; c < view->Sheet().ColCount(); ++c)
        EXPECT_EQ(view->Grid()->columnWidth(c + 1), 70) << c;
}

TEST_F(ValueTableViews, DigitsOfTheRealGeneratorAreUniform)
{
    // Two fills at width 50 with a fixed seed: 200,000 digits; chi-square with 9 degrees of freedom
    // below its 0.1 % point.
    auto *view = Open<TfrmRandNum>("frmRandNum", "ac_RandNum");
    // A fixed seed makes both fills the same on every run, so the result does not vary between
    // runs.
    view->SetRandom(std::make_unique<TSystemRandom>(20261215u));
    // Index 49 is width 50, so each fill of 20 × 100 cells gives 100,000 digits.
    view->WidthBox()->setCurrentIndex(49);
    long long counts[10] = {};
    for (int fill = 0; fill < 2; ++fill) {
        // The second pass calls FillTable for a fresh set of cells.
        if (fill)
            view->FillTable();
        // Each character is counted by its offset from '0', which takes every displayed character
        // to be a digit.
        for (int c = 0; c < 20; ++c)
            for (int r = 0; r < 100; ++r)
                for (QChar ch : view->Sheet().DisplayText(c, r))
                    ++counts[ch.unicode() - '0'];
    }
    // There are 20,000 expected per digit. For example, a digit seen 20,150 times adds 150² /
    // 20000 = 1.125 to chi.
    const double n = 200000, expected = n / 10;
    double chi = 0, total = 0;
    for (long long c : counts) {
        chi += (c - expected) * (c - expected) / expected;
        total += c;
    }
    // The total checks that every cell held exactly 50 digits across both fills.
    EXPECT_EQ(total, n);
    EXPECT_LT(chi, 27.877);   // qchisq(0.999, 9)
}

TEST_F(ValueTableViews, NoteRowsUnderTheTablesCarryNoRowNumber)
{
    // The grid's row titles: the note row none, the rows of the table theirs.
    auto rowTitles = [](QTableView *grid, int noteRow, int titledRow, const QString &title) {
        // Row titles are read from column -1 through IndexOf. The note row's title must be empty
        // and the titled row's must equal title, while the note text in column 0 starts with '*'.
        const auto *model = qobject_cast<TSheetModel *>(grid->model());
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->data(model->IndexOf(-1, noteRow), Qt::DisplayRole).toString(), QString());
        EXPECT_EQ(model->data(model->IndexOf(-1, titledRow), Qt::DisplayRole).toString(), title);
        EXPECT_TRUE(model->data(model->IndexOf(0, noteRow), Qt::DisplayRole).toString().startsWith(u'*'));
    };
    auto *nd = Open<TValueTableView>("frmND", "ac_ND");
    ASSERT_NE(nd, nullptr);
    // The normal table's note is at row 31, right under row 30 titled 3.0. The RST table's note is
    // at 28, two rows past row 26 titled 14.
    rowTitles(Grid(nd), 31, 30, QStringLiteral("3.0"));
    auto *rst = Open<TCriticalTableView>("frmRST", "ac_RST");
    ASSERT_NE(rst, nullptr);
    rowTitles(Grid(rst), 28, 26, QStringLiteral("14"));
}
