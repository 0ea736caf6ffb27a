/*
 * Shows the normal-curve sheet beside two charts. TValueTableView supplies the lookup edit, the
 * grid and the result; the constructor moves that body into the left half of a splitter and puts
 * the two charts on the right. The constructor draws the fixed curves once from the first 400
 * NormalCurveRows. Lookup, an override of the base view, parses a z, highlights its row and fills
 * the shaded areas, the verticals and the value mark. ClearExtras empties every series Lookup
 * fills and restores the bottom axis title, leaving the fixed curves in place.
 */
#include "tables/ui/normal_curve_view.h"

#include "foundation/number_format.h"
#include "foundation/ui/color_convert.h"
#include "shell/ui/table_highlight.h"
#include "tables/stats_table.h"
#include "tables/table_sheets.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLineEdit>
#include <QLineSeries>
#include <QLinearGradient>
#include <QScatterSeries>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

namespace fw {

namespace {

const QColor kFuchsia(255, 0, 255);

// A top-to-bottom brush; in ObjectBoundingMode, 0 and 1 are the top and bottom of whatever it
// fills, so one brush fits a chart of any size.
QBrush Gradient(TColor from, TColor to)
{
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, ToQColor(from));
    g.setColorAt(1, ToQColor(to));
    return QBrush(g);
}

// The range stays fixed and is never scaled to the data; the chart it is added to takes it over.
QValueAxis *FixedAxis(double from, double to, int ticks, const QString &format)
{
    auto *axis = new QValueAxis;
    axis->setRange(from, to);
    axis->setTickCount(ticks);
    axis->setLabelFormat(format);
    return axis;
}

// Adds the series to the chart before attaching it, and the axes must already be on that chart, so
// callers call addAxis first.
template <typename TSeries>
TSeries *NewSeries(const char *name, QChart *chart, QValueAxis *x, QValueAxis *y)
{
    auto *series = new TSeries;
    series->setObjectName(QLatin1String(name));
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
    return series;
}

// Only an upper line is set, so the area is filled from that line down to the x axis. The line is
// parented to the area and goes with it. It starts empty; Lookup fills it through `upper`.
QAreaSeries *NewArea(const char *name, QLineSeries *&upper, TColor color, QChart *chart, QValueAxis *x, QValueAxis *y)
{
    auto *area = new QAreaSeries;
    upper = new QLineSeries(area);   // an area series does not own its lines
    area->setUpperSeries(upper);
    area->setObjectName(QLatin1String(name));
    area->setBrush(ToQColor(color));
    area->setPen(Qt::NoPen);
    chart->addSeries(area);
    area->attachAxis(x);
    area->attachAxis(y);
    return area;
}

} // namespace

