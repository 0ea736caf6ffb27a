#include "statistics/ui/item_chart_window.h"

#include "foundation/clipboard_lock.h"
#include "foundation/ui/color_convert.h"
#include "statistics/item_sheet.h"

#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineSeries>
#include <QPainter>
#include <QPixmap>
#include <QScatterSeries>
#include <QTabBar>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace fw {

namespace {

struct TCurveLook {
    const char *Title;
    TColor From;
    TColor To;
};

const TCurveLook kLooks[2] = {
    {"整卷试题难度编排曲线图", 0xFAF0ED, 0xF3DED6},
    {"整卷试题区分度情况曲线图", 0xEBEBD8, 0xD5D5A8},
};

} // namespace

TfrmBaseChart::TfrmBaseChart(const TSheet &resultSheet, QWidget *parent)
    : QDialog(parent), m_sheet(resultSheet)
{
    setObjectName("frmBaseChart");
    setWindowTitle("试题曲线");
    setModal(true);
    resize(640, 440);

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_line = new QLineSeries;
    m_line->setColor(ToQColor(clRed));
    m_points = new QScatterSeries;
    m_points->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    m_points->setMarkerSize(5);
    m_points->setColor(ToQColor(clGreen));
    m_points->setBorderColor(ToQColor(clGreen));
    m_chart->addSeries(m_line);
    m_chart->addSeries(m_points);

    m_axisX = new QValueAxis;
    m_axisX->setTickType(QValueAxis::TicksDynamic);
    m_axisX->setTickAnchor(1);
    m_axisX->setTickInterval(1);
    m_axisX->setLabelFormat("%d");
    m_axisX->setMin(1);
    m_axisY = new QValueAxis;
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);
    for (QAbstractSeries *s : {static_cast<QAbstractSeries *>(m_line), static_cast<QAbstractSeries *>(m_points)}) {
        s->attachAxis(m_axisX);
        s->attachAxis(m_axisY);
    }

    m_view = new QChartView(m_chart);
    m_view->setObjectName("Chart");
    m_view->setRenderHint(QPainter::Antialiasing);

    m_tabs = new QTabBar;
    m_tabs->setObjectName("tcCurve");
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->addTab("难度曲线");
    m_tabs->addTab("区分度曲线");

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_tabs);

    DrawCurve(0);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        DrawCurve(index);
        CopyToClipboard();
    });
}

void TfrmBaseChart::DrawCurve(int kind)
{
    m_kind = kind == 1 ? 1 : 0;
    const TItemCurve curve = ItemCurvePoints(m_sheet, m_kind);
    m_line->clear();
    m_points->clear();
    double low = 0, high = 1;
    for (const QPointF &p : curve.Points) {
        m_line->append(p);
        m_points->append(p);
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    m_axisX->setRange(1, std::max(2, curve.AxisMax));
    m_axisY->setRange(low, high);

    const TCurveLook &look = kLooks[m_kind];
    m_chart->setTitle(look.Title);
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, ToQColor(look.From));
    gradient.setColorAt(1, ToQColor(look.To));
    m_chart->setBackgroundBrush(gradient);
}

void TfrmBaseChart::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_tabs->currentIndex() == 0)
        DrawCurve(0);
}

void TfrmBaseChart::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (isVisible())
        CopyToClipboard();
}

void TfrmBaseChart::CopyToClipboard()
{
    QPixmap picture(m_view->size());
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        m_view->render(&painter);
    }
    TClipboardGuard lock;
    QGuiApplication::clipboard()->setPixmap(picture);
}

} // namespace fw
