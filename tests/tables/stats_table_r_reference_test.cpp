// Every stored cell that R can compute against R's value (data/r_reference.tsv, written by
// tools/tables/r_reference.R): the stored value must lie within half a unit of its last printed
// decimal. Cells where the table differs from R on purpose are listed below with the reason; every
// other difference is reported.

#include "tables/stats_table.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace fw;

namespace {

using Cell = std::function<double(int row, int col)>;

// The returned Cell keeps a reference to the array, so the array must outlive it. A row or column
// outside R×C gives NaN, which the test reports as "no stored cell".
template <typename T, std::size_t R, std::size_t C>
Cell Matrix(const T (&a)[R][C])
{
    return [&a](int row, int col) -> double {
        if (row < 0 || col < 0 || std::size_t(row) >= R || std::size_t(col) >= C)
            return NAN;
        return double(a[row][col]);
    };
}

// Only the row is checked against N here. The field accessor decides which columns exist and
// returns NaN for every other one, so a reference line naming an unmapped column fails the same
// way as an out-of-range row.
template <typename Rec, std::size_t N>
Cell Records(const Rec (&a)[N], std::function<double(const Rec &, int)> field)
{
    return [&a, field](int row, int col) -> double {
        if (row < 0 || std::size_t(row) >= N)
            return NAN;
        return field(a[row], col);
    };
}

const std::map<QString, Cell> &StoredTables()
{
    // Built once, on the first call. The keys must spell the TSV's first field exactly, and every
    // entry needs at least one reference line or the final size check fails. In the record tables
    // the file's col number picks a struct field: NormalCurveRows col 1 is Y and col 2 is P, and
    // RankSum col 2 is T1 and col 3 is T2.
    static const std::map<QString, Cell> tables = {
        {"TDistValues", Matrix(TDistValues)},
        {"CorrValues", Matrix(CorrValues)},
        {"FOneTailed05", Matrix(FOneTailed05)},
        {"FOneTailed01", Matrix(FOneTailed01)},
        {"FTwoTailed05", Matrix(FTwoTailed05)},
        {"FTwoTailed01", Matrix(FTwoTailed01)},
        {"ChiSquareValues", Matrix(ChiSquareValues)},
        {"MultipleCorr05", Matrix(MultipleCorr05)},
        {"MultipleCorr01", Matrix(MultipleCorr01)},
        {"KendallW05", Matrix(KendallW05)},
        {"KendallW01", Matrix(KendallW01)},
        {"SignTestValues", Matrix(SignTestValues)},
        {"SignedRankValues", Matrix(SignedRankValues)},
        {"RankCorrValues", Matrix(RankCorrValues)},
        {"NormalCurveRows", Records<TNormalCurveRow>(NormalCurveRows, [](const TNormalCurveRow &r, int c) {
             return c == 1 ? r.Y : c == 2 ? r.P : NAN;
         })},
        {"NormalCdfRows", Records<TNormalCdfRow>(NormalCdfRows,
                                                 [](const TNormalCdfRow &r, int c) { return c == 1 ? r.Phi : NAN; })},
        {"ZrRows", Records<TZrRow>(ZrRows, [](const TZrRow &r, int c) { return c == 1 ? r.Zr : NAN; })},
        {"StandardScoreRows", Records<TStandardScoreRow>(StandardScoreRows, [](const TStandardScoreRow &r, int c) {
             return c == 1 ? r.Fraction : NAN;
         })},
        {"SpearmanRows",
         Records<TSpearmanRow>(SpearmanRows, [](const TSpearmanRow &r, int c) { return c == 0 ? r.A05 : NAN; })},
        {"RankSum025", Records<TRankSumRecord>(RankSum025, [](const TRankSumRecord &r, int c) {
             return c == 2 ? r.T1 : c == 3 ? r.T2 : NAN;
         })},
        {"RankSum05", Records<TRankSumRecord>(RankSum05, [](const TRankSumRecord &r, int c) {
             return c == 2 ? r.T1 : c == 3 ? r.T2 : NAN;
         })},
    };
    return tables;
}

// "table row_key col_key" -> why the stored value differs from R.
std::map<QString, QString> Exceptions()
{
    // Keys join the table name with the file's row_key and col_key fields as text, so
    // "RankCorrValues 18 0.0005" only matches a line whose col_key is written "0.0005". Every
    // entry must be used: one that agrees with R, or never appears in the file, is itself a
    // failure.
    std::map<QString, QString> e = {
        {"TDistValues 1 0.001", "the printed table rounds 318.309 to 318.3"},
        {"MultipleCorr05 30 2", "the printed table has 0.426 (R: 0.4255)"},
        {"KendallW05 3 5", "the printed table has 64.4 (the approximation gives 64.2)"},
        {"KendallW05 8 3", "the printed table has 48.1 (the approximation gives 48.4)"},
        {"RankCorrValues 18 0.0005", "exact lower tail 0.725 (R's series: 0.723)"},
        {"RankCorrValues 19 0.0025", "exact lower tail 0.626 (R's series: 0.628)"},
        {"RankCorrValues 21 0.0005", "exact lower tail 0.679 (R's series: 0.678)"},
        {"RankCorrValues 22 0.0005", "exact lower tail 0.666 (R's series: 0.665)"},
        {"StandardScoreRows 900 Fraction", "the printed table ends at 1 for T 900"},
    };
    // The published signed-rank table takes the T whose lower-tail probability is nearest the
    // level, one above R's largest T with P <= level in these cells.
    const char *nearest[] = {"8 0.025",  "8 0.01",   "9 0.025",  "9 0.005",  "11 0.025", "12 0.025",
                             "12 0.01",  "13 0.01",  "13 0.005", "14 0.01",  "14 0.005", "15 0.01",
                             "15 0.005", "16 0.025", "16 0.01",  "16 0.005", "17 0.025", "17 0.01",
                             "18 0.01",  "18 0.005", "19 0.01",  "20 0.005", "21 0.025", "21 0.005",
                             "22 0.025", "22 0.01",  "22 0.005", "23 0.005", "25 0.01"};
    // Each short key becomes, for example, "SignedRankValues 8 0.025", and all of them share one
    // reason.
    for (const char *c : nearest)
        e[QString("SignedRankValues %1").arg(c)] = "published T nearest the level";
    return e;
}

// One failing cell, kept so that every disagreement is reported after the whole file has been
// read.
struct Mismatch {
    QString key;
    double stored = 0, r = 0, unit = 0;
};

} // namespace