TfrmNCArea::TfrmNCArea(ITextClipboard &clipboard, QWidget *parent)
    : TValueTableView(QStringLiteral("frmNCArea"), QStringLiteral("正态曲线的面积(P)与纵线(Y)"), BuildNormalCurveSheet(),
                      "txtStand", QStringLiteral("变量"), clipboard, parent)
{
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setHandleWidth(1);
    // The body leaves the base layout before it is reparented into the splitter.
    MainLayout()->removeWidget(Body());
    Body()->setObjectName(QStringLiteral("pnlLeft"));
    Body()->setFixedWidth(289);
    Edit()->setFixedWidth(44);   // room for the result label in the narrow panel
    splitter->addWidget(Body());
    auto *right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("pnlRight"));
    splitter->addWidget(right);
    // Extra width goes to the charts; the left panel keeps its fixed 289 pixels.
    splitter->setStretchFactor(1, 1);
    MainLayout()->addWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);

    // The upper chart: the curve from 0 to 3.99 and the area up to the looked-up z.
    auto *upper = new QChart;
    upper->setTitle(QStringLiteral("正态曲线的面积(P)与纵线(Y)"));
    upper->setTitleBrush(Qt::black);
    upper->setBackgroundBrush(Gradient(0xFAF0ED, kResultLabelColor));
    upper->legend()->hide();
    // Kept in a member because Lookup and ClearExtras retitle it.
    FBottomAxis = FixedAxis(0, 3.99, 5, QStringLiteral("%.1f"));
    FBottomAxis->setTitleText(QStringLiteral("Z"));
    FBottomAxis->setTitleBrush(kFuchsia);
    auto *left = FixedAxis(0, 0.4, 5, QStringLiteral("%.5f"));
    left->setTitleText(QStringLiteral("Y"));
    left->setTitleBrush(kFuchsia);
    upper->addAxis(FBottomAxis, Qt::AlignBottom);
    upper->addAxis(left, Qt::AlignLeft);
    SeriesNCArea = NewArea("SeriesNCArea", FAreaUpper, 0x66FFB3, upper, FBottomAxis, left);
    SeriesNCLine = NewSeries<QLineSeries>("SeriesNCLine", upper, FBottomAxis, left);
    SeriesNCLine->setPen(QPen(Qt::red, 1));
    // The vertical from the curve down to the axis at the looked-up z; empty until Lookup.
    SeriesNCPoint = NewSeries<QLineSeries>("SeriesNCPoint", upper, FBottomAxis, left);
    SeriesNCPoint->setPen(QPen(Qt::red, 1));
    // One point at (z, Y); its label is the Y text Lookup sets as the labels format.
    SeriesNCMark1 = NewSeries<QScatterSeries>("SeriesNCMark1", upper, FBottomAxis, left);
    SeriesNCMark1->setMarkerSize(5);
    SeriesNCMark1->setColor(Qt::red);
    SeriesNCMark1->setBorderColor(Qt::blue);
    SeriesNCMark1->setPointLabelsVisible(true);
    SeriesNCMark1->setPointLabelsColor(Qt::blue);
    FChartNCArea = new QChartView(upper, right);
    FChartNCArea->setObjectName(QStringLiteral("ChartNCArea"));
    FChartNCArea->setRenderHint(QPainter::Antialiasing);
    // The mark's value label reaches past what the series repaints when its point goes: a cleared
    // chart repaints whole, or the label's end stays on the curve.
    FChartNCArea->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // The upper chart takes all the height left over by the lower chart's fixed 226 pixels.
    rightLayout->addWidget(FChartNCArea, 1);

    // The lower chart: the whole curve and the area between -z and z.
    auto *lower = new QChart;
    lower->setBackgroundBrush(Gradient(0xFDF7F2, 0xFAF0ED));
    lower->setBackgroundPen(Qt::NoPen);
    lower->legend()->hide();
    // With 9 ticks over -3.99..3.99 the step is 7.98 / 8 = 0.9975, and "%.0f" prints -3.99 as
    // "-4", -2.9925 as "-3" and 0 as "0", so the labels read as whole numbers.
    auto *allX = FixedAxis(-3.99, 3.99, 9, QStringLiteral("%.0f"));
    allX->setGridLineVisible(false);
    auto *allY = FixedAxis(0, 0.4, 5, QStringLiteral("%.2f"));
    // Hidden, but it still fixes the curve's scale at 0..0.4.
    allY->setVisible(false);
    lower->addAxis(allX, Qt::AlignBottom);
    lower->addAxis(allY, Qt::AlignLeft);
    SeriesNCAllArea = NewArea("SeriesNCAllArea", FAllAreaUpper, 0xFFF2E6, lower, allX, allY);
    SeriesNCAllLine = NewSeries<QLineSeries>("SeriesNCAllLine", lower, allX, allY);
    SeriesNCAllLine->setPen(QPen(ToQColor(clTeal), 1));
    // The verticals at z and -z that bound the lower shaded area.
    SeriesNCAllBorder1 = NewSeries<QLineSeries>("SeriesNCAllBorder1", lower, allX, allY);
    SeriesNCAllBorder2 = NewSeries<QLineSeries>("SeriesNCAllBorder2", lower, allX, allY);
    for (QLineSeries *border : {SeriesNCAllBorder1, SeriesNCAllBorder2})
        border->setPen(QPen(ToQColor(0x808040), 1));
    FChartAll = new QChartView(lower, right);
    FChartAll->setObjectName(QStringLiteral("ChartAll"));
    FChartAll->setFixedHeight(226);
    FChartAll->setRenderHint(QPainter::Antialiasing);
    rightLayout->addWidget(FChartAll);

    // The two full curves, once: the upper one as stairs, the lower one from -3.99 to 3.99.
    QList<QPointF> stairs, whole;
    // Row i gives (Z_i, Y_i) and (Z_{i+1}, Y_i), so the curve stays flat across each row's step
    // and rises or falls at the next Z; the last row has no next point: 799 points in all. The
    // loops need at least 400 rows.
    for (int i = 0; i < 400; ++i) {
        const TNormalCurveRow &r = NormalCurveRows[i];
        stairs << QPointF(r.Z, r.Y);
        if (i + 1 < 400)
            stairs << QPointF(NormalCurveRows[i + 1].Z, r.Y);
    }
    // The mirror half first, from -Z_399 to -Z_0, then the positive half, so x keeps growing along
    // the line; if Z_0 is 0 the point at 0 appears twice.
    for (int i = 399; i >= 0; --i)
        whole << QPointF(-NormalCurveRows[i].Z, NormalCurveRows[i].Y);
    for (int i = 0; i < 400; ++i)
        whole << QPointF(NormalCurveRows[i].Z, NormalCurveRows[i].Y);
    SeriesNCLine->replace(stairs);
    SeriesNCAllLine->replace(whole);
}

