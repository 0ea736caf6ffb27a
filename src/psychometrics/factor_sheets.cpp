/*
 * Turns a finished factor-analysis run into eight result sheets, and checks the item-score sheet
 * that feeds the run. LoadScoreMatrix reads the score grid into a matrix and marks bad cells red.
 * After the engine runs, ResetFactorSheet gives each result sheet its title and look.
 * BuildFactorSheet then fills one sheet per TFactorSheet kind from the engine's matrices, using
 * the Heading, Value and Block helpers, and ScoreSheet for the two score tables. BuildChoiceSheet
 * and CumulativeRateTexts feed the factor-count dialog with the same rates, formatted alike so
 * that the list and the sheet agree.
 */
#include "psychometrics/factor_sheets.h"

#include "foundation/compare.h"
#include "foundation/number_format.h"
#include "foundation/text_routines.h"
#include "statistics/item_sheet.h"

#include <QHash>
#include <QStringList>

#include <bit>
#include <cstdint>

namespace fw {

namespace {

constexpr TColor kHeadingFill = 0xF1E4E4;
constexpr TColor kHeadingBorder = 0xC0C0C0;
constexpr int kResultColWidth = 55;

// Indexed by TFactorSheet value, and FactorSheetTitle reads it without a range check, so a kind
// must lie in 0..fsCount - 1.
const char *const kTitles[fsCount] = {"标准化数据", "相关系数矩阵", "特征值", "贡献及累积率",
                                      "正交旋转", "正交因子得分表", "斜交因子矩阵", "斜交因子得分表"};

} // namespace

// Fill, font colour and border go to the whole range, so a merged heading looks like one cell.
// With span 1 the range is the single cell and no merge is made.
void HeadingCell(TSheet &sheet, int col, int row, const QString &text, int span)
{
    sheet.SetText(col, row, text);
    const TCellRange range{col, row, col + span - 1, row};
    if (span > 1)
        sheet.Merge(range);
    sheet.SetFill(range, kHeadingFill);
    sheet.SetFontColor(range, clNone);
    sheet.SetBorders(range, TBorderSet::All, {TLineStyle::Thin, kHeadingBorder});
}

namespace {

void Heading(TSheet &sheet, int col, int row, const QString &text, int span = 1)
{
    HeadingCell(sheet, col, row, text, span);
}

void Value(TSheet &sheet, int col, int row, double value, const char *mask = "0.####")
{
    // Values are written as formatted text, so the sheet shows exactly the digits the mask keeps.
    sheet.SetText(col, row, FormatFloat(mask, value));
}

// The texts of values under one mask, each value formatted once: scores take few distinct values
// per item, and cells holding the same text then share one string.
class TValueTexts {
public:
    explicit TValueTexts(const char *mask) : m_mask(QLatin1String(mask)) {}
    const QString &Text(double value)
    {
        // Keying on the bit pattern gives exact identity without comparing doubles: 0.0 and -0.0
        // get separate entries, and each NaN bit pattern is its own key.
        const std::uint64_t key = std::bit_cast<std::uint64_t>(value);
        auto it = m_texts.find(key);
        if (it == m_texts.end()) {
            // Past 4096 texts the whole cache is dropped rather than single entries evicted, which
            // bounds memory when most values are distinct.
            if (m_texts.size() >= kMaxTexts)
                m_texts.clear();
            it = m_texts.insert(key, FormatFloat(m_mask, value));
        }
        // The reference points into the hash, so it must be used before the next Text call, which
        // may insert or clear.
        return *it;
    }

private:
    static constexpr qsizetype kMaxTexts = 4096;
    QString m_mask;
    QHash<std::uint64_t, QString> m_texts;
};

// rows x cols of a matrix from (0, top).
void Block(TSheet &sheet, const TMatrx2 &m, int top, int rows, int cols)
{
    // Matrix row r lands on sheet row top + r, and matrix column c on sheet column c.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            Value(sheet, c, top + r, m[r][c]);
}

void ScoreSheet(TSheet &sheet, const TMatrx2 &scores, const TFactorAnalysis &engine, const TSheet &dataSheet)
{
    // Lays out an n x m table: column 0 and row 0 are headings, and the score of examinee i for
    // factor k sits at (k + 1, i + 1).
    const int n = engine.RowCount, m = engine.FactorCount;
    sheet.SetColCount(m + 1);
    sheet.SetRowCount(n + 1);
    // The scores first, each row from its last cell, so that a row's storage is sized once.
    for (int i = 0; i < n; ++i)
        for (int k = m - 1; k >= 0; --k)
            Value(sheet, k + 1, i + 1, scores[i][k]);
    // r runs to n inclusive: row 0 takes the data sheet's corner heading and rows 1..n its
    // examinee labels, matching the score rows.
    for (int r = 0; r <= n; ++r)
        Heading(sheet, 0, r, dataSheet.DisplayText(0, r));
    // Factor headings count from 1, so column 1 is F^1.
    for (int k = 0; k < m; ++k)
        Heading(sheet, k + 1, 0, QStringLiteral("F^") + FormatFloat("0", k + 1));
}

} // namespace

bool LoadScoreMatrix(TSheet &sheet, TMatrx2 &matrix, QString &message)
{
    message.clear();
    matrix.clear();
    const int rows = sheet.RowCount();
    const int cols = sheet.ColCount();
    // Row 0 holds titles, so fewer than three rows leaves fewer than two examinees.
    if (rows < 3 || cols < 1) {
        message = kNoItemDataMessage;
        return false;
    }
    // points[c] is the full score of item column c; points[0] stays 0 because column 0 holds
    // labels. One bad title stops the check before any cell is touched.
    std::vector<int> points(cols, 0);
    for (int c = 1; c < cols; ++c) {
        TItemTitle item;
        if (!ParseItemTitle(sheet.DisplayText(c, 0), item)) {
            message = kItemTitleMessage;
            return false;
        }
        points[c] = item.Points;
    }

    // Cells left in the title rows and title columns (negative indices) are cleared, including the
    // block where both are negative; only cells holding a value are touched.
    for (int c = -kMaxTitleCols; c < cols; ++c)
        for (int r = -kMaxTitleRows; r < 0; ++r)
            if (sheet.Cell(c, r).HasValue())
                sheet.ClearCell(c, r);
    for (int r = 0; r < rows; ++r)
        for (int c = -kMaxTitleCols; c < 0; ++c)
            if (sheet.Cell(c, r).HasValue())
                sheet.ClearCell(c, r);

    // Matrix cell [r - 1][c - 1] mirrors sheet cell (c, r), dropping the label row and column; the
    // first examinee's first item at (1, 1) goes to matrix[0][0].
    matrix.assign(rows - 1, std::vector<double>(cols - 1, 0.0));
    for (int r = 1; r < rows; ++r)
        for (int c = 1; c < cols; ++c) {
            // Red from an earlier check is removed before the test, so a corrected cell loses its
            // mark while a still-bad one is recoloured below.
            if (sheet.Cell(c, r).Font.Color == clRed)
                sheet.CellAt(c, r).Font.Color = clNone;
            double v = 0;
            // A score must parse and lie within 0..points[c]; for an item titled with 5 points, 5
            // passes while 6 and -1 are flagged.
            if (!CellScore(sheet.Cell(c, r), v) || LessValue(v, 0.0) || GreaterValue(v, points[c])) {
                sheet.CellAt(c, r).Font.Color = clRed;
                // The place is the column name plus the 1-based row, so sheet row 3 is reported as
                // 4. The loop goes on so that every bad cell is listed.
                message += ColumnName(c) + FormatFloat("0", r + 1) + QStringLiteral(":数据不合法\r");
                continue;
            }
            matrix[r - 1][c - 1] = v;
        }
    // Trimming drops the final "\r". Any remaining text means failure, and the partly filled
    // matrix is cleared so callers never see it.
    message = message.trimmed();
    if (!message.isEmpty()) {
        matrix.clear();
        return false;
    }
    return true;
}

QString FactorFailureMessage(const TFactorAnalysis &engine, const TSheet &dataSheet)
{
    switch (engine.Failure) {
    case TFactorFailure::ConstantItem:
        // FailedItem counts items from 0 while column 0 holds labels, hence the + 1 to reach the
        // item's title in row 0.
        return QStringLiteral("“") + dataSheet.DisplayText(engine.FailedItem + 1, 0).trimmed() +
               QStringLiteral("”一题所有考生得分相同，无法进行因素分析");
    case TFactorFailure::Singular:
        return QStringLiteral("题目之间存在完全相关或考生人数不多于题目数，相关系数矩阵不可逆，无法进行因素分析");
    case TFactorFailure::Computation:
        return QStringLiteral("因素分析计算失败：") + engine.FailureReason;
    case TFactorFailure::None:
    // These two yield an empty text, which the view takes as nothing to warn about.
    case TFactorFailure::NoFactorCount:
        break;
    }
    return {};
}

QString FactorSheetTitle(int sheet)
{
    return QString::fromUtf8(kTitles[sheet]);
}

void ResetFactorSheet(TSheet &sheet, int kind, const TSheet &dataSheet)
{
    sheet.Clear();
    sheet.SetTitle(FactorSheetTitle(kind));
    sheet.SetTitleRows(1);
    sheet.SetTitleCols(1);
    sheet.SetTitleColor(TitleCellColor);
    sheet.SetDefaultColWidth(kResultColWidth);
    sheet.SetDefaultRowHeight(20);
    sheet.SetPrintTitles(true);
    // The title column takes the data sheet's title-column width, so row labels fit as they do
    // there.
    sheet.SetColWidth(-1, dataSheet.ColWidth(-1));
}

void BuildFactorSheet(TSheet &sheet, int kind, const TFactorAnalysis &engine, const TSheet &dataSheet)
{
    // Each build starts from a reset sheet, so a rebuilt kind loses its earlier contents, and an
    // unknown kind is left reset and empty.
    ResetFactorSheet(sheet, kind, dataSheet);
    const int n = engine.RowCount, p = engine.ColCount, m = engine.FactorCount;
    switch (kind) {
    case fsStd: {
        // The sheet takes the data sheet's full size, while the n x p standardized values go at
        // offset (1, 1), behind copies of the data sheet's own headings.
        const int cols = dataSheet.ColCount(), rows = dataSheet.RowCount();
        sheet.SetColCount(cols);
        sheet.SetRowCount(rows);
        // The values first, each row from its last cell, so that a row's storage is sized once.
        TValueTexts texts("0.###");
        for (int i = 0; i < n; ++i)
            for (int j = p - 1; j >= 0; --j)
                sheet.SetText(j + 1, i + 1, texts.Text(engine.Z[i][j]));
        // This loop copies the title row including its corner cell (c = -1), and the next one the
        // title column from row 0. The last two copy row 0's item titles and column 0's labels,
        // the second starting at row 1 so cell (0, 0) is copied once.
        for (int c = -1; c < cols; ++c)
            sheet.SetCell(c, -1, dataSheet.Cell(c, -1));
        for (int r = 0; r < rows; ++r)
            sheet.SetCell(-1, r, dataSheet.Cell(-1, r));
        for (int c = 0; c < cols; ++c)
            sheet.SetCell(c, 0, dataSheet.Cell(c, 0));
        for (int r = 1; r < rows; ++r)
            sheet.SetCell(0, r, dataSheet.Cell(0, r));
        break;
    }
    case fsRel:
        sheet.SetColCount(p);
        sheet.SetRowCount(p);
        // The p x p correlation matrix fills the sheet from row 0, with no headings.
        Block(sheet, engine.R, 0, p, p);
        break;
    case fsCha:
        sheet.SetColCount(p);
        // Rows: heading 0, unsorted eigenvalues 1 (the Jacobi matrix's diagonal), heading 2,
        // sorted eigenvalues 3, heading 4, eigenvectors 5..p + 4; so p = 4 needs 9 rows.
        sheet.SetRowCount(p + 5);
        Heading(sheet, 0, 0, QStringLiteral("特征值"), p);
        for (int j = 0; j < p; ++j)
            Value(sheet, j, 1, engine.JacobiMatrix[j][j]);
        Heading(sheet, 0, 2, QStringLiteral("排序后的特征值"), p);
        for (int j = 0; j < p; ++j)
            Value(sheet, j, 3, engine.EigenValues[j]);
        Heading(sheet, 0, 4, QStringLiteral("排序特征值所对应的特征向量矩阵"), p);
        Block(sheet, engine.EigenVectors, 5, p, p);
        break;
    case fsAcc:
        sheet.SetColCount(3);
        // Rows 1..p hold one component each, with rates scaled to per cent, and row p + 1 holds
        // the chosen count merged over all three columns, hence p + 2 rows.
        sheet.SetRowCount(p + 2);
        Heading(sheet, 0, 0, QStringLiteral("特征值"));
        Heading(sheet, 1, 0, QStringLiteral("贡献率(%)"));
        Heading(sheet, 2, 0, QStringLiteral("累积率(%)"));
        for (int i = 0; i < p; ++i) {
            Value(sheet, 0, i + 1, engine.EigenValues[i]);
            Value(sheet, 1, i + 1, 100 * engine.Contribution[i]);
            Value(sheet, 2, i + 1, 100 * engine.Cumulative[i]);
        }
        Heading(sheet, 0, p + 1, QStringLiteral("选取主成分数 = ") + FormatFloat("0", m), 3);
        break;
    case fsMtx:
        sheet.SetColCount(m);
        // Unrotated loadings take rows 1..p, the criterion row p + 1, and the rotated block rows p
        // + 3..2p + 2; with p = 5 that is 13 rows.
        sheet.SetRowCount(2 * p + 3);
        Heading(sheet, 0, 0, QStringLiteral("因子载荷矩阵"), m);
        Block(sheet, engine.UnrotatedLoadings, 1, p, m);
        Heading(sheet, 0, p + 1, QStringLiteral("因子载荷方差 = ") + FormatFloat("0.######", engine.VarimaxCriterion), m);
        Heading(sheet, 0, p + 2, QStringLiteral("方差极大正交旋转矩阵"), m);
        Block(sheet, engine.Loadings, p + 3, p, m);
        break;
    case fsOfs:
        ScoreSheet(sheet, engine.OrthScores, engine, dataSheet);
        break;
    case fsPro:
        sheet.SetColCount(m);
        // Blocks: the m x m correlation from row 1, the p x m structure from m + 2, and the p x m
        // pattern from m + p + 3; m = 2 and p = 5 need 15 rows.
        sheet.SetRowCount(2 * p + m + 3);
        Heading(sheet, 0, 0, QStringLiteral("斜交因子相关矩阵"), m);
        Block(sheet, engine.FactorCorrelation, 1, m, m);
        Heading(sheet, 0, m + 1, QStringLiteral("斜交因子结构矩阵"), m);
        Block(sheet, engine.Structure, m + 2, p, m);
        Heading(sheet, 0, m + p + 2, QStringLiteral("斜交因子模型矩阵"), m);
        Block(sheet, engine.Pattern, m + p + 3, p, m);
        break;
    case fsOqs:
        ScoreSheet(sheet, engine.OblqScores, engine, dataSheet);
        break;
    default:
        break;
    }
}

void BuildChoiceSheet(TSheet &sheet, const TFactorAnalysis &engine)
{
    // Unlike the fsAcc sheet, the headings sit in the title row (-1) and values start at row 0, so
    // row i is component i + 1 and p rows suffice.
    const int p = engine.ColCount;
    sheet.Clear();
    sheet.SetTitle(QStringLiteral("贡献及累积率"));
    sheet.SetTitleRows(1);
    sheet.SetTitleCols(1);
    sheet.SetTitleColor(TitleCellColor);
    sheet.SetDefaultColWidth(80);
    sheet.SetColCount(3);
    sheet.SetRowCount(p);
    sheet.SetColWidth(-1, 28);
    sheet.SetText(0, -1, QStringLiteral("特征值"));
    sheet.SetText(1, -1, QStringLiteral("贡献率(%)"));
    sheet.SetText(2, -1, QStringLiteral("累积率(%)"));
    for (int i = 0; i < p; ++i) {
        Value(sheet, 0, i, engine.EigenValues[i]);
        Value(sheet, 1, i, 100 * engine.Contribution[i]);
        Value(sheet, 2, i, 100 * engine.Cumulative[i]);
    }
}

QStringList CumulativeRateTexts(const TFactorAnalysis &engine)
{
    // Same mask and scaling as the rate column's Value calls, so entry i reads as the sheet's row
    // i; the dialog takes index i to mean i + 1 factors.
    QStringList list;
    for (int i = 0; i < engine.ColCount; ++i)
        list << FormatFloat("0.####", 100 * engine.Cumulative[i]);
    return list;
}

} // namespace fw
