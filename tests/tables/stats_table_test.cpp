// The stored reference tables: look-ups, the published transcriptions and exact distributions.

#include "foundation/number_format.h"
#include "tables/stats_table.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <numeric>
#include <vector>

using namespace fw;

namespace {

// Directory of the published CSV transcriptions, fixed at build time from FW_SOURCE_DIR; the
// trailing slash lets file names be appended directly.
const QString kPublished = QStringLiteral(FW_SOURCE_DIR "/tools/tables/published/");

// Rows of a published CSV as maps from column name to text.
std::vector<std::map<QString, QString>> ReadCsv(const QString &name)
{
    // A file that fails to open is recorded as a failure without stopping the test. Cells are
    // split on every comma with no quote handling, so no published cell may contain a comma.
    QFile file(kPublished + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << name.toStdString();
    QTextStream in(&file);
    const QStringList header = in.readLine().split(',');
    std::vector<std::map<QString, QString>> rows;
    while (!in.atEnd()) {
        const QStringList cells = in.readLine().split(',');
        std::map<QString, QString> row;
        // A row shorter than the header gets empty text for its missing columns, which the
        // transcription checks read as a blank cell.
        for (int i = 0; i < header.size(); ++i)
            row[header[i]] = i < cells.size() ? cells[i] : QString();
        rows.push_back(row);
    }
    return rows;
}

// Parses with the program's own ParseFloat. Unparsable text is recorded as a test failure and
// yields 0.
double Num(const QString &text)
{
    double v = 0;
    EXPECT_TRUE(ParseFloat(text, v)) << text.toStdString();
    return v;
}

// Maps the published "inf" to kInfinity, so an infinite df can be found in the key arrays like any
// other df.
int Key(const QString &text) { return text == QLatin1String("inf") ? kInfinity : text.toInt(); }

// Linear search by exact ==, giving the index of the key or -1 when it is absent.
template <typename T, std::size_t N>
int IndexIn(const T (&keys)[N], T key)
{
    const auto it = std::find(std::begin(keys), std::end(keys), key);
    return it == std::end(keys) ? -1 : int(it - std::begin(keys));
}

} // namespace

// ---- look-ups

struct TLookupCase {
    const char *name;
    // Runs one look-up, writing the found row, column and value through its arguments. The fields
    // hit, row, col and value hold what it must return and write.
    std::function<bool(int &row, int &col, double &value)> find;
    bool hit;
    int row, col;
    double value;
};

TEST(StatsTableLookup, KeysLevelsAndBlanksAsTheTablesFileThem)
{
    // The first argument picks the tail (0 one-tailed, 1 two-tailed), and any other value misses;
    // a df of -1 stands for infinity. F rows interleave the levels: df 1 at 0.05 is row 0 (161)
    // and at 0.01 is row 1 (4052), so df infinity lands on row 98. A blank cell is still a hit: it
    // writes -1 for Kendall W and 0 for rank correlation.
    const std::vector<TLookupCase> cases = {
        {"t inf P(2) 0.05", [](int &r, int &c, double &v) { return FindTCritical(1, -1, 0.05, r, c, v); }, true, 49, 3, 1.96},
        {"t 1 P(1) 0.001", [](int &r, int &c, double &v) { return FindTCritical(0, 1, 0.001, r, c, v); }, true, 0, 7, 318.3},
        {"t tail 2", [](int &r, int &c, double &v) { return FindTCritical(2, 1, 0.05, r, c, v); }, false, -1, -1, -1},
        {"t level not listed", [](int &r, int &c, double &v) { return FindTCritical(1, 1, 0.03, r, c, v); }, false, -1, -1, -1},
        {"F 1/1 0.01", [](int &r, int &c, double &v) { return FindFCritical(0, 1, 1, "0.01", r, c, v); }, true, 1, 0, 4052},
        {"F 1/1 0.05", [](int &r, int &c, double &v) { return FindFCritical(0, 1, 1, "0.05", r, c, v); }, true, 0, 0, 161},
        {"F two-tailed 1/1", [](int &r, int &c, double &v) { return FindFCritical(1, 1, 1, "0.05", r, c, v); }, true, 0, 0, 647.8},
        {"F two-tailed 1/1 0.01", [](int &r, int &c, double &v) { return FindFCritical(1, 1, 1, "0.01", r, c, v); }, true, 1, 0, 16211},
        {"F 2/1 0.01 (4999.4999...)", [](int &r, int &c, double &v) { return FindFCritical(0, 1, 2, "0.01", r, c, v); }, true, 1, 1, 5000},
        {"F inf/inf", [](int &r, int &c, double &v) { return FindFCritical(0, -1, -1, "0.05", r, c, v); }, true, 98, 29, 1.0},
        {"F alpha 0.1", [](int &r, int &c, double &v) { return FindFCritical(0, 1, 1, "0.1", r, c, v); }, false, -1, -1, -1},
        {"F tail 2", [](int &r, int &c, double &v) { return FindFCritical(2, 1, 1, "0.05", r, c, v); }, false, -1, -1, -1},
        {"correlation 1 P(2) 0.5", [](int &r, int &c, double &v) { return FindCorrCritical(1, 1, 0.5, r, c, v); }, true, 0, 0, 0.707},
        {"correlation inf", [](int &r, int &c, double &v) { return FindCorrCritical(1, -1, 0.5, r, c, v); }, false, -1, -1, -1},
        {"rank correlation 4 P(1) 0.005 blank", [](int &r, int &c, double &v) { return FindRankCorrCritical(0, 4, 0.005, r, c, v); }, true, 0, 5, 0},
        // P is the upper-tail probability: column 3 (0.95) of df 1 is 0.0039, 3.84 stands under 0.05.
        {"chi-square 1 0.95", [](int &r, int &c, double &v) { return FindChiSquareCritical(1, 0.95, r, c, v); }, true, 0, 3, 0.0039},
        {"chi-square 1 0.950", [](int &r, int &c, double &v) { return FindChiSquareCritical(1, Num("0.950"), r, c, v); }, true, 0, 3, 0.0039},
        {"chi-square 1 0.05", [](int &r, int &c, double &v) { return FindChiSquareCritical(1, 0.05, r, c, v); }, true, 0, 9, 3.84},
        {"chi-square 0.96", [](int &r, int &c, double &v) { return FindChiSquareCritical(1, 0.96, r, c, v); }, false, -1, -1, -1},
        {"Fmax 9 4 0.05", [](int &r, int &c, double &v) { return FindFmaxCritical(9, 4, "0.05", r, c, v); }, true, 0, 7, 41.4},
        {"Fmax inf 0.01", [](int &r, int &c, double &v) { return FindFmaxCritical(2, -1, "0.01", r, c, v); }, true, 25, 0, 1.0},
        {"q 20 1 0.01", [](int &r, int &c, double &v) { return FindQCritical(20, 1, "0.01", r, c, v); }, true, 1, 18, 297.997},
        {"q alpha 0.1", [](int &r, int &c, double &v) { return FindQCritical(2, 1, "0.1", r, c, v); }, false, -1, -1, -1},
        {"Kendall W k 9 N 4 blank", [](int &r, int &c, double &v) { return FindKendallWCritical("0.05", 9, 4, r, c, v); }, true, 10, 1, -1},
        {"Kendall W k 8 N 3", [](int &r, int &c, double &v) { return FindKendallWCritical("0.05", 8, 3, r, c, v); }, true, 8, 0, 48.1},
        {"Kendall W k 3 N 5", [](int &r, int &c, double &v) { return FindKendallWCritical("0.05", 3, 5, r, c, v); }, true, 0, 2, 64.4},
        {"multiple correlation 30 2 0.05", [](int &r, int &c, double &v) { return FindMultipleCorrCritical("0.05", 30, 2, r, c, v); }, true, 58, 1, 0.426},
        {"multiple correlation 30 4 0.01", [](int &r, int &c, double &v) { return FindMultipleCorrCritical("0.01", 30, 4, r, c, v); }, true, 59, 3, 0.591},
    };
    for (const TLookupCase &c : cases) {
        // The outputs start at 7, so a look-up that leaves any of them untouched fails. A miss
        // must write -1 to all three outputs, and a hit must write its real values.
        int row = 7, col = 7;
        double value = 7;
        EXPECT_EQ(c.find(row, col, value), c.hit) << c.name;
        EXPECT_EQ(row, c.row) << c.name;
        EXPECT_EQ(col, c.col) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

TEST(StatsTableLookup, IntegerTablesAndSingleKeyLists)
{
    struct TIntCase {
        const char *name;
        bool hit;
        int row, col, value;
        std::function<bool(int &, int &, int &)> find;
    };
    // Blanks in the integer tables are stored as -1 and still count as a hit, as with the sign
    // test at N 5 and 0.005. A rank-sum pair stored at only one level misses at the other: (2, 4)
    // exists at 0.025 but not at 0.05. The blank record (-1, -1) is no key.
    const std::vector<TIntCase> cases = {
        {"sign test 8 P(2) 0.1", true, 7, 2, 1, [](int &r, int &c, int &v) { return FindSignTestCritical(1, 8, 0.1, r, c, v); }},
        {"sign test 5 P(1) 0.005 blank", true, 4, 0, -1, [](int &r, int &c, int &v) { return FindSignTestCritical(0, 5, 0.005, r, c, v); }},
        {"sign test 90 P(2) 0.01", true, 89, 0, 32, [](int &r, int &c, int &v) { return FindSignTestCritical(1, 90, 0.01, r, c, v); }},
        {"sign test P 0.1 one-tailed", false, -1, -1, -1, [](int &r, int &c, int &v) { return FindSignTestCritical(0, 8, 0.1, r, c, v); }},
        {"signed rank 7 P(1) 0.01", true, 1, 1, 0, [](int &r, int &c, int &v) { return FindSignedRankCritical(0, 7, 0.01, r, c, v); }},
        {"signed rank 25 P(2) 0.01", true, 19, 2, 68, [](int &r, int &c, int &v) { return FindSignedRankCritical(1, 25, 0.01, r, c, v); }},
        {"signed rank tail 2", false, -1, -1, -1, [](int &r, int &c, int &v) { return FindSignedRankCritical(2, 7, 0.05, r, c, v); }},
        {"rank sum (2,4) 0.025", true, 0, 3, 11, [](int &r, int &c, int &v) { return FindRankSumCritical(2, 4, "0.025", r, c, v); }},
        {"rank sum (2,4) 0.05", false, -1, -1, -1, [](int &r, int &c, int &v) { return FindRankSumCritical(2, 4, "0.05", r, c, v); }},
        {"rank sum (2,5) 0.05", true, 0, 3, 13, [](int &r, int &c, int &v) { return FindRankSumCritical(2, 5, "0.05", r, c, v); }},
        {"rank sum (2,5) 0.025", false, -1, -1, -1, [](int &r, int &c, int &v) { return FindRankSumCritical(2, 5, "0.025", r, c, v); }},
        {"rank sum (10,10) 0.05", true, 41, 83, 127, [](int &r, int &c, int &v) { return FindRankSumCritical(10, 10, "0.05", r, c, v); }},
        {"rank sum blank record is no key", false, -1, -1, -1, [](int &r, int &c, int &v) { return FindRankSumCritical(-1, -1, "0.05", r, c, v); }},
        {"rank sum alpha 0.1", false, -1, -1, -1, [](int &r, int &c, int &v) { return FindRankSumCritical(2, 4, "0.1", r, c, v); }},
    };
    for (const TIntCase &c : cases) {
        int a = 7, b = 7, v = 7;
        EXPECT_EQ(c.find(a, b, v), c.hit) << c.name;
        EXPECT_EQ(std::make_tuple(a, b, v), std::make_tuple(c.row, c.col, c.value)) << c.name;
    }

    int index = 7;
    // A Z with no row, such as 3.05, gives 0 and index -1. The last row holds 3.0 to 3.9 across
    // its columns, so 3.5 is row 30, column 5, index 305. The 1.960 parsed from text must hit the
    // same cell as 1.96.
    EXPECT_EQ(FindNormalCdf(3.05, index), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(FindNormalCdf(3.5, index), 0.9998);
    EXPECT_EQ(index, 305);
    EXPECT_EQ(FindNormalCdf(Num("1.960"), index), 0.975);
    // Standard scores are stored for T 500 to 900 only; outside that range the result is 0 with
    // index -1. The index is T − 500, so T 900 is 400. The value 0.50400001 for T 501 is the
    // single-precision fraction widened to double.
    EXPECT_EQ(FindStandardScorePercentile(499, index), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(FindStandardScorePercentile(901, index), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(FindStandardScorePercentile(900, index), 1.0);
    EXPECT_EQ(index, 400);
    EXPECT_EQ(FindStandardScorePercentile(501, index), 0.50400001);
    // The area row is Z × 100, so 1.96 is row 196. A Z just off that grid, such as 1.9600001, or
    // past the last row, such as 4, gives -1.
    EXPECT_EQ(FindNormalAreaRow(1.96), 196);
    EXPECT_EQ(FindNormalAreaRow(Num("1.9600001")), -1);
    EXPECT_EQ(FindNormalAreaRow(4), -1);
    // r 0.5 is entry 100 of ZrRows, whose Zr is 0.549; 0.501 is not a stored r.
    EXPECT_EQ(FindZrIndex(0.5), 100);
    EXPECT_EQ(FindZrIndex(0.501), -1);
    EXPECT_EQ(ZrRows[100].Zr, 0.549);
}

TEST(StatsTableLookup, StanineBands)
{
    // Each band includes its lower bound: -1.75 is band 1 and -1.25 is band 2, while -1.2501 stays
    // in band 1. Anything below -1.75 is band 0, and anything at or above 1.75 is band 8, however
    // far out.
    const std::vector<std::pair<double, int>> cases = {
        {-1.76, 0}, {-1.75, 1}, {-1.2501, 1}, {-1.25, 2}, {0, 4}, {0.25, 5}, {1.25, 7}, {1.7499, 7}, {1.75, 8}, {1.76, 8}, {-100, 0}, {100, 8},
    };
    for (auto [z, band] : cases)
        EXPECT_EQ(StanineIndexOf(z), band) << z;
    EXPECT_EQ(StanineTable[4].Range, QStringLiteral("[-0.25,0.25 )"));
    EXPECT_EQ(StanineTable[8].Range, QStringLiteral("> 1.75"));
    // The nine stanine percentages must add up to exactly 100.
    int percent = 0;
    for (const TStanine &s : StanineTable)
        percent += s.Percent;
    EXPECT_EQ(percent, 100);
}

// ---- the published transcriptions

TEST(StatsTableData, TranscribedCellsEqualThePublishedFiles)
{
    // The alpha field of each CSV line picks Fmax05 or Fmax01, and column kN lands at index N − 2,
    // so k 9 is index 7.
    for (const auto &r : ReadCsv("hartley_fmax.csv")) {
        const bool first = r.at("alpha") == QLatin1String("0.05");
        const int row = IndexIn(FmaxDf, Key(r.at("df")));
        ASSERT_GE(row, 0);
        for (int k = 2; k <= 12; ++k) {
            const double stored = (first ? Fmax05 : Fmax01)[row][k - 2];
            if (first && row == 0 && k == 9)
                EXPECT_EQ(stored, 41.4);   // the file's 41.1 is a misprint
            else
                EXPECT_EQ(stored, Num(r.at(QStringLiteral("k%1").arg(k)))) << "Fmax df " << r.at("df").toStdString() << " k " << k;
        }
    }
    // Same layout for q: upper_point picks Q05 or Q01, and column rN is stored at index N − 2.
    for (const auto &r : ReadCsv("studentized_range_q.csv")) {
        const bool first = r.at("upper_point") == QLatin1String("0.05");
        const int row = IndexIn(QDfw, Key(r.at("df")));
        ASSERT_GE(row, 0);
        for (int k = 2; k <= 20; ++k)
            EXPECT_EQ((first ? Q05 : Q01)[row][k - 2], Num(r.at(QStringLiteral("r%1").arg(k))))
                << "q df " << r.at("df").toStdString() << " r " << k;
    }
    for (const auto &r : ReadCsv("wilcoxon_signed_rank_T.csv")) {
        const int row = IndexIn(SignedRankN, r.at("N").toInt());
        const char *cols[] = {"one_tailed_0.025", "one_tailed_0.01", "one_tailed_0.005"};
        for (int j = 0; j < 3; ++j) {
            const QString text = r.at(cols[j]);
            // An empty published cell must be stored as -1.
            EXPECT_EQ(SignedRankValues[row][j], text.isEmpty() ? -1 : text.toInt()) << "signed rank N " << row + 6;
        }
    }
    for (const auto &r : ReadCsv("sign_test_N1_90_PARTIAL.csv")) {
        // Sign-test rows are indexed by N − 1, with no key array.
        const int row = r.at("N").toInt() - 1;
        const char *cols[] = {"two_tailed_0.01", "two_tailed_0.05", "two_tailed_0.10"};
        for (int j = 0; j < 3; ++j) {
            const QString text = r.at(cols[j]);
            EXPECT_EQ(SignTestValues[row][j], text.isEmpty() ? -1 : text.toInt()) << "sign test N " << row + 1;
        }
    }
    for (const auto &r : ReadCsv("spearman_rs_n4_50_PARTIAL.csv")) {
        const int row = IndexIn(RankCorrN, r.at("n").toInt());
        // The file has six of the nine levels. They map to stored columns 1–5 and 7, and columns
        // 0, 6 and 8 are not compared here. In this table a blank must be stored as 0, not -1.
        const std::pair<const char *, int> cols[] = {{"P1_0.10", 1}, {"P1_0.05", 2}, {"P1_0.025", 3},
                                                     {"P1_0.01", 4}, {"P1_0.005", 5}, {"P1_0.001", 7}};
        for (auto [name, j] : cols) {
            const QString text = r.at(name);
            EXPECT_EQ(RankCorrValues[row][j], text.isEmpty() ? 0 : Num(text)) << "rank correlation n " << row + 4 << " " << name;
        }
    }
    for (const auto &r : ReadCsv("spearman_rs_N4_30_PARTIAL.csv")) {
        const int row = IndexIn(SpearmanN, r.at("N").toInt());
        EXPECT_EQ(SpearmanRows[row].A01, Num(r.at("rs_one_tailed_0.01")));
    }
    // The first Spearman row must hold -1, the blank marker, in A01.
    EXPECT_EQ(SpearmanRows[0].A01, -1);
    for (const auto &r : ReadCsv("wilcoxon_rank_sum_T1_T2.csv")) {
        const int n1 = r.at("n1").toInt(), n2 = r.at("n2").toInt();
        // Each pair in the file is looked up at both levels and must be found at both, so a pair
        // stored at only one level, such as (2, 4), cannot appear in the file.
        for (const char *alpha : {"0.025", "0.05"}) {
            int index, t1, t2;
            ASSERT_TRUE(FindRankSumCritical(n1, n2, alpha, index, t1, t2));
            EXPECT_EQ(t1, r.at(QStringLiteral("T1_one_tailed_%1").arg(alpha)).toInt());
            EXPECT_EQ(t2, r.at(QStringLiteral("T2_one_tailed_%1").arg(alpha)).toInt());
        }
    }
}

TEST(StatsTableData, CheckRowsOfTheComputedTables)
{
    // These are the whole first and last rows (df 1 and df infinity) of the t table, compared
    // exactly. 318.3 is the printed rounding that the R test also lists as an exception.
    const std::vector<double> tRow1 = {1.0, 3.078, 6.314, 12.706, 31.821, 63.657, 127.321, 318.3, 636.619};
    const std::vector<double> tInf = {0.6745, 1.2816, 1.6449, 1.96, 2.3263, 2.5758, 2.807, 3.0902, 3.2905};
    const std::vector<double> chi1 = {0.00004, 0.00016, 0.00098, 0.0039, 0.0158, 0.102, 0.455, 1.32, 2.71, 3.84, 5.02, 6.63, 7.88};
    const std::vector<double> corr1000 = {0.021, 0.041, 0.052, 0.062, 0.073, 0.081, 0.089, 0.098, 0.104};
    EXPECT_EQ(std::vector<double>(std::begin(TDistValues[0]), std::end(TDistValues[0])), tRow1);
    EXPECT_EQ(std::vector<double>(std::begin(TDistValues[49]), std::end(TDistValues[49])), tInf);
    EXPECT_EQ(std::vector<double>(std::begin(ChiSquareValues[0]), std::end(ChiSquareValues[0])), chi1);
    EXPECT_EQ(std::vector<double>(std::begin(CorrValues[100]), std::end(CorrValues[100])), corr1000);
    // The levels are separate arrays here. Row 49 is df infinity, whose first value equals the
    // chi-square 0.05 value 3.84 for df 1.
    EXPECT_EQ(std::vector<double>(FOneTailed01[0], FOneTailed01[0] + 4), (std::vector<double>{4052, 5000, 5403, 5625}));
    EXPECT_EQ(std::vector<double>(FOneTailed05[49], FOneTailed05[49] + 3), (std::vector<double>{3.84, 3.0, 2.6}));
    EXPECT_EQ(std::vector<double>(FTwoTailed01[0], FTwoTailed01[0] + 3), (std::vector<double>{16211, 20000, 21615}));
    // Kendall W blanks are stored as -1.
    EXPECT_EQ(std::vector<double>(std::begin(KendallW01[0]), std::end(KendallW01[0])), (std::vector<double>{-1, -1, 75.6, 122.8, 185.6}));
    EXPECT_EQ(NormalCurveRows[196].Y, 0.05844);
    EXPECT_EQ(NormalCurveRows[399].P, 0.49997);
    EXPECT_EQ(StandardScoreRows[200].Fraction, 0.97724998);
    EXPECT_EQ(StandardScoreRows[300].Fraction, 0.99865001);

    // Independent textbook values (printed tables of t, chi-square, F and q).
    EXPECT_EQ(TDistValues[9][3], 2.228);                                    // t(10), one-tailed 0.025
    EXPECT_EQ(ChiSquareValues[9][9], 18.31);                                // chi-square(10), 0.05
    EXPECT_EQ(FOneTailed05[9][4], 3.33);                                    // F(5, 10), 0.05
    EXPECT_NEAR(Q01[9][1], 5.27, 0.005);                                    // q(3, 10), 0.01, printed to 2 decimals
    EXPECT_NEAR(Q01[45][0], 3.64, 0.005);                                   // q(2, inf), 0.01
}

// The rank correlation table for n 4-9 against the permutations themselves: for every level the stored
// value is the smallest attainable r with P(R >= r) <= the level, or 0 where none is.
TEST(StatsTableData, RankCorrelationSmallNFromAllPermutations)
{
    // Enumerates all n! rank permutations (362880 at n 9) and counts each sum of squared rank
    // differences S. The largest S, n(n² − 1)/3, comes from reversing the order: 20 for n 4.
    for (int n = 4; n <= 9; ++n) {
        std::vector<int> perm(n);
        std::iota(perm.begin(), perm.end(), 0);
        const int maxS = n * (n * n - 1) / 3;
        std::vector<long long> count(maxS + 1, 0);
        long long total = 0;
        do {
            int s = 0;
            for (int i = 0; i < n; ++i)
                s += (i - perm[i]) * (i - perm[i]);
            ++count[s];
            ++total;
        } while (std::next_permutation(perm.begin(), perm.end()));
        const int row = n - 4;
        for (int j = 0; j < 9; ++j) {
            long long cumulative = 0;
            int best = -1;
            // Walking S upward sums the lower tail of S, which is the upper tail of r, since r = 1
            // − 6S/(n³ − n). The loop stops at the first S whose cumulative probability exceeds
            // the level, leaving best at the largest S that stays within it.
            for (int s = 0; s <= maxS; ++s) {
                if (count[s] == 0)
                    continue;   // not attainable
                cumulative += count[s];
                // The 1e-12 margin keeps a tail exactly equal to the level from being lost to
                // division rounding.
                if (double(cumulative) / double(total) <= P1Levels[j] + 1e-12)
                    best = s;
                else
                    break;
            }
            // For n 4 at a level of 0.25: S 0 has 1 of 24 permutations, S 2 adds three more
            // (4/24), S 4 adds one (5/24 ≈ 0.208), and S 6 adds four (9/24 = 0.375, over the
            // level). So best is 4 and r = 1 − 24/60 = 0.600, rounded to three decimals like the
            // stored values.
            const double r = best < 0 ? 0 : std::round((1 - 6.0 * best / (n * n * n - n)) * 1000) / 1000;
            EXPECT_EQ(RankCorrValues[row][j], r) << "n " << n << " level " << P1Levels[j];
        }
    }
}

TEST(StatsTableData, SignTestEqualsExactBinomialCounts)
{
    // Largest x with P(X <= x) <= alpha / 2 for X ~ B(N, 1/2): sum C(N, k) * (2 / alpha) <= 2^N, exactly.
    const int inverse[3] = {200, 40, 20};   // 2 / alpha for alpha 0.01, 0.05, 0.10
    for (int n = 1; n <= 90; ++n) {
        for (int j = 0; j < 3; ++j) {
            // 128-bit integers are used because 2^90, and its product with 200, overflow 64 bits;
            // this keeps the whole comparison exact.
            __int128 binom = 1, sum = 0;
            const __int128 all = __int128(1) << n;
            int best = -1;
            for (int x = 0; x <= n; ++x) {
                sum += binom;
                if (sum * inverse[j] <= all)
                    best = x;
                else
                    break;
                // C(N, x+1) = C(N, x)·(N − x)/(x + 1) divides exactly. For N 8 at alpha 0.10
                // (factor 20, 2^8 = 256): x 0 gives 20 ≤ 256, x 1 gives (1 + 8)·20 = 180 ≤ 256,
                // and x 2 gives 37·20 = 740 > 256, so the critical value is 1. If even x 0 fails,
                // best stays -1, the blank marker.
                binom = binom * (n - x) / (x + 1);
            }
            EXPECT_EQ(SignTestValues[n - 1][j], best) << "N " << n << " level " << j;
        }
    }
}

TEST(StatsTableData, ShownKeyTextsParseBackToTheStoredKeys)
{
    // Formats the key the way a sheet would show it: with the mask, or with the shortest general
    // text when the mask is empty. ParseFloat must then give back exactly the stored double.
    auto roundTrip = [](const QString &mask, double key) {
        // -99 is not a stored key, so a parse that leaves the value untouched cannot pass.
        double parsed = -99;
        return ParseFloat(mask.isEmpty() ? FormatGeneral(key) : FormatFloat(mask, key), parsed) && parsed == key;
    };
    // The first three levels show with "0.00", the others as their shortest decimal text.
    for (int i = 0; i < 9; ++i) {
        const QString mask = i < 3 ? QStringLiteral("0.00") : QString();
        EXPECT_TRUE(roundTrip(mask, P1Levels[i]) && roundTrip(mask, P2Levels[i])) << i;
    }
    // Every chi-square level is shown with three decimals, as in the sheet header "0.950".
    for (double p : ChiSquareP)
        EXPECT_TRUE(roundTrip(QStringLiteral("0.000"), p)) << p;
    for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(roundTrip(QStringLiteral("0.###"), SignTestP1[j]) && roundTrip(QStringLiteral("0.00"), SignTestP2[j]));
        EXPECT_TRUE(roundTrip(QStringLiteral("0.###"), SignedRankP1[j]) && roundTrip(QStringLiteral("0.###"), SignedRankP2[j]));
    }
    for (const TNormalCurveRow &r : NormalCurveRows)
        EXPECT_TRUE(roundTrip(QStringLiteral("0.00"), r.Z)) << r.Z;
    for (const TNormalCdfRow &r : NormalCdfRows)
        EXPECT_TRUE(roundTrip(QStringLiteral("0.00"), r.Z)) << r.Z;
    for (const TZrRow &r : ZrRows)
        EXPECT_TRUE(roundTrip(QStringLiteral("0.000"), r.R)) << r.R;
}
