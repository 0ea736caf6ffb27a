#pragma once
// Prints a sheet: splits it into pages by rows and columns and paints each page's cells through the
// sheet's delegate, so paper shows what the grid shows. Serves both the printer and the print preview.

#include <QList>
#include <QRect>
#include <QSize>
#include <QVector>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace fw {

// What the painter needs of a sheet: the model and delegate that show it, sizes in screen pixels
// (96 per inch; 0 for a hidden row or column), margins in millimetres.
struct TPrintSheet {
    const QAbstractItemModel *Model = nullptr;
    QAbstractItemDelegate *Delegate = nullptr;
    QVector<int> ColumnWidths;
    QVector<int> RowHeights;
    QVector<QRect> Spans;   // merged ranges: x = first column, y = first row, width columns, height rows
    double MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
    bool GridLines = true;
    // The first rows and columns of the model printed on every page: at the top and at the left of
    // each page's band (the sheet's title rows and columns).
    int RepeatRows = 0;
    int RepeatColumns = 0;
};

// One page: a band of rows and a band of columns, both half-open ranges (after the repeated
// rows and columns, which every page prints besides its band).
struct TPrintPage {
    int FirstRow = 0, EndRow = 0;
    int FirstColumn = 0, EndColumn = 0;
    QSize Area;   // the printable area it was cut for, in screen pixels: nothing is painted outside
};

class TSheetPainter {
public:
    explicit TSheetPainter(TPrintSheet sheet);

    // Splits the sheet for a printable area of the given size in screen pixels: column bands across,
    // row bands down; pages run down the rows first, then across. An empty sheet gives no page.
    QList<TPrintPage> Paginate(QSize area) const;
    // Paints every page on the printer (new page between them) and returns the page count. A PDF
    // file's glyphs get the codes of the characters printed with them.
    int Print(QPrinter *printer) const;
    // Paints one page into the device's page rectangle, sheet pixels scaled to the device's
    // resolution: the repeated rows and columns, then the page's band beside and below them, all
    // clipped to the page's printable area (a merge reaching past the band, a column wider than the
    // page are cut at its edge).
    void PaintPage(QPainter *painter, const TPrintPage &page, double scale) const;
    // The printable area of a printer in screen pixels, after the sheet's margins.
    QSize PrintableArea(QPrinter *printer) const;
    void ApplyMargins(QPrinter *printer) const;

private:
    // Start indexes of the bands of sizes[from..]: packed up to the limit each.
    static QVector<int> Bands(const QVector<int> &sizes, int from, int limit);
    // Paints the cells of rows [firstRow, endRow) and columns [firstCol, endCol) with their top
    // left corner at origin, clipped to that block.
    void PaintBlock(QPainter *painter, int firstRow, int endRow, int firstCol, int endCol, QPoint origin) const;
    TPrintSheet m_sheet;
};

} // namespace fw
