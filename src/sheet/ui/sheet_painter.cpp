#include "sheet/ui/sheet_painter.h"

#include "foundation/log.h"
#include "sheet/ui/pdf_glyph_codes.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QStyleOptionViewItem>

namespace fw {

namespace {
constexpr double ScreenDpi = 96.0;
} // namespace

TSheetPainter::TSheetPainter(TPrintSheet sheet) : m_sheet(std::move(sheet)) {}

// Start indexes of the bands: sizes are packed greedily up to the limit; a single size larger than
// the limit makes a band of its own. Zero sizes (hidden) join the current band.
QVector<int> TSheetPainter::Bands(const QVector<int> &sizes, int from, int limit)
{
    QVector<int> starts;
    qint64 used = 0;
    for (int i = qMax(0, from); i < sizes.size(); ++i) {
        const int s = qMax(0, sizes[i]);
        if (starts.isEmpty() || (used > 0 && used + s > limit)) {
            starts.append(i);
            used = 0;
        }
        used += s;
    }
    return starts;
}

namespace {

int SumOf(const QVector<int> &sizes, int count)
{
    qint64 sum = 0;
    for (int i = 0; i < qMin(count, int(sizes.size())); ++i)
        sum += qMax(0, sizes[i]);
    return int(qMin<qint64>(sum, 1 << 30));
}

} // namespace

QList<TPrintPage> TSheetPainter::Paginate(QSize area) const
{
    QList<TPrintPage> pages;
    const int repeatRows = qBound(0, m_sheet.RepeatRows, int(m_sheet.RowHeights.size()));
    const int repeatCols = qBound(0, m_sheet.RepeatColumns, int(m_sheet.ColumnWidths.size()));
    // The repeated rows and columns take their room on every page; a band gets what is left.
    const int width = qMax(1, area.width() - SumOf(m_sheet.ColumnWidths, repeatCols));
    const int height = qMax(1, area.height() - SumOf(m_sheet.RowHeights, repeatRows));
    const QVector<int> cols = Bands(m_sheet.ColumnWidths, repeatCols, width);
    const QVector<int> rows = Bands(m_sheet.RowHeights, repeatRows, height);
    for (int c = 0; c < cols.size(); ++c) {
        const int endC = c + 1 < cols.size() ? cols[c + 1] : int(m_sheet.ColumnWidths.size());
        for (int r = 0; r < rows.size(); ++r) {
            const int endR = r + 1 < rows.size() ? rows[r + 1] : int(m_sheet.RowHeights.size());
            pages.append({rows[r], endR, cols[c], endC, area});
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
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        // The pages once more, for the text of each run the PDF engine wrote.
        TPrintedText printed = PrintedTextOf(m_sheet.Model);
        TTextRunRecorder recorder;
        for (const TPrintPage &page : pages) {
            QPainter runs(&recorder);
            PaintPage(&runs, page, scale);
            runs.end();
            printed.PageRuns.append(recorder.TakeRuns());
        }
        // A file left as Qt wrote it is still a whole PDF, only its text reads less well.
        QString why;
        const bool named = NamePdfGlyphsByPrintedText(printer->outputFileName(), printed, &why);
        if (!why.isEmpty())
            WriteToLog(QStringLiteral("打印的 PDF 文件“%1”的文字对照%2：%3")
                           .arg(printer->outputFileName(), named ? QStringLiteral("未全部改写") : QStringLiteral("没有改写"), why));
    }
    return int(pages.size());
}

void TSheetPainter::PaintPage(QPainter *painter, const TPrintPage &page, double scale) const
{
    if (!m_sheet.Model)
        return;
    const int repeatRows = qBound(0, m_sheet.RepeatRows, int(m_sheet.RowHeights.size()));
    const int repeatCols = qBound(0, m_sheet.RepeatColumns, int(m_sheet.ColumnWidths.size()));
    const int titleWidth = SumOf(m_sheet.ColumnWidths, repeatCols);
    const int titleHeight = SumOf(m_sheet.RowHeights, repeatRows);
    painter->save();
    painter->scale(scale, scale);
    if (page.Area.isValid())
        painter->setClipRect(QRect(QPoint(0, 0), page.Area), Qt::IntersectClip);
    if (repeatRows > 0 && repeatCols > 0)
        PaintBlock(painter, 0, repeatRows, 0, repeatCols, {0, 0});
    if (repeatRows > 0)
        PaintBlock(painter, 0, repeatRows, page.FirstColumn, page.EndColumn, {titleWidth, 0});
    if (repeatCols > 0)
        PaintBlock(painter, page.FirstRow, page.EndRow, 0, repeatCols, {0, titleHeight});
    PaintBlock(painter, page.FirstRow, page.EndRow, page.FirstColumn, page.EndColumn, {titleWidth, titleHeight});
    painter->restore();
}

void TSheetPainter::PaintBlock(QPainter *painter, int firstRow, int endRow, int firstCol, int endCol,
                               QPoint origin) const
{
    const QAbstractItemModel *model = m_sheet.Model;
    const QVector<int> &w = m_sheet.ColumnWidths;
    const QVector<int> &h = m_sheet.RowHeights;
    if (firstRow >= endRow || firstCol >= endCol)
        return;
    // Offsets of the block's columns and rows (and of the ones before it, for spans).
    auto offset = [](const QVector<int> &sizes, int first, int index) {
        qint64 o = 0;
        if (index >= first)
            for (int i = first; i < index; ++i) o += sizes[i];
        else
            for (int i = index; i < first; ++i) o -= sizes[i];
        return int(o);
    };
    const int blockWidth = offset(w, firstCol, endCol);
    const int blockHeight = offset(h, firstRow, endRow);

    painter->save();
    painter->translate(origin);
    painter->setClipRect(QRect(0, 0, blockWidth + 1, blockHeight + 1), Qt::IntersectClip);

    QStyleOptionViewItem base;
    base.state = QStyle::State_Enabled;
    base.font = QApplication::font();
    base.palette = QApplication::palette();
    base.palette.setColor(QPalette::Base, Qt::white);
    base.palette.setColor(QPalette::Text, Qt::black);

    if (m_sheet.GridLines) {
        painter->setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 0));
        int x = 0;
        for (int c = firstCol; c <= endCol; ++c) {
            painter->drawLine(x, 0, x, blockHeight);
            if (c < endCol) x += w[c];
        }
        int y = 0;
        for (int r = firstRow; r <= endRow; ++r) {
            painter->drawLine(0, y, blockWidth, y);
            if (r < endRow) y += h[r];
        }
    }

