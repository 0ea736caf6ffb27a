#include "sheet/ui/sheet_look.h"

#include <QFontMetrics>
#include <QStringList>

#include <optional>

namespace fw {

namespace {

// Room around a text: the cell painter's padding and the header's margins.
constexpr int kCellRoom = 6;
constexpr int kTitleRoom = 8;

} // namespace

int ColumnTextWidth(const TSheet &sheet, int col, int rowEnd, const QFont &titleFont)
{
    int width = 0;
    bool any = false;
    const QString title = sheet.DisplayText(col, -1);   // its own title text, not the default letters
    if (!title.isEmpty()) {
        width = QFontMetrics(titleFont).horizontalAdvance(title) + kTitleRoom;
        any = true;
    }
    std::optional<TFont> lastFont;
    std::optional<QFontMetrics> metrics;
    for (int r = 0; r < std::min(rowEnd, sheet.RowCount()); ++r) {
        if (sheet.DisplayText(col, r).isEmpty() || sheet.SpanAt(col, r).Width() > 1)
            continue;
        const TCell &cell = sheet.Cell(col, r);
        if (!lastFont || !(*lastFont == cell.Font)) {
            lastFont = cell.Font;
            metrics.emplace(SheetFont(cell.Font));
        }
        for (const QString &line : SheetLines(cell).split(QChar(u'\n')))
            width = std::max(width, metrics->horizontalAdvance(line) + kCellRoom);
        any = true;
    }
    return any ? width : sheet.DefaultColWidth();
}

void WidenColumnsToText(TSheet &sheet, const QFont &titleFont)
{
    for (int c = 0; c < sheet.ColCount(); ++c) {
        const int needed = ColumnTextWidth(sheet, c, sheet.RowCount(), titleFont);
        if (needed > sheet.ColWidth(c))
            sheet.SetColWidth(c, needed);
    }
}

} // namespace fw
