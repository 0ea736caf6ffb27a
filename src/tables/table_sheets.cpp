/*
 * Builds the read-only sheets that show each built-in statistics table. Title cells sit at
 * negative indices, -1 next to the body and -2 beyond it, and every sheet starts from NewSheet.
 * BuildTwoLevel lays out the tables of two levels: alpha 0.05 on row 2i and 0.01 on row 2i + 1,
 * the same rows that FindTwoLevel reports. BuildProbabilitySheet and BuildCountSheet lay out the
 * tables with probability levels in their columns. Entries equal to the table's blank value, -1
 * for most, are left as empty cells. The remaining builders each place a fixed-size table by hand.
 */
#include "tables/table_sheets.h"

#include "foundation/number_format.h"
#include "tables/stats_table.h"

#include <cmath>
#include <iterator>

namespace fw {

namespace {

const QString kInfinityText = QStringLiteral("∞");

// cols and rows count body cells only; titleCols and titleRows add that many title columns and
// rows at negative indices.
TSheet NewSheet(const QString &title, int cols, int rows, int titleCols, int titleRows, int colWidth, int rowHeight)
{
    TSheet sheet;
    sheet.SetName(QStringLiteral("Sheet"));
    sheet.SetTitle(title);
    sheet.SetTitleCols(titleCols);
    sheet.SetTitleRows(titleRows);
    sheet.SetColCount(cols);
    sheet.SetRowCount(rows);
    sheet.SetDefaultColWidth(colWidth);
    sheet.SetDefaultRowHeight(rowHeight);
    sheet.SetTitleColor(TitleCellColor);
    sheet.SetReadOnly(true);
    return sheet;
}

// A key in a title cell: the number, or "∞" for -1.
void SetKey(TSheet &sheet, int col, int row, int key)
{
    // kInfinity keys, the infinite rows or columns, show as "∞" text instead of a number.
    if (key == kInfinity)
        sheet.SetText(col, row, kInfinityText);
    else
        sheet.SetNumber(col, row, key);
}

void SetValue(TSheet &sheet, int col, int row, double value, const QString &mask)
{
    sheet.SetNumber(col, row, value, mask);
}

void SetNote(TSheet &sheet, int col, int row, int span, const QString &text)
{
    sheet.SetText(col, row, text);
    // The note is left-aligned and merged across span columns, starting at col.
    sheet.CellAt(col, row).HAlign = THAlign::Left;
    sheet.Merge(col, row, span, 1);
}

// A note row under the table: 30 pixels high, the note over every column in the second-level
// look, and no row number in its title cell.
void SetNoteRow(TSheet &sheet, int row, const QString &text)
{
    // The loop below writes empty text into each title cell of the row, from -TitleCols up to -1,
    // so the row shows no number.
    sheet.SetRowHeight(row, 30);
    SetNote(sheet, 0, row, sheet.ColCount(), text);
    SetSecondLevelLook(sheet.CellAt(0, row));
    for (int col = -sheet.TitleCols(); col < 0; ++col)
        sheet.SetText(col, row, QString());
}

const QString kLevelNote = QStringLiteral("上行 α= 0.05   下行 α= 0.01");

// The layout of the tables of two levels: one title column, two title rows; the corner spans both
// title rows; the column keys in title row -1; every row key spans its two rows.
struct TTwoLevel {
    QString Title;
    QString Corner;
    QString Label;      // (0, -2)
    QString Note;       // (1, -2) over the other columns; empty: the label spans every column
    int TitleColWidth = 30;
    int ColWidth = 55;
    QString Mask;
    QString InfinityMask;   // the infinite row's mask; empty: Mask
};

template <std::size_t R, std::size_t C>
TSheet BuildTwoLevel(const TTwoLevel &d, const int (&rowKeys)[R], const int (&colKeys)[C], const double (&first)[R][C],
                     const double (&second)[R][C])
{
    // Each row key takes two body rows: for example, R = 3 keys give 6 rows. Title row -2 holds
    // the label and title row -1 the column keys.
    TSheet sheet = NewSheet(d.Title, int(C), int(2 * R), 1, 2, d.ColWidth, 22);
    sheet.SetColWidth(-1, d.TitleColWidth);
    sheet.SetText(-1, -2, d.Corner);
    // The corner is merged down over both title rows, -2 and -1.
    sheet.Merge(-1, -2, 1, 2);
    // With no note, the label is merged over every column; otherwise the label takes column 0 and
    // the note spans the other C - 1 columns.
    if (d.Note.isEmpty()) {
        SetNote(sheet, 0, -2, int(C), d.Label);
    } else {
        sheet.SetText(0, -2, d.Label);
        SetNote(sheet, 1, -2, int(C) - 1, d.Note);
    }
    for (std::size_t j = 0; j < C; ++j)
        SetKey(sheet, int(j), -1, colKeys[j]);
    for (std::size_t i = 0; i < R; ++i) {
        const int row = int(2 * i);
        SetKey(sheet, -1, row, rowKeys[i]);
        // The row key is merged over its 0.05 and 0.01 rows.
        sheet.Merge(-1, row, 1, 2);
        // The infinite row may have its own mask; when InfinityMask is empty, every row uses Mask.
        const QString &mask = rowKeys[i] == kInfinity && !d.InfinityMask.isEmpty() ? d.InfinityMask : d.Mask;
        for (std::size_t j = 0; j < C; ++j) {
            if (first[i][j] != -1)
                SetValue(sheet, int(j), row, first[i][j], mask);
            // The 0.01 row gets the second-level look even where its value is blank, so each pair
            // reads as two bands.
            SetSecondLevelLook(sheet.CellAt(int(j), row + 1));
            if (second[i][j] != -1)
                SetValue(sheet, int(j), row + 1, second[i][j], mask);
        }
    }
    return sheet;
}

// The t, correlation and rank-correlation layout: two title rows (two-tailed levels above), two
// title columns (the key spans both).
template <std::size_t R>
TSheet BuildProbabilitySheet(const QString &title, const QString &corner, int colMinus2, int colMinus1,
                             const int (&keys)[R], const double (&values)[R][9], double blank)
{
    // There are nine probability columns; title row -2 holds the two-tailed levels and row -1 the
    // one-tailed levels.
    TSheet sheet = NewSheet(title, 9, int(R), 2, 2, 80, 22);
    sheet.SetColWidth(-1, colMinus1);
    sheet.SetColWidth(-2, colMinus2);
    sheet.SetText(-2, -2, corner);
    sheet.Merge(-2, -2, 1, 2);
    sheet.SetText(-1, -2, QStringLiteral("P(2)"));
    sheet.SetText(-1, -1, QStringLiteral("P(1)"));
    for (int j = 0; j < 9; ++j) {
        // The first three levels are written as text with two decimals; the rest are written as
        // numbers.
        if (j < 3) {
            sheet.SetText(j, -2, FormatFloat(QStringLiteral("0.00"), P2Levels[j]));
            sheet.SetText(j, -1, FormatFloat(QStringLiteral("0.00"), P1Levels[j]));
        } else {
            sheet.SetNumber(j, -2, P2Levels[j]);
            sheet.SetNumber(j, -1, P1Levels[j]);
        }
    }
    for (std::size_t i = 0; i < R; ++i) {
        const int row = int(i);
        SetKey(sheet, -2, row, keys[i]);
        // The key is merged across both title columns, -2 and -1.
        sheet.Merge(-2, row, 2, 1);
        for (int j = 0; j < 9; ++j)
            if (values[i][j] != blank)
                SetValue(sheet, j, row, values[i][j], QStringLiteral("0.000"));
    }
    return sheet;
}

// The sign-test and signed-rank layout: one-tailed levels above, two-tailed below.
template <std::size_t R>
TSheet BuildCountSheet(const QString &title, const int (&keys)[R], const double (&p1)[3], const double (&p2)[3],
                       const QString &mask1, const QString &mask2, const int (&values)[R][3])
{
    // Here P(1) is on title row -2 and P(2) on row -1, the opposite of BuildProbabilitySheet.
    TSheet sheet = NewSheet(title, 3, int(R), 2, 2, 80, 22);
    sheet.SetColWidth(-1, 30);
    sheet.SetColWidth(-2, 20);
    sheet.SetText(-2, -2, QStringLiteral("N"));
    sheet.Merge(-2, -2, 1, 2);
    sheet.SetText(-1, -2, QStringLiteral("P(1)"));
    sheet.SetText(-1, -1, QStringLiteral("P(2)"));
    for (int j = 0; j < 3; ++j) {
        sheet.SetText(j, -2, FormatFloat(mask1, p1[j]));
        sheet.SetText(j, -1, FormatFloat(mask2, p2[j]));
    }
    for (std::size_t i = 0; i < R; ++i) {
        SetKey(sheet, -2, int(i), keys[i]);
        sheet.Merge(-2, int(i), 2, 1);
        for (int j = 0; j < 3; ++j)
            if (values[i][j] != -1)
                sheet.SetNumber(j, int(i), values[i][j]);
    }
    return sheet;
}

} // namespace

// Keys are formatted without decimals; kInfinity gives "∞", the same text SetKey writes.
QString KeyText(int key) { return key == kInfinity ? kInfinityText : FormatFloat(QStringLiteral("0"), key); }

QString LevelText(double level, const QString &mask)
{
    // An empty mask falls back to FormatGeneral.
    return mask.isEmpty() ? FormatGeneral(level) : FormatFloat(mask, level);
}

void SetSecondLevelLook(TCell &cell)
{
    // A thin silver line on every border, and clNone as the font color.
    cell.Fill = kSecondLevelFill;
    for (TBorder &b : cell.Borders)
        b = {TLineStyle::Thin, clSilver};
    cell.Font.Color = clNone;
}

TSheet BuildTDistributionSheet()
{
    // The -2 blank value applies only to the number cells; the loop below then writes each cell
    // again as text.
    TSheet sheet = BuildProbabilitySheet(QStringLiteral("t分布临界值表"), QStringLiteral("df"), 20, 30, TDistDf,
                                         TDistValues, -2);
    // The values as texts, the infinite row with four decimals.
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 9; ++j)
            sheet.SetText(j, i, FormatFloat(i == 49 ? QStringLiteral("0.0000") : QStringLiteral("0.000"), TDistValues[i][j]));
    return sheet;
}

