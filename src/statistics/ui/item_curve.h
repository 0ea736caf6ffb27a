#pragma once
// The item curve chart: the difficulty or discrimination of each item of a result sheet as a red
// line with green points over a gradient. The curve window and the Word reports draw it here.

#include "foundation/color.h"
#include "sheet/sheet.h"
#include "statistics/item_sheet.h"

#include <QSize>
#include <QString>

class QChart;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace fw {

struct TCurveLook {
    QString Title;
    TColor From = 0;   // the background gradient, top to bottom
    TColor To = 0;
    TColor PointColor = clGreen;
    qreal PointSize = 5;
    qreal LineWidth = 1;
    // The left axis from 0 to 1 in steps of 0.1; otherwise it covers 0..1 and every value.
    bool UnitAxis = false;
};

// Kind 0: difficulty, 1: discrimination.
TCurveLook CurveWindowLook(int kind);
TCurveLook CurveReportLook(int kind);

// The parts of a curve chart, made by SetUpCurveChart.
struct TCurveChart {
    QChart *Chart = nullptr;
    QLineSeries *Line = nullptr;
    QScatterSeries *Points = nullptr;
    QValueAxis *AxisX = nullptr;
    QValueAxis *AxisY = nullptr;
};

// Adds the two series and the two axes to an empty chart (no legend).
TCurveChart SetUpCurveChart(QChart *chart);
// Empties both series and draws the curve with its look; the bottom axis is labelled from 1 in
// steps of 1 up to the curve's AxisMax and runs half a step beyond both ends.
void DrawItemCurve(const TCurveChart &chart, const TItemCurve &curve, const TCurveLook &look);

// The report's curve of a result sheet, drawn by a hidden chart view, as a PNG picture.
inline const QSize kCurvePictureSize{555, 206};
TPicture ItemCurvePicture(const TSheet &resultSheet, int kind, const QSize &size = kCurvePictureSize);

} // namespace fw
