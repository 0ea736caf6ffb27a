/*
 * Shared helpers for report sheets: a dated title text, row sizing, title rows, header and border
 * styling, and colour marks for values above a reference or by sign. They also mark the highest
 * and lowest shown values of a column and list the entries a report compares. Each helper works
 * only on the sheet or values it is given and keeps no state between calls.
 */
#include "statistics/report_kit.h"

#include "foundation/compare.h"
#include "foundation/number_format.h"

#include <optional>

namespace fw {

QString ReportDate(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDate d = date.date();
    return FormatGeneral(d.year()) + QLatin1Char('.') + FormatGeneral(d.month()) + QLatin1Char('.')
           + FormatGeneral(d.day());
}

QString ReportTitle(const TExam &exam, const QString &name, int blanks)
{
    QString text = QStringLiteral("《") + exam.Name + QStringLiteral("》") + name;
    const QString date = ReportDate(exam.Date);
    if (!date.isEmpty())
        text += QString(blanks, QLatin1Char(' ')) + date;
    return text;
}

void SizeRows(TSheet &sheet, int lastCol, int firstRow, int lastRow)
{
    // Walks from the last row up, so the highest row index is touched first.
    for (int r = lastRow; r >= firstRow; --r)
        sheet.CellAt(lastCol, r);
}

void AddTitleRow(TSheet &sheet, int row, int cols, const QString &text, int height)
{
    sheet.SetText(0, row, text);
    // A one-column title needs no merge.
    if (cols > 1)
        sheet.Merge({0, row, cols - 1, row});
    sheet.SetRowHeight(row, height);
}

void StyleHeader(TSheet &sheet, const TCellRange &range)
{
    sheet.SetBorders(range, TBorderSet::All, kSilverLine);
    sheet.SetFill(range, kHeaderFill);
}

void SilverBorders(TSheet &sheet, const TCellRange &range)
{
    sheet.SetBorders(range, TBorderSet::All, kSilverLine);
}

void MarkAbove(TSheet &sheet, int col, int row, double value, double reference, TColor color)
{
    if (GreaterValue(value, reference))
        sheet.CellAt(col, row).Font.Color = color;
}

TColor SignColor(double value)
{
    if (GreaterValue(value, 0))
        return clGreen;
    if (LessValue(value, 0))
        return clRed;
    return clNone;
}

TExtremeMarks MarkExtremesByText(TSheet &sheet, int col, const std::vector<int> &rows, TColor high, TColor low)
{
    TExtremeMarks marks;
    // The optionals start from the first number cell, so any value, negatives included, can be an
    // extreme.
    std::optional<double> highest, lowest;
    for (int r : rows) {
        const TCell &cell = sheet.Cell(col, r);
        if (cell.Kind != TCellKind::Number)
            continue;
        if (!highest || cell.Number > *highest)
            highest = cell.Number;
        if (!lowest || cell.Number < *lowest)
            lowest = cell.Number;
    }
    if (!highest)
        return marks;
    // Both through the column's mask: the first number cell's.
    QString mask;
    // Both extremes are formatted with this one mask, so a cell whose own mask differs may match
    // neither text and stay unmarked.
    for (int r : rows)
        if (sheet.Cell(col, r).Kind == TCellKind::Number) {
            mask = sheet.Cell(col, r).Format;
            break;
        }
    const auto shown = [&mask](double v) { return mask.isEmpty() ? FormatGeneral(v) : FormatFloat(mask, v); };
    const QString highText = shown(*highest);
    const QString lowText = shown(*lowest);
    // When formatting makes the two equal, e.g. 85.04 and 84.96 both showing "85.0" under "0.0",
    // no cell is marked.
    if (highText == lowText)
        return marks;
    for (int r : rows) {
        const TCell &cell = sheet.Cell(col, r);
        if (cell.Kind != TCellKind::Number)
            continue;
        // Matching on shown text marks every tie at the shown precision, not only the exact
        // extreme.
        const QString text = cell.DisplayText();
        if (text == highText) {
            sheet.CellAt(col, r).Font.Color = high;
            marks.HighRows.push_back(r);
        } else if (text == lowText) {
            sheet.CellAt(col, r).Font.Color = low;
            marks.LowRows.push_back(r);
        }
    }
    return marks;
}

std::vector<int> ComparedEntries(const TExam &exam)
{
    if (exam.ClassCount <= 1)
        return {0};
    std::vector<int> entries;
    // Also bounded by the size of Classes: ClassCount 3 with four entries gives {1, 2, 3}, while
    // with three entries it gives {1, 2}.
    for (int e = 1; e <= exam.ClassCount && e < int(exam.Classes.size()); ++e)
        entries.push_back(e);
    return entries;
}

} // namespace fw