// Clears only what Lookup fills; SeriesNCLine and SeriesNCAllLine keep their curves.
void TfrmNCArea::ClearExtras()
{
    FAreaUpper->clear();
    FAllAreaUpper->clear();
    SeriesNCPoint->clear();
    SeriesNCMark1->clear();
    SeriesNCAllBorder1->clear();
    SeriesNCAllBorder2->clear();
    FBottomAxis->setTitleText(QStringLiteral("Z"));
    FBottomAxis->setTitleBrush(kFuchsia);
}

// Input that fails to parse, or a z with no row, returns at once and leaves the charts as they
// were.
void TfrmNCArea::Lookup(const QString &text, const QString &)
{
    double z = 0;
    if (!ParseFloat(text, z))
        return;
    const int row = FindNormalAreaRow(z);
    if (row < 0)
        return;
    HighlightTableRow(row, 2, Sheet(), *Grid());
    const TNormalCurveRow &hit = NormalCurveRows[row];
    QList<QPointF> area, all;
    // The upper area runs through the rows 0..row as straight segments, not as the stairs of
    // SeriesNCLine.
    for (int k = 0; k <= row; ++k)
        area << QPointF(NormalCurveRows[k].Z, NormalCurveRows[k].Y);
    // For row 2 `all` becomes (-Z2,Y2), (-Z1,Y1), (-Z0,Y0) followed by the three points of `area`:
    // one symmetric outline from -z to z.
    for (int k = row; k >= 0; --k)
        all << QPointF(-NormalCurveRows[k].Z, NormalCurveRows[k].Y);
    all << area;
    FAreaUpper->replace(area);
    FAllAreaUpper->replace(all);
    SeriesNCPoint->replace({QPointF(hit.Z, hit.Y), QPointF(hit.Z, 0)});
    SeriesNCAllBorder1->replace({QPointF(hit.Z, hit.Y), QPointF(hit.Z, 0)});
    SeriesNCAllBorder2->replace({QPointF(-hit.Z, hit.Y), QPointF(-hit.Z, 0)});
    // The labels format is plain text with no point placeholder, so it is set before the point
    // arrives and shows the formatted Y as it stands.
    SeriesNCMark1->setPointLabelsFormat(FormatFloat(QStringLiteral("#,##0.00000"), hit.Y));
    SeriesNCMark1->replace({QPointF(hit.Z, hit.Y)});
    const QString y = FormatFloat(QStringLiteral("0.00000"), hit.Y);
    const QString p = FormatFloat(QStringLiteral("0.00000"), hit.P);
    // The axis title carries P in red until ClearExtras restores "Z".
    FBottomAxis->setTitleText(QStringLiteral("面积 = ") + p);
    FBottomAxis->setTitleBrush(Qt::red);
    // A short text of Y and P, and a longer one that also gives Z to two decimals.
    ShowResult(row, 2, QStringLiteral("Y = ") + y + QStringLiteral("  P = ") + p,
               QStringLiteral("Z=") + FormatFloat(QStringLiteral("0.00"), hit.Z) + QStringLiteral("  纵线(Y)=") + y
                   + QStringLiteral("  面积(P)=") + p);
}

} // namespace fw
