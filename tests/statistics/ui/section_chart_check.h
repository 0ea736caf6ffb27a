#pragma once
// Reading back what a section chart shows: the texts and squares of its legend and pie shares, in
// the view's coordinates, and the checks that they are readable.

#include "statistics/general_stats_summary.h"

#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QStringList>

#include <vector>

#include <gtest/gtest.h>

namespace fw::test {

struct TShownText {
    QString Text;
    QRectF Box;
    const QGraphicsSimpleTextItem *Item;
};

// The item of the chart with this name ("SectionLegend", "PieShares"), or none.
inline const QGraphicsObject *ChartItem(const QChartView &view, const char *name)
{
    for (const QGraphicsItem *item : view.chart()->childItems())
        if (const QGraphicsObject *o = item->toGraphicsObject(); o && o->objectName() == QLatin1String(name))
            return o;
    return nullptr;
}

// The chart view shows its scene unmoved: scene coordinates are the view's.
inline QRectF InView(const QChartView &view, const QGraphicsItem *item)
{
    EXPECT_EQ(view.mapFromScene(QPointF(0, 0)), QPoint(0, 0));
    return item->sceneBoundingRect();
}

// The visible texts of a chart item, in its order.
inline std::vector<TShownText> ItemTexts(const QChartView &view, const char *name)
{
    std::vector<TShownText> texts;
    if (const QGraphicsObject *o = ChartItem(view, name))
        for (const QGraphicsItem *child : o->childItems())
            if (auto *t = dynamic_cast<const QGraphicsSimpleTextItem *>(child); t && t->isVisible())
                texts.push_back({t->text(), InView(view, t), t});
    return texts;
}

inline std::vector<QRectF> LegendSquares(const QChartView &view)
{
    std::vector<QRectF> squares;
    if (const QGraphicsObject *o = ChartItem(view, "SectionLegend"))
        for (const QGraphicsItem *child : o->childItems())
            if (auto *r = dynamic_cast<const QGraphicsRectItem *>(child))
                squares.push_back(InView(view, r));
    return squares;
}

// What the legend should say of each section.
inline QStringList LegendCaptions(const std::vector<TSectionBar> &bars, bool shares)
{
    QStringList captions;
    for (std::size_t i = 0; i < bars.size(); ++i)
        captions << bars[i].Label + (shares ? QLatin1Char(' ') + PieSliceLabel(bars, i) : QString());
    return captions;
}

// Boxes whole inside the view that do not overlap one another.
inline void ExpectInsideAndApart(const QChartView &view, const std::vector<TShownText> &texts)
{
    const QRectF shown = view.viewport()->rect();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].Text.toStdString());
        EXPECT_TRUE(shown.contains(texts[i].Box));
        // Drawn unshortened in its own font.
        EXPECT_LE(QFontMetricsF(texts[i].Item->font()).horizontalAdvance(texts[i].Text), texts[i].Box.width() + 0.5);
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(texts[i].Box.intersects(texts[j].Box)) << texts[j].Text.toStdString();
    }
}

// The legend shows these captions whole, inside the view, each with its square, apart from each
// other and from the plot.
inline void ExpectLegendReadable(const QChartView &view, const QStringList &captions)
{
    const std::vector<TShownText> texts = ItemTexts(view, "SectionLegend");
    QStringList shown;
    for (const TShownText &t : texts)
        shown << t.Text;
    EXPECT_EQ(shown, captions);
    ExpectInsideAndApart(view, texts);
    const QRectF plot = view.chart()->mapRectToScene(view.chart()->plotArea());
    EXPECT_FALSE(plot.isEmpty());
    const std::vector<QRectF> squares = LegendSquares(view);
    ASSERT_EQ(squares.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].Text.toStdString());
        EXPECT_FALSE(texts[i].Box.intersects(plot));
        EXPECT_FALSE(squares[i].intersects(plot));
        EXPECT_TRUE(QRectF(view.viewport()->rect()).contains(squares[i]));
        for (std::size_t j = 0; j < texts.size(); ++j)
            EXPECT_FALSE(squares[i].intersects(texts[j].Box)) << texts[j].Text.toStdString();
    }
}

} // namespace fw::test
