// The section chart at the sizes its pictures and views have: a legend whose texts show whole
// beside or below the plot, and a pie whose shares stand outside their slices, apart from each
// other, without leader lines, and go with the series.

#include "gui_test_app.h"
#include "section_chart_check.h"
#include "statistics/ui/section_chart.h"

#include <QApplication>
#include <QPieSeries>
#include <QPieSlice>

#include <cmath>

#include <gtest/gtest.h>

namespace fw {
namespace {

using test::ItemTexts;

const std::vector<TSectionBar> kBars = {
    {QStringLiteral("0-59"), 2, 0x0000FF}, {QStringLiteral("60-79"), 0, 0x00FF00}, {QStringLiteral("80-100"), 3, 0xFF0000}};

// The longest labels of the default schemes, nine of them.
const std::vector<TSectionBar> kNine = {
    {QStringLiteral("0-49"), 5, 0xFF00FF},      {QStringLiteral("50-89"), 10, 0x000080},
    {QStringLiteral("90-99"), 5, 0x0000FF},     {QStringLiteral("100-109"), 20, 0x00FFFF},
    {QStringLiteral("110-119"), 30, 0x008000},  {QStringLiteral("120-129"), 40, 0x00FF00},
    {QStringLiteral("130-139"), 10, 0x808000},  {QStringLiteral("140-149"), 5, 0x800000},
    {QStringLiteral("150"), 3, 0xFF0000}};

// Small neighbouring slices: four shares of 3.91%.
const std::vector<TSectionBar> kSmallSlices = {
    {QStringLiteral("0-29"), 5, 0xFF00FF},  {QStringLiteral("30-59"), 5, 0x0000FF}, {QStringLiteral("60-69"), 20, 0x00FFFF},
    {QStringLiteral("70-79"), 40, 0x008000}, {QStringLiteral("80-89"), 48, 0x00FF00}, {QStringLiteral("90-99"), 5, 0x808000},
    {QStringLiteral("100"), 5, 0xFF0000}};

TEST(SectionChart, LegendTextsShowWholeAtEachPicturesSize)
{
    test::EnsureApplication();
    const struct {
        const char *Picture;
        QSize Size;
        bool Pie;
        TLegendText Text;
    } cases[] = {
        {"term report", {400, 280}, false, TLegendText::LabelAndShare},
        {"unit report, pie", {400, 280}, true, TLegendText::LabelAndShare},
        {"subject report", {350, 250}, false, TLegendText::Label},
        {"subject report, pie", {350, 250}, true, TLegendText::Label},
        {"subject report of a low chart: two columns", {350, 160}, false, TLegendText::Label},
        {"a narrow chart: rows below the plot", {220, 300}, false, TLegendText::LabelAndShare},
    };
    // The platform's default face, and a CJK face whose lines are higher and digits wider.
    const QFont shipped = QApplication::font();
    QFont cjk(QStringLiteral("Noto Sans CJK SC"));
    cjk.setPointSize(10);
    for (const QFont &font : {shipped, cjk}) {
        SCOPED_TRACE(font.family().toStdString());
        QApplication::setFont(font);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Picture);
            QChartView view;
            FillSectionChart(view.chart(), kNine, c.Pie, c.Text);
            ShowHidden(view, c.Size);
            test::ExpectLegendReadable(view, test::LegendCaptions(kNine, c.Text == TLegendText::LabelAndShare));
            EXPECT_FALSE(view.chart()->legend()->isVisible());
            if (c.Pie)
                test::ExpectInsideAndApart(view, ItemTexts(view, "PieShares"));
        }
    }
    QApplication::setFont(shipped);
}

TEST(SectionChart, TheLegendFollowsTheChartsSize)
{
    test::EnsureApplication();
    QChartView view;
    FillSectionChart(view.chart(), kNine, false, TLegendText::LabelAndShare);
    ShowHidden(view, {220, 300});
    const QStringList captions = test::LegendCaptions(kNine, true);
    const QRectF below = ItemTexts(view, "SectionLegend").front().Box;
    view.resize(500, 300);
    QApplication::processEvents();
    QApplication::processEvents();
    test::ExpectLegendReadable(view, captions);
    // Beside the plot now: the first text right of the plot's middle and above the last.
    const QRectF beside = ItemTexts(view, "SectionLegend").front().Box;
    EXPECT_GT(beside.left(), view.chart()->plotArea().right());
    EXPECT_LT(beside.top(), below.top());
}

TEST(SectionChart, SmallSlicesSharesStandApart)
{
    test::EnsureApplication();
    for (const QSize size : {QSize(400, 280), QSize(350, 250), QSize(350, 160)}) {
        SCOPED_TRACE(size.width() * 1000 + size.height());
        QChartView view;
        FillSectionChart(view.chart(), kSmallSlices, true);
        ShowHidden(view, size);
        const std::vector<test::TShownText> shares = ItemTexts(view, "PieShares");
        ASSERT_EQ(shares.size(), kSmallSlices.size());
        test::ExpectInsideAndApart(view, shares);
        // Neither on the legend.
        for (const test::TShownText &share : shares)
            for (const test::TShownText &text : ItemTexts(view, "SectionLegend"))
                EXPECT_FALSE(share.Box.intersects(text.Box)) << share.Text.toStdString();
    }
}

TEST(SectionChart, PieSharesStandOutsideTheirSlicesAndGoWithTheSeries)
{
    test::EnsureApplication();
    QChartView view;
    view.resize(400, 300);
    FillSectionChart(view.chart(), kBars, true);
    view.show();
    QApplication::processEvents();

    auto *pie = qobject_cast<QPieSeries *>(view.chart()->series().value(0));
    ASSERT_NE(pie, nullptr);
    for (const QPieSlice *slice : pie->slices())
        EXPECT_FALSE(slice->isLabelVisible()) << slice->label().toStdString();
    QStringList texts;
    const QRectF area = view.chart()->plotArea();
    const QPointF centre = area.center();
    const double radius = std::min(area.width(), area.height()) * pie->pieSize() / 2;
    for (const test::TShownText &share : ItemTexts(view, "PieShares")) {
        texts << share.Text;
        // The whole text lies outside the pie's circle.
        const QRectF box = share.Item->sceneBoundingRect();
        for (const QPointF corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
            const QPointF d = corner - centre;
            EXPECT_GT(std::hypot(d.x(), d.y()), radius) << share.Text.toStdString();
        }
    }
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("40%"), QStringLiteral("60%")}));

    // Bars in place of the pie, or the series removed by hand: no share or legend is left behind.
    FillSectionChart(view.chart(), kBars, false);
    EXPECT_TRUE(ItemTexts(view, "PieShares").empty());
    EXPECT_EQ(ItemTexts(view, "SectionLegend").size(), 3u);
    FillSectionChart(view.chart(), kBars, true);
    EXPECT_EQ(ItemTexts(view, "PieShares").size(), 2u);
    EXPECT_EQ(ItemTexts(view, "SectionLegend").size(), 3u);
    view.chart()->removeAllSeries();
    EXPECT_TRUE(ItemTexts(view, "PieShares").empty());
    EXPECT_TRUE(ItemTexts(view, "SectionLegend").empty());
}

} // namespace
} // namespace fw
