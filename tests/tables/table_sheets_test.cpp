// The sheets of the reference-table views.

#include "tables/table_sheets.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace fw;

namespace {

// True when every border of the cell is thin silver, the fill is kSecondLevelFill and the font
// colour is clNone. The tests use it to tell second-level rows and notes from first-level ones.
bool SecondLevel(const TCell &cell)
{
    for (const TBorder &b : cell.Borders)
        if (b.Style != TLineStyle::Thin || b.Color != clSilver)
            return false;
    return cell.Fill == kSecondLevelFill && cell.Font.Color == clNone;
}

// Turns a start cell plus a width and height into the inclusive range {left, top, right, bottom}:
// Span(-2, -2, 1, 2) is {-2, -2, -2, -1}.
TCellRange Span(int col, int row, int cols, int rows) { return {col, row, col + cols - 1, row + rows - 1}; }

} // namespace

TEST(TableSheets, TDistribution)
{
    // Negative coordinates address the title area. With two title columns and two title rows,
    // columns -2 and -1 and rows -2 and -1 are headers, and the data starts at (0, 0).
    const TSheet s = BuildTDistributionSheet();
    EXPECT_EQ(s.Title(), QStringLiteral("t分布临界值表"));
    EXPECT_EQ(std::make_pair(s.ColCount(), s.RowCount()), std::make_pair(9, 50));
    EXPECT_EQ(std::make_pair(s.TitleCols(), s.TitleRows()), std::make_pair(2, 2));
    EXPECT_EQ(std::make_pair(s.DefaultColWidth(), s.DefaultRowHeight()), std::make_pair(80, 22));
    EXPECT_EQ(std::make_pair(s.ColWidth(-1), s.ColWidth(-2)), std::make_pair(30, 20));
    EXPECT_EQ(s.TitleColor(), TitleCellColor);
    EXPECT_TRUE(s.ReadOnly());
    EXPECT_EQ(s.DisplayText(-2, -2), QStringLiteral("df"));
    // The df header fills both title rows of column -2.
    EXPECT_EQ(s.SpanAt(-2, -1), Span(-2, -2, 1, 2));
    EXPECT_EQ(s.DisplayText(-1, -2), QStringLiteral("P(2)"));
    EXPECT_EQ(s.DisplayText(-1, -1), QStringLiteral("P(1)"));
    QStringList upper, lower;
    // Row -2 shows the two-tailed levels and row -1 the one-tailed ones; each one-tailed level is
    // half the level above it.
    for (int j = 0; j < 9; ++j) {
        upper << s.DisplayText(j, -2);
        lower << s.DisplayText(j, -1);
    }
    EXPECT_EQ(upper.join(' '), QStringLiteral("0.50 0.20 0.10 0.05 0.02 0.01 0.005 0.002 0.001"));
    EXPECT_EQ(lower.join(' '), QStringLiteral("0.25 0.10 0.05 0.025 0.01 0.005 0.0025 0.001 0.0005"));
    EXPECT_EQ(s.Cell(0, -2).Kind, TCellKind::Text);
    EXPECT_EQ(s.Cell(3, -2).Kind, TCellKind::Number);
    EXPECT_EQ(s.DisplayText(-2, 49), QStringLiteral("∞"));
    // In the infinity row the ∞ key spans both title columns.
    EXPECT_EQ(s.SpanAt(-1, 49), Span(-2, 49, 2, 1));
    // The number of decimals depends on the row: the infinity row shows four, and df 1 shows
    // three, even for 318.3.
    EXPECT_EQ(s.DisplayText(3, 49), QStringLiteral("1.9600"));
    EXPECT_EQ(s.DisplayText(7, 0), QStringLiteral("318.300"));
    EXPECT_EQ(s.DisplayText(0, 0), QStringLiteral("1.000"));
}

