#pragma once
// The modal curve window "试题曲线": the item curves of a result sheet (item_curve.h); each drawing
// is copied to the clipboard as a picture.

#include "sheet/sheet.h"
#include "statistics/ui/item_curve.h"

#include <QDialog>

class QChartView;
class QTabBar;

namespace fw {

class TfrmBaseChart : public QDialog {
    Q_OBJECT
public:
    // resultSheet must outlive the window.
    explicit TfrmBaseChart(const TSheet &resultSheet, QWidget *parent = nullptr);

    // Kind 0: difficulty, 1: discrimination.
    void DrawCurve(int kind);
    int Kind() const { return m_kind; }

    QChart *Chart() const { return m_curve.Chart; }
    QChartView *ChartView() const { return m_view; }
    QLineSeries *Line() const { return m_curve.Line; }
    QScatterSeries *Points() const { return m_curve.Points; }
    QValueAxis *BottomAxis() const { return m_curve.AxisX; }
    QTabBar *Tabs() const { return m_tabs; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CopyToClipboard();

    const TSheet &m_sheet;
    int m_kind = -1;
    TCurveChart m_curve;
    QChartView *m_view;
    QTabBar *m_tabs;
};

} // namespace fw
