/*
 * Writes a class entry's score table into a sheet and reads rows back from any such table.
 * FillScoreTable sets the layout and titles, calls FillScoreRow for each student, and ends with a
 * blue row of means. The columns are the info columns (0..first-1), one column per subject, then
 * total, average, standard-score sum, percentile rank and rank. NameCellShade tints name cells by
 * the standard-score sum. ReadStudentRow reverses FillScoreRow from the displayed text, so numbers
 * come back as their masks show them.
 */
#include "statistics/score_table.h"

#include "foundation/compare.h"
#include "foundation/number_format.h"
#include "statistics/report_kit.h"

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

const QString kMask2 = QStringLiteral("0.##");

// The number a cell shows (its mask applied), or fallback when it shows none.
double ShownNumber(const TSheet &sheet, int col, int row, double fallback = 0)
{
    const TCell &cell = sheet.Cell(col, row);
    double value = 0;
    if (cell.Kind == TCellKind::Number && ParseFloat(cell.DisplayText(), value))
        return value;
    if (cell.Kind == TCellKind::Text && ParseFloat(cell.Text.trimmed(), value))
        return value;
    return fallback;
}

} // namespace

// Lightness scales with the sum's share of the extreme. Green: zSum 2 and maxZSum 4 give
// trunc(0.5*180)+50 = 140, and zSum equal to maxZSum gives the darkest, 50. Red: zSum -1 and
// minZSum -4 give 240-trunc(37.5) = 203. A zero sum, or a bound not past zero on the same side,
// gives clNone.
TColor NameCellShade(double zSum, double minZSum, double maxZSum)
{
    if (GreaterValue(zSum, 0) && GreaterValue(maxZSum, 0)) {
        const int lightness = int(std::trunc((1 - zSum / maxZSum) * 180)) + 50;
        return HSLToColor(80, 240, lightness);
    }
    if (LessValue(zSum, 0) && LessValue(minZSum, 0)) {
        const int lightness = 240 - int(std::trunc(std::fabs(zSum) * 150 / std::fabs(minZSum)));
        return HSLToColor(0, 240, lightness);
    }
    return clNone;
}

// A negative score, or a subject beyond student.Scores, counts as absent and leaves its cell
// empty. Every column before the first score column takes its text from Info.
void FillScoreRow(TSheet &sheet, int row, const TScore &student, const TGeneralStats &stats)
{
    const int first = stats.FirstScoreColumn;
    const int tail = first + stats.SubjectCount;
    // The last cell first: the row's storage is sized once.
    sheet.SetNumber(tail + 4, row, student.Rank, QStringLiteral("0"));
    sheet.SetNumber(tail + 3, row, student.PercentileRank, kMask2);
    sheet.SetNumber(tail + 2, row, student.ZSum, kMask2);
    // SignColor picks the font colour from the sum's sign; clNone keeps the default font.
    if (const TColor sign = SignColor(student.ZSum); sign != clNone)
        sheet.CellAt(tail + 2, row).Font.Color = sign;
    sheet.SetNumber(tail + 1, row, student.Average, kMask2);
    sheet.SetNumber(tail, row, student.Total);
    for (int k = 0; k < stats.SubjectCount; ++k) {
        const double score = k < int(student.Scores.size()) ? student.Scores[std::size_t(k)] : -1;
        if (score >= 0)
            sheet.SetNumber(first + k, row, score);
    }
    for (int c = 0; c < first; ++c)
        sheet.SetText(c, row, student.Info.value(c));
    // The name cell is shaded only when the name column lies among the info columns that were just
    // written.
    if (stats.NameColumn >= 0 && stats.NameColumn < first)
        sheet.CellAt(stats.NameColumn, row).Fill = NameCellShade(student.ZSum, stats.MinZSum, stats.MaxZSum);
}

