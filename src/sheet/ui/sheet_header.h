#pragma once
// A table view's headers over a TSheetModel in Headers mode: the sheet's title rows (-2 above -1)
// across the top and its title columns (-2 left of -1) down the left side, each title cell with
// its own text (or default label), font, fill and borders, spans over title cells painted whole,
// and the corner cells where the title rows meet the title columns.

#include "sheet/sheet.h"

#include <QHeaderView>
#include <QPointer>

class QTableView;

namespace fw {

class TSheetHeader final : public QHeaderView {
    Q_OBJECT
public:
    explicit TSheetHeader(Qt::Orientation orientation, QWidget *parent = nullptr);
    // Text and lines are painted at this factor (the editor's zoom); the sizes come from the view.
    void SetZoom(double zoom);
    double Zoom() const { return m_zoom; }

    // The sheet shown, nullptr when the model is not a TSheetModel.
    const TSheet *Sheet() const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend void UseSheetHeaders(QTableView *view);
    // Offsets of the title lines across the header's depth (title row heights or title column
    // widths, scaled to the header's height or width); index 0 is the outer line.
    QVector<int> LineOffsets(int depth) const;
    void PaintTitleCell(QPainter *painter, const QRect &rect, const TSheet &sheet, const TCellRange &span,
                        bool highlighted) const;
    void PaintCorner(QWidget *corner) const;

    double m_zoom = 1.0;
    QPointer<QWidget> m_corner;
};

// Gives the view sheet headers, once; call before connecting to the view's header signals.
void UseSheetHeaders(QTableView *view);
// The depth of the title band: the heights of the shown title rows, the widths of the shown title
// columns (hidden lines take none).
int TitleRowsHeight(const TSheet &sheet);
int TitleColsWidth(const TSheet &sheet);

} // namespace fw
