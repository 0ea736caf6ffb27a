#pragma once
// The class comparison tables: one subject's classes side by side with their score sections and
// figures, the rank sections of the total, the two printable reports made of them, and the size
// and place of the window that shows a table.

#include "sheet/sheet.h"
#include "statistics/exam.h"

#include <QRect>

namespace fw {

// The settings of the comparison sheet (no title row or column, columns of 48 and rows of 24
// pixels, margins 5, 5, 0, 5, grid lines printed), without cells.
void SetUpComparisonSheet(TSheet &sheet);

// Writes subject's comparison table into target from startRow, raising the column count to the
// table's width; subject == SubjectCount (with several subjects) writes the rank-section table
// of the total from row 0 and sets the column count. The caller sets the row count.
void BuildSubjectTable(TSheet &target, const TExam &exam, int subject, int startRow);
// Rows a tab's table needs: ClassCount + 3 with several classes, else 3.
int ComparisonRows(const TExam &exam);
// Clears the sheet (cells, widths, spans) and builds the table of the tab (SubjectCount: the total).
void RebuildComparisonSheet(TSheet &sheet, const TExam &exam, int tab);

// Students of an entry in the grade's rank sections 0 .. lastSection.
int RankSectionTotal(const TGeneralStats &stats, int lastSection);

// "单科分析": a copy of the shown table of the tab with its title row and, for a subject, the row
// for the written analysis.
TSheet SubjectAnalysisReport(const TSheet &shown, const TExam &exam, int tab);
// "学科综合": every subject's table under its title row.
TSheet AllSubjectsReport(const TSheet &settings, const TExam &exam);

// Size and place of the window showing a comparison sheet inside the main window's rectangle.
struct TReportFit {
    QRect Geometry;   // the window's client rectangle
    bool VerticalBar = false;
    bool HorizontalBar = false;
};
TReportFit FitReportWindow(const TSheet &sheet, int toolBarHeight, int chromeHeight, int chromeWidth,
                           int scrollBarExtent, const QRect &mainWindow);

} // namespace fw