TEST(TableSheets, FSheetsInterleaveTheLevels)
{
    // The one-tailed F sheet interleaves the levels: each df takes two rows, 0.05 above and 0.01
    // below, giving 100 rows for 50 df, with 30 numerator columns.
    const TSheet one = BuildFSheet(false);
    EXPECT_EQ(one.Title(), QStringLiteral("F值表-单侧检验"));
    EXPECT_EQ(std::make_pair(one.ColCount(), one.RowCount()), std::make_pair(30, 100));
    EXPECT_EQ(std::make_pair(one.TitleCols(), one.TitleRows()), std::make_pair(1, 2));
    EXPECT_EQ(one.DisplayText(-1, -2), QStringLiteral("分母\rdf"));
    EXPECT_EQ(one.SpanAt(-1, -2), Span(-1, -2, 1, 2));
    EXPECT_EQ(one.DisplayText(0, -2), QStringLiteral("分子df"));
    // The level note spans the remaining 29 numerator columns and is left-aligned.
    EXPECT_EQ(one.DisplayText(1, -2), QStringLiteral("  * 上行 α= 0.05   下行 α= 0.01"));
    EXPECT_EQ(one.SpanAt(1, -2), Span(1, -2, 29, 1));
    EXPECT_EQ(one.Cell(1, -2).HAlign, THAlign::Left);
    EXPECT_EQ(one.DisplayText(29, -1), QStringLiteral("∞"));
    EXPECT_EQ(one.DisplayText(-1, 98), QStringLiteral("∞"));
    // The ∞ key of the last df spans both of its level rows, 98 and 99.
    EXPECT_EQ(one.SpanAt(-1, 99), Span(-1, 98, 1, 2));
    EXPECT_EQ(one.DisplayText(0, 0), QStringLiteral("161"));
    EXPECT_EQ(one.DisplayText(0, 1), QStringLiteral("4052"));
    EXPECT_EQ(one.DisplayText(1, 98), QStringLiteral("3"));
    // The look follows the level, not the column: even rows have the first-level look and odd rows
    // the second.
    for (int col : {0, 15, 29}) {
        EXPECT_FALSE(SecondLevel(one.Cell(col, 0))) << col;
        EXPECT_TRUE(SecondLevel(one.Cell(col, 1))) << col;
        EXPECT_TRUE(SecondLevel(one.Cell(col, 99))) << col;
    }
    // The two-tailed sheet keeps the same layout with 19 numerator columns and 19 df.
    const TSheet two = BuildFSheet(true);
    EXPECT_EQ(std::make_pair(two.ColCount(), two.RowCount()), std::make_pair(19, 38));
    EXPECT_EQ(two.SpanAt(1, -2), Span(1, -2, 18, 1));
    EXPECT_EQ(two.DisplayText(0, 0), QStringLiteral("647.8"));
    EXPECT_EQ(two.DisplayText(1, 1), QStringLiteral("20000"));
}

TEST(TableSheets, ChiSquareMasksByRow)
{
    // The number mask is chosen per row, so df 1 can show five decimals (0.00004) while df 8 shows
    // two.
    const TSheet s = BuildChiSquareSheet();
    EXPECT_EQ(std::make_pair(s.ColCount(), s.RowCount()), std::make_pair(13, 37));
    EXPECT_EQ(std::make_pair(s.TitleCols(), s.TitleRows()), std::make_pair(2, 1));
    EXPECT_EQ(s.DisplayText(-2, -1), QStringLiteral("df"));
    EXPECT_EQ(s.DisplayText(-1, -1), QStringLiteral("P"));
    EXPECT_EQ(s.DisplayText(3, -1), QStringLiteral("0.950"));
    EXPECT_EQ(s.DisplayText(0, 0), QStringLiteral("0.00004"));
    EXPECT_EQ(s.DisplayText(3, 0), QStringLiteral("0.0039"));
    EXPECT_EQ(s.DisplayText(9, 0), QStringLiteral("3.84"));
    EXPECT_EQ(s.DisplayText(4, 6), QStringLiteral("2.83"));   // df 7, 0.9: "0.#####" drops nothing here
    EXPECT_EQ(s.DisplayText(0, 7), QStringLiteral("1.34"));   // df 8: two decimals
    EXPECT_EQ(s.DisplayText(6, 7), QStringLiteral("7.34"));
    EXPECT_EQ(s.DisplayText(-2, 36), QStringLiteral("100"));
}

