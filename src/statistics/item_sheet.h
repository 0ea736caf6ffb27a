#pragma once
// The item-score sheet (row 0: one "number~points" title per item from column B; then one student a
// row, the name in column A) and the sheets built from an item analysis: the result sheet, its
// printable copy and the points of the two curves.

#include "sheet/sheet.h"
#include "statistics/item_stats.h"

#include <QPointF>
#include <QString>
#include <memory>
#include <vector>

namespace fw {

struct TItemTitle {
    QString Label;        // the title's text before the first "~"
    QString PointsText;   // the text after it
    int Points = 0;
};

// An item title "name~points": the text before the first "~" not empty, the points a whole
// number above 0.
bool ParseItemTitle(const QString &text, TItemTitle &item);
// A score cell's value: a number cell's finite number, else its trimmed text read by ParseFloat
// (the texts IsNumeric accepts).
bool CellScore(const TCell &cell, double &value);

struct TItemSheetData {
    std::vector<TItemTitle> Items;
    TItemMatrix Matrix;   // as TBaseStats::Scores expects it
};

// Checks the item sheet and stops at the first problem: message holds it (trimmed), a bad score
// cell turns red, and the result is false. On success the student rows are rewritten from the
// highest total down (equal totals keep their order) and data holds the items and the matrix.
// Red score cells of an earlier check get their normal colour back first.
bool ParseItemSheet(TSheet &sheet, TItemSheetData &data, QString &message);

// The result sheet "Sheet1": one row per item (number, points, mean, SD, difficulty, discrimination).
void BuildItemResultSheet(const TBaseStats &stats, const std::vector<TItemTitle> &items, TSheet &sheet);

// The result sheet for the table editor: a copy with the column titles as its first data row.
TSheet ItemResultPrintSheet(const TSheet &resultSheet);

// Points of a curve read from a result sheet: x the item number (or the row from 1 when the
// number is not whole), y the shown difficulty (kind 0) or discrimination (kind 1).
struct TItemCurve {
    std::vector<QPointF> Points;
    int AxisMax = 1;   // covers the item count and the largest item number
};
TItemCurve ItemCurvePoints(const TSheet &resultSheet, int kind);

// The last item analysis, read by the reports. Empty until the first computation and after the
// item sheet is edited or cleared. GUI thread only.
struct TItemAnalysisResult {
    TBaseStats Stats;
    TSheet Sheet1;
};
std::shared_ptr<const TItemAnalysisResult> BaseStatsResult();
void SetBaseStatsResult(std::shared_ptr<const TItemAnalysisResult> result);

inline const QString kNoItemDataMessage = QStringLiteral("表格没有录入数据！");
inline const QString kItemTitleMessage = QStringLiteral("题目栏格式应为：题号~分值");

} // namespace fw
