#pragma once
// The chart of a subject's score sections, as bars or as a pie, and its picture for the reports.

#include "sheet/sheet.h"
#include "statistics/general_stats_summary.h"

#include <QChartView>
#include <QSize>

#include <vector>

class QChart;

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

// What the legend says of a section: its label, or its label and then its share of all counts.
enum class TLegendText { Label, LabelAndShare };

// Replaces the chart's series with the sections as bars or a pie. The pie's shares stand just
// outside their slices without leader lines and apart from each other. The legend (the chart's
// item "SectionLegend", not the chart's own) stands beside the plot, or below it where the chart
// is too low, in room of its own, its texts whole. Both follow the chart's size and go with the
// series.
void FillSectionChart(QChart *chart, const std::vector<TSectionBar> &bars, bool pie,
                      TLegendText legend = TLegendText::Label);
// Shows a chart view hidden at the given size and lets it lay itself out.
void ShowHidden(QChartView &view, const QSize &size);
// A hidden chart view shown at the given size and grabbed, as a PNG picture.
TPicture GrabChartPicture(QChartView &view, const QSize &size);
// The chart drawn at the given size by a hidden chart view, as a PNG picture.
TPicture SectionChartPicture(const std::vector<TSectionBar> &bars, bool pie, const QSize &size,
                             TLegendText legend = TLegendText::Label);

} // namespace fw