TSheet BuildFSheet(bool twoTailed)
{
    TTwoLevel d;
    d.Title = twoTailed ? QStringLiteral("F值表-双侧检验") : QStringLiteral("F值表-单侧检验");
    d.Corner = QStringLiteral("分母\rdf");
    d.Label = QStringLiteral("分子df");
    d.Note = QStringLiteral("  * ") + kLevelNote;
    // Both F sheets share the same layout and the "#.##" mask; only the title and the arrays
    // differ.
    d.Mask = QStringLiteral("#.##");
    if (twoTailed)
        return BuildTwoLevel(d, FTwoTailedDf2, FTwoTailedDf1, FTwoTailed05, FTwoTailed01);
    return BuildTwoLevel(d, FOneTailedDf2, FOneTailedDf1, FOneTailed05, FOneTailed01);
}

TSheet BuildCorrSheet()
{
    return BuildProbabilitySheet(QStringLiteral("相关系数界值表"), QStringLiteral("df\rn-2"), 30, 30, CorrDf, CorrValues, -2);
}

TSheet BuildRankCorrSheet()
{
    return BuildProbabilitySheet(QStringLiteral("相关系数界值表"), QStringLiteral("n"), 20, 30, RankCorrN, RankCorrValues, 0);
}

TSheet BuildChiSquareSheet()
{
    // There are 13 probability columns and 37 df rows, with a single title row holding the levels.
    TSheet sheet = NewSheet(QStringLiteral("X2值表"), 13, 37, 2, 1, 60, 22);
    sheet.SetColWidth(-1, 15);
    sheet.SetColWidth(-2, 15);
    sheet.SetText(-2, -1, QStringLiteral("df"));
    sheet.SetText(-1, -1, QStringLiteral("P"));
    for (int j = 0; j < 13; ++j)
        sheet.SetText(j, -1, FormatFloat(QStringLiteral("0.000"), ChiSquareP[j]));
    for (int i = 0; i < 37; ++i) {
        SetKey(sheet, -2, i, ChiSquareDf[i]);
        sheet.Merge(-2, i, 2, 1);
        // Rows with df up to 7 allow up to five decimals for their small values; from df 8 on, two
        // fixed decimals are shown.
        const QString mask = ChiSquareDf[i] <= 7 ? QStringLiteral("0.#####") : QStringLiteral("0.00");
        for (int j = 0; j < 13; ++j)
            SetValue(sheet, j, i, ChiSquareValues[i][j], mask);
    }
    return sheet;
}

