#include "statistics/ui/section_chart.h"

#include "foundation/ui/color_convert.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QGraphicsObject>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QtMath>

#include <cmath>
#include <vector>

namespace fw {

namespace {

// The shares of a pie, each just outside the middle of its slice with no leader line (the series'
// own outside labels hang on lines). An item of the chart that keeps to the plot area and goes
// with the series.
class TPieLabels final : public QGraphicsObject {
public:
    TPieLabels(QChart *chart, QPieSeries *series) : QGraphicsObject(chart), FChart(chart), FSeries(series)
    {
        for (QPieSlice *slice : series->slices()) {
            if (slice->value() <= 0)
                continue;
            auto *label = new QGraphicsSimpleTextItem(slice->label(), this);
            label->setFont(slice->labelFont());
            FLabels.push_back({label, slice});
        }
        connect(chart, &QChart::plotAreaChanged, this, &TPieLabels::Place);
        connect(series, &QObject::destroyed, this, [this] { delete this; });
        Place();
    }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    void Place()
    {
        // The pie's centre and radius as the series lays them out; each share sits just outside the
        // middle of its slice, towards the side the slice faces (0 degrees is at the top, clockwise).
        const QRectF area = FChart->plotArea();
        const QPointF centre(area.left() + area.width() * FSeries->horizontalPosition(),
                             area.top() + area.height() * FSeries->verticalPosition());
        const double radius = std::min(area.width(), area.height()) * FSeries->pieSize() / 2 + 6;
        for (const auto &[label, slice] : FLabels) {
            const double angle = qDegreesToRadians(slice->startAngle() + slice->angleSpan() / 2);
            const QPointF at(centre.x() + radius * std::sin(angle), centre.y() - radius * std::cos(angle));
            const QRectF box = label->boundingRect();
            const double x = std::sin(angle) >= 0 ? at.x() : at.x() - box.width();
            const double y = std::cos(angle) >= 0 ? at.y() - box.height() : at.y();
            label->setPos(x, y);
        }
    }

    struct TLabel {
        QGraphicsSimpleTextItem *Item;
        QPieSlice *Slice;
    };
    QChart *FChart;
    QPieSeries *FSeries;
    std::vector<TLabel> FLabels;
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

void FillSectionChart(QChart *chart, const std::vector<TSectionBar> &bars, bool pie)
{
    chart->removeAllSeries();
    if (pie) {
        auto *series = new QPieSeries(chart);
        series->setObjectName(QStringLiteral("SeriesScoreStats"));
        for (std::size_t i = 0; i < bars.size(); ++i) {
            QPieSlice *slice = series->append(PieSliceLabel(bars, i), bars[i].Count);
            slice->setColor(ToQColor(bars[i].Color));
            slice->setLabelVisible(false);
        }
        chart->addSeries(series);
        chart->legend()->hide();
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
    chart->legend()->show();
}

TPicture GrabChartPicture(QChartView &view, const QSize &size)
{
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    view.show();
    // The chart lays itself out (and fits its labels) once the events of the show have run.
    QCoreApplication::processEvents();
    const QPixmap pixmap = view.grab();
    TPicture picture;
    QBuffer buffer(&picture.Data);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    picture.Width = pixmap.width();
    picture.Height = pixmap.height();
    return picture;
}

TPicture SectionChartPicture(const std::vector<TSectionBar> &bars, bool pie, const QSize &size)
{
    QChartView view;
    view.setRenderHint(QPainter::Antialiasing);
    FillSectionChart(view.chart(), bars, pie);
    return GrabChartPicture(view, size);
}

} // namespace fw
