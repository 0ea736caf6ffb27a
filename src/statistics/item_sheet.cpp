/*
 * Reads and checks an item-score sheet, reorders its students by total, and builds the sheets and
 * curve points shown after an item analysis. ParseItemSheet parses the row-0 titles and checks
 * each score against its item's points. It then sorts the students by total, rewrites the sheet
 * rows in that order and returns the matrix the analysis reads. BuildItemResultSheet writes one
 * row per item from the analysis figures, ItemResultPrintSheet copies that sheet with its titles
 * as a data row, and ItemCurvePoints reads a curve back from the shown texts. The last result is
 * kept in one function-local shared pointer.
 */
#include "statistics/item_sheet.h"

#include "foundation/compare.h"
#include "foundation/number_format.h"
#include "foundation/text_routines.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace fw {

namespace {

constexpr TColor kResultHeaderFill = 0xF1E4E4;

} // namespace

bool ParseItemTitle(const QString &text, TItemTitle &item)
{
    const QString title = text.trimmed();
    const qsizetype tilde = title.indexOf(u'~');
    // tilde < 1 rejects both a missing "~" (-1) and a title that starts with it, so the label is
    // never empty. For example, "3~5" gives label "3" and 5 points, while "3~0" fails the value
    // check.
    if (tilde < 1)
        return false;
    const QString points = title.mid(tilde + 1).trimmed();
    if (!IsDigitString(points))
        return false;
    bool ok = false;
    const int value = points.toInt(&ok);
    if (!ok || value <= 0)
        return false;
    item.Label = title.left(tilde).trimmed();
    item.PointsText = points;
    item.Points = value;
    return true;
}

bool CellScore(const TCell &cell, double &value)
{
    if (cell.Kind == TCellKind::Number) {
        // A number cell holding infinity or NaN is treated as unreadable and reported like a bad
        // text.
        if (!std::isfinite(cell.Number))
            return false;
        value = cell.Number;
        return true;
    }
    return ParseFloat(cell.DisplayText().trimmed(), value);
}

bool ParseItemSheet(TSheet &sheet, TItemSheetData &data, QString &message)
{
    message.clear();
    data = {};
    const int cols = sheet.ColCount();
    const int rows = sheet.RowCount();
    if (rows < 2 || cols < 2) {
        message = kNoItemDataMessage;
        return false;
    }

    std::vector<TItemTitle> items(cols - 1);
    for (int c = 1; c < cols; ++c) {
        if (!ParseItemTitle(sheet.DisplayText(c, 0), items[c - 1])) {
            message = kItemTitleMessage;
            return false;
        }
    }

    const TCellRange scores{1, 1, cols - 1, rows - 1};
    // Red marks from an earlier failed check are cleared first, so only the cell found bad this
    // time stays red. A red font set by hand in a score cell is cleared too.
    sheet.ForRange(scores, [](TCell &cell) {
        if (cell.Font.Color == clRed)
            cell.Font.Color = clNone;
    });

    const int n = rows - 1;
    const int k = cols - 1;
    // Each row holds the k item scores and then the total in column k. Rows are indexed by sheet
    // row minus 1.
    TItemMatrix values(n, std::vector<double>(k + 1, 0.0));
    for (int r = 1; r < rows; ++r) {
        double total = 0.0;
        for (int c = 1; c < cols; ++c) {
            double v = 0.0;
            // A score must lie in [0, points] under the tolerant comparison. The first bad cell
            // stops the parse with data still reset and the sheet unsorted, and the message names
            // that cell with its row counted from 1.
            if (!CellScore(sheet.Cell(c, r), v) || LessValue(v, 0.0) || GreaterValue(v, items[c - 1].Points)) {
                sheet.CellAt(c, r).Font.Color = clRed;
                message = ColumnName(c) + FormatFloat("0", r + 1) + ":数据不合法";
                return false;
            }
            values[r - 1][c - 1] = v;
            total += v;
        }
        values[r - 1][k] = total;
    }

    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps sheet order among equal totals. order[p] is the matrix row of the student
    // placed p-th.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return GreaterValue(values[a][k], values[b][k]); });

    // Student p of the new order is sheet row order[p] + 1: the rows move along the cycles of the
    // permutation by swapping cells. Spans in the student rows would not follow, so they go.
    sheet.Unmerge({0, 1, cols - 1, rows - 1});
    std::vector<bool> placed(n, false);
    for (int start = 0; start < n; ++start) {
        // Example: with order {2, 0, 1}, sheet rows 1 and 3 are swapped, then 3 and 2, leaving
        // students 2, 0 and 1 in rows 1 to 3. The last step of each cycle needs no swap because
        // that row already holds start's original student.
        for (int p = start; !placed[p]; p = order[p]) {
            placed[p] = true;
            if (order[p] == start)
                continue;
            for (int c = 0; c < cols; ++c) {
                sheet.CellAt(c, p + 1);   // both cells exist before either is referenced
                TCell &other = sheet.CellAt(c, order[p] + 1);
                std::swap(sheet.CellAt(c, p + 1), other);
            }
        }
    }

    // The matrix rows are moved in the new order so they match the sheet. A points row is then
    // appended with 0 in the total column, giving n + 1 rows.
    data.Matrix.reserve(n + 1);
    for (int p = 0; p < n; ++p)
        data.Matrix.push_back(std::move(values[order[p]]));
    std::vector<double> points(k + 1, 0.0);
    for (int i = 0; i < k; ++i)
        points[i] = items[i].Points;
    data.Matrix.push_back(std::move(points));
    data.Items = std::move(items);
    return true;
}

