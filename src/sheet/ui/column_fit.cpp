#include "sheet/ui/sheet_look.h"

#include <QFontMetrics>
#include <QStringList>

#include <optional>

namespace fw {

namespace {

// Room around a text: the cell painter's padding and the header's margins.
constexpr int kCellRoom = 6;
constexpr int kTitleRoom = 8;

// The widths of cells' texts, with the metrics of the last font asked for kept.
class TTextWidths {
public:
    int Of(const TSheet &sheet, int col, int row)
    {
        const TCell &cell = sheet.Cell(col, row);
        if (!FFont || !(*FFont == cell.Font)) {
            FFont = cell.Font;
            FMetrics.emplace(SheetFont(cell.Font));
        }
        int width = 0;
        for (const QString &line : SheetLines(cell).split(QChar(u'\n')))
            width = std::max(width, FMetrics->horizontalAdvance(line) + kCellRoom);
        return width;
    }

private:
    std::optional<TFont> FFont;
    std::optional<QFontMetrics> FMetrics;
};

// The width of the column's widest own text; 0 when it has none.
int WidestText(const TSheet &sheet, int col, int rowEnd, const QFont &titleFont)
{
    int width = 0;
    const QString title = sheet.DisplayText(col, -1);   // its own title text, not the default letters
    if (!title.isEmpty() && sheet.SpanAt(col, -1).Width() < 2)
        width = QFontMetrics(titleFont).horizontalAdvance(title) + kTitleRoom;
    TTextWidths widths;
    for (int r = 0; r < std::min(rowEnd, sheet.RowCount()); ++r) {
        if (sheet.DisplayText(col, r).isEmpty() || sheet.SpanAt(col, r).Width() > 1)
            continue;
        width = std::max(width, widths.Of(sheet, col, r));
    }
    return width;
}

} // namespace

int ColumnTextWidth(const TSheet &sheet, int col, int rowEnd, const QFont &titleFont)
{
    const int width = WidestText(sheet, col, rowEnd, titleFont);
    return width > 0 ? width : sheet.DefaultColWidth();
}

void WidenColumnsToText(TSheet &sheet, const QFont &titleFont)
{
    // A column without texts (a colour bar) keeps its width.
    for (int c = 0; c < sheet.ColCount(); ++c) {
        const int needed = WidestText(sheet, c, sheet.RowCount(), titleFont);
        if (needed > sheet.ColWidth(c))
            sheet.SetColWidth(c, needed);
    }
    // A merged cell's text shares out what its columns lack among them.
    TTextWidths widths;
    for (const TCellRange &span : sheet.Spans()) {
        if (span.Width() < 2 || span.Left < 0 || span.Top < 0 || span.Right >= sheet.ColCount()
            || sheet.DisplayText(span.Left, span.Top).isEmpty())
            continue;
        int have = 0;
        for (int c = span.Left; c <= span.Right; ++c)
            have += sheet.ColWidth(c);
        const int lack = widths.Of(sheet, span.Left, span.Top) - have;
        for (int c = span.Left, k = 0; lack > 0 && c <= span.Right; ++c, ++k)
            sheet.SetColWidth(c, sheet.ColWidth(c) + lack / span.Width() + (k < lack % span.Width() ? 1 : 0));
    }
}

} // namespace fw
