#include "statistics/ui/section_chart.h"

#include "foundation/ui/color_convert.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsObject>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QPieSeries>
#include <QPen>
#include <QPieSlice>
#include <QValueAxis>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fw {

namespace {

// Room the plot keeps from the chart's edges on the sides the legend leaves free.
const QMargins kPlotMargins(12, 20, 12, 12);

// An item of a chart drawn by its children and gone with the series it belongs to.
class TSeriesItem : public QGraphicsObject {
public:
    TSeriesItem(QChart *chart, QAbstractSeries *series, const QString &name) : QGraphicsObject(chart), FChart(chart)
    {
        setObjectName(name);
        connect(series, &QObject::destroyed, this, [this] { delete this; });
    }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

protected:
    QChart *FChart;
};

// The shares of a pie, each just outside the middle of its slice with no leader line (the series'
// own outside labels hang on lines); shares that would overlap move apart along the pie. The pie
// is sized so that the shares fit the plot area. An item of the chart that goes with the series.
class TPieLabels final : public TSeriesItem {
public:
    TPieLabels(QChart *chart, QPieSeries *series) : TSeriesItem(chart, series, QStringLiteral("PieShares")), FSeries(series)
    {
        for (QPieSlice *slice : series->slices()) {
            if (slice->value() <= 0)
                continue;
            auto *label = new QGraphicsSimpleTextItem(slice->label(), this);
            label->setFont(slice->labelFont());
            FLabels.push_back({label, slice});
        }
        connect(chart, &QChart::plotAreaChanged, this, &TPieLabels::Place);
        Place();
    }

private:
    struct TSpot {
        QGraphicsSimpleTextItem *Item;
        QSizeF Size;
        double Top;
    };

    void Place()
    {
        constexpr double gap = 6;
        const QRectF area = FChart->plotArea();
        QSizeF widest;
        for (const auto &[label, slice] : FLabels)
            widest = widest.expandedTo(label->boundingRect().size());
        // The pie as large as the shares leave room for; the series centres it in the plot area.
        const double side = std::min(area.width(), area.height());
        if (side > 0) {
            const double fit = std::min(area.width() / 2 - widest.width(), area.height() / 2 - widest.height()) - gap;
            FSeries->setPieSize(std::clamp(2 * fit / side, 0.2, 0.9));
        }
        const QPointF centre(area.left() + area.width() * FSeries->horizontalPosition(),
                             area.top() + area.height() * FSeries->verticalPosition());
        const double radius = side * FSeries->pieSize() / 2 + gap;

        // Each share at the middle of its slice, towards the side the slice faces (0 degrees is
        // at the top, clockwise); the right half's shares start at the circle, the left's end there.
        std::vector<TSpot> sides[2];
        for (const auto &[label, slice] : FLabels) {
            const double angle = qDegreesToRadians(slice->startAngle() + slice->angleSpan() / 2);
            const QSizeF size = label->boundingRect().size();
            const double y = centre.y() - radius * std::cos(angle);
            sides[std::sin(angle) >= 0 ? 0 : 1].push_back({label, size, std::cos(angle) >= 0 ? y - size.height() : y});
        }
        for (int half = 0; half < 2; ++half) {
            std::vector<TSpot> &spots = sides[half];
            std::stable_sort(spots.begin(), spots.end(), [](const TSpot &a, const TSpot &b) { return a.Top < b.Top; });
            // Apart from top to bottom, then back up from the plot's bottom edge.
            for (std::size_t k = 1; k < spots.size(); ++k)
                spots[k].Top = std::max(spots[k].Top, spots[k - 1].Top + spots[k - 1].Size.height());
            for (std::size_t k = spots.size(); k-- > 0;) {
                const double limit = k + 1 < spots.size() ? spots[k + 1].Top : area.bottom();
                spots[k].Top = std::min(spots[k].Top, limit - spots[k].Size.height());
            }
            // Each share as close to the circle as its height above or below the centre allows.
            for (const TSpot &spot : spots) {
                const double bottom = spot.Top + spot.Size.height();
                const double dy = spot.Top <= centre.y() && bottom >= centre.y()
                                      ? 0
                                      : std::min(std::abs(spot.Top - centre.y()), std::abs(bottom - centre.y()));
                const double dx = std::sqrt(std::max(0.0, radius * radius - dy * dy));
                spot.Item->setPos(half == 0 ? centre.x() + dx : centre.x() - dx - spot.Size.width(), spot.Top);
            }
        }
    }

