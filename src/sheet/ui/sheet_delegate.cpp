#include "sheet/ui/sheet_delegate.h"

#include "foundation/number_format.h"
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

// What fits of a number in its room: the general form rounded to the decimals that fit, a number
// under a mask whole; else the room filled with "#", as spreadsheets do.
QString NumberThatFits(const QFontMetrics &metrics, const TSheet &sheet, int col, int row, const QString &shown, int room)
{
    auto fits = [&](const QString &text) { return metrics.horizontalAdvance(text) <= room; };
    const QString text = sheet.StyleAt(col, row).Format.isEmpty() ? FormatGeneralToFit(sheet.Cell(col, row).Number, fits)
                         : fits(shown)                            ? shown
                                                                  : QString();
    if (!text.isEmpty())
        return text;
    const int hash = metrics.horizontalAdvance(QLatin1Char('#'));
    return QString(hash > 0 ? std::max(room, 0) / hash : 0, QLatin1Char('#'));
}

int ShownWidth(const TSheet &sheet, int col) { return sheet.ColHidden(col) ? 0 : sheet.ColWidth(col); }

// Whether a text may run on across a cell: a data cell that shows nothing, holds no picture and is
// not merged; the blank columns the grid shows past the sheet's own are such cells too.
bool OpenToRunOn(const TSheet &sheet, int col, int row)
{
    return col >= 0 && row >= 0 && col < kMaxSheetCols && sheet.KindAt(col, row) == TCellKind::Empty
           && sheet.StyleAt(col, row).Picture.IsNull() && sheet.SpanAt(col, row).IsSingle();
}

// How far a cell looks for a text that runs on into it.
constexpr int kRunOnLimit = 1 << 14;   // pixels

// How a cell's text is laid out, for the screen and for paper alike.
struct TCellText {
    QString Text;
    QFont Font;
    int Align = 0;
    QRect Box;                 // where it is drawn, in the coordinates of the cell's rectangle
    int Before = 0, After = 0;   // the pixels it may show in left and right of the cell
};

// A number is rounded to fit or shown as "#"; a text too wide for its cell runs on over the empty
// cells beside it, up to the first that is not empty: to the right when aligned left, to the left
// when aligned right, both ways when centred. Merged cells and titles keep to themselves.
TCellText LayoutText(const QRect &rect, const TSheet &sheet, int col, int row)
{
    const TCellRange span = sheet.SpanAt(col, row);
    const TCellStyle &cell = sheet.StyleAt(span.Left, span.Top);
    const TCellKind kind = sheet.KindAt(span.Left, span.Top);
    const bool title = span.Left < 0 || span.Top < 0;
    const bool hasValue = kind != TCellKind::Empty;
    TCellText t;
    t.Text = hasValue || !title ? SheetLines(sheet.DisplayText(span.Left, span.Top)) : SheetDefaultLabel(span.Left, span.Top);
    t.Font = SheetFont(cell.Font);
    // Title cells centre what they hold unless aligned otherwise.
    t.Align = !title ? int(SheetAlignment(cell, kind))
              : !hasValue ? int(Qt::AlignCenter)
              : cell.HAlign == THAlign::General
                  ? int((SheetAlignment(cell, kind) & Qt::AlignVertical_Mask) | Qt::AlignHCenter)
                  : int(SheetAlignment(cell, kind));
    t.Box = rect.adjusted(kPadding, 1, -kPadding, -1);
    const QFontMetrics metrics(t.Font);
    if (kind == TCellKind::Number)
        t.Text = NumberThatFits(metrics, sheet, span.Left, span.Top, t.Text, t.Box.width());
    if (kind != TCellKind::Text || title || !span.IsSingle())
        return t;
    int width = 0;
    for (const QString &line : t.Text.split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(line));
    const int missing = width - t.Box.width();
    if (missing <= 0)
        return t;
    // The room won on one side, up to what is asked.
    auto runOn = [&](int step, int asked) {
        int won = 0;
        for (int c = col + step; won < asked && won < kRunOnLimit && OpenToRunOn(sheet, c, row); c += step)
            won += ShownWidth(sheet, c);
        return won;
    };
    const Qt::Alignment h = Qt::Alignment(t.Align) & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter) {
        const int half = (missing + 1) / 2;
        t.Before = runOn(-1, half);
        t.After = runOn(1, half);
        t.Box.adjust(-half, 0, half, 0);
    } else if (h & Qt::AlignRight) {
        t.Before = runOn(-1, missing);
        t.Box.setLeft(t.Box.left() - missing);
    } else {
        t.After = runOn(1, missing);
        t.Box.setRight(t.Box.right() + missing);
    }
    return t;
}