TEST(TableSheets, RankSumBlocksAndNote)
{
    // The sheet has three blocks of four columns (n1, n2, T1, T2) starting at columns 0, 4 and 8.
    // Each record takes two rows, with the 0.025 values above and the 0.05 values below. The row
    // header counts row pairs, so rows 26–27 read 14.
    const TSheet s = BuildRankSumSheet();
    EXPECT_EQ(s.Title(), QStringLiteral("秩和检验表 "));
    EXPECT_EQ(std::make_pair(s.ColCount(), s.RowCount()), std::make_pair(12, 29));
    EXPECT_EQ(s.DisplayText(4, -1) + s.DisplayText(5, -1) + s.DisplayText(6, -1) + s.DisplayText(7, -1),
              QStringLiteral("n1n2T1T2"));
    EXPECT_EQ(s.DisplayText(-1, 26), QStringLiteral("14"));
    EXPECT_EQ(s.SpanAt(-1, 27), Span(-1, 26, 1, 2));
    // Record 15, (4, 5), in block 1 at row 2: alpha 0.025 above, 0.05 below.
    EXPECT_EQ(s.DisplayText(4, 2) + " " + s.DisplayText(5, 2) + " " + s.DisplayText(6, 2) + " " + s.DisplayText(7, 2),
              QStringLiteral("4 5 12 28"));
    EXPECT_EQ(s.DisplayText(6, 3) + " " + s.DisplayText(7, 3), QStringLiteral("13 27"));
    // Key cells carry kRankSumKeyFill. First-level T cells have no fill and a teal font;
    // second-level ones have kRankSumSecondFill and a silver top border.
    EXPECT_EQ(s.Cell(4, 2).Fill, kRankSumKeyFill);
    EXPECT_EQ(s.Cell(6, 2).Fill, clNone);
    EXPECT_EQ(s.Cell(6, 2).Font.Color, clTeal);
    EXPECT_EQ(s.Cell(6, 3).Fill, kRankSumSecondFill);
    EXPECT_EQ(s.Cell(6, 3).Borders[sdTop].Color, clSilver);
    // The blank seventh record of alpha 0.05 (block 0, row 13) keeps its look, no values.
    EXPECT_TRUE(s.DisplayText(0, 13).isEmpty());
    EXPECT_EQ(s.Cell(0, 13).Fill, kRankSumKeyFill);
    EXPECT_EQ(s.DisplayText(0, 12) + " " + s.DisplayText(1, 12), QStringLiteral("3 3"));
    // The final row is a 30-high note spanning all 12 columns, with the second-level look.
    EXPECT_EQ(s.RowHeight(28), 30);
    EXPECT_EQ(s.SpanAt(0, 28), Span(0, 28, 12, 1));
    EXPECT_TRUE(SecondLevel(s.Cell(0, 28)));
    EXPECT_EQ(s.DisplayText(0, 28), QStringLiteral("* 上行 α= 0.025   下行 α= 0.05   ( 此表为单侧检验 )"));
    // The last block ends with the pair (10, 10), whose T2 at 0.05 is 127, the same value the
    // rank-sum look-up returns.
    EXPECT_EQ(s.DisplayText(8, 26) + " " + s.DisplayText(11, 27), QStringLiteral("10 127"));
}