    struct TLabel {
        QGraphicsSimpleTextItem *Item;
        QPieSlice *Slice;
    };
    QPieSeries *FSeries;
    std::vector<TLabel> FLabels;
};

// The legend of the sections: a colour square and a text per section, in one or more columns
// beside the plot where they fit the chart's height, else in rows below it. The plot gives up
// the room by the chart's margins, so the texts stay whole. An item of the chart that goes with
// the series.
class TSectionLegend final : public TSeriesItem {
public:
    TSectionLegend(QChart *chart, QAbstractSeries *series, const std::vector<TSectionBar> &bars, TLegendText text)
        : TSeriesItem(chart, series, QStringLiteral("SectionLegend"))
    {
        const QFont font = chart->legend()->font();
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const QColor color = ToQColor(bars[i].Color);
            auto *marker = new QGraphicsRectItem(this);
            marker->setBrush(color);
            marker->setPen(QPen(color.darker(130), 0));
            QString caption = bars[i].Label;
            if (text == TLegendText::LabelAndShare)
                caption += QLatin1Char(' ') + PieSliceLabel(bars, i);
            auto *label = new QGraphicsSimpleTextItem(caption, this);
            label->setFont(font);
            label->setBrush(chart->legend()->labelColor());
            FEntries.push_back({marker, label});
        }
        // The legend's room must not make the chart larger than its view: the view would cut it.
        chart->setMinimumSize(0, 0);
        connect(chart, &QGraphicsWidget::geometryChanged, this, &TSectionLegend::Place);
        Place();
    }

private:
    void Place()
    {
        if (FEntries.empty())
            return;
        constexpr double pad = 6, gap = 4, columnGap = 10;
        const QFontMetricsF metrics(FEntries.front().Label->font());
        const double line = std::ceil(metrics.height()) + 2;
        const double square = std::round(metrics.height() * 0.6);
        double widest = 0;
        for (const TEntry &e : FEntries)
            widest = std::max(widest, e.Label->boundingRect().width());
        const double entry = square + gap + std::ceil(widest);
        const int n = int(FEntries.size());

        qreal left = 0, top = 0, right = 0, bottom = 0;
        FChart->layout()->getContentsMargins(&left, &top, &right, &bottom);
        const QRectF inner = FChart->rect().adjusted(left, top, -right, -bottom);
        if (inner.isEmpty())
            return;
        const auto width = [&](int columns) { return columns * entry + (columns - 1) * columnGap; };
        // Beside: the fewest columns whose rows fit the height, within less than half the width.
        int columns = 0, rows = 0;
        for (int c = 1; c <= n && columns == 0; ++c) {
            const int r = (n + c - 1) / c;
            if (r * line <= inner.height() - 2 * pad && width(c) <= inner.width() * 0.45) {
                columns = c;
                rows = r;
            }
        }
        const bool beside = columns > 0;
        if (!beside) {
            columns = std::clamp(int((inner.width() - 2 * pad + columnGap) / (entry + columnGap)), 1, n);
            rows = (n + columns - 1) / columns;
        }
        const QSizeF size(width(columns), rows * line);
        QMargins margins = kPlotMargins;
        if (beside)
            margins.setRight(int(std::ceil(size.width() + 2 * pad)));
        else
            margins.setBottom(int(std::ceil(size.height() + 2 * pad)));
        FChart->setMargins(margins);

        const QPointF origin = beside ? QPointF(inner.right() - pad - size.width(), inner.center().y() - size.height() / 2)
                                      : QPointF(inner.center().x() - size.width() / 2, inner.bottom() - pad - size.height());
        for (int i = 0; i < n; ++i) {
            // Down the columns beside the plot, along the rows below it.
            const int column = beside ? i / rows : i % columns;
            const int row = beside ? i % rows : i / columns;
            const double x = std::round(origin.x() + column * (entry + columnGap));
            const double y = std::round(origin.y() + row * line);
            const TEntry &e = FEntries[std::size_t(i)];
            e.Marker->setRect(x, y + std::round((line - square) / 2), square, square);
            e.Label->setPos(x + square + gap, y + (line - e.Label->boundingRect().height()) / 2);
        }
    }

