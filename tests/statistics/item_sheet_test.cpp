/*
 * Tests the item sheet path. ParseItemSheet checks a sheet whose title row holds "label~points"
 * columns and whose other rows hold one student each; it sorts those rows by total, highest first,
 * and fills a score matrix and an item list. TBaseStats then computes per-item figures from the
 * matrix, and BuildItemResultSheet, ItemCurvePoints and ItemResultPrintSheet turn them into
 * result, chart and print sheets. Sheets are made from rows of texts with MakeSheet and compared
 * row by row through RowText.
 */
#include "statistics/item_sheet.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace fw {
namespace {

// A sheet from rows of texts: row 0 the titles, then one student a row.
TSheet MakeSheet(const std::vector<std::vector<QString>> &rows)
{
    // Empty texts leave their cells unset. Column and row counts are then set from the widest row
    // and the number of rows, so trailing empty cells still count.
    TSheet sheet;
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(rows[r].size()); ++c)
            if (!rows[r][c].isEmpty())
                sheet.SetText(c, r, rows[r][c]);
    int cols = 0;
    for (const auto &row : rows)
        cols = std::max(cols, int(row.size()));
    sheet.SetColCount(cols);
    sheet.SetRowCount(int(rows.size()));
    return sheet;
}

QString RowText(const TSheet &sheet, int row)
{
    // DisplayText is used, so number cells are compared in their shown form, such as 1.0 showing
    // as "1".
    QStringList cells;
    for (int c = 0; c < sheet.ColCount(); ++c)
        cells << sheet.DisplayText(c, row);
    return cells.join(',');
}

// Keeps the result sheet together with the stats, because the reliability and raw figures are read
// from the stats and not from the sheet.
struct TRun {
    TSheet Result;
    TBaseStats Stats;
};

// The steps run in this order: parsing sorts the caller's sheet in place, the matrix feeds
// SetScores and Compute, and only then is the result sheet built.
TRun ParseAndCompute(TSheet &sheet)
{
    TItemSheetData data;
    QString message;
    // EXPECT rather than ASSERT, so a refused sheet still runs on with the empty matrix and the
    // message is shown.
    EXPECT_TRUE(ParseItemSheet(sheet, data, message)) << message.toStdString();
    TRun run;
    run.Stats.SetScores(data.Matrix);
    run.Stats.Compute();
    BuildItemResultSheet(run.Stats, data.Items, run.Result);
    return run;
}

TEST(ItemSheet, FourStudentsSortedAndRated)
{
    TSheet sheet = MakeSheet({{"姓名", "1~1", "2~1"},
                              {"甲", "0", "0"},
                              {"乙", "1", "1"},
                              {"丙", "0", "0"},
                              {"丁", "1", "1"}});
    const TRun run = ParseAndCompute(sheet);

    // Totals 2, 0, 2 and 0: the two rows with 2 rise to the top, and each tied pair keeps its
    // sheet order.
    EXPECT_EQ(RowText(sheet, 1), "乙,1,1");
    EXPECT_EQ(RowText(sheet, 2), "丁,1,1");
    EXPECT_EQ(RowText(sheet, 3), "甲,0,0");
    EXPECT_EQ(RowText(sheet, 4), "丙,0,0");

    const TSheet &r = run.Result;
    EXPECT_EQ(r.Title(), "信度-难度-区分度统计结果");
    EXPECT_EQ(r.TitleRows(), 1);
    EXPECT_EQ(r.TitleCols(), 0);
    EXPECT_EQ(r.DefaultColWidth(), 80);
    EXPECT_EQ(r.Margin(sdLeft), 5);
    EXPECT_EQ(r.Margin(sdBottom), 5);
    ASSERT_EQ(r.ColCount(), 6);
    ASSERT_EQ(r.RowCount(), 2);
    QStringList titles;
    for (int c = 0; c < 6; ++c)
        titles << r.ColTitle(c);
    EXPECT_EQ(titles.join(','), "题号,分值,平均分,标准差,难度,区分度");
    // Item 1 scores 1, 1, 0, 0: mean 0.5, sample SD sqrt(1/3) ≈ 0.58, difficulty 0.5 / 1 point =
    // 0.5, and discrimination 1 because the top two both score 1 and the bottom two both score 0.
    EXPECT_EQ(RowText(r, 0), "1,1,0.50,0.58,0.50,1");
    EXPECT_EQ(RowText(r, 1), "2,1,0.50,0.58,0.50,1");
    EXPECT_EQ(r.Cell(4, 0).Font.Color, clGreen);
    EXPECT_EQ(r.Cell(5, 0).Font.Color, clGreen);
    // The two items are identical for every student, so the reliability is exactly 1.
    EXPECT_EQ(run.Stats.ReliabilityText("0.00"), "1.00");
}

