#pragma once
// A sheet written from rows of texts; an empty text leaves its cell empty.

#include "sheet/sheet.h"

#include <vector>

namespace fw::test {

inline TSheet SheetOfTexts(const std::vector<std::vector<QString>> &rows)
{
    TSheet sheet;
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(rows[r].size()); ++c)
            if (!rows[r][c].isEmpty())
                sheet.SetText(c, r, rows[r][c]);
    sheet.SetRowCount(int(rows.size()));
    sheet.SetColCount(rows.empty() ? 0 : int(rows[0].size()));
    return sheet;
}

} // namespace fw::test