TSheet BuildFmaxSheet()
{
    TTwoLevel d;
    d.Title = QStringLiteral("Fmax的临界值表");
    d.Corner = QStringLiteral("df");
    d.Label = QStringLiteral("k");
    d.Note = QStringLiteral("  * k = 变异数的数目   ") + kLevelNote;
    d.ColWidth = 70;
    d.Mask = QStringLiteral("#.0#");
    // The infinite row keeps two fixed decimals, where "#.0#" allows one or two.
    d.InfinityMask = QStringLiteral("#.00");
    return BuildTwoLevel(d, FmaxDf, FmaxK, Fmax05, Fmax01);
}

TSheet BuildQSheet()
{
    TTwoLevel d;
    d.Title = QStringLiteral("q分布临界值表");
    d.Corner = QStringLiteral("dfw");
    d.Label = QStringLiteral("r");
    d.Note = QStringLiteral("  * r = 等级相差数   ") + kLevelNote;
    d.Mask = QStringLiteral("#.000");
    return BuildTwoLevel(d, QDfw, QR, Q05, Q01);
}

TSheet BuildKendallWSheet()
{
    TTwoLevel d;
    d.Title = QStringLiteral("肯德尔W系数显著性临界值表");
    d.Corner = QStringLiteral("k");
    // With Note left empty, the label and the level note are merged across every column.
    d.Label = QStringLiteral("N   * ") + kLevelNote;
    d.TitleColWidth = 25;
    d.ColWidth = 80;
    d.Mask = QStringLiteral("0.0");
    return BuildTwoLevel(d, KendallWK, KendallWN, KendallW05, KendallW01);
}