TEST(ItemSheet, FullMarkItemIsRedWithNoDiscrimination)
{
    // An empty first title is accepted. Everyone gets the full 2 on item 1, so SD is 0, difficulty
    // is 1 and discrimination is 0, and the last two are shown in red.
    TSheet sheet = MakeSheet({{"", "1~2", "2~1"}, {"a", "2", "1"}, {"b", "2", "0"}, {"c", "2", "1"}});
    const TRun run = ParseAndCompute(sheet);
    EXPECT_EQ(RowText(run.Result, 0), "1,2,2.00,0.00,1.00,0");
    EXPECT_EQ(run.Result.Cell(4, 0).Font.Color, clRed);
    EXPECT_EQ(run.Result.Cell(5, 0).Font.Color, clRed);
}

TEST(ItemSheet, RefusedSheets)
{
    // Each case must be refused with exactly this message. Cell references use the column letter
    // and the 1-based sheet row, so "B3" is column 1, row 2.
    const struct {
        const char *what;
        std::vector<std::vector<QString>> rows;
        QString message;
    } cases[] = {
        {"empty", {}, "表格没有录入数据！"},
        {"titles only", {{"", "1~1", "2~1"}}, "表格没有录入数据！"},
        {"names only", {{"姓名"}, {"甲"}}, "表格没有录入数据！"},
        {"points 0", {{"", "1~0"}, {"a", "0"}}, "题目栏格式应为：题号~分值"},
        {"no tilde in a middle column", {{"", "1~1", "2", "3~1"}, {"a", "1", "1", "1"}}, "题目栏格式应为：题号~分值"},
        {"tilde first", {{"", "~1"}, {"a", "1"}}, "题目栏格式应为：题号~分值"},
        {"points not whole", {{"", "1~1.5"}, {"a", "1"}}, "题目栏格式应为：题号~分值"},
        {"points negative", {{"", "1~-2"}, {"a", "1"}}, "题目栏格式应为：题号~分值"},
        {"points not a number", {{"", "1~x"}, {"a", "1"}}, "题目栏格式应为：题号~分值"},
        {"empty score", {{"", "1~1", "2~1"}, {"a", "1", "1"}, {"b", "", "1"}}, "B3:数据不合法"},
        {"text score", {{"", "1~1", "2~1"}, {"a", "1", "x"}}, "C2:数据不合法"},
        {"lone point", {{"", "1~1"}, {"a", "."}}, "B2:数据不合法"},
        {"above points", {{"", "1~1", "2~3"}, {"a", "1", "3"}, {"b", "1", "3.5"}}, "C3:数据不合法"},
        {"below zero", {{"", "1~1"}, {"a", "-0.5"}}, "B2:数据不合法"},
    };
    for (const auto &c : cases) {
        TSheet sheet = MakeSheet(c.rows);
        // A copy from before parsing shows that a refused sheet keeps its student rows in place,
        // from row 1 on.
        const TSheet before = sheet;
        TItemSheetData data;
        QString message;
        EXPECT_FALSE(ParseItemSheet(sheet, data, message)) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
        EXPECT_TRUE(data.Matrix.empty()) << c.what;
        for (int r = 1; r < sheet.RowCount(); ++r)
            EXPECT_EQ(RowText(sheet, r), RowText(before, r)) << c.what;
    }
}

TEST(ItemSheet, BadCellTurnsRedUntilItIsMended)
{
    TSheet sheet = MakeSheet({{"", "1~1", "2~1"}, {"a", "1", "1"}, {"b", "", "1"}});
    TItemSheetData data;
    QString message;
    ASSERT_FALSE(ParseItemSheet(sheet, data, message));
    EXPECT_EQ(message, "B3:数据不合法");
    // Only the bad cell turns red, and its neighbour keeps no colour.
    EXPECT_EQ(sheet.Cell(1, 2).Font.Color, clRed);
    EXPECT_EQ(sheet.Cell(2, 2).Font.Color, clNone);

    sheet.SetText(1, 2, "0");
    // Parsing again after the cell is mended clears the red from every score cell.
    ASSERT_TRUE(ParseItemSheet(sheet, data, message));
    for (int r = 1; r < 3; ++r)
        for (int c = 1; c < 3; ++c)
            EXPECT_EQ(sheet.Cell(c, r).Font.Color, clNone) << c << "," << r;
}

