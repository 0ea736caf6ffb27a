/*
 * Drives the item analysis window offscreen: a stub editor fills the source sheet, Compute builds
 * the item table and the rating grid, and the tabs switch between source and result. Each test
 * builds its own window on a recording prompt, and the editor stub both keeps a copy of the sheet
 * it received and applies whatever typing function is pending. The tests cover the enabled state
 * of each action through edit, compute and clear, bad-cell reporting, the print copy, column
 * widths after compute, and the curve window drawn from the result.
 */
#include "gui_test_app.h"
#include "statistics/item_sheet.h"
#include "statistics/ui/item_analysis_view.h"
#include "statistics/ui/item_chart_window.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace fw {
namespace {

using fw::test::EnsureApplication;

class TRecordingPrompt final : public IPrompt {
public:
    QStringList Shown;
    // Each message is recorded with its kind, warnings tagged apart from everything else, and
    // always answered with OK.
    TMsgResult Show(TMsgKind kind, const QString &text, TMsgButtons) override
    {
        Shown << QString(kind == TMsgKind::Warning ? "warning:" : "other:") + text;
        return TMsgResult::OK;
    }
};

// Texts are written by column and row through SetText. Empty texts are skipped, so those cells
// stay blank.
void Fill(TSheet &sheet, const std::vector<std::vector<QString>> &rows)
{
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(rows[r].size()); ++c)
            if (!rows[r][c].isEmpty())
                sheet.SetText(c, r, rows[r][c]);
}

class ItemAnalysisView : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    // The editor stub records the sheet as it arrived before applying typing. A null typing
    // function makes an edit leave the sheet unchanged.
    ItemAnalysisView() : view(prompt)
    {
        view.SetSheetEditor([this](TSheet &sheet) {
            edited.push_back(sheet);
            if (typing)
                typing(sheet);
        });
    }

    QAction *Act(const char *name) { return view.Action(name); }
    QString ResultText(int row, int col)
    {
        const QTableWidgetItem *item = view.ResultGrid()->item(row, col);
        // A cell with no item reads as an empty string, which the tests use to check that a result
        // was wiped.
        return item ? item->text() : QString();
    }
    void EditWith(const std::vector<std::vector<QString>> &rows)
    {
        // The rows are captured by value, so the typing function outlives the caller's vector.
        typing = [rows](TSheet &sheet) { Fill(sheet, rows); };
        Act("ac_Edit")->trigger();
    }

    TRecordingPrompt prompt;
    TfrmBaseStats view;
    std::vector<TSheet> edited;
    std::function<void(TSheet &)> typing;
};

// Two items worth 1 each. 甲 and 丙 score 0 on both, and 乙 and 丁 score 1 on both.
const std::vector<std::vector<QString>> kFourStudents = {
    {"姓名", "1~1", "2~1"}, {"甲", "0", "0"}, {"乙", "1", "1"}, {"丙", "0", "0"}, {"丁", "1", "1"}};

TEST_F(ItemAnalysisView, StartsWithOnlyEditing)
{
    EXPECT_EQ(view.objectName(), "frmBaseStats");
    EXPECT_EQ(view.windowTitle(), "信度·难度·区分度");
    EXPECT_FALSE(Act("ac_Compute")->isEnabled());
    EXPECT_TRUE(Act("ac_Edit")->isEnabled());
    EXPECT_FALSE(Act("ac_Curve")->isEnabled());
    EXPECT_FALSE(Act("ac_Clear")->isEnabled());
    EXPECT_TRUE(view.DataTabs()->isHidden());
    EXPECT_TRUE(view.ResultPanel()->isHidden());
    EXPECT_EQ(view.ShownSheet(), &view.Sheet());
    // A fresh window starts with a title column 28 wide and a name column 38 wide.
    EXPECT_EQ(view.Sheet().ColWidth(-1), 28);
    EXPECT_EQ(view.Sheet().ColWidth(0), 38);
    EXPECT_EQ(view.Sheet().TitleColor(), TitleCellColor);
}