TSheet BuildMultipleCorrSheet()
{
    TTwoLevel d;
    d.Title = QStringLiteral("复相关系数显著性临界值表");
    d.Corner = QStringLiteral("df");
    // As in the Kendall sheet, the level note is part of a label that spans every column.
    d.Label = QStringLiteral("独立自变量 x 数   * ") + kLevelNote;
    d.TitleColWidth = 25;
    d.ColWidth = 80;
    d.Mask = QStringLiteral("0.000");
    return BuildTwoLevel(d, MultipleCorrDf, MultipleCorrX, MultipleCorr05, MultipleCorr01);
}

TSheet BuildSpearmanSheet()
{
    // There are 17 N rows, with one column for alpha 0.05 and one for 0.01; -1 entries stay empty.
    TSheet sheet = NewSheet(QStringLiteral("斯皮尔曼等级相关系数显著性临界值表"), 2, 17, 1, 1, 80, 22);
    sheet.SetColWidth(-1, 30);
    sheet.SetText(-1, -1, QStringLiteral("N"));
    sheet.SetText(0, -1, QStringLiteral("0.05"));
    sheet.SetText(1, -1, QStringLiteral("0.01"));
    for (int i = 0; i < 17; ++i) {
        SetKey(sheet, -1, i, SpearmanN[i]);
        if (SpearmanRows[i].A05 != -1)
            SetValue(sheet, 0, i, SpearmanRows[i].A05, QStringLiteral("0.000"));
        if (SpearmanRows[i].A01 != -1)
            SetValue(sheet, 1, i, SpearmanRows[i].A01, QStringLiteral("0.000"));
    }
    return sheet;
}

