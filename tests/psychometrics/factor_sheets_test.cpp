// The item-score check of the factor analysis and the layouts of its result sheets.

#include "psychometrics/factor_sheets.h"

#include "foundation/number_format.h"

#include <QStringList>

#include "text_sheet.h"

#include <gtest/gtest.h>

using namespace fw;

namespace {

// A sheet of item titles in row 0 and one examinee a row from row 1; "" leaves a cell empty.
TSheet ItemSheet(const std::vector<std::vector<QString>> &rows)
{
    // SheetOfTexts takes the row count from the list and the column count from the width of row 0,
    // so every examinee row here should be as wide as the title row.
    return test::SheetOfTexts(rows);
}

// A chooser that answers "1" every time, so Execute runs with one factor; this is why the layout
// test below uses m = 1.
class TOneFactor final : public IFactorCountChooser {
public:
    // The analysis passed in is ignored; the answer is returned as text.
    QString ChooseFactorCount(const TFactorAnalysis &) override { return "1"; }
};

} // namespace

TEST(FactorSheetCheck, MessagesForBadSheets)
{
    struct TCase {
        const char *Name;
        std::vector<std::vector<QString>> Rows;
        QString Message;
    };
    // Each case breaks one rule. Three rows are the least that counts as data. An item title needs
    // a number before "~" and a whole point value above zero. A score above its item's points is
    // named by its cell, e.g. the 4 for examinee b under "1~3" at column index 2, row index 2
    // gives C3. Several bad cells are joined with "\r".
    const std::vector<TCase> cases = {
        {"two rows", {{"", "1~3"}, {"a", "1"}}, "表格没有录入数据！"},
        {"bad first title", {{"", "1", "2~3"}, {"a", "1", "1"}, {"b", "2", "2"}}, "题目栏格式应为：题号~分值"},
        {"nothing before ~", {{"", "~5"}, {"a", "1"}, {"b", "2"}}, "题目栏格式应为：题号~分值"},
        {"zero points", {{"", "1~0"}, {"a", "0"}, {"b", "0"}}, "题目栏格式应为：题号~分值"},
        {"points not whole", {{"", "1~x"}, {"a", "1"}, {"b", "2"}}, "题目栏格式应为：题号~分值"},
        {"above the points", {{"", "1~3", "2~3"}, {"a", "1", "2"}, {"b", "2", "4"}}, "C3:数据不合法"},
        {"every bad cell listed",
         {{"", "1~3", "2~3"}, {"a", "", "2"}, {"b", "x", "-1"}},
         "B2:数据不合法\rB3:数据不合法\rC3:数据不合法"},
    };
    for (const TCase &c : cases) {
        // The case name appears in any failure output, so a mismatch can be traced to its row of
        // the table.
        SCOPED_TRACE(c.Name);
        TSheet sheet = ItemSheet(c.Rows);
        TMatrx2 matrix;
        QString message;
        EXPECT_FALSE(LoadScoreMatrix(sheet, matrix, message));
        EXPECT_EQ(message, c.Message);
    }
}

TEST(FactorSheetCheck, MarksBadCellsRedAndResetsThemAtTheNextCheck)
{
    TSheet sheet = ItemSheet({{"", "1~3", "2~3"}, {"a", "1", "2"}, {"b", "2", "4"}});
    // Column 0 of the title row (row -1) gets a label, so the check can be seen putting the
    // default letter labels back.
    sheet.SetText(0, -1, "考号");
    TMatrx2 matrix;
    QString message;
    ASSERT_FALSE(LoadScoreMatrix(sheet, matrix, message));
    // Cell takes (column, row), so (2, 2) is the score 4 that exceeds its 3 points.
    EXPECT_EQ(sheet.Cell(2, 2).Font.Color, clRed);
    EXPECT_EQ(sheet.Cell(1, 1).Font.Color, clNone);
    EXPECT_EQ(sheet.ColTitle(0), "A") << "title row back to its default labels";

    // Bringing the score down to the item's 3 points makes the sheet pass, and the same check
    // clears the red it set before.
    sheet.SetText(2, 2, "3");
    ASSERT_TRUE(LoadScoreMatrix(sheet, matrix, message)) << message.toStdString();
    EXPECT_EQ(sheet.Cell(2, 2).Font.Color, clNone);
    // The matrix holds one row per examinee and one column per item, without the label column.
    EXPECT_EQ(matrix, (TMatrx2{{1, 2}, {2, 3}}));
}

