#pragma once
// The score-section chart of the statistics pages: gradient bars with their counts, or a pie
// with the shares.

#include "statistics/general_stats_summary.h"

#include <QChartView>

#include <vector>

namespace fw {

// The section chart; a double click asks to switch between bars and a pie.
class TScoreChartView final : public QChartView {
    Q_OBJECT
public:
    explicit TScoreChartView(QWidget *parent = nullptr);

signals:
    void DoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// Replaces the chart's series by one series "SeriesScoreStats" of the bars.
void FillSectionChart(QChart *chart, const std::vector<TSectionBar> &bars, bool pie);

} // namespace fw
