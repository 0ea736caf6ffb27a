#pragma once
// The modal curve window "试题曲线": the difficulty and discrimination of each item of a result sheet
// as a red line with green points; each drawing is copied to the clipboard as a picture.

#include "sheet/sheet.h"

#include <QDialog>

class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QTabBar;
class QValueAxis;

namespace fw {

class TfrmBaseChart : public QDialog {
    Q_OBJECT
public:
    // resultSheet must outlive the window.
    explicit TfrmBaseChart(const TSheet &resultSheet, QWidget *parent = nullptr);

    // Kind 0: difficulty, 1: discrimination.
    void DrawCurve(int kind);
    int Kind() const { return m_kind; }

    QChart *Chart() const { return m_chart; }
    QChartView *ChartView() const { return m_view; }
    QLineSeries *Line() const { return m_line; }
    QScatterSeries *Points() const { return m_points; }
    QValueAxis *BottomAxis() const { return m_axisX; }
    QTabBar *Tabs() const { return m_tabs; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CopyToClipboard();

    const TSheet &m_sheet;
    int m_kind = -1;
    QChart *m_chart;
    QChartView *m_view;
    QLineSeries *m_line;
    QScatterSeries *m_points;
    QValueAxis *m_axisX;
    QValueAxis *m_axisY;
    QTabBar *m_tabs;
};

} // namespace fw