    struct TEntry {
        QGraphicsRectItem *Marker;
        QGraphicsSimpleTextItem *Label;
    };
    std::vector<TEntry> FEntries;
};

} // namespace

TScoreChartView::TScoreChartView(QWidget *parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("ChartScoreStats"));
    setRenderHint(QPainter::Antialiasing);
}

void TScoreChartView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QChartView::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}

void FillSectionChart(QChart *chart, const std::vector<TSectionBar> &bars, bool pie, TLegendText legend)
{
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->legend()->hide();
    if (pie) {
        auto *series = new QPieSeries(chart);
        series->setObjectName(QStringLiteral("SeriesScoreStats"));
        for (std::size_t i = 0; i < bars.size(); ++i) {
            QPieSlice *slice = series->append(PieSliceLabel(bars, i), bars[i].Count);
            slice->setColor(ToQColor(bars[i].Color));
            slice->setLabelVisible(false);
        }
        chart->addSeries(series);
        new TSectionLegend(chart, series, bars, legend);
        new TPieLabels(chart, series);
        return;
    }
    auto *series = new QBarSeries(chart);
    series->setObjectName(QStringLiteral("SeriesScoreStats"));
    series->setBarWidth(1.0);
    for (const TSectionBar &bar : bars) {
        auto *set = new QBarSet(bar.Label, series);
        set->append(bar.Count);
        QLinearGradient gradient(0, 0, 1, 0);
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        const QColor color = ToQColor(bar.Color);
        gradient.setColorAt(0, color.lighter(150));
        gradient.setColorAt(1, color);
        set->setBrush(gradient);
        set->setLabelColor(Qt::black);
        series->append(set);
    }
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);
    // A hidden axis from 0 that leaves room above the highest bar for its count.
    int highest = 1;
    for (const TSectionBar &bar : bars)
        highest = std::max(highest, bar.Count);
    auto *axis = new QValueAxis;
    axis->setRange(0, highest * 1.15);
    axis->setVisible(false);
    chart->addAxis(axis, Qt::AlignLeft);
    series->attachAxis(axis);
    new TSectionLegend(chart, series, bars, legend);
}

void ShowHidden(QChartView &view, const QSize &size)
{
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    view.show();
    // The chart lays itself out (and fits its labels) once the events of the show have run; the
    // legend's room asks for one more layout.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TPicture GrabChartPicture(QChartView &view, const QSize &size)
{
    ShowHidden(view, size);
    const QPixmap pixmap = view.grab();
    TPicture picture;
    QBuffer buffer(&picture.Data);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    picture.Width = pixmap.width();
    picture.Height = pixmap.height();
    return picture;
}

TPicture SectionChartPicture(const std::vector<TSectionBar> &bars, bool pie, const QSize &size, TLegendText legend)
{
    QChartView view;
    view.setRenderHint(QPainter::Antialiasing);
    FillSectionChart(view.chart(), bars, pie, legend);
    return GrabChartPicture(view, size);
}

} // namespace fw