TSheet BuildRankSumSheet()
{
    // The 28 body rows hold 14 row pairs, and row 28 is the note row; the 12 columns form three
    // blocks of n1, n2, T1 and T2.
    TSheet sheet = NewSheet(QStringLiteral("秩和检验表 "), 12, 29, 1, 1, 60, 22);
    sheet.SetColWidth(-1, 20);
    const QString heads[4] = {QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("T1"), QStringLiteral("T2")};
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 4; ++k)
            sheet.SetText(4 * b + k, -1, heads[k]);
    for (int i = 0; i < 14; ++i) {
        // The row numbers 1 to 14 are merged over each pair of rows.
        sheet.SetNumber(-1, 2 * i, i + 1);
        sheet.Merge(-1, 2 * i, 1, 2);
    }
    const TBorder silver{TLineStyle::Thin, clSilver};
    for (int level = 0; level < 2; ++level) {
        const TRankSumRecord *records = level == 0 ? RankSum025 : RankSum05;
        // Record r goes to block r / 14 and row pair r % 14, on the row of its level. For example,
        // r = 20 lands in columns 4 to 7 on row 12 for alpha 0.025 and row 13 for 0.05.
        for (int r = 0; r < 42; ++r) {
            const int col = 4 * (r / 14);
            const int row = 2 * (r % 14) + level;
            const int fields[4] = {records[r].N1, records[r].N2, records[r].T1, records[r].T2};
            for (int k = 0; k < 4; ++k) {
                TCell &cell = sheet.CellAt(col + k, row);
                // The n1 and n2 cells are filled and bordered on both rows; the T cells only on
                // the 0.05 row.
                if (k < 2 || level == 1) {
                    cell.Fill = k < 2 ? kRankSumKeyFill : kRankSumSecondFill;
                    for (TBorder &b : cell.Borders)
                        b = silver;
                }
                if (k >= 2)
                    cell.Font.Color = clTeal;
                if (fields[k] != -1)
                    cell.SetNumber(fields[k]);
            }
        }
    }
    SetNoteRow(sheet, 28, QStringLiteral("* 上行 α= 0.025   下行 α= 0.05   ( 此表为单侧检验 )"));
    return sheet;
}

TSheet BuildSignTestSheet()
{
    return BuildCountSheet(QStringLiteral("符号检验表"), SignTestN, SignTestP1, SignTestP2, QStringLiteral("0.###"),
                           QStringLiteral("0.00"), SignTestValues);
}

TSheet BuildSignedRankSheet()
{
    return BuildCountSheet(QStringLiteral("符号等级检验表"), SignedRankN, SignedRankP1, SignedRankP2, QStringLiteral("0.###"),
                           QStringLiteral("0.###"), SignedRankValues);
}

TSheet BuildStanineSheet()
{
    // There is no title column, so the stanine number itself is column 0.
    TSheet sheet = NewSheet(QStringLiteral("标准九分"), 4, 9, 0, 1, 100, 25);
    const QString heads[4] = {QStringLiteral("标准九分"), QStringLiteral("标准分(Z-分数)"), QStringLiteral("百分位数"),
                              QStringLiteral("占整体比例")};
    for (int j = 0; j < 4; ++j)
        sheet.SetText(j, -1, heads[j]);
    for (int i = 0; i < 9; ++i) {
        const TStanine &s = StanineTable[i];
        sheet.SetNumber(0, i, s.Stanine);
        sheet.SetText(1, i, s.Range);
        sheet.SetNumber(2, i, s.Percentile);
        // The percent is written as text with a '%' added, not as a number.
        sheet.SetText(3, i, FormatFloat(QStringLiteral("0"), s.Percent) + QLatin1Char('%'));
    }
    return sheet;
}

