/*
 * A modal dialog that draws one item curve from the result sheet on a chart above a tab bar, which
 * switches between difficulty (0) and discrimination (1). The constructor draws the difficulty
 * curve. Each tab change redraws the chart, and each tab change or resize while visible copies the
 * chart as a picture to the clipboard.
 */
#include "statistics/ui/item_chart_window.h"

#include "foundation/clipboard_lock.h"
#include "statistics/item_sheet.h"
#include "statistics/ui/item_curve.h"

#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>
#include <QVBoxLayout>

namespace fw {

TfrmBaseChart::TfrmBaseChart(const TSheet &resultSheet, QWidget *parent)
    : QDialog(parent), m_sheet(resultSheet)
{
    setObjectName("frmBaseChart");
    setWindowTitle("试题曲线");
    setModal(true);
    resize(640, 440);

    m_curve = SetUpCurveChart(new QChart);
    m_view = new QChartView(m_curve.Chart);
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
    // Any kind other than 1 is drawn as difficulty.
    m_kind = kind == 1 ? 1 : 0;
    DrawItemCurve(m_curve, ItemCurvePoints(m_sheet, m_kind), CurveWindowLook(m_kind));
}

void TfrmBaseChart::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The difficulty curve is drawn again once the dialog shows.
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
    // White fills the pixmap before the view is painted over it.
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        m_view->render(&painter);
    }
    TClipboardGuard lock;
    QGuiApplication::clipboard()->setPixmap(picture);
}

} // namespace fw