    auto paintCell = [&](int top, int left, int rows, int cols) {
        int width = 0, height = 0;
        for (int i = left; i < left + cols && i < w.size(); ++i) width += w[i];
        for (int i = top; i < top + rows && i < h.size(); ++i) height += h[i];
        if (width <= 0 || height <= 0)
            return;
        QStyleOptionViewItem option(base);
        option.rect = QRect(offset(w, firstCol, left), offset(h, firstRow, top), width, height);
        if (m_sheet.GridLines && (rows > 1 || cols > 1))
            painter->fillRect(option.rect.adjusted(1, 1, 0, 0), Qt::white);   // no grid lines inside a merge
        m_sheet.Delegate->paint(painter, option, model->index(top, left));
    };

    // Merged ranges that reach into this block are painted whole (clipped), also when they begin on an
    // earlier page; the cells they cover are skipped below.
    const QRect block(firstCol, firstRow, endCol - firstCol, endRow - firstRow);
    QVector<QRect> spans;
    for (const QRect &s : m_sheet.Spans)
        if (s.intersects(block))
            spans.append(s);
    for (const QRect &s : spans)
        paintCell(s.y(), s.x(), s.height(), s.width());

    // Cells without a text first: a text that runs on into them is painted over their fill.
    auto shows = [&](int r, int c) { return !model->index(r, c).data(Qt::DisplayRole).toString().isEmpty(); };
    for (const bool withText : {false, true})
        for (int r = firstRow; r < endRow; ++r) {
            if (h[r] <= 0)
                continue;
            for (int c = firstCol; c < endCol; ++c) {
                if (w[c] <= 0 || shows(r, c) != withText)
                    continue;
                bool covered = false;
                for (const QRect &s : spans)
                    if (s.contains(c, r)) { covered = true; break; }
                if (!covered)
                    paintCell(r, c, 1, 1);
            }
        }
    // The nearest texts left and right of the block, for what of them runs on into it: their cells
    // lie outside the block's clip.
    painter->setClipRect(QRect(0, 0, blockWidth, blockHeight), Qt::IntersectClip);
    for (int r = firstRow; r < endRow; ++r) {
        if (h[r] <= 0)
            continue;
        for (const int step : {-1, 1}) {
            qint64 passed = 0;
            for (int c = step < 0 ? firstCol - 1 : endCol; c >= 0 && c < w.size() && passed < (1 << 14); c += step) {
                if (w[c] > 0 && shows(r, c)) {
                    paintCell(r, c, 1, 1);
                    break;
                }
                passed += w[c];
            }
        }
    }
    painter->restore();
}

} // namespace fw
