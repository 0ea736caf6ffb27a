#pragma once
// What a grid that shows a sheet cuts off: texts wider than their columns.

#include "sheet/ui/sheet_look.h"
#include "sheet/ui/sheet_model.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QStyle>
#include <QTableView>

namespace fw::test {

// The texts of the grid's cells, title row included, that their columns cut: a cell drawn in its
// own font with the painter's 2 pixels each side, a title shown in the header in the header's font
// with its margins; a merged cell has its columns together. Hidden columns and row titles are left
// out.
inline QStringList ClippedTexts(QTableView *grid)
{
    QStringList cut;
    auto *model = qobject_cast<TSheetModel *>(grid->model());
    if (!model)
        return cut;
    const TSheet &sheet = *model->Sheet();
    const bool cells = model->TitleMode() == TTitleMode::Cells;
    for (int r = -sheet.TitleRows(); r < sheet.RowCount(); ++r)
        for (int c = 0; c < sheet.ColCount(); ++c) {
            const TCellRange span = sheet.SpanAt(c, r);
            const QString text = SheetLines(sheet.DisplayText(c, r));
            if (text.isEmpty() || span.Left != c || span.Top != r)
                continue;
            int width = 0;
            for (int k = span.Left; k <= span.Right && k < sheet.ColCount(); ++k)
                if (!grid->isColumnHidden(k + model->ColOffset()))
                    width += grid->columnWidth(k + model->ColOffset());
            if (width == 0)
                continue;
            const bool header = !cells && r < 0;
            const QFontMetrics metrics(header ? grid->horizontalHeader()->font() : SheetFont(sheet.Cell(c, r).Font));
            const int room = header ? 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin) : 4;
            for (const QString &line : text.split(QLatin1Char('\n')))
                if (metrics.horizontalAdvance(line) + room > width) {
                    cut << text;
                    break;
                }
        }
    return cut;
}

} // namespace fw::test
