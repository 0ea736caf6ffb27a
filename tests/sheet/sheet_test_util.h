#pragma once
// Helpers shared by the sheet tests.

#include "sheet/sheet.h"

#include <QString>
#include <ostream>
#include <vector>

// Readable QString in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace fw::test {

inline QString DataFile(const char *name) { return QStringLiteral(FW_TEST_DATA "/") + QString::fromUtf8(name); }

// The shown texts of the data cells, row by row.
inline std::vector<std::vector<QString>> Texts(const TSheet &s)
{
    std::vector<std::vector<QString>> rows;
    for (int r = 0; r < s.RowCount(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < s.ColCount(); ++c)
            rows.back().push_back(s.DisplayText(c, r));
    }
    return rows;
}

} // namespace fw::test
