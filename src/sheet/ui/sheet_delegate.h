#pragma once
// The one delegate that paints TSheet cells: fill, text in the cell's font, colour and alignment,
// borders per side, pictures. A merged range is painted once, from its first cell. A number wider than
// its cell is rounded to the decimals that fit, else shows as "#" filling it, never in part; a text
// wider than its cell runs on over the empty cells beside it (as its alignment points) and is
// clipped at the first that is not empty.

#include "sheet/sheet.h"

#include <QStyledItemDelegate>

namespace fw {

class TSheetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The sheet is not owned and must outlive the delegate.
    explicit TSheetDelegate(const TSheet *sheet, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The size the cell's content needs (for fitting a column or row to its content).
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // How a cell paints texts that run on: each cell the parts that fall inside it, its own and its
    // neighbours' (a view, which repaints any cell alone), or each text whole from its own cell,
    // over the empty cells it runs on into, which paint none of it (paper, where a text drawn in
    // parts would be read once for each part). Painted for a view (the option names a widget),
    // the delegate paints in parts.
    enum class TRunOn { Pieces, Whole };
    // Paints one cell (or merged range) of the sheet into rect; the view, the printout and the
    // preview all go through this. Whole runs are painted within the painter's clip.
    static void PaintCell(QPainter *painter, const QRect &rect, const TSheet &sheet, int col, int row,
                          TRunOn runOn = TRunOn::Pieces);

private:
    const TSheet *m_sheet;
};

} // namespace fw