TEST(TableSheets, TwoLevelTablesAndBlanks)
{
    // Kendall W also interleaves the levels by row. A -1 blank shows as empty text, and a blank on
    // a second-level row still gets that row's look.
    const TSheet kw = BuildKendallWSheet();
    EXPECT_EQ(std::make_pair(kw.ColCount(), kw.RowCount()), std::make_pair(5, 26));
    EXPECT_EQ(kw.ColWidth(-1), 25);
    // With one title column, the N header and the level note share a single span over all five
    // columns.
    EXPECT_EQ(kw.DisplayText(0, -2), QStringLiteral("N   * 上行 α= 0.05   下行 α= 0.01"));
    EXPECT_EQ(kw.SpanAt(0, -2), Span(0, -2, 5, 1));
    EXPECT_TRUE(kw.DisplayText(0, 0).isEmpty());           // k 3, N 3: blank
    EXPECT_FALSE(SecondLevel(kw.Cell(0, 0)));
    EXPECT_TRUE(kw.DisplayText(0, 1).isEmpty());
    EXPECT_TRUE(SecondLevel(kw.Cell(0, 1)));               // blank, with the level's look only
    EXPECT_EQ(kw.DisplayText(2, 0), QStringLiteral("64.4"));
    EXPECT_EQ(kw.DisplayText(0, 8), QStringLiteral("48.1"));

    // Fmax rows interleave the levels too. The number of decimals is fixed per row: 37.0 keeps its
    // zero, and the infinity row shows 1.00.
    const TSheet fmax = BuildFmaxSheet();
    EXPECT_EQ(std::make_pair(fmax.ColCount(), fmax.RowCount()), std::make_pair(11, 26));
    EXPECT_EQ(fmax.SpanAt(1, -2), Span(1, -2, 10, 1));
    EXPECT_EQ(fmax.DisplayText(0, 0), QStringLiteral("9.6"));
    EXPECT_EQ(fmax.DisplayText(0, 1), QStringLiteral("23.2"));
    EXPECT_EQ(fmax.DisplayText(1, 1), QStringLiteral("37.0"));
    EXPECT_EQ(fmax.DisplayText(0, 24), QStringLiteral("1.00"));
    EXPECT_EQ(fmax.DisplayText(-1, 24), QStringLiteral("∞"));

    const TSheet q = BuildQSheet();
    EXPECT_EQ(std::make_pair(q.ColCount(), q.RowCount()), std::make_pair(19, 92));
    EXPECT_EQ(q.DisplayText(0, 0), QStringLiteral("17.969"));
    EXPECT_EQ(q.DisplayText(-1, 90), QStringLiteral("∞"));

    // Row 58 is N 30 at 0.05 in the interleaved layout, showing the printed 0.426 that the R test
    // lists as an exception.
    const TSheet dcc = BuildMultipleCorrSheet();
    EXPECT_EQ(std::make_pair(dcc.ColCount(), dcc.RowCount()), std::make_pair(4, 60));
    EXPECT_EQ(dcc.DisplayText(1, 58), QStringLiteral("0.426"));

    const TSheet gcc = BuildRankCorrSheet();
    EXPECT_EQ(gcc.DisplayText(-2, -2), QStringLiteral("n"));
    EXPECT_EQ(gcc.DisplayText(0, 0), QStringLiteral("0.600"));
    // Rank correlation stores blanks as 0, which shows as empty text rather than 0.000.
    EXPECT_TRUE(gcc.DisplayText(3, 0).isEmpty());          // 0: blank

    const TSheet cc = BuildCorrSheet();
    EXPECT_EQ(cc.DisplayText(-2, -2), QStringLiteral("df\rn-2"));
    EXPECT_EQ(cc.ColWidth(-2), 30);
    EXPECT_EQ(cc.DisplayText(0, 100), QStringLiteral("0.021"));

    const TSheet sp = BuildSpearmanSheet();
    EXPECT_EQ(sp.DisplayText(0, 0), QStringLiteral("1.000"));
    EXPECT_TRUE(sp.DisplayText(1, 0).isEmpty());

    // The sign test shows the one-tailed levels above and the two-tailed ones below. N 5 at 0.005
    // is blank, and N 90 at 0.10 is 36.
    const TSheet sign = BuildSignTestSheet();
    EXPECT_EQ(sign.DisplayText(0, -2) + " " + sign.DisplayText(2, -2), QStringLiteral("0.005 0.05"));
    EXPECT_EQ(sign.DisplayText(0, -1) + " " + sign.DisplayText(2, -1), QStringLiteral("0.01 0.10"));
    EXPECT_TRUE(sign.DisplayText(0, 4).isEmpty());
    EXPECT_EQ(sign.DisplayText(2, 89), QStringLiteral("36"));
    const TSheet sgt = BuildSignedRankSheet();
    EXPECT_EQ(sgt.DisplayText(0, -2) + " " + sgt.DisplayText(0, -1), QStringLiteral("0.025 0.05"));
    // A stored 0 in the signed-rank table is a real critical value and shows as 0; only -1 is
    // blank.
    EXPECT_EQ(sgt.DisplayText(0, 0), QStringLiteral("0"));
    EXPECT_TRUE(sgt.DisplayText(1, 0).isEmpty());
}