TEST(RReference, EveryComputableCellAgreesWithR)
{
    QFile file(QStringLiteral(FW_TEST_DATA "/r_reference.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    const QStringList header = in.readLine().split('\t');
    ASSERT_EQ(header, (QStringList{"table", "row", "col", "row_key", "col_key", "value", "unit"}));

    const auto &tables = StoredTables();
    // A copy that shrinks as the file is read: each exception met in the file is erased, so
    // whatever is left at the end has no reference line.
    auto exceptions = Exceptions();
    std::set<QString> tablesSeen;
    std::vector<Mismatch> mismatches;
    std::vector<QString> exceptionsAgreeing;
    int line = 1;
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split('\t');
        ++line;
        ASSERT_EQ(f.size(), 7) << "line " << line;
        const auto t = tables.find(f[0]);
        ASSERT_NE(t, tables.end()) << "unknown table " << f[0].toStdString();
        tablesSeen.insert(f[0]);
        // The row and col fields are array indices. The row_key and col_key fields are the printed
        // keys and are used only to build the exception key.
        const double stored = t->second(f[1].toInt(), f[2].toInt());
        ASSERT_FALSE(std::isnan(stored)) << "line " << line << ": no stored cell";
        const double r = f[5].toDouble(), unit = f[6].toDouble();
        // The tolerance is half a unit of the last printed decimal, plus a relative 1e-12 so that
        // binary rounding of exact ties does not fail. For "TDistValues 1 0.001", with R 318.309
        // and unit 0.001, the tolerance is about 0.0005, while the stored 318.3 is 0.009 away;
        // hence its exception.
        double tolerance = unit / 2 + 1e-12 * std::max(1.0, std::fabs(r));
        if (f[0] == "StandardScoreRows")
            tolerance += std::ldexp(1.0, -25);   // the fractions are kept in single precision
        const QString key = f[0] + ' ' + f[3] + ' ' + f[4];
        const bool agrees = std::fabs(stored - r) <= tolerance;
        const auto e = exceptions.find(key);
        // A listed cell is never counted as a mismatch. If it now agrees with R, it is collected
        // as an exception that agrees instead.
        if (e != exceptions.end()) {
            if (agrees)
                exceptionsAgreeing.push_back(key);
            exceptions.erase(e);
        } else if (!agrees) {
            mismatches.push_back({key, stored, r, unit});
        }
    }
    // ADD_FAILURE is used rather than an assertion, so mismatches, agreeing exceptions and
    // exceptions with no reference line all show in one run.
    for (const auto &m : mismatches)
        ADD_FAILURE() << m.key.toStdString() << ": stored " << m.stored << ", R " << m.r << " (unit " << m.unit
                      << ")";
    for (const auto &k : exceptionsAgreeing)
        ADD_FAILURE() << k.toStdString() << " is listed as an exception but agrees with R";
    for (const auto &[k, why] : exceptions)
        ADD_FAILURE() << k.toStdString() << " (" << why.toStdString() << ") is not in the reference file";
    EXPECT_EQ(tablesSeen.size(), tables.size()) << "a table has no reference cells";
}
