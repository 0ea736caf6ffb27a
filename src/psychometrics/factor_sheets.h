#pragma once
// The factor analysis's sheets: the check of the item-score sheet and the result sheets built
// from an engine.

#include "psychometrics/factor_analysis.h"
#include "sheet/sheet.h"

#include <QString>
#include <QStringList>

namespace fw {

// A heading cell of the psychometric sheets: silver border, the heading fill, the window-text font;
// merged over span columns.
void HeadingCell(TSheet &sheet, int col, int row, const QString &text, int span = 1);

// Checks the item-score sheet (row 0: "name~points" item titles from column 1; column 0: the
// examinees' labels). Every bad score cell is listed (one line each, ending in "\r") and turned
// red; red cells of an earlier check get their normal colour back first. On success matrix holds
// the scores, one row per examinee. message is empty on success.
bool LoadScoreMatrix(TSheet &sheet, TMatrx2 &matrix, QString &message);

// The message for an engine that refused or failed; empty for a run without a factor count.
QString FactorFailureMessage(const TFactorAnalysis &engine, const TSheet &dataSheet);

enum TFactorSheet {
    fsStd, fsRel, fsCha, fsAcc, fsMtx, fsOfs, fsPro, fsOqs, fsCount
};

// The titles of the eight result sheets, in TFactorSheet order.
QString FactorSheetTitle(int sheet);

// Empties a result sheet and gives it its title and look.
void ResetFactorSheet(TSheet &sheet, int kind, const TSheet &dataSheet);

// Builds one result sheet from a finished run.
void BuildFactorSheet(TSheet &sheet, int kind, const TFactorAnalysis &engine, const TSheet &dataSheet);

// The factor-count dialog's sheet: eigenvalues and rates, one row per component.
void BuildChoiceSheet(TSheet &sheet, const TFactorAnalysis &engine);
// The dialog's list: the cumulative rates in per cent, as the sheet shows them.
QStringList CumulativeRateTexts(const TFactorAnalysis &engine);

} // namespace fw