TEST_F(ItemAnalysisView, EditThenComputeShowsTheResult)
{
    EditWith(kFourStudents);
    ASSERT_EQ(edited.size(), 1u);
    // The editor receives the sheet with the window title and a -数据源 suffix.
    EXPECT_EQ(edited[0].Title(), "信度·难度·区分度-数据源");
    EXPECT_TRUE(Act("ac_Compute")->isEnabled());
    EXPECT_TRUE(Act("ac_Clear")->isEnabled());
    EXPECT_FALSE(view.DataTabs()->isHidden());
    ASSERT_EQ(view.DataTabs()->count(), 1);
    EXPECT_EQ(view.DataTabs()->tabText(0), "数据源");

    Act("ac_Compute")->trigger();
    EXPECT_TRUE(prompt.Shown.isEmpty()) << prompt.Shown.join('|').toStdString();
    ASSERT_EQ(view.DataTabs()->count(), 2);
    EXPECT_EQ(view.DataTabs()->currentIndex(), 1);
    EXPECT_EQ(view.ShownSheet(), &view.Sheet1());
    // Sheet1 has one row per item. Its 0.50 matches two of the four students scoring 1 on item 1.
    EXPECT_EQ(view.Grid()->model()->rowCount(), 2);
    EXPECT_EQ(view.Grid()->model()->index(0, 4).data().toString(), "0.50");
    EXPECT_FALSE(view.ResultPanel()->isHidden());
    EXPECT_TRUE(Act("ac_Curve")->isEnabled());
    EXPECT_FALSE(Act("ac_Compute")->isEnabled());
    // After computing, the source rows are reordered: 乙 is now in row 1 and 丙 in row 4.
    EXPECT_EQ(view.Sheet().DisplayText(0, 1), "乙");
    EXPECT_EQ(view.Sheet().DisplayText(0, 4), "丙");

    EXPECT_EQ(ResultText(0, 0), "  测验信度");
    // Both items split the students identically, giving a reliability of 1.00, which is drawn in
    // green.
    EXPECT_EQ(ResultText(0, 1), " 1.00");
    EXPECT_EQ(view.ResultGrid()->item(0, 1)->foreground().color(), QColor(0, 128, 0));
    const auto result = BaseStatsResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Sheet1.RowCount(), 2);
    EXPECT_EQ(result->Stats.ReliabilityText("0.00"), "1.00");

    // The rating tab decides the grid's row count: four rows on tab 2 and seven on tab 0.
    view.RatingTabs()->setCurrentIndex(2);
    EXPECT_EQ(view.ResultGrid()->rowCount(), 4);
    EXPECT_EQ(ResultText(0, 0), "  0.40 以上");
    EXPECT_EQ(ResultText(0, 1), "  优秀");
    view.RatingTabs()->setCurrentIndex(0);
    EXPECT_EQ(view.ResultGrid()->rowCount(), 7);
    EXPECT_EQ(ResultText(0, 1), "  1");
    EXPECT_EQ(ResultText(6, 0), "  (< 0,0.5)");

    view.DataTabs()->setCurrentIndex(0);
    EXPECT_EQ(view.ShownSheet(), &view.Sheet());
    // On the source tab the result panel is hidden and Curve is off, though the result is kept.
    EXPECT_TRUE(view.ResultPanel()->isHidden());
    EXPECT_FALSE(Act("ac_Curve")->isEnabled());

    // Editing the data again discards the result.
    typing = nullptr;
    Act("ac_Edit")->trigger();
    EXPECT_FALSE(BaseStatsResult());
    EXPECT_EQ(view.DataTabs()->count(), 1);
    EXPECT_TRUE(Act("ac_Compute")->isEnabled());
    EXPECT_EQ(ResultText(0, 1), "");
}

TEST_F(ItemAnalysisView, BadCellIsReportedAndNoResultMade)
{
    EditWith({{"", "1~1", "2~1"}, {"a", "1", "1"}, {"b", "", "1"}});
    Act("ac_Compute")->trigger();
    // Row "b" has a blank in column B of sheet row 3, so B3 is reported and Cell(1, 2) turns red.
    // No result or tab is made, and the grid stays enabled.
    EXPECT_EQ(prompt.Shown, QStringList{"warning:B3:数据不合法"});
    EXPECT_FALSE(BaseStatsResult());
    EXPECT_EQ(view.Sheet().Cell(1, 2).Font.Color, clRed);
    EXPECT_TRUE(Act("ac_Compute")->isEnabled());
    EXPECT_EQ(view.DataTabs()->count(), 1);
    EXPECT_TRUE(view.Grid()->isEnabled());
}

TEST_F(ItemAnalysisView, OneItemShowsDashWithoutColour)
{
    EditWith({{"", "1~1"}, {"a", "1"}, {"b", "0"}});
    Act("ac_Compute")->trigger();
    // A single item gives a dash and a brush with no colour. Switching rating tabs away and back
    // shows the dash with two leading spaces.
    EXPECT_EQ(ResultText(0, 1), " —");
    EXPECT_EQ(view.ResultGrid()->item(0, 1)->foreground().style(), Qt::NoBrush);
    view.RatingTabs()->setCurrentIndex(1);
    view.RatingTabs()->setCurrentIndex(0);
    EXPECT_EQ(ResultText(0, 1), "  —");
}

TEST_F(ItemAnalysisView, EditOnTheResultTabOpensAPrintCopy)
{
    EditWith(kFourStudents);
    Act("ac_Compute")->trigger();
    const TSheet before = view.Sheet();
    // On the result tab the editor gets a copy headed 题号. Changing it leaves both the source sheet
    // and Sheet1 as they were.
    typing = [](TSheet &sheet) { sheet.SetText(0, 1, "changed"); };
    Act("ac_Edit")->trigger();
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_EQ(edited[1].Name(), "TempSheet");
    EXPECT_EQ(edited[1].DisplayText(0, 0), "题号");
    EXPECT_TRUE(view.Sheet() == before);
    EXPECT_EQ(view.Sheet1().DisplayText(0, 1), "2");
    EXPECT_TRUE(BaseStatsResult());
}

