#pragma once
// The one delegate that paints TSheet cells: fill, text in the cell's font, colour and alignment,
// borders per side, pictures. A merged range is painted once, from its first cell. A number wider than
// its cell shows as "#" filling it, never in part; a text is clipped.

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

    // Paints one cell (or merged range) of the sheet into rect; the view, the printout and the
    // preview all go through this.
    static void PaintCell(QPainter *painter, const QRect &rect, const TSheet &sheet, int col, int row);

private:
    const TSheet *m_sheet;
};

} // namespace fw