void FillScoreTable(TSheet &sheet, const TGeneralStats &stats, const QStringList &headerTitles, bool descending,
                    const TSheet *dataSheet)
{
    const int first = stats.FirstScoreColumn;
    const int tail = first + stats.SubjectCount;
    const int students = int(stats.Students.size());
    sheet.Clear();
    sheet.SetTitleRows(1);
    sheet.SetTitleCols(1);
    sheet.SetMargin(sdLeft, 5);
    sheet.SetMargin(sdTop, 5);
    sheet.SetMargin(sdBottom, 5);
    sheet.SetDefaultRowHeight(20);
    sheet.SetDefaultColWidth(55);
    sheet.SetColWidth(-1, 28);
    sheet.SetTitleColor(TitleCellColor);
    sheet.SetPrintGridLines(true);
    // Five tail columns follow the subjects, and one extra row holds the means.
    sheet.SetColCount(tail + 5);
    sheet.SetRowCount(students + 1);
    if (dataSheet) {
        // Widths and hidden flags are copied only for the info and subject columns, the ones with
        // a counterpart in the data sheet.
        for (int c = 0; c < std::min(tail, dataSheet->ColCount()); ++c) {
            if (dataSheet->HasOwnColWidth(c))
                sheet.SetColWidth(c, dataSheet->ColWidth(c));
            if (dataSheet->ColHidden(c))
                sheet.SetColHidden(c, true);
        }
    }

    // Row -1 is the title row set up above. Missing header titles give empty titles.
    for (int c = 0; c < first; ++c)
        sheet.SetText(c, -1, headerTitles.value(c));
    for (int k = 0; k < stats.SubjectCount; ++k)
        sheet.SetText(first + k, -1, stats.Subjects[std::size_t(k)].Name);
    for (int t = 0; t < kScoreTableTailTitles.size(); ++t)
        sheet.SetText(tail + t, -1, kScoreTableTailTitles[t]);

    for (int p = 0; p < students; ++p) {
        // Student p goes to row p, or to the mirrored row. With 30 students, index 0 lands in row
        // 0 when descending and in row 29 otherwise.
        const int row = descending ? p : students - 1 - p;
        FillScoreRow(sheet, row, stats.Students[std::size_t(p)], stats);
    }

    // The row of means, blue.
    const int last = students;
    auto mean = [&](int col, double value) {
        sheet.SetNumber(col, last, value, kMask2);
        sheet.CellAt(col, last).Font.Color = clBlue;
    };
    // The mean average is MeanSum over the subject count, for example 240 over 3 gives 80. Zero
    // subjects give 0 instead of dividing by zero. The standard-score, percentile and rank cells
    // of this row stay empty.
    mean(tail + 1, stats.SubjectCount > 0 ? stats.MeanSum / stats.SubjectCount : 0);
    mean(tail, stats.MeanSum);
    for (int k = 0; k < stats.SubjectCount; ++k)
        mean(first + k, stats.Subjects[std::size_t(k)].Mean);

    if (stats.NameColumn >= 0) {
        // The name column gets side borders on every row, the means row included.
        for (int r = 0; r <= last; ++r) {
            TCell &cell = sheet.CellAt(stats.NameColumn, r);
            cell.Borders[sdLeft] = {TLineStyle::Thin, kNameBorderColor};
            cell.Borders[sdRight] = {TLineStyle::Thin, kNameBorderColor};
        }
    }
}

TSearchHit FindStudentRow(const TSheet &sheet, int nameColumn, int numberColumn, const QString &text)
{
    const QString needle = text.trimmed();
    if (needle.isEmpty())
        return {};
    // Each row tests name before number, and matching is by substring. So the first row whose name
    // or number contains the text wins, and the means row is searched as well.
    for (int r = 0; r < sheet.RowCount(); ++r) {
        if (nameColumn >= 0 && sheet.DisplayText(nameColumn, r).trimmed().contains(needle))
            return {r, nameColumn};
        if (numberColumn >= 0 && sheet.DisplayText(numberColumn, r).trimmed().contains(needle))
            return {r, numberColumn};
    }
    return {};
}

QString RowClipboardText(const TSheet &sheet, int row, int lastCol)
{
    QStringList titles, cells;
    // lastCol is clamped to the last column, and -1 takes every column.
    const int last = lastCol < 0 ? sheet.ColCount() - 1 : std::min(lastCol, sheet.ColCount() - 1);
    for (int c = 0; c <= last; ++c) {
        titles << sheet.ColTitle(c);
        cells << sheet.DisplayText(c, row);
    }
    return titles.join(QLatin1Char('\t')) + QStringLiteral("\r\n") + cells.join(QLatin1Char('\t'));
}

bool ReadStudentRow(const TSheet &sheet, int row, const TGeneralStats &stats, TStudentRow &student)
{
    // The last row holds the means, so it is excluded along with rows outside the table.
    if (row < 0 || row >= sheet.RowCount() - 1 || stats.NameColumn < 0)
        return false;
    const QString name = sheet.DisplayText(stats.NameColumn, row).trimmed();
    if (name.isEmpty())
        return false;
    const int first = stats.FirstScoreColumn;
    const int tail = first + stats.SubjectCount;
    student = TStudentRow();
    TScore &s = student.Score;
    for (int c = 0; c < first; ++c)
        s.Info << sheet.DisplayText(c, row);
    for (int k = 0; k < stats.SubjectCount; ++k) {
        // A blank or non-numeric score cell reads as -1, so Count counts only the scores shown.
        s.Scores.push_back(ShownNumber(sheet, first + k, row, -1));
        if (s.Scores.back() >= 0)
            ++s.Count;
    }
    s.Total = ShownNumber(sheet, tail, row);
    s.Average = ShownNumber(sheet, tail + 1, row);
    s.ZSum = ShownNumber(sheet, tail + 2, row);
    s.PercentileRank = ShownNumber(sheet, tail + 3, row);
    // The rank is rounded to the nearest integer after parsing the shown text.
    s.Rank = int(std::lround(ShownNumber(sheet, tail + 4, row)));
    student.Name = name;
    if (stats.NumberColumn >= 0)
        student.Number = sheet.DisplayText(stats.NumberColumn, row);
    if (stats.ClassColumn >= 0)
        student.Class = sheet.DisplayText(stats.ClassColumn, row);
    return true;
}

} // namespace fw
