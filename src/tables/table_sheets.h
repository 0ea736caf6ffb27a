#pragma once
// The sheets of the reference-table views, built from the stored tables. Sheet coordinates: data
// cells from (0, 0); title rows -1 and -2, title columns -1 and -2.

#include "sheet/sheet.h"

namespace fw {

// Second level of a two-level table (and notes): this fill, silver borders on all sides, window text.
inline constexpr TColor kSecondLevelFill = 0xF1E4E4;
inline constexpr TColor kResultLabelColor = 0xF3DED6;   // background of a view's result label
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor kRankSumKeyFill = 0xF9FBFB;
inline constexpr TColor kRankSumSecondFill = 0xFFFFEE;

// The shown text of "∞" keys and the key of its combo item.
QString KeyText(int key);
// A level as a combo or title shows it: the mask, or the shortest decimal text when the mask is empty.
QString LevelText(double level, const QString &mask = {});
void SetSecondLevelLook(TCell &cell);

// Critical-value tables.
TSheet BuildTDistributionSheet();
TSheet BuildFSheet(bool twoTailed);   // "F值表-单侧检验" / "F值表-双侧检验"
TSheet BuildCorrSheet();
TSheet BuildRankCorrSheet();
TSheet BuildChiSquareSheet();
TSheet BuildFmaxSheet();
TSheet BuildQSheet();
TSheet BuildKendallWSheet();
TSheet BuildMultipleCorrSheet();
TSheet BuildSpearmanSheet();
TSheet BuildRankSumSheet();
TSheet BuildSignTestSheet();
TSheet BuildSignedRankSheet();

// Value-entry tables.
TSheet BuildStanineSheet();
TSheet BuildNormalCurveSheet();
TSheet BuildZrSheet();
TSheet BuildNormalCdfSheet();
TSheet BuildStandardScoreSheet();
// The random digit table's empty frame (20 x 100, column letters and row numbers).
TSheet BuildRandomDigitSheet();

} // namespace fw
