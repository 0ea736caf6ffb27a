#include "sheet/ui/sheet_delegate.h"

#include "foundation/ui/color_convert.h"
#include "sheet/ui/sheet_look.h"
#include "sheet/ui/sheet_model.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>

namespace fw {

namespace {

constexpr int kPadding = 2;

QPixmap PictureOf(const TPicture &picture)
{
    const QString key = QStringLiteral("fw-sheet-picture-%1-%2").arg(qHash(picture.Data)).arg(picture.Data.size());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap.loadFromData(picture.Data);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

void DrawBorder(QPainter *painter, const TBorder &border, QPoint from, QPoint to)
{
    if (border.Style == TLineStyle::None)
        return;
    const int width = border.Style == TLineStyle::Thin ? 1 : border.Style == TLineStyle::Medium ? 2 : 3;
    QPen pen(ToQColor(border.Color == clNone ? clBlack : border.Color), width);
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    painter->drawLine(from, to);
}

// A number is shown whole or not at all: one wider than its room is drawn as the room filled with
// "#", as spreadsheets do.
QString NumberThatFits(const QFontMetrics &metrics, const QString &shown, int room)
{
    if (metrics.horizontalAdvance(shown) <= room)
        return shown;
    const int hash = metrics.horizontalAdvance(QLatin1Char('#'));
    return QString(hash > 0 ? std::max(room, 0) / hash : 0, QLatin1Char('#'));
}

} // namespace

TSheetDelegate::TSheetDelegate(const TSheet *sheet, QObject *parent) : QStyledItemDelegate(parent), m_sheet(sheet) {}

void TSheetDelegate::PaintCell(QPainter *painter, const QRect &rect, const TSheet &sheet, int col, int row)
{
    const TCellRange span = sheet.SpanAt(col, row);
    const TCellStyle &cell = sheet.StyleAt(span.Left, span.Top);
    const TCellKind kind = sheet.KindAt(span.Left, span.Top);
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);   // within the clip of the view or the printed page
    const TColor fill = SheetFill(sheet, span.Left, span.Top);
    if (fill != clNone)
        painter->fillRect(rect, ToQColor(fill));
    if (!cell.Picture.IsNull()) {
        const QPixmap pixmap = PictureOf(cell.Picture);
        if (!pixmap.isNull())
            painter->drawPixmap(rect.topLeft(), pixmap.scaled(rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        const bool title = span.Left < 0 || span.Top < 0;
        const bool hasValue = kind != TCellKind::Empty;
        QString text = hasValue || !title ? SheetLines(sheet.DisplayText(span.Left, span.Top))
                                          : SheetDefaultLabel(span.Left, span.Top);
        painter->setFont(SheetFont(cell.Font));
        const QRect room = rect.adjusted(kPadding, 1, -kPadding, -1);
        if (kind == TCellKind::Number)
            text = NumberThatFits(painter->fontMetrics(), text, room.width());
        painter->setPen(cell.Font.Color == clNone ? QColor(Qt::black) : ToQColor(cell.Font.Color));
        // Title cells centre what they hold unless aligned otherwise.
        const int align = !title ? int(SheetAlignment(cell, kind))
                          : !hasValue ? int(Qt::AlignCenter)
                          : cell.HAlign == THAlign::General
                              ? int((SheetAlignment(cell, kind) & Qt::AlignVertical_Mask) | Qt::AlignHCenter)
                              : int(SheetAlignment(cell, kind));
        painter->drawText(room, align, text);
    }
    // Borders: left and top of the first cell, right of the top-right one, bottom of the bottom-left one.
    const QRect &r = rect;
    DrawBorder(painter, cell.Borders[sdLeft], r.topLeft(), r.bottomLeft());
    DrawBorder(painter, cell.Borders[sdTop], r.topLeft(), r.topRight());
    DrawBorder(painter, sheet.StyleAt(span.Right, span.Top).Borders[sdRight], r.topRight(), r.bottomRight());
    DrawBorder(painter, sheet.StyleAt(span.Left, span.Bottom).Borders[sdBottom], r.bottomLeft(), r.bottomRight());
    // Diagonals of the first cell cross the whole span.
    if (cell.DiagonalUp.Style != TLineStyle::None || cell.DiagonalDown.Style != TLineStyle::None) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        DrawBorder(painter, cell.DiagonalUp, r.bottomLeft(), r.topRight());
        DrawBorder(painter, cell.DiagonalDown, r.topLeft(), r.bottomRight());
    }
    painter->restore();
}

// Sheet coordinates of an index of a TSheetModel (or the plain row and column of another model).
static std::pair<int, int> SheetPlace(const QModelIndex &index)
{
    if (const auto *m = qobject_cast<const TSheetModel *>(index.model()))
        return {m->SheetCol(index), m->SheetRow(index)};
    return {index.column(), index.row()};
}

void TSheetDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto [col, row] = SheetPlace(index);
    PaintCell(painter, option.rect, *m_sheet, col, row);
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, QColor(49, 106, 197, 60));
    if (option.state & QStyle::State_HasFocus) {
        painter->save();
        painter->setPen(QPen(QColor(Qt::black), 2));
        painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
        painter->restore();
    }
}

QSize TSheetDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto [col, row] = SheetPlace(index);
    const TCellStyle &cell = m_sheet->StyleAt(col, row);
    if (!cell.Picture.IsNull())
        return {cell.Picture.Width, cell.Picture.Height};
    if (m_sheet->KindAt(col, row) == TCellKind::Empty)
        return {0, 0};
    const QFontMetrics fm(SheetFont(cell.Font));
    const QSize text = fm.size(0, SheetLines(m_sheet->DisplayText(col, row)));
    return {text.width() + 2 * kPadding + 2, text.height() + 4};
}

} // namespace fw