void BuildItemResultSheet(const TBaseStats &stats, const std::vector<TItemTitle> &items, TSheet &sheet)
{
    sheet.Clear();
    sheet.SetTitle("信度-难度-区分度统计结果");
    sheet.SetTitleRows(1);
    sheet.SetTitleCols(0);
    sheet.SetTitleColor(TitleCellColor);
    sheet.SetMargin(sdLeft, 5);
    sheet.SetMargin(sdTop, 5);
    sheet.SetMargin(sdBottom, 5);
    sheet.SetDefaultColWidth(80);
    sheet.SetColCount(6);
    sheet.SetRowCount(int(items.size()));
    const char *titles[] = {"题号", "分值", "平均分", "标准差", "难度", "区分度"};
    for (int c = 0; c < 6; ++c)
        sheet.SetText(c, -1, titles[c]);
    for (int r = 0; r < int(items.size()); ++r) {
        sheet.SetText(0, r, items[r].Label);
        sheet.SetText(1, r, items[r].PointsText);
        sheet.SetNumber(2, r, stats.Mean[r], "0.00");
        sheet.SetNumber(3, r, stats.SD[r], "0.00");
        sheet.SetNumber(4, r, stats.Difficulty[r], "0.00");
        sheet.CellAt(4, r).Font.Color = DifficultyColor(stats.Difficulty[r]);
        sheet.SetNumber(5, r, stats.Discrimination[r], "0.##");
        sheet.CellAt(5, r).Font.Color = DiscriminationColor(stats.Discrimination[r]);
    }
}

TSheet ItemResultPrintSheet(const TSheet &resultSheet)
{
    TSheet copy = resultSheet;
    copy.SetName("TempSheet");
    copy.SetTitle("信度·难度·区分度-统计结果");
    const int cols = copy.ColCount();
    // The inserted row 0 receives the column titles. The title row itself is then cleared and
    // hidden, so the copy shows the titles as an ordinary bordered, filled row.
    copy.InsertRows(0);
    for (int c = 0; c < cols; ++c)
        copy.SetText(c, 0, resultSheet.ColTitle(c));
    if (cols > 0) {
        const TCellRange header{0, 0, cols - 1, 0};
        copy.SetBorders(header, TBorderSet::All, {TLineStyle::Thin, clSilver});
        copy.SetFill(header, kResultHeaderFill);
    }
    for (int c = 0; c < cols; ++c)
        copy.ClearCell(c, -1);
    copy.SetTitleRows(0);
    return copy;
}

TItemCurve ItemCurvePoints(const TSheet &resultSheet, int kind)
{
    TItemCurve curve;
    int labelCol = -1, valueCol = -1;
    const QString valueTitle = kind == 0 ? QStringLiteral("难度") : QStringLiteral("区分度");
    // Columns are found by their titles, not their places. Without a value column only AxisMax is
    // set.
    for (int c = 0; c < resultSheet.ColCount(); ++c) {
        const QString title = resultSheet.ColTitle(c);
        if (title == QStringLiteral("题号"))
            labelCol = c;
        else if (title == valueTitle)
            valueCol = c;
    }
    const int rows = resultSheet.RowCount();
    curve.AxisMax = std::max(1, rows);
    if (valueCol < 0)
        return curve;
    for (int r = 0; r < rows; ++r) {
        const QString label = labelCol < 0 ? QString() : resultSheet.DisplayText(labelCol, r).trimmed();
        // Example: label "7" gives x = 7, while "2a" or an empty label gives the row number r + 1.
        // AxisMax grows to the largest x and is at least the row count.
        bool whole = IsDigitString(label);
        int x = whole ? label.toInt(&whole) : 0;
        if (!whole)
            x = r + 1;
        double y = 0.0;
        // y is read from the shown text, so it carries the rounding of the cell's number format.
        // An unreadable text is plotted as 0.
        if (!ParseFloat(resultSheet.DisplayText(valueCol, r), y))
            y = 0.0;
        curve.Points.emplace_back(x, y);
        curve.AxisMax = std::max(curve.AxisMax, x);
    }
    return curve;
}

namespace {
std::shared_ptr<const TItemAnalysisResult> &LastResult()
{
    // A function-local static, made on first use. Readers get a copy of the shared pointer, so a
    // result they hold stays alive after SetBaseStatsResult replaces it.
    static std::shared_ptr<const TItemAnalysisResult> result;
    return result;
}
} // namespace

std::shared_ptr<const TItemAnalysisResult> BaseStatsResult()
{
    return LastResult();
}

void SetBaseStatsResult(std::shared_ptr<const TItemAnalysisResult> result)
{
    LastResult() = std::move(result);
}

} // namespace fw