TEST(TableSheets, ValueEntryTables)
{
    // With no title columns, the stanine sheet has only a header row.
    const TSheet st = BuildStanineSheet();
    EXPECT_EQ(std::make_pair(st.ColCount(), st.RowCount()), std::make_pair(4, 9));
    EXPECT_EQ(std::make_pair(st.TitleCols(), st.TitleRows()), std::make_pair(0, 1));
    EXPECT_EQ(std::make_pair(st.DefaultColWidth(), st.DefaultRowHeight()), std::make_pair(100, 25));
    EXPECT_EQ(st.DisplayText(0, -1) + "|" + st.DisplayText(1, -1) + "|" + st.DisplayText(2, -1) + "|" + st.DisplayText(3, -1),
              QStringLiteral("标准九分|标准分(Z-分数)|百分位数|占整体比例"));
    QStringList ranges, percents;
    for (int i = 0; i < 9; ++i) {
        ranges << st.DisplayText(1, i);
        percents << st.DisplayText(3, i);
    }
    EXPECT_EQ(ranges.join('|'), QStringLiteral("-1.75 <|[-1.75,-1.25)|[-1.25,-0.75)|[-0.75,-0.25)|[-0.25,0.25 )|"
                                               "[0.25,0.75)|[0.75,1.25 )|[1.25,1.75 )|> 1.75"));
    EXPECT_EQ(percents.join(' '), QStringLiteral("4% 7% 12% 17% 20% 17% 12% 7% 4%"));
    EXPECT_EQ(st.DisplayText(0, 8) + " " + st.DisplayText(2, 8), QStringLiteral("9 98"));

    // The row header counts rows from 1, so row 196 (Z 1.96) is labelled 197.
    const TSheet nc = BuildNormalCurveSheet();
    EXPECT_EQ(std::make_pair(nc.ColCount(), nc.RowCount()), std::make_pair(3, 400));
    EXPECT_EQ(nc.DisplayText(-1, 0) + " " + nc.DisplayText(-1, 399), QStringLiteral("1 400"));
    EXPECT_EQ(nc.DisplayText(0, -1) + nc.DisplayText(1, -1) + nc.DisplayText(2, -1), QStringLiteral("变量(Z)纵线(Y)面积(P)"));
    EXPECT_EQ(nc.DisplayText(0, 196) + " " + nc.DisplayText(1, 196) + " " + nc.DisplayText(2, 196),
              QStringLiteral("1.96 0.05844 0.47500"));
    EXPECT_EQ(nc.DisplayText(2, 0), QStringLiteral("0.00000"));

    // Five r/Zr column pairs of 40 rows, with r rising by 0.005 down a pair and continuing in the
    // next pair. Entry i is pair i / 40, row i % 40, so ZrRows[100] (r 0.5) is in columns 4–5 at
    // row 20, with Zr 0.549.
    const TSheet zr = BuildZrSheet();
    EXPECT_EQ(std::make_pair(zr.ColCount(), zr.RowCount()), std::make_pair(10, 40));
    EXPECT_EQ(zr.DisplayText(0, -1) + zr.DisplayText(1, -1) + zr.DisplayText(8, -1) + zr.DisplayText(9, -1), QStringLiteral("rZrrZr"));
    EXPECT_EQ(zr.DisplayText(0, 39), QStringLiteral("0.195"));
    EXPECT_EQ(zr.DisplayText(2, 0), QStringLiteral("0.200"));
    EXPECT_EQ(zr.DisplayText(5, 20) + " " + zr.DisplayText(9, 39), QStringLiteral("0.549 2.994"));
    // Within the second pair, the r column has the second-level look and the Zr column does not.
    EXPECT_TRUE(SecondLevel(zr.Cell(2, 0)));
    EXPECT_FALSE(SecondLevel(zr.Cell(3, 0)));

    const TSheet nd = BuildNormalCdfSheet();
    // Rows are tenths of x and columns are hundredths, so Φ(1.96) is row 19, column 6. The last
    // row instead runs from Φ(3.0) to Φ(3.9) across the columns, which is why FindNormalCdf puts
    // 3.5 at index 305.
    EXPECT_EQ(std::make_pair(nd.ColCount(), nd.RowCount()), std::make_pair(10, 32));
    EXPECT_EQ(nd.DisplayText(-1, -1) + " " + nd.DisplayText(0, -1) + " " + nd.DisplayText(9, -1), QStringLiteral("x 0.00 0.09"));
    EXPECT_EQ(nd.DisplayText(-1, 19) + " " + nd.DisplayText(-1, 30), QStringLiteral("1.9 3.0"));
    EXPECT_EQ(nd.DisplayText(6, 19), QStringLiteral("0.9750"));
    QStringList last;
    for (int j = 0; j < 10; ++j)
        last << nd.DisplayText(j, 30);
    EXPECT_EQ(last.join(' '), QStringLiteral("0.9987 0.9990 0.9993 0.9995 0.9997 0.9998 0.9998 0.9999 0.9999 1.0000"));
    // A 30-high note row spanning all ten columns explains that last row.
    EXPECT_EQ(nd.RowHeight(31), 30);
    EXPECT_EQ(nd.SpanAt(0, 31), Span(0, 31, 10, 1));
    EXPECT_TRUE(SecondLevel(nd.Cell(0, 31)));
    EXPECT_EQ(nd.DisplayText(0, 31), QStringLiteral("* 本表最后一行自左至右依次是φ(3.0)…φ(3.9)的值"));

    // Rows step T by 10 from 500 and columns add the units, so T 501 is (1, 0) and T 900 is row
    // 40. Fractions show as their eight digits without "0.", while the final 1 is a text cell
    // reading 1.00000000.
    const TSheet t2g = BuildStandardScoreSheet();
    EXPECT_EQ(std::make_pair(t2g.ColCount(), t2g.RowCount()), std::make_pair(10, 41));
    EXPECT_EQ(t2g.DisplayText(-1, -1) + " " + t2g.DisplayText(-1, 40) + " " + t2g.DisplayText(9, -1), QStringLiteral("T 900 9"));
    EXPECT_EQ(t2g.DisplayText(1, 0), QStringLiteral("50400001"));
    EXPECT_EQ(t2g.DisplayText(0, 10), QStringLiteral("84130001"));
    EXPECT_EQ(t2g.DisplayText(0, 0), QStringLiteral("50000000"));
    EXPECT_EQ(t2g.DisplayText(0, 40), QStringLiteral("1.00000000"));
    EXPECT_EQ(t2g.Cell(0, 40).Kind, TCellKind::Text);
}