TEST_F(ItemAnalysisView, ComputeRestoresTheNameAndTitleColumnWidths)
{
    const struct {
        int items;
        int titleWidth;   // expected after the computation
    } cases[] = {{3, 50}, {26, 28}};   // more than 25 columns also restore the title column
    for (const auto &c : cases) {
        typing = [&](TSheet &sheet) {
            for (int j = 1; j <= c.items; ++j) {
                sheet.SetText(j, 0, QString("%1~1").arg(j));
                sheet.SetText(j, 1, "1");
                sheet.SetText(j, 2, "0");
            }
            sheet.SetColWidth(0, 20);
            sheet.SetColWidth(-1, 50);
        };
        Act("ac_Edit")->trigger();
        Act("ac_Compute")->trigger();
        EXPECT_EQ(view.Sheet().ColWidth(0), 38) << c.items;
        EXPECT_EQ(view.Sheet().ColWidth(-1), c.titleWidth) << c.items;
        // Clearing between cases starts each one from the default widths.
        Act("ac_Clear")->trigger();
    }
}

TEST_F(ItemAnalysisView, ClearEmptiesEverything)
{
    EditWith(kFourStudents);
    Act("ac_Compute")->trigger();
    Act("ac_Clear")->trigger();
    EXPECT_FALSE(BaseStatsResult());
    EXPECT_EQ(view.Sheet().RowCount(), 0);
    // Clearing restores a default column width of 31 and a title column of 28, as well as the
    // disabled actions.
    EXPECT_EQ(view.Sheet().DefaultColWidth(), 31);
    EXPECT_EQ(view.Sheet().ColWidth(-1), 28);
    EXPECT_TRUE(view.DataTabs()->isHidden());
    EXPECT_EQ(view.DataTabs()->count(), 0);
    EXPECT_TRUE(view.ResultPanel()->isHidden());
    EXPECT_EQ(view.ShownSheet(), &view.Sheet());
    for (const char *name : {"ac_Compute", "ac_Curve", "ac_Clear"})
        EXPECT_FALSE(Act(name)->isEnabled()) << name;
    EXPECT_EQ(ResultText(0, 1), "");
}

TEST_F(ItemAnalysisView, CurveWindowDrawsBothCurvesAndCopiesThem)
{
    // There are three items, 1, 12 and 附加. Only a scored 1 on item 12, giving the 0.33 point at x
    // = 12.
    EditWith({{"", "1~1", "12~1", "附加~1"}, {"a", "1", "1", "0"}, {"b", "1", "0", "0"}, {"c", "0", "0", "1"}});
    Act("ac_Compute")->trigger();
    bool ran = false;
    view.SetCurveRunner([&](TfrmBaseChart &w) {
        ran = true;
        EXPECT_EQ(w.objectName(), "frmBaseChart");
        EXPECT_EQ(w.windowTitle(), "试题曲线");
        w.show();
        EXPECT_EQ(w.Chart()->title(), "整卷试题难度编排曲线图");
        ASSERT_EQ(w.Line()->count(), 3);
        EXPECT_EQ(w.Points()->count(), 3);
        EXPECT_EQ(w.Line()->at(1), QPointF(12, 0.33));
        // The axis runs half a unit past the smallest and largest item numbers, so the end markers
        // fit inside the plot, as the loop below checks.
        EXPECT_EQ(w.BottomAxis()->min(), 0.5);
        EXPECT_EQ(w.BottomAxis()->max(), 12.5);
        // The points of items 1 and 12 lie whole inside the plot.
        const QRectF plot = w.Chart()->plotArea();
        for (const QPointF item : {w.Points()->at(0), w.Points()->at(1)}) {
            const QPointF at = w.Chart()->mapToPosition(item, w.Points());
            EXPECT_GE(at.x() - w.Points()->markerSize() / 2, plot.left()) << item.x();
            EXPECT_LE(at.x() + w.Points()->markerSize() / 2, plot.right()) << item.x();
        }
        EXPECT_EQ(w.Line()->color(), QColor(255, 0, 0));
        EXPECT_EQ(w.Points()->color(), QColor(0, 128, 0));
        EXPECT_EQ(w.Chart()->backgroundBrush().gradient()->stops().front().second, QColor(0xED, 0xF0, 0xFA));

        QApplication::clipboard()->clear();
        // Tab 1 switches to discrimination, and the third item, 附加, is plotted at x = 3. The
        // switch also leaves a picture on the clipboard.
        w.Tabs()->setCurrentIndex(1);
        EXPECT_EQ(w.Kind(), 1);
        EXPECT_EQ(w.Chart()->title(), "整卷试题区分度情况曲线图");
        EXPECT_EQ(w.Line()->at(2), QPointF(3, -1));
        EXPECT_FALSE(QApplication::clipboard()->pixmap().isNull());
        w.close();
    });
    Act("ac_Curve")->trigger();
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace fw
