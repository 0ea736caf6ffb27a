/*
 * Sets up and draws the item curves on QCharts. SetUpCurveChart adds a line series and a scatter
 * series that share an x axis with a tick on each item from 1, plus a y axis. DrawItemCurve fills
 * both series with the same points and styles them from a TCurveLook. It also sets the axis ranges
 * and a vertical gradient background. The report look starts from the window look and changes the
 * title, the point colour, a line width of 2 and a fixed y range of 0 to 1. ItemCurvePicture draws
 * the report look on an offscreen view and grabs it at the given size.
 */
#include "statistics/ui/item_curve.h"

#include "foundation/ui/color_convert.h"
#include "statistics/ui/section_chart.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>

namespace fw {

TCurveLook CurveWindowLook(int kind)
{
    TCurveLook look;
    // Kind 1 is discrimination; every other kind is difficulty.
    if (kind == 1) {
        look.Title = QStringLiteral("整卷试题区分度情况曲线图");
        look.From = 0xEBEBD8;
        look.To = 0xD5D5A8;
    } else {
        look.Title = QStringLiteral("整卷试题难度编排曲线图");
        look.From = 0xFAF0ED;
        look.To = 0xF3DED6;
    }
    return look;
}

TCurveLook CurveReportLook(int kind)
{
    TCurveLook look = CurveWindowLook(kind);
    look.Title = kind == 1 ? QStringLiteral("整卷试题区分度情况动态曲线") : QStringLiteral("整卷试题难度编排动态曲线");
    look.PointColor = 0x80FF80;
    // The picture is shown small in the document.
    look.LineWidth = 2;
    look.UnitAxis = true;
    return look;
}

TCurveChart SetUpCurveChart(QChart *chart)
{
    TCurveChart c;
    c.Chart = chart;
    chart->legend()->hide();
    // The gradient fills the whole drawing, corners included.
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setMargins(QMargins(4, 2, 8, 2));
    c.Line = new QLineSeries;
    c.Line->setColor(ToQColor(clRed));
    c.Points = new QScatterSeries;
    c.Points->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    chart->addSeries(c.Line);
    chart->addSeries(c.Points);

    c.AxisX = new QValueAxis;
    c.AxisX->setTickType(QValueAxis::TicksDynamic);
    // Anchor 1 with an interval of 1 puts a labelled tick on each whole item number.
    c.AxisX->setTickAnchor(1);
    c.AxisX->setTickInterval(1);
    c.AxisX->setLabelFormat("%d");
    c.AxisX->setMin(1);
    c.AxisY = new QValueAxis;
    // Cut labels would read "...": a chart this low leaves the axis too little room by its own count.
    c.AxisY->setTruncateLabels(false);
    chart->addAxis(c.AxisX, Qt::AlignBottom);
    chart->addAxis(c.AxisY, Qt::AlignLeft);
    for (QAbstractSeries *s : {static_cast<QAbstractSeries *>(c.Line), static_cast<QAbstractSeries *>(c.Points)}) {
        s->attachAxis(c.AxisX);
        s->attachAxis(c.AxisY);
    }
    return c;
}

void DrawItemCurve(const TCurveChart &c, const TItemCurve &curve, const TCurveLook &look)
{
    c.Line->clear();
    c.Points->clear();
    // The y range starts at 0 to 1 and only widens. For example, points from 0.3 to 0.8 keep 0 to
    // 1, and a point at -0.2 gives -0.2 to 1.
    double low = 0, high = 1;
    for (const QPointF &p : curve.Points) {
        c.Line->append(p);
        c.Points->append(p);
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    QPen pen = c.Line->pen();
    pen.setWidthF(look.LineWidth);
    c.Line->setPen(pen);
    c.Points->setMarkerSize(look.PointSize);
    c.Points->setColor(ToQColor(look.PointColor));
    c.Points->setBorderColor(ToQColor(look.PointColor));
    // Half a step beyond the first and the last item, so their points show whole; the labels stay
    // on the items 1 to n.
    c.AxisX->setRange(0.5, std::max(1, curve.AxisMax) + 0.5);
    if (look.UnitAxis) {
        c.AxisY->setTickType(QValueAxis::TicksFixed);
        // Eleven fixed ticks over 0 to 1 fall in steps of 0.1.
        c.AxisY->setTickCount(11);
        c.AxisY->setLabelFormat("%.1f");
        c.AxisY->setRange(0, 1);
    } else {
        c.AxisY->setRange(low, high);
    }

    c.Chart->setTitle(look.Title);
    // In ObjectBoundingMode, 0 to 1 spans the chart's whole height, so From fills the top and To
    // fills the bottom.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, ToQColor(look.From));
    gradient.setColorAt(1, ToQColor(look.To));
    c.Chart->setBackgroundBrush(gradient);
}

TPicture ItemCurvePicture(const TSheet &resultSheet, int kind, const QSize &size)
{
    // The view is local and is destroyed on return, so the picture is grabbed before that.
    QChartView view;
    view.setRenderHint(QPainter::Antialiasing);
    view.setFrameShape(QFrame::NoFrame);
    const TCurveChart chart = SetUpCurveChart(view.chart());
    // Small labels: eleven of them share the picture's 206 pixels.
    QFont font = view.font();
    font.setPixelSize(10);
    chart.AxisX->setLabelsFont(font);
    chart.AxisY->setLabelsFont(font);
    // Setting a point size after the pixel size gives the title its own 9-point bold font.
    font.setPointSize(9);
    font.setBold(true);
    chart.Chart->setTitleFont(font);
    DrawItemCurve(chart, ItemCurvePoints(resultSheet, kind), CurveReportLook(kind));
    return GrabChartPicture(view, size);
}

} // namespace fw
