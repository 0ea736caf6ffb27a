/*
 * Paints a table view's headers and corner button from the title rows and columns of a TSheetModel
 * in Headers mode. For each title line, paintSection finds the span that starts on that line and
 * clips it to the header's sections and title lines. PaintTitleCell then draws the style's header
 * background, the cell itself through TSheetDelegate::PaintCell at the header's zoom, the
 * separator lines and a selection tint. Spread over LineSizes shares the header's depth among the
 * title lines in proportion to their sizes. UseSheetHeaders installs the headers and the event
 * filter that paints the corner.
 */
#include "sheet/ui/sheet_header.h"

#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/sheet_model.h"

#include <QAbstractButton>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTableView>

namespace fw {

namespace {

const QColor kTitleLine(0xA0, 0xA0, 0xA0);
// The tint is translucent (alpha 60 of 255), so the cell's own fill and text show through it.
const QColor kHighlight(49, 106, 197, 60);

// Sizes of the title lines, the outer one first: title rows -2, -1 (across) or title columns -2, -1.
QVector<int> LineSizes(const TSheet &sheet, bool rows)
{
    QVector<int> sizes;
    const int count = rows ? sheet.TitleRows() : sheet.TitleCols();
    // Runs from -count up to -1, so the outer line comes first; a hidden line counts as 0 and
    // takes no depth.
    for (int line = -count; line < 0; ++line) {
        if (rows)
            sizes.append(sheet.RowHidden(line) ? 0 : sheet.RowHeight(line));
        else
            sizes.append(sheet.ColHidden(line) ? 0 : sheet.ColWidth(line));
    }
    return sizes;
}

// Start offsets of the lines spread over depth pixels in proportion to their sizes; one more entry
// holds the end of the last line.
QVector<int> Spread(const QVector<int> &sizes, int depth)
{
    // Sums in qint64 so that run * depth below cannot overflow int.
    qint64 total = 0;
    for (int s : sizes)
        total += qMax(0, s);
    QVector<int> offsets(sizes.size() + 1, 0);
    qint64 run = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        // For example, sizes {20, 10} over depth 60 give total 30 and offsets {0, 40, 60}: 0*60/30
        // = 0, then 20*60/30 = 40, then the end is 60.
        offsets[i] = total > 0 ? int(run * depth / total) : 0;
        run += qMax(0, sizes[i]);
    }
    // When every size is zero, every offset is 0, so the lines get zero-depth cells that
    // PaintTitleCell skips.
    offsets[sizes.size()] = total > 0 ? depth : 0;
    return offsets;
}

} // namespace

int TitleRowsHeight(const TSheet &sheet)
{
    int h = 0;
    for (int s : LineSizes(sheet, true))
        h += s;
    return h;
}

int TitleColsWidth(const TSheet &sheet)
{
    int w = 0;
    for (int s : LineSizes(sheet, false))
        w += s;
    return w;
}

TSheetHeader::TSheetHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
{
    setSectionsClickable(true);
    setHighlightSections(true);
}

void TSheetHeader::SetZoom(double zoom)
{
    // A zoom of zero or less falls back to 1, so PaintTitleCell never divides by zero or scales to
    // nothing.
    m_zoom = zoom > 0 ? zoom : 1.0;
    viewport()->update();
}

const TSheet *TSheetHeader::Sheet() const
{
    const auto *m = qobject_cast<const TSheetModel *>(model());
    // This is also null in Cells mode, so paintSection falls back to QHeaderView's own painting
    // there.
    return m && m->TitleMode() == TTitleMode::Headers ? m->Sheet() : nullptr;
}

void TSheetHeader::PaintTitleCell(QPainter *painter, const QRect &rect, const TSheet &sheet, const TCellRange &span,
                                  bool highlighted) const
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    // The text is cleared so that the only text painted is the cell's own, from PaintCell.
    opt.text.clear();
    opt.position = QStyleOptionHeader::Middle;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    painter->save();
    // Off zoom 1, the painter is scaled and the rect shrunk by the same factor, so PaintCell lays
    // out in unzoomed units. For example, zoom 2 with a 100x40 rect gives PaintCell 50x20, which
    // is drawn filling 100x40.
    if (qFuzzyCompare(m_zoom, 1.0)) {
        TSheetDelegate::PaintCell(painter, rect, sheet, span.Left, span.Top);
    } else {
        painter->translate(rect.topLeft());
        painter->scale(m_zoom, m_zoom);
        TSheetDelegate::PaintCell(painter, QRect(0, 0, qRound(rect.width() / m_zoom), qRound(rect.height() / m_zoom)),
                                  sheet, span.Left, span.Top);
    }
    // The restore undoes the translate and scale before the lines are drawn in rect's own
    // coordinates.
    painter->restore();
    painter->save();
    // A pen of width 0 is cosmetic: it draws one device pixel whatever the transform.
    painter->setPen(QPen(kTitleLine, 0));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (highlighted)
        painter->fillRect(rect, kHighlight);
    painter->restore();
}

void TSheetHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const TSheet *sheet = Sheet();
    if (!sheet) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const bool across = orientation() == Qt::Horizontal;   // title rows over the columns
    const int lines = across ? sheet->TitleRows() : sheet->TitleCols();
    const QVector<int> offsets = Spread(LineSizes(*sheet, across), across ? rect.height() : rect.width());
    const int lastSection = count() - 1;
    // Spans are placed relative to this section. A span over several sections is therefore painted
    // from each of them at the same place, reaching before or past rect.
    const int base = sectionViewportPosition(logicalIndex);
    const QItemSelectionModel *selection = selectionModel();
    for (int i = 0; i < lines; ++i) {
        // With i = 0 the line is -lines, the outer title line.
        const int line = i - lines;
        const TCellRange span = across ? sheet->SpanAt(logicalIndex, line) : sheet->SpanAt(line, logicalIndex);
        // The part of the span inside this header: its sections and its title lines.
        int from = across ? span.Left : span.Top, to = across ? span.Right : span.Bottom;
        int first = across ? span.Top : span.Left, last = across ? span.Bottom : span.Right;
        // Clamping keeps the span within this header: a span reaching into data cells is cut at
        // line -1 and at the last section.
        from = qMax(from, 0);
        to = qMin(to, lastSection);
        first = qMax(first, -lines);
        last = qMin(last, -1);
        if (line != first || from > to)
            continue;   // painted with the line the span starts on
        const int start = sectionViewportPosition(from) - base;
        const int end = sectionViewportPosition(to) + sectionSize(to) - base;
        // Adding lines maps line -lines to offsets index 0, and last + lines + 1 is the end of the
        // last line. For example, with 2 lines a span over -2..-1 runs from offsets[0] to
        // offsets[2].
        const int d0 = offsets[first + lines], d1 = offsets[last + lines + 1];
        const QRect cell = across ? QRect(rect.x() + start, rect.y() + d0, end - start, d1 - d0)
                                  : QRect(rect.x() + d0, rect.y() + start, d1 - d0, end - start);
        bool highlighted = false;
        // Only the inner line -1 of a one-section cell shows the tint, when the selection touches
        // that column or row.
        if (line == -1 && from == to && selection && highlightSections())
            highlighted = across ? selection->columnIntersectsSelection(logicalIndex, rootIndex())
                                 : selection->rowIntersectsSelection(logicalIndex, rootIndex());
        PaintTitleCell(painter, cell, *sheet, span, highlighted);
    }
}

void TSheetHeader::PaintCorner(QWidget *corner) const
{
    const TSheet *sheet = Sheet();
    QPainter painter(corner);
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = corner->rect();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, &painter, corner);
    if (!sheet)
        return;
    const int rows = sheet->TitleRows(), cols = sheet->TitleCols();
    const QVector<int> y = Spread(LineSizes(*sheet, true), corner->height());
    const QVector<int> x = Spread(LineSizes(*sheet, false), corner->width());
    for (int row = -rows; row < 0; ++row) {
        for (int col = -cols; col < 0; ++col) {
            const TCellRange span = sheet->SpanAt(col, row);
            // The span is cut to the corner's own title rows and columns.
            const TCellRange c{qMax(span.Left, -cols), qMax(span.Top, -rows), qMin(span.Right, -1), qMin(span.Bottom, -1)};
            // Each clipped span is painted once, from its top-left cell inside the corner.
            if (c.Left != col || c.Top != row)
                continue;
            const QRect rect(x[c.Left + cols], y[c.Top + rows], x[c.Right + cols + 1] - x[c.Left + cols],
                             y[c.Bottom + rows + 1] - y[c.Top + rows]);
            PaintTitleCell(&painter, rect, *sheet, span, false);
        }
    }
}

bool TSheetHeader::eventFilter(QObject *watched, QEvent *event)
{
    // m_corner is a QPointer and turns null if the button is destroyed, so the pointer check
    // covers that case.
    if (event->type() == QEvent::Paint && m_corner && watched == m_corner) {
        PaintCorner(m_corner);
        // Returning true stops the button's own painting.
        return true;
    }
    return QHeaderView::eventFilter(watched, event);
}

void UseSheetHeaders(QTableView *view)
{
    // If the headers are already sheet headers, nothing is done, so a second call changes nothing.
    if (qobject_cast<TSheetHeader *>(view->horizontalHeader()))
        return;
    auto *top = new TSheetHeader(Qt::Horizontal, view);
    auto *left = new TSheetHeader(Qt::Vertical, view);
    view->setHorizontalHeader(top);
    view->setVerticalHeader(left);
    // The corner button where the headers meet shows the title cells of that corner.
    for (auto *button : view->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        top->m_corner = button;
        button->installEventFilter(top);
    }
}

} // namespace fw
