#pragma once
// What every report sheet of the statistics windows shares: the fills, the title row with the
// exam's name and date, the header look, the marks of better and worse values, and the entries a
// report compares (the classes, or entry 0 alone when the exam has one class).

#include "sheet/sheet.h"
#include "statistics/exam.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace fw {

inline constexpr TColor kHeaderFill = 0xF1E4E4;
inline constexpr TColor kBandFill = 0xFFFFEE;
inline const TBorder kSilverLine{TLineStyle::Thin, clSilver};
inline const TBorder kWhiteLine{TLineStyle::Thin, clWhite};

// "yyyy.m.d"; empty for an invalid date.
QString ReportDate(const QDateTime &date);
// "《exam》" + name, then the blanks and the date (nothing of both when the exam has no date).
QString ReportTitle(const TExam &exam, const QString &name, int blanks = 8);

// Creates each row's last cell first, so that a row's storage is sized once.
void SizeRows(TSheet &sheet, int lastCol, int firstRow, int lastRow);
// Writes text into (0, row), merges it over columns 0 .. cols - 1 and sets the row's height.
void AddTitleRow(TSheet &sheet, int row, int cols, const QString &text, int height);
// Silver borders and the header fill over a range.
void StyleHeader(TSheet &sheet, const TCellRange &range);
// Silver borders on every side of every cell of a range.
void SilverBorders(TSheet &sheet, const TCellRange &range);

// Gives the cell the font colour when value is above reference by the tolerance rule.
void MarkAbove(TSheet &sheet, int col, int row, double value, double reference, TColor color);
// Green above 0, red below, clNone at 0 (tolerance rule).
TColor SignColor(double value);

// The highest and lowest of a column over some rows, decided on the texts the cells show: the
// cells showing the highest value's text get high, those showing the lowest's get low (a text
// equal to both counts as the highest); nothing when both texts are the same. Cells that are
// not numbers take no part.
struct TExtremeMarks {
    std::vector<int> HighRows;
    std::vector<int> LowRows;
};
TExtremeMarks MarkExtremesByText(TSheet &sheet, int col, const std::vector<int> &rows, TColor high, TColor low);

// The entries a report compares: 1 .. ClassCount, or {0} for an exam of one class.
std::vector<int> ComparedEntries(const TExam &exam);

} // namespace fw
