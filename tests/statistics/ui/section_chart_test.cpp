// The section chart's pie: its shares stand outside their slices without leader lines and go with
// the series.

#include "gui_test_app.h"
#include "statistics/ui/section_chart.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QPieSeries>
#include <QPieSlice>

#include <cmath>

#include <gtest/gtest.h>

namespace fw {
namespace {

const std::vector<TSectionBar> kBars = {
    {QStringLiteral("0-59"), 2, 0x0000FF}, {QStringLiteral("60-79"), 0, 0x00FF00}, {QStringLiteral("80-100"), 3, 0xFF0000}};

// The visible share texts of the chart and where they stand.
std::vector<const QGraphicsSimpleTextItem *> Shares(const QChart *chart)
{
    std::vector<const QGraphicsSimpleTextItem *> shares;
    for (const QGraphicsItem *item : chart->scene()->items())
        if (auto *text = dynamic_cast<const QGraphicsSimpleTextItem *>(item);
            text && text->isVisible() && text->text().endsWith(QLatin1Char('%')))
            shares.push_back(text);
    return shares;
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
    for (const QGraphicsSimpleTextItem *share : Shares(view.chart())) {
        texts << share->text();
        // The whole text lies outside the pie's circle.
        const QRectF box = share->sceneBoundingRect();
        for (const QPointF corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
            const QPointF d = corner - centre;
            EXPECT_GT(std::hypot(d.x(), d.y()), radius) << share->text().toStdString();
        }
    }
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("40%"), QStringLiteral("60%")}));

    // Bars in place of the pie, or the series removed by hand: no share is left behind.
    FillSectionChart(view.chart(), kBars, false);
    EXPECT_TRUE(Shares(view.chart()).empty());
    FillSectionChart(view.chart(), kBars, true);
    EXPECT_EQ(Shares(view.chart()).size(), 2u);
    view.chart()->removeAllSeries();
    EXPECT_TRUE(Shares(view.chart()).empty());
}

} // namespace
} // namespace fw
