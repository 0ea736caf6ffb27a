#pragma once
// A score sheet of a generated exam: exam name, titles, then one student a row (number, class,
// name, sex and 9 subjects in halves, one score in 97 absent), the same on every machine.

#include "foundation/number_format.h"
#include "sheet/sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fw::test {

// A fixed pseudo-random sequence, the same on every machine.
struct TLcg {
    std::uint64_t state;
    std::uint32_t Next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::uint32_t(state >> 33);
    }
};

inline TSheet GeneratedExamSheet(int students, int classes)
{
    const double full[] = {150, 150, 150, 100, 100, 100, 100, 120, 120};
    const char *names[] = {"语文", "数学", "英语", "物理", "化学", "生物", "政治", "历史", "地理"};
    const char *info[] = {"学号", "班级", "姓名", "性别"};
    TSheet sheet;
    sheet.SetText(0, 0, QStringLiteral("期末考试"));
    for (int c = 0; c < 4; ++c)
        sheet.SetText(c, 1, QString::fromUtf8(info[c]));
    for (int k = 0; k < 9; ++k)
        sheet.SetText(4 + k, 1, QString::fromUtf8(names[k]) + QLatin1Char('~') + FormatGeneral(full[k]));
    TLcg rng{20261215};
    for (int i = 0; i < students; ++i) {
        const int r = i + 2;
        sheet.SetText(0, r, FormatGeneral(2026000 + i));
        sheet.SetText(1, r, FormatGeneral(1 + i % classes) + QStringLiteral("班"));
        sheet.SetText(2, r, QStringLiteral("学生") + FormatGeneral(i));
        sheet.SetText(3, r, i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        for (int k = 0; k < 9; ++k) {
            // A bell-like score from four draws, in halves; one score in 97 absent.
            double sum = 0;
            for (int d = 0; d < 4; ++d)
                sum += rng.Next() % 1000;
            const double score = std::round(sum / 4000.0 * full[k] * 2 * (0.6 + 0.4 * (i % 7) / 6.0)) / 2;
            if (rng.Next() % 97 != 0)
                sheet.SetText(4 + k, r, FormatGeneral(std::min(score, full[k])));
        }
    }
    return sheet;
}

} // namespace fw::test