TEST(FactorSheetCheck, FiftyThirdColumnLabel)
{
    // One label column and 52 item columns, all scored within their 3 points except the cell
    // changed below.
    std::vector<std::vector<QString>> rows(3, std::vector<QString>(53));
    for (int c = 1; c < 53; ++c) {
        rows[0][c] = "1~3";
        rows[1][c] = "1";
        rows[2][c] = "2";
    }
    // A 9 in the last item, for the examinee at row index 2, is the only bad cell.
    rows[2][52] = "9";
    TSheet sheet = ItemSheet(rows);
    TMatrx2 matrix;
    QString message;
    EXPECT_FALSE(LoadScoreMatrix(sheet, matrix, message));
    // For this fifty-third column the cell is named in the C<column>R<row> form with 1-based
    // numbers, not with letters.
    EXPECT_EQ(message, "C53R3:数据不合法");
}

TEST(FactorSheetCheck, OnlyTheLabelColumnPasses)
{
    TSheet sheet = ItemSheet({{"考号"}, {"a"}, {"b"}});
    TMatrx2 matrix;
    QString message;
    // A sheet with no item columns passes, unlike the two-row sheet above: the check needs rows,
    // not items.
    EXPECT_TRUE(LoadScoreMatrix(sheet, matrix, message));
    ASSERT_EQ(matrix.size(), 2u);
    // There is still one row per examinee, but each row is empty.
    EXPECT_TRUE(matrix[0].empty());
}

TEST(FactorSheets, LayoutsOfTheResultSheets)
{
    TSheet data = ItemSheet({{"考号", "1~3", "2~3", "3~5"},
                             {"s1", "1", "1", "2"},
                             {"s2", "2", "3", "5"},
                             {"s3", "3", "2", "4"},
                             {"s4", "0", "1", "1"},
                             {"s5", "2", "2", "3"}});
    // The row-header column width is set so the test can check that every result sheet copies it.
    data.SetColWidth(-1, 28);
    TMatrx2 matrix;
    QString message;
    ASSERT_TRUE(LoadScoreMatrix(data, matrix, message));
    TFactorAnalysis fa(matrix);
    TOneFactor chooser;
    ASSERT_TRUE(fa.Execute(chooser));
    // n examinees, p items and m factors, from the sheet above and the chooser's answer.
    const int n = 5, p = 3, m = 1;

    struct TSize {
        int Kind, Cols, Rows;
    };
    // The expected width and height of each result sheet in terms of n, p and m. For example fsCha
    // is p = 3 columns by p + 5 = 8 rows, and fsPro is m = 1 column by 2p + m + 3 = 10 rows.
    for (const TSize &s : {TSize{fsStd, p + 1, n + 1}, TSize{fsRel, p, p}, TSize{fsCha, p, p + 5}, TSize{fsAcc, 3, p + 2},
                           TSize{fsMtx, m, 2 * p + 3}, TSize{fsOfs, m + 1, n + 1}, TSize{fsPro, m, 2 * p + m + 3},
                           TSize{fsOqs, m + 1, n + 1}}) {
        SCOPED_TRACE(s.Kind);
        TSheet sheet;
        BuildFactorSheet(sheet, s.Kind, fa, data);
        EXPECT_EQ(sheet.ColCount(), s.Cols);
        EXPECT_EQ(sheet.RowCount(), s.Rows);
        EXPECT_EQ(sheet.Title(), FactorSheetTitle(s.Kind));
        // The layout settings are the same for every kind: the copied label-column width of 28, a
        // default width of 55, and print titles.
        EXPECT_EQ(sheet.ColWidth(-1), 28);
        EXPECT_EQ(sheet.DefaultColWidth(), 55);
        EXPECT_TRUE(sheet.PrintTitles());
    }

    TSheet cha;
    BuildFactorSheet(cha, fsCha, fa, data);
    EXPECT_EQ(cha.DisplayText(0, 0), "特征值");
    // The "特征值" heading cell spans row 0 from column 0 to column p - 1.
    EXPECT_EQ(cha.SpanAt(0, 0), (TCellRange{0, 0, p - 1, 0}));
    EXPECT_EQ(cha.Cell(0, 0).Fill, TColor(0xF1E4E4));
    EXPECT_EQ(cha.Cell(0, 0).Borders[sdLeft].Color, TColor(0xC0C0C0));
    // Eigenvalues are written as text with at most four decimals, not as number cells.
    EXPECT_EQ(cha.DisplayText(0, 3), FormatFloat("0.####", fa.EigenValues[0]));
    EXPECT_EQ(cha.Cell(0, 3).Kind, TCellKind::Text);
    EXPECT_EQ(cha.DisplayText(0, 4), "排序特征值所对应的特征向量矩阵");

    TSheet acc;
    BuildFactorSheet(acc, fsAcc, fa, data);
    EXPECT_EQ(acc.DisplayText(1, 0), "贡献率(%)");
    // The chosen factor count from the chooser is shown in row p + 1, merged across columns 0 to
    // 2.
    EXPECT_EQ(acc.DisplayText(0, p + 1), "选取主成分数 = 1");
    EXPECT_EQ(acc.SpanAt(0, p + 1), (TCellRange{0, p + 1, 2, p + 1}));

    TSheet mtx;
    BuildFactorSheet(mtx, fsMtx, fa, data);
    // The varimax criterion is shown with up to six decimals.
    EXPECT_EQ(mtx.DisplayText(0, p + 1), "因子载荷方差 = " + FormatFloat("0.######", fa.VarimaxCriterion));
    EXPECT_EQ(mtx.DisplayText(0, p + 2), "方差极大正交旋转矩阵");

    TSheet ofs;
    BuildFactorSheet(ofs, fsOfs, fa, data);
    // Examinee labels run down column 0 and factor headings "F^k" run across row 0. Cell (1, 1)
    // holds the first examinee's score on factor 1.
    EXPECT_EQ(ofs.DisplayText(0, 0), "考号");
    EXPECT_EQ(ofs.DisplayText(0, 2), "s2");
    EXPECT_EQ(ofs.DisplayText(1, 0), "F^1");
    EXPECT_EQ(ofs.DisplayText(1, 1), FormatFloat("0.####", fa.OrthScores[0][0]));

    // The standardised sheet: every score as its own text (scores repeat within an item), the
    // item headers, labels and title cells copied with their look.
    data.SetText(2, -1, "乙");
    data.CellAt(0, 3).Font.Color = clBlue;
    TSheet std;
    BuildFactorSheet(std, fsStd, fa, data);
    EXPECT_EQ(std.DisplayText(1, 0), "1~3");
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j) {
            SCOPED_TRACE(QString("%1,%2").arg(i).arg(j).toStdString());
            EXPECT_EQ(std.Cell(j + 1, i + 1).Kind, TCellKind::Text);
            // Standardised score Z[i][j] sits at column j + 1, row i + 1, with three decimals,
            // stored as text.
            EXPECT_EQ(std.DisplayText(j + 1, i + 1), FormatFloat("0.###", fa.Z[i][j]));
        }
    // The title row (-1) and the header row (0) must match the data sheet cell by cell from column
    // -1 to p.
    for (int c = -1; c <= p; ++c) {
        EXPECT_EQ(std.Cell(c, -1), data.Cell(c, -1)) << c;
        EXPECT_EQ(std.Cell(c, 0), data.Cell(c, 0)) << c;
    }
    // The same holds for the row-header column (-1) and the label column (0) over every row.
    for (int r = 0; r <= n; ++r) {
        EXPECT_EQ(std.Cell(-1, r), data.Cell(-1, r)) << r;
        EXPECT_EQ(std.Cell(0, r), data.Cell(0, r)) << r;
    }
    EXPECT_EQ(std.ColTitle(2), "乙");
    EXPECT_EQ(std.Cell(0, 3).Font.Color, clBlue);

    TSheet pro;
    BuildFactorSheet(pro, fsPro, fa, data);
    // The structure and model matrices are stacked: their headings sit at rows m + 1 and m + p +
    // 2.
    EXPECT_EQ(pro.DisplayText(0, m + 1), "斜交因子结构矩阵");
    EXPECT_EQ(pro.DisplayText(0, m + p + 2), "斜交因子模型矩阵");
}

