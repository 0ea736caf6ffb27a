/*
 * Builds an in-memory score sheet for the loader, score-table, subject-page and export benchmarks.
 * Row 0 holds the exam title, row 1 the four info headers and ten subject headers written as
 * name~full mark, and each later row one student. Scores are normal around 68% of the full mark,
 * rounded to halves and clamped to 0..full. About one in 97 is left blank. TQuietPrompt answers
 * every prompt with OK so parsing never waits, and ComputedLoaderExam joins the two into a parsed
 * and computed exam.
 */
#pragma once
// A score sheet of 3,000 students in 30 classes: number, class, name, sex and 10 subjects, with
// halves, ties and a few absent scores.

#include "foundation/number_format.h"
#include "foundation/prompt.h"
#include "sheet/sheet.h"
#include "statistics/score_sheet_exam.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace fw::bench {

class TQuietPrompt final : public IPrompt {
public:
    TMsgResult Show(TMsgKind, const QString &, TMsgButtons) override { return TMsgResult::OK; }
};

inline TSheet LoaderSheet(int students, int classes)
{
    const double full[] = {150, 150, 150, 100, 100, 100, 100, 120, 120, 100};
    const char *names[] = {"语文", "数学", "英语", "物理", "化学", "生物", "政治", "历史", "地理", "信息"};
    TSheet sheet;
    sheet.SetColCount(14);
    sheet.SetRowCount(students + 2);
    sheet.SetText(0, 0, QStringLiteral("期末考试"));
    const char *info[] = {"学号", "班级", "姓名", "性别"};
    for (int c = 0; c < 4; ++c)
        sheet.SetText(c, 1, QString::fromUtf8(info[c]));
    for (int k = 0; k < 10; ++k)
        sheet.SetText(4 + k, 1, QString::fromUtf8(names[k]) + QLatin1Char('~') + FormatGeneral(full[k]));
    std::mt19937 rng(20261215);
    for (int i = 0; i < students; ++i) {
        const int r = i + 2;
        // Subjects are drawn last to first, with the absence draw after each score, so this order
        // fixes which random values land in which cell.
        for (int k = 9; k >= 0; --k) {
            std::normal_distribution<double> score(full[k] * 0.68, full[k] * 0.15);
            const double s = std::clamp(std::round(score(rng) * 2) / 2, 0.0, full[k]);
            if (rng() % 97 != 0)
                sheet.SetText(4 + k, r, FormatGeneral(s));
        }
        sheet.SetText(0, r, FormatGeneral(100000 + i));
        // The class cycles with the row: with 30 classes, student 31 goes to "2班".
        sheet.SetText(1, r, FormatGeneral(1 + i % classes) + QStringLiteral("班"));
        sheet.SetText(2, r, QStringLiteral("学生") + FormatGeneral(i));
        sheet.SetText(3, r, i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
    }
    return sheet;
}

// The exam of LoaderSheet, parsed and computed.
inline TExam ComputedLoaderExam(int students, int classes)
{
    TSheet sheet = LoaderSheet(students, classes);
    TQuietPrompt prompt;
    // ComputeMode is global and is set before parsing so the parse and compute follow mode 0.
    ComputeMode = 0;
    TExam e;
    ParseDataSheet(sheet, e, prompt, {}, {});
    e.Compute();
    return e;
}

} // namespace fw::bench
