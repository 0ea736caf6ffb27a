#pragma once
// "正态曲线的面积(P)与纵线(Y)": the table of phi(z) and Phi(z) - 1/2 beside two charts of the normal
// curve; a looked-up z shades the area from 0 to z above and from -z to z below.

#include "tables/ui/value_table_view.h"

class QChartView;
class QLineSeries;
class QAreaSeries;
class QScatterSeries;
class QValueAxis;

namespace fw {

class TfrmNCArea final : public TValueTableView {
    Q_OBJECT
public:
    explicit TfrmNCArea(ITextClipboard &clipboard, QWidget *parent = nullptr);

    QChartView *ChartNCArea() const { return FChartNCArea; }
    QChartView *ChartAll() const { return FChartAll; }

protected:
    int ClearColumn() const override { return 2; }
    void ClearExtras() override;
    void Lookup(const QString &text, const QString &typed) override;

private:
    QChartView *FChartNCArea;
    QChartView *FChartAll;
    QLineSeries *FAreaUpper;      // the upper line of SeriesNCArea
    QAreaSeries *SeriesNCArea;
    QLineSeries *SeriesNCPoint;
    QLineSeries *SeriesNCLine;
    QScatterSeries *SeriesNCMark1;
    QLineSeries *FAllAreaUpper;
    QAreaSeries *SeriesNCAllArea;
    QLineSeries *SeriesNCAllLine;
    QLineSeries *SeriesNCAllBorder1;
    QLineSeries *SeriesNCAllBorder2;
    QValueAxis *FBottomAxis;
};

} // namespace fw
