/*
 * Runs a two-sample t test on the first two columns of a sheet. ValidateSampleData marks cells
 * that are neither blank nor a readable score, and SampleColumn gathers a column's readable
 * values. RunTwoSampleCheck applies the pairing rule and formats the test's statistic, degrees of
 * freedom and p value as text.
 */
#include "psychometrics/two_sample_check.h"

#include "foundation/number_format.h"
#include "foundation/stats.h"
#include "foundation/text_routines.h"
#include "statistics/item_sheet.h"

namespace fw {

namespace {

bool IsBlank(const TSheet &sheet, int col, int row)
{
    return sheet.DisplayText(col, row).trimmed().isEmpty();
}

} // namespace

bool ValidateSampleData(TSheet &sheet, QString &message)
{
    message.clear();
    const int cols = sheet.ColCount(), rows = sheet.RowCount();
    // One row is enough here; the rule of two values per sample is enforced by RunTwoSampleCheck.
    if (rows < 1 || cols < 2) {
        message = QStringLiteral("表格没有录入数据！");
        return false;
    }
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            if (sheet.Cell(c, r).Font.Color == clRed)
                sheet.CellAt(c, r).Font.Color = clNone;
            double value = 0;
            // Blank cells are allowed anywhere, since the two samples may differ in size.
            if (!IsBlank(sheet, c, r) && !CellScore(sheet.Cell(c, r), value)) {
                sheet.CellAt(c, r).Font.Color = clRed;
                message += ColumnName(c) + FormatFloat("0", r + 1) + QStringLiteral(":数据不合法\r");
            }
        }
    message = message.trimmed();
    return message.isEmpty();
}

std::vector<double> SampleColumn(const TSheet &sheet, int col)
{
    std::vector<double> values;
    for (int r = 0; r < sheet.RowCount(); ++r) {
        double v = 0;
        // Cells that fail to parse are skipped silently; ValidateSampleData is what reports them.
        if (!IsBlank(sheet, col, r) && CellScore(sheet.Cell(col, r), v))
            values.push_back(v);
    }
    return values;
}

TTwoSampleOutcome RunTwoSampleCheck(const TSheet &sheet, double alpha)
{
    TTwoSampleOutcome outcome;
    const std::vector<double> first = SampleColumn(sheet, 0);
    const std::vector<double> second = SampleColumn(sheet, 1);
    if (first.size() < 2 || second.size() < 2) {
        outcome.Message = QStringLiteral("每个样本至少需要两个数据");
        return outcome;
    }
    // With equal counts the blanks must fall on the same rows: nine values each, with a blank at
    // row 3 in one column and row 5 in the other, are refused.
    if (first.size() == second.size()) {
        // A paired test joins the values of one row.
        for (int r = 0; r < sheet.RowCount(); ++r)
            if (IsBlank(sheet, 0, r) != IsBlank(sheet, 1, r)) {
                outcome.Message = QStringLiteral("两列数据个数相同，但空白单元格不在同一行，无法进行配对t检验");
                return outcome;
            }
    }
    TTestResult r;
    // A false result is reported as data without variation.
    if (!TwoSampleTest(first, second, r, alpha)) {
        outcome.Message = QStringLiteral("样本数据没有变化，无法进行t检验");
        return outcome;
    }
    outcome.Done = true;
    outcome.TValue = FormatFloat("0.####", r.Stat);
    outcome.DF = FormatFloat("0.###", r.DF);
    outcome.P = FormatFloat("0.###", r.P);
    return outcome;
}

} // namespace fw