TSheet BuildNormalCurveSheet()
{
    TSheet sheet = NewSheet(QStringLiteral("正态曲线的面积(P)与纵线(Y)"), 3, 400, 1, 1, 80, 25);
    sheet.SetColWidth(-1, 30);
    sheet.SetText(0, -1, QStringLiteral("变量(Z)"));
    sheet.SetText(1, -1, QStringLiteral("纵线(Y)"));
    sheet.SetText(2, -1, QStringLiteral("面积(P)"));
    for (int i = 0; i < 400; ++i) {
        // The row title shows the 1-based record number.
        sheet.SetNumber(-1, i, i + 1);
        SetValue(sheet, 0, i, NormalCurveRows[i].Z, QStringLiteral("0.00"));
        SetValue(sheet, 1, i, NormalCurveRows[i].Y, QStringLiteral("0.00000"));
        SetValue(sheet, 2, i, NormalCurveRows[i].P, QStringLiteral("0.00000"));
    }
    return sheet;
}

TSheet BuildZrSheet()
{
    // The 200 records sit in five (r, Zr) column pairs of 40 rows each.
    TSheet sheet = NewSheet(QStringLiteral("相关系数r值的Zr转换表"), 10, 40, 0, 1, 70, 22);
    for (int j = 0; j < 10; ++j)
        sheet.SetText(j, -1, j % 2 == 0 ? QStringLiteral("r") : QStringLiteral("Zr"));
    for (int i = 0; i < 200; ++i) {
        // Record i goes to row i % 40 of pair i / 40: for example, i = 85 goes to row 5, columns 4
        // and 5.
        const int row = i % 40, col = 2 * (i / 40);
        SetSecondLevelLook(sheet.CellAt(col, row));
        SetValue(sheet, col, row, ZrRows[i].R, QStringLiteral("0.000"));
        SetValue(sheet, col + 1, row, ZrRows[i].Zr, QStringLiteral("0.000"));
    }
    return sheet;
}

TSheet BuildNormalCdfSheet()
{
    TSheet sheet = NewSheet(QStringLiteral("标准正态分布表"), 10, 32, 1, 1, 70, 22);
    sheet.SetColWidth(-1, 30);
    sheet.SetText(-1, -1, QStringLiteral("x"));
    for (int j = 0; j < 10; ++j)
        sheet.SetText(j, -1, FormatFloat(QStringLiteral("0.00"), j / 100.0));
    // Rows 0 to 30 are titled 0.0 to 3.0 and the columns 0.00 to 0.09; row 31 is the note row.
    for (int i = 0; i <= 30; ++i)
        sheet.SetText(-1, i, FormatFloat(QStringLiteral("0.0"), i / 10.0));
    for (int k = 0; k < 310; ++k)
        SetValue(sheet, k % 10, k / 10, NormalCdfRows[k].Phi, QStringLiteral("0.0000"));
    SetNoteRow(sheet, 31, QStringLiteral("* 本表最后一行自左至右依次是φ(3.0)…φ(3.9)的值"));
    return sheet;
}

TSheet BuildStandardScoreSheet()
{
    TSheet sheet = NewSheet(QStringLiteral("标准分与百分等级对照表"), 10, 41, 1, 1, 70, 22);
    sheet.SetColWidth(-1, 30);
    sheet.SetText(-1, -1, QStringLiteral("T"));
    for (int j = 0; j < 10; ++j)
        sheet.SetNumber(j, -1, j);
    // The row titles run from 500 to 900 in steps of 10 across 41 rows, with column titles 0 to 9.
    for (int i = 0; i <= 40; ++i)
        sheet.SetNumber(-1, i, 500 + 10 * i);
    for (int k = 0; k < 400; ++k) {
        // The fraction in units of 1e-8: the stored values have eight decimals at most.
        sheet.SetNumber(k % 10, k / 10, double(std::llround(StandardScoreRows[k].Fraction * 1e8)));
    }
    // The 400 records fill rows 0 to 39; row 40 only gets this text in column 0.
    sheet.SetText(0, 40, QStringLiteral("1.00000000"));
    return sheet;
}

TSheet BuildRandomDigitSheet()
{
    TSheet sheet = NewSheet(QStringLiteral("随机数字表"), 20, 100, 1, 1, 70, 22);
    sheet.SetColWidth(-1, 30);
    return sheet;
}

} // namespace fw
