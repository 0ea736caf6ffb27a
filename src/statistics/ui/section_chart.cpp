#include "statistics/ui/section_chart.h"

#include "foundation/ui/color_convert.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>

namespace fw {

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
            slice->setLabelVisible(bars[i].Count > 0);
            slice->setLabelArmLengthFactor(0);
        }
        chart->addSeries(series);
        chart->legend()->hide();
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