void DrawText(QPainter *painter, const TCellText &t, const TFont &font, const QRect &clip)
{
    painter->save();
    painter->setClipRect(clip, Qt::IntersectClip);
    painter->setFont(t.Font);
    painter->setPen(font.Color == clNone ? QColor(Qt::black) : ToQColor(font.Color));
    painter->drawText(t.Box, t.Align, t.Text);
    painter->restore();
}

// The texts of the nearest cells left and right of an empty one that run on into it, each with
// the offset of its cell from this one.
QList<std::pair<int, int>> RunsInto(const TSheet &sheet, int col, int row)
{
    QList<std::pair<int, int>> sources;
    if (!OpenToRunOn(sheet, col, row))
        return sources;
    for (const int step : {-1, 1}) {
        int c = col + step, offset = 0;
        for (; OpenToRunOn(sheet, c, row) && std::abs(offset) < kRunOnLimit; c += step)
            offset += step * ShownWidth(sheet, c);
        if (c >= 0 && c < sheet.ColCount() && sheet.KindAt(c, row) == TCellKind::Text)
            sources.append({c, step < 0 ? offset - ShownWidth(sheet, c) : offset + ShownWidth(sheet, col)});
    }
    return sources;
}

} // namespace

TSheetDelegate::TSheetDelegate(const TSheet *sheet, QObject *parent) : QStyledItemDelegate(parent), m_sheet(sheet) {}

void TSheetDelegate::PaintCell(QPainter *painter, const QRect &rect, const TSheet &sheet, int col, int row, TRunOn runOn)
{
    const TCellRange span = sheet.SpanAt(col, row);
    const TCellStyle &cell = sheet.StyleAt(span.Left, span.Top);
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);   // within the clip of the view or the printed page
    const TColor fill = SheetFill(sheet, span.Left, span.Top);
    if (fill != clNone)
        painter->fillRect(rect, ToQColor(fill));
    if (!cell.Picture.IsNull()) {
        const QPixmap pixmap = PictureOf(cell.Picture);
        if (!pixmap.isNull())
            painter->drawPixmap(rect.topLeft(), pixmap.scaled(rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else if (runOn == TRunOn::Pieces) {
        DrawText(painter, LayoutText(rect, sheet, col, row), cell.Font, rect);
        for (const auto &[source, offset] : RunsInto(sheet, col, row)) {
            const QRect from(rect.left() + offset, rect.top(), ShownWidth(sheet, source), rect.height());
            const TCellText run = LayoutText(from, sheet, source, row);
            if (from.adjusted(-run.Before, 0, run.After, 0).intersects(rect))
                DrawText(painter, run, sheet.StyleAt(source, row).Font, rect);
        }
    }
    painter->restore();
    if (cell.Picture.IsNull() && runOn == TRunOn::Whole) {
        // The whole text at once, over the cells it runs on into, when any of these lies within the
        // painter's own clip (a PDF keeps the text of what is clipped away).
        const TCellText text = LayoutText(rect, sheet, col, row);
        const QRect reach = rect.adjusted(-text.Before, 0, text.After, 0);
        if (!painter->hasClipping() || painter->clipBoundingRect().intersects(reach))
            DrawText(painter, text, cell.Font, reach);
    }
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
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
    PaintCell(painter, option.rect, *m_sheet, col, row, option.widget ? TRunOn::Pieces : TRunOn::Whole);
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
