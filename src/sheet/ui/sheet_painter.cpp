#include "sheet/ui/sheet_painter.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QStyleOptionViewItem>

namespace fw {

namespace {
constexpr double ScreenDpi = 96.0;
}

TSheetPainter::TSheetPainter(TPrintSheet sheet) : m_sheet(std::move(sheet)) {}

// Start indexes of the bands: sizes are packed greedily up to the limit; a single size larger than
// the limit makes a band of its own. Zero sizes (hidden) join the current band.
QVector<int> TSheetPainter::Bands(const QVector<int> &sizes, int limit)
{
    QVector<int> starts;
    qint64 used = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        const int s = qMax(0, sizes[i]);
        if (starts.isEmpty() || (used > 0 && used + s > limit)) {
            starts.append(i);
            used = 0;
        }
        used += s;
    }
    return starts;
}

QList<TPrintPage> TSheetPainter::Paginate(QSize area) const
{
    QList<TPrintPage> pages;
    const QVector<int> cols = Bands(m_sheet.ColumnWidths, qMax(1, area.width()));
    const QVector<int> rows = Bands(m_sheet.RowHeights, qMax(1, area.height()));
    for (int c = 0; c < cols.size(); ++c) {
        const int endC = c + 1 < cols.size() ? cols[c + 1] : int(m_sheet.ColumnWidths.size());
        for (int r = 0; r < rows.size(); ++r) {
            const int endR = r + 1 < rows.size() ? rows[r + 1] : int(m_sheet.RowHeights.size());
            pages.append({rows[r], endR, cols[c], endC});
        }
    }
    return pages;
}

void TSheetPainter::ApplyMargins(QPrinter *printer) const
{
    printer->setPageMargins(QMarginsF(m_sheet.MarginLeft, m_sheet.MarginTop, m_sheet.MarginRight,
                                      m_sheet.MarginBottom),
                            QPageLayout::Millimeter);
}

QSize TSheetPainter::PrintableArea(QPrinter *printer) const
{
    const QRectF r = printer->pageLayout().paintRect(QPageLayout::Inch);
    return {int(r.width() * ScreenDpi), int(r.height() * ScreenDpi)};
}

int TSheetPainter::Print(QPrinter *printer) const
{
    // Cells are laid out in screen pixels and their fonts in points: at 96 dots per inch both agree,
    // and the output stays vector text.
    printer->setResolution(int(ScreenDpi));
    ApplyMargins(printer);
    const QList<TPrintPage> pages = Paginate(PrintableArea(printer));
    QPainter painter;
    if (!painter.begin(printer))
        return 0;
    const double scale = printer->resolution() / ScreenDpi;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            printer->newPage();
        PaintPage(&painter, pages[i], scale);
    }
    painter.end();
    return int(pages.size());
}

void TSheetPainter::PaintPage(QPainter *painter, const TPrintPage &page, double scale) const
{
    const QAbstractItemModel *model = m_sheet.Model;
    if (!model)
        return;
    const QVector<int> &w = m_sheet.ColumnWidths;
    const QVector<int> &h = m_sheet.RowHeights;
    // Offsets of the band's columns and rows on the page (and of the ones before it, for spans).
    auto offset = [](const QVector<int> &sizes, int first, int index) {
        qint64 o = 0;
        if (index >= first)
            for (int i = first; i < index; ++i) o += sizes[i];
        else
            for (int i = index; i < first; ++i) o -= sizes[i];
        return int(o);
    };
    const int bandWidth = offset(w, page.FirstColumn, page.EndColumn);
    const int bandHeight = offset(h, page.FirstRow, page.EndRow);

    painter->save();
    painter->scale(scale, scale);
    painter->setClipRect(QRect(0, 0, bandWidth + 1, bandHeight + 1));

    QStyleOptionViewItem base;
    base.state = QStyle::State_Enabled;
    base.font = QApplication::font();
    base.palette = QApplication::palette();
    base.palette.setColor(QPalette::Base, Qt::white);
    base.palette.setColor(QPalette::Text, Qt::black);

    if (m_sheet.GridLines) {
        painter->setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 0));
        int x = 0;
        for (int c = page.FirstColumn; c <= page.EndColumn; ++c) {
            painter->drawLine(x, 0, x, bandHeight);
            if (c < page.EndColumn) x += w[c];
        }
        int y = 0;
        for (int r = page.FirstRow; r <= page.EndRow; ++r) {
            painter->drawLine(0, y, bandWidth, y);
            if (r < page.EndRow) y += h[r];
        }
    }

    auto paintCell = [&](int top, int left, int rows, int cols) {
        int width = 0, height = 0;
        for (int i = left; i < left + cols && i < w.size(); ++i) width += w[i];
        for (int i = top; i < top + rows && i < h.size(); ++i) height += h[i];
        if (width <= 0 || height <= 0)
            return;
        QStyleOptionViewItem option(base);
        option.rect = QRect(offset(w, page.FirstColumn, left), offset(h, page.FirstRow, top), width, height);
        if (m_sheet.GridLines && (rows > 1 || cols > 1))
            painter->fillRect(option.rect.adjusted(1, 1, 0, 0), Qt::white);   // no grid lines inside a merge
        m_sheet.Delegate->paint(painter, option, model->index(top, left));
    };

    // Merged ranges that reach into this page are painted whole (clipped), also when they begin on an
    // earlier page; the cells they cover are skipped below.
    const QRect band(page.FirstColumn, page.FirstRow, page.EndColumn - page.FirstColumn, page.EndRow - page.FirstRow);
    QVector<QRect> spans;
    for (const QRect &s : m_sheet.Spans)
        if (s.intersects(band))
            spans.append(s);
    for (const QRect &s : spans)
        paintCell(s.y(), s.x(), s.height(), s.width());

    for (int r = page.FirstRow; r < page.EndRow; ++r) {
        if (h[r] <= 0)
            continue;
        for (int c = page.FirstColumn; c < page.EndColumn; ++c) {
            if (w[c] <= 0)
                continue;
            bool covered = false;
            for (const QRect &s : spans)
                if (s.contains(c, r)) { covered = true; break; }
            if (!covered)
                paintCell(r, c, 1, 1);
        }
    }
    painter->restore();
}

} // namespace fw
