#pragma once
// The texts a view's grid cuts.

#include "sheet/ui/sheet_look.h"
#include "sheet/ui/sheet_model.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTableView>

namespace fw::test {

// The texts of the grid's cells that their columns cut (a merged cell has its columns together),
// each drawn in its cell's font with the painter's 2 pixels each side.
inline QStringList CutTexts(QTableView *grid)
{
    QStringList cut;
    auto *model = qobject_cast<TSheetModel *>(grid->model());
    const TSheet &sheet = *model->Sheet();
    for (int r = 0; r < sheet.RowCount(); ++r)
        for (int c = 0; c < sheet.ColCount(); ++c) {
            const QString text = sheet.DisplayText(c, r);
            const TCellRange span = sheet.SpanAt(c, r);
            if (text.isEmpty() || span.Left != c || span.Top != r)
                continue;
            int width = 0;
            for (int k = span.Left; k <= span.Right; ++k)
                width += grid->columnWidth(model->IndexOf(k, r).column());
            if (QFontMetrics(SheetFont(sheet.Cell(c, r).Font)).horizontalAdvance(text) + 4 > width)
                cut << text;
        }
    return cut;
}

} // namespace fw::test
