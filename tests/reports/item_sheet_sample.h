#pragma once
// A made-up item sheet and its item analysis, shared by the report-writer tests and benchmarks.

#include "statistics/item_sheet.h"

#include <memory>

namespace fw::sample {

// An item sheet of `items` items ("1~p" ... with points 2..5) answered by `students` students;
// `spread` varies the scores between neighbouring students.
inline TSheet ItemScoreSheet(int items, int students, int spread)
{
    TSheet sheet;
    sheet.SetColCount(items + 1);
    sheet.SetRowCount(students + 1);
    for (int j = 0; j < items; ++j)
        sheet.SetText(j + 1, 0, QStringLiteral("%1~%2").arg(j + 1).arg(2 + j % 4));
    for (int s = 0; s < students; ++s) {
        sheet.SetText(0, s + 1, QStringLiteral("生%1").arg(s));
        for (int j = 0; j < items; ++j) {
            const int points = 2 + j % 4;
            sheet.SetText(j + 1, s + 1, QString::number((s * (j + 3) + s / spread + j) % (points + 1)));
        }
    }
    return sheet;
}

// The item analysis of sheet: its figures and result sheet; null, with message, where the sheet
// does not parse.
inline std::shared_ptr<TItemAnalysisResult> AnalyseItems(TSheet sheet, QString &message)
{
    TItemSheetData data;
    if (!ParseItemSheet(sheet, data, message))
        return nullptr;
    auto result = std::make_shared<TItemAnalysisResult>();
    result->Stats.SetScores(std::move(data.Matrix));
    result->Stats.Compute();
    BuildItemResultSheet(result->Stats, data.Items, result->Sheet1);
    return result;
}

} // namespace fw::sample
