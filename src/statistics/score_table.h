#pragma once
// The score table of one class entry (info columns, scores, total, average, standard-score sum,
// percentile rank and rank per student, then a row of means), the search in it, and reading a
// student's row back from it.

#include "sheet/sheet.h"
#include "statistics/exam.h"

#include <QString>

namespace fw {

// Titles of the five columns after the subjects.
inline const QStringList kScoreTableTailTitles = {QStringLiteral("总分"), QStringLiteral("平均分"),
                                                  QStringLiteral("标准分"), QStringLiteral("百分等级"),
                                                  QStringLiteral("名次")};
inline constexpr TColor kNameBorderColor = 0xF0F0F0;

// The fill of a student's name cell: green from the standard-score sum above 0 (darkest at
// maxZSum), red below 0 (darkest at minZSum), clNone at 0.
TColor NameCellShade(double zSum, double minZSum, double maxZSum);

// Fills the score table of an entry into sheet, the students from the highest total down when
// descending, otherwise from the lowest up. headerTitles: the data sheet's column titles (row 2);
// dataSheet, when given, lends its column widths and hidden columns.
void FillScoreTable(TSheet &sheet, const TGeneralStats &stats, const QStringList &headerTitles, bool descending,
                    const TSheet *dataSheet = nullptr);
// Writes one student's row.
void FillScoreRow(TSheet &sheet, int row, const TScore &student, const TGeneralStats &stats);

// The first row from the top whose trimmed name cell, or else number cell, holds the text
// (trimmed); the column is the one that matched. Row -1 when none matches or the text is blank.
struct TSearchHit {
    int Row = -1;
    int Col = -1;
};
TSearchHit FindStudentRow(const TSheet &sheet, int nameColumn, int numberColumn, const QString &text);

// The titles of columns 0 .. lastCol (-1: every column) joined by tabs, CR LF, then the row's
// cells in those columns as shown, joined by tabs.
QString RowClipboardText(const TSheet &sheet, int row, int lastCol = -1);

// A student's row of a score table read back as shown (rounded where so formatted).
struct TStudentRow {
    TScore Score;
    QString Name;
    QString Number;   // empty without a number column
    QString Class;    // empty without a class column
};
// False when the row lies outside the table's students or its name cell is empty.
bool ReadStudentRow(const TSheet &sheet, int row, const TGeneralStats &stats, TStudentRow &student);

} // namespace fw