TEST(ItemSheet, DecimalScoresAndTiesKeepTheirPlace)
{
    // Spaces around the label and points are trimmed: the item reads as label "1" with points "2".
    TSheet sheet = MakeSheet({{"", " 1 ~ 2 ", "2~3"},
                              {"a", "0.5", "1"},
                              {"b", "1.5", "2.5"},
                              {"c", "x", "0.5"},
                              {"d", "2", "3"}});
    // The number replaces c's "x" score in column 1, so a number cell is read among text cells and
    // shows as "1".
    sheet.SetNumber(1, 3, 1.0);   // a number cell beside the texts
    TItemSheetData data;
    QString message;
    ASSERT_TRUE(ParseItemSheet(sheet, data, message)) << message.toStdString();
    // Totals 1.5, 4, 1.5, 5: the two 1.5 keep their sheet order.
    EXPECT_EQ(RowText(sheet, 1), "d,2,3");
    EXPECT_EQ(RowText(sheet, 2), "b,1.5,2.5");
    EXPECT_EQ(RowText(sheet, 3), "a,0.5,1");
    EXPECT_EQ(RowText(sheet, 4), "c,1,0.5");
    // Five rows: the four students in sorted order, each ending with its total, then the points
    // row 2, 3 with 0 in the total slot.
    ASSERT_EQ(data.Matrix.size(), 5u);
    EXPECT_EQ(data.Matrix[1], (std::vector<double>{1.5, 2.5, 4.0}));
    EXPECT_EQ(data.Matrix[2], (std::vector<double>{0.5, 1.0, 1.5}));
    EXPECT_EQ(data.Matrix[3], (std::vector<double>{1.0, 0.5, 1.5}));
    EXPECT_EQ(data.Matrix[4], (std::vector<double>{2, 3, 0}));
    ASSERT_EQ(data.Items.size(), 2u);
    EXPECT_EQ(data.Items[0].Label, "1");
    EXPECT_EQ(data.Items[0].PointsText, "2");
}

TEST(ItemSheet, OneItemShowsNoReliability)
{
    // With a single item there is no reliability. Scores 1 and 0 give SD sqrt(0.5) ≈ 0.71, and
    // with groups of one the discrimination is 1 - 0 = 1.
    TSheet sheet = MakeSheet({{"", "1~1"}, {"a", "1"}, {"b", "0"}});
    const TRun run = ParseAndCompute(sheet);
    EXPECT_EQ(run.Stats.ReliabilityText("0.00"), "—");
    EXPECT_EQ(RowText(run.Result, 0), "1,1,0.50,0.71,0.50,1");
}

// 200 students x 20 items made by a fixed formula; the expected values come from R:
//   library(psych); s <- 0:199; j <- 0:19
//   x <- outer(s, j, function(s, j) { p <- 1 + j %% 5; a <- s %% 50; e <- (s*31 + j*17 + s*j*7) %% 41;
//                                     pmin(p, ((a + e) * (p + 1)) %/% 90) })
//   r <- alpha(x); r$total$raw_alpha; r$item.stats$mean; r$item.stats$sd
TEST(ItemSheet, AgreesWithPsychAlpha)
{
    const double alpha = 0.952783380919142;
    const double means[20] = {0.500, 0.990, 1.490, 1.990, 2.495, 0.500, 1.005, 1.495, 1.990, 2.495,
                              0.500, 0.995, 1.485, 1.965, 2.470, 0.500, 0.990, 1.490, 1.990, 3.560};
    const double sds[20] = {0.501254707117086, 0.672429032701668, 0.844669957251598, 1.084333387142701,
                            1.260124824318735, 0.501254707117086, 0.683601900077044, 0.896657668719993,
                            1.041790109938575, 1.291633300482212, 0.501254707117086, 0.653536955928140,
                            0.873838065561418, 1.067460707384138, 1.287395407275234, 0.501254707117086,
                            0.672429032701668, 0.856485749558030, 1.070340198583384, 1.025503920742035};
    // Titles are set as text and scores as numbers. C++ integer division matches R's %/% here
    // because every operand is non-negative.
    TSheet sheet;
    for (int j = 0; j < 20; ++j)
        sheet.SetText(j + 1, 0, QString("%1~%2").arg(j + 1).arg(1 + j % 5));
    for (int s = 0; s < 200; ++s) {
        sheet.SetText(0, s + 1, QString("s%1").arg(s));
        for (int j = 0; j < 20; ++j) {
            const int p = 1 + j % 5, a = s % 50, e = (s * 31 + j * 17 + s * j * 7) % 41;
            sheet.SetNumber(j + 1, s + 1, std::min(p, (a + e) * (p + 1) / 90));
        }
    }
    const TRun run = ParseAndCompute(sheet);
    ASSERT_TRUE(run.Stats.Reliability.has_value());
    EXPECT_NEAR(*run.Stats.Reliability, alpha, 1e-12);
    for (int j = 0; j < 20; ++j) {
        EXPECT_NEAR(run.Stats.Mean[j], means[j], 1e-12) << j;
        EXPECT_NEAR(run.Stats.SD[j], sds[j], 1e-12) << j;
        EXPECT_NEAR(run.Stats.Difficulty[j], means[j] / (1 + j % 5), 1e-12) << j;
    }
    // Sorted by total, highest first.
    for (int r = 1; r < 200; ++r)
        EXPECT_GE(run.Stats.Scores[r - 1][20], run.Stats.Scores[r][20]);
}