TEST(FactorSheets, ChoiceSheetAndFailureMessages)
{
    // Three examinees and two items give two components, so the choice sheet has one row per
    // component.
    const TMatrx2 matrix = {{1, 1}, {2, 3}, {3, 2}};
    TFactorAnalysis fa(matrix);
    TOneFactor chooser;
    ASSERT_TRUE(fa.Execute(chooser));
    TSheet sheet;
    BuildChoiceSheet(sheet, fa);
    EXPECT_EQ(sheet.ColCount(), 3);
    EXPECT_EQ(sheet.RowCount(), 2);
    EXPECT_EQ(sheet.ColTitle(2), "累积率(%)");
    // The first component's cumulative rate is 75 and the second reaches 100; CumulativeRateTexts
    // returns the same texts.
    EXPECT_EQ(sheet.DisplayText(1, 0), "75");
    EXPECT_EQ(CumulativeRateTexts(fa), (QStringList{"75", "100"}));

    // The data sheet only supplies item titles from row 0, which the failure message quotes.
    TSheet data = ItemSheet({{"", "甲~3", "乙~3"}});
    // Every examinee scores 1 on the first item, so Execute fails, and the message names that item
    // by its title "甲~3".
    const TMatrx2 constantScores = {{1, 2}, {1, 3}, {1, 1}};
    TFactorAnalysis constant(constantScores);
    EXPECT_FALSE(constant.Execute(chooser));
    EXPECT_EQ(FactorFailureMessage(constant, data), "“甲~3”一题所有考生得分相同，无法进行因素分析");
}