TEST(ItemSheet, CurvePointsCoverTheLargestItemNumber)
{
    // Labels 1, 12, 附加 and 4. Totals 3, 1, 1 and 1 keep the order a, b, c, d, and 4 students give
    // groups of 2.
    TSheet sheet = MakeSheet({{"", "1~1", "12~1", "附加~1", "4~1"},
                              {"a", "1", "1", "0", "1"},
                              {"b", "1", "0", "0", "0"},
                              {"c", "0", "0", "1", "0"},
                              {"d", "1", "0", "0", "0"}});
    const TRun run = ParseAndCompute(sheet);
    const TItemCurve difficulty = ItemCurvePoints(run.Result, 0);
    ASSERT_EQ(difficulty.Points.size(), 4u);
    // The axis reaches 12, the largest item number, although that item sits in the second column.
    EXPECT_EQ(difficulty.AxisMax, 12);
    EXPECT_EQ(difficulty.Points[0], QPointF(1, 0.75));
    EXPECT_EQ(difficulty.Points[1], QPointF(12, 0.25));
    EXPECT_EQ(difficulty.Points[2], QPointF(3, 0.25));   // not a whole number: the row from 1
    EXPECT_EQ(difficulty.Points[3], QPointF(4, 0.25));
    const TItemCurve discrimination = ItemCurvePoints(run.Result, 1);
    ASSERT_EQ(discrimination.Points.size(), 4u);
    // Item 1: top group a, b scores 1, 1 and bottom group c, d scores 0, 1, so 1 - 0.5 = 0.5. Item
    // 附加 gives 0 - 0.5 = -0.5.
    EXPECT_EQ(discrimination.Points[0], QPointF(1, 0.5));
    EXPECT_EQ(discrimination.Points[1], QPointF(12, 0.5));
    EXPECT_EQ(discrimination.Points[2], QPointF(3, -0.5));
    EXPECT_EQ(discrimination.Points[3], QPointF(4, 0.5));
}

TEST(ItemSheet, PrintSheetHasTheTitlesAsFirstRow)
{
    TSheet sheet = MakeSheet({{"", "1~1", "2~1"}, {"a", "1", "0"}, {"b", "0", "1"}, {"c", "1", "1"}});
    const TRun run = ParseAndCompute(sheet);
    // The print sheet puts the column titles into row 0 and moves every result row down one, so
    // print cell (5, 2) matches result cell (5, 1).
    const TSheet print = ItemResultPrintSheet(run.Result);
    EXPECT_EQ(print.Name(), "TempSheet");
    EXPECT_EQ(print.Title(), "信度·难度·区分度-统计结果");
    EXPECT_EQ(print.TitleRows(), 0);
    ASSERT_EQ(print.RowCount(), 3);
    EXPECT_EQ(RowText(print, 0), "题号,分值,平均分,标准差,难度,区分度");
    EXPECT_EQ(RowText(print, 1), RowText(run.Result, 0));
    EXPECT_EQ(print.Cell(5, 2).Font.Color, run.Result.Cell(5, 1).Font.Color);
    for (int c = 0; c < 6; ++c) {
        // Only the title row is filled and given a silver top border; the data rows keep no fill.
        EXPECT_EQ(print.Cell(c, 0).Fill, 0xF1E4E4u);
        EXPECT_EQ(print.Cell(c, 0).Borders[sdTop].Color, clSilver);
        EXPECT_EQ(print.Cell(c, 1).Fill, clNone);
    }
}

} // namespace
} // namespace fw
