/*
 * Looks up entries in the built-in statistics tables by their row and column keys. Each Find
 * function matches keys by exact equality, including double probabilities and z or r values, so
 * callers must pass the exact table values. The reported row and column are positions in the sheet
 * layouts: in tables of two levels, alpha 0.05 sits on row 2i and 0.01 on row 2i + 1. On a miss
 * the function returns false, or a -1 index, and sets the out values to -1.
 */
#include "tables/stats_table.h"

#include <iterator>

namespace fw {

// Fields: stanine, lower and upper z bound, range text, percentile and percent of the whole. The 0
// bounds of bands 1 and 9 stand for their open ends and are never compared, because StanineIndexOf
// handles both ends before its loop.
const TStanine StanineTable[9] = {
    {1, 0, -1.75, QStringLiteral("-1.75 <"), 2, 4},
    {2, -1.75, -1.25, QStringLiteral("[-1.75,-1.25)"), 8, 7},
    {3, -1.25, -0.75, QStringLiteral("[-1.25,-0.75)"), 17, 12},
    {4, -0.75, -0.25, QStringLiteral("[-0.75,-0.25)"), 32, 17},
    {5, -0.25, 0.25, QStringLiteral("[-0.25,0.25 )"), 50, 20},
    {6, 0.25, 0.75, QStringLiteral("[0.25,0.75)"), 68, 17},
    {7, 0.75, 1.25, QStringLiteral("[0.75,1.25 )"), 83, 12},
    {8, 1.25, 1.75, QStringLiteral("[1.25,1.75 )"), 92, 7},
    {9, 1.75, 0, QStringLiteral("> 1.75"), 98, 4},
};

namespace {

// A linear scan that returns the first matching index, or -1, so a duplicated key always resolves
// to its first row.
template <typename T, std::size_t N>
int IndexOf(const T (&keys)[N], T key)
{
    for (std::size_t i = 0; i < N; ++i)
        if (keys[i] == key)
            return static_cast<int>(i);
    return -1;
}

// The probability lists of the one- and two-tailed tables; nullptr for any other tail.
template <std::size_t N>
const double *Levels(std::uint8_t tail, const double (&one)[N], const double (&two)[N])
{
    // Tail 0 selects the one-tailed list and tail 1 the two-tailed list.
    return tail == 0 ? one : tail == 1 ? two : nullptr;
}

// A null list, from an unknown tail, counts as a miss.
template <std::size_t N>
int LevelIndex(const double *levels, double p)
{
    if (!levels)
        return -1;
    for (std::size_t i = 0; i < N; ++i)
        if (levels[i] == p)
            return static_cast<int>(i);
    return -1;
}

// Row key and column key of a one-level table with a probability in its columns.
template <typename V, std::size_t R, std::size_t C>
bool FindByProbability(const double *levels, const int (&rowKeys)[R], int key, double p, const V (&table)[R][C],
                       int &row, int &col, V &value)
{
    // The outputs are reset first, so a caller sees -1 in each of them whichever lookup fails.
    row = col = -1;
    value = V(-1);
    // The column is matched by exact double equality: p must be one of the listed levels, for
    // example 0.05 and not 0.0500001.
    const int c = LevelIndex<C>(levels, p);
    if (c < 0)
        return false;
    const int r = IndexOf(rowKeys, key);
    if (r < 0)
        return false;
    row = r;
    col = c;
    value = table[r][c];
    return true;
}

// A table of two levels: alpha "0.05" the first array (row 2i), "0.01" the second (row 2i + 1).
template <std::size_t R, std::size_t C>
bool FindTwoLevel(const int (&rowKeys)[R], int rowKey, const int (&colKeys)[C], int colKey, const QString &alpha,
                  const double (&first)[R][C], const double (&second)[R][C], int &row, int &col, double &value)
{
    row = col = -1;
    value = -1;
    const int c = IndexOf(colKeys, colKey);
    if (c < 0)
        return false;
    const int r = IndexOf(rowKeys, rowKey);
    if (r < 0)
        return false;
    // Alpha picks both the array and the row. For example, a row key at index 3 with alpha "0.01"
    // gives row 7 and reads second[3][c]; any other alpha text misses.
    if (alpha == QLatin1String("0.05")) {
        row = 2 * r;
        value = first[r][c];
    } else if (alpha == QLatin1String("0.01")) {
        row = 2 * r + 1;
        value = second[r][c];
    } else {
        return false;
    }
    col = c;
    return true;
}

} // namespace

int StanineIndexOf(double z)
{
    if (z < -1.75)
        return 0;
    // 1.75 itself lies in no band of the table ("[1.25,1.75 )" and "> 1.75"); it goes to stanine 9,
    // mirroring -1.75, which opens band 1.
    if (z >= 1.75)
        return 8;
    // Bands 2 to 8 are half-open [Lower, Upper); for example, z = 0.3 falls in [0.25, 0.75) and
    // returns index 5, which is stanine 6.
    for (int i = 1; i <= 7; ++i)
        if (StanineTable[i].Lower <= z && z < StanineTable[i].Upper)
            return i;
    return -1;
}

bool FindTCritical(std::uint8_t tail, int df, double p, int &row, int &col, double &value)
{
    // Row key df, one column per probability level of the chosen tail.
    return FindByProbability(Levels(tail, P1Levels, P2Levels), TDistDf, df, p, TDistValues, row, col, value);
}

bool FindFCritical(std::uint8_t tail, int df2, int df1, const QString &alpha, int &row, int &col, double &value)
{
    // Tails 0 and 1 use separate key lists and value arrays; df2 picks the row pair and df1 the
    // column.
    if (tail == 0)
        return FindTwoLevel(FOneTailedDf2, df2, FOneTailedDf1, df1, alpha, FOneTailed05, FOneTailed01, row, col, value);
    if (tail == 1)
        return FindTwoLevel(FTwoTailedDf2, df2, FTwoTailedDf1, df1, alpha, FTwoTailed05, FTwoTailed01, row, col, value);
    // An unknown tail misses with the same -1 outputs as a failed lookup.
    row = col = -1;
    value = -1;
    return false;
}

int FindNormalAreaRow(double z)
{
    // Exact equality on z, so only a z value listed in the table is found.
    for (int i = 0; i < static_cast<int>(std::size(NormalCurveRows)); ++i)
        if (NormalCurveRows[i].Z == z)
            return i;
    return -1;
}

bool FindCorrCritical(std::uint8_t tail, int df, double p, int &row, int &col, double &value)
{
    return FindByProbability(Levels(tail, P1Levels, P2Levels), CorrDf, df, p, CorrValues, row, col, value);
}

bool FindRankCorrCritical(std::uint8_t tail, int n, double p, int &row, int &col, double &value)
{
    return FindByProbability(Levels(tail, P1Levels, P2Levels), RankCorrN, n, p, RankCorrValues, row, col, value);
}

bool FindChiSquareCritical(int df, double p, int &row, int &col, double &value)
{
    // The chi-square table has a single list of levels and no tail argument.
    return FindByProbability(ChiSquareP, ChiSquareDf, df, p, ChiSquareValues, row, col, value);
}

bool FindFmaxCritical(int k, int df, const QString &alpha, int &row, int &col, double &value)
{
    // df selects the row pair and k the column.
    return FindTwoLevel(FmaxDf, df, FmaxK, k, alpha, Fmax05, Fmax01, row, col, value);
}

bool FindQCritical(int r, int dfw, const QString &alpha, int &row, int &col, double &value)
{
    return FindTwoLevel(QDfw, dfw, QR, r, alpha, Q05, Q01, row, col, value);
}

int FindZrIndex(double r)
{
    for (int i = 0; i < static_cast<int>(std::size(ZrRows)); ++i)
        if (ZrRows[i].R == r)
            return i;
    return -1;
}

bool FindKendallWCritical(const QString &alpha, int k, int n, int &row, int &col, double &value)
{
    return FindTwoLevel(KendallWK, k, KendallWN, n, alpha, KendallW05, KendallW01, row, col, value);
}

bool FindMultipleCorrCritical(const QString &alpha, int df, int x, int &row, int &col, double &value)
{
    return FindTwoLevel(MultipleCorrDf, df, MultipleCorrX, x, alpha, MultipleCorr05, MultipleCorr01, row, col, value);
}

bool FindRankSumCritical(int n1, int n2, const QString &alpha, int &index, int &t1, int &t2)
{
    index = t1 = t2 = -1;
    // Only alpha "0.025" and "0.05" have record lists; other text misses with every output at -1.
    const TRankSumRecord *records = alpha == QLatin1String("0.025") ? RankSum025
                                    : alpha == QLatin1String("0.05") ? RankSum05
                                                                     : nullptr;
    if (!records)
        return false;
    // The scan does not stop at a match, so the last matching record is the one reported.
    for (int i = 0; i < static_cast<int>(std::size(RankSum025)); ++i) {
        // The blank record (all fields -1) is a hole in the list, not a key.
        if (records[i].N1 != -1 && records[i].N1 == n1 && records[i].N2 == n2) {
            index = i;
            t1 = records[i].T1;
            t2 = records[i].T2;
        }
    }
    return index != -1;
}

bool FindSignTestCritical(std::uint8_t tail, int n, double p, int &row, int &col, int &value)
{
    // Like the other probability tables, but the values are integer counts.
    return FindByProbability(Levels(tail, SignTestP1, SignTestP2), SignTestN, n, p, SignTestValues, row, col, value);
}

bool FindSignedRankCritical(std::uint8_t tail, int n, double p, int &row, int &col, int &value)
{
    return FindByProbability(Levels(tail, SignedRankP1, SignedRankP2), SignedRankN, n, p, SignedRankValues, row, col,
                             value);
}

double FindNormalCdf(double z, int &index)
{
    index = -1;
    for (int i = 0; i < static_cast<int>(std::size(NormalCdfRows)); ++i) {
        if (NormalCdfRows[i].Z == z) {
            index = i;
            return NormalCdfRows[i].Phi;
        }
    }
    // A miss returns 0 with index -1; only the index tells a miss from a stored value.
    return 0;
}

double FindStandardScorePercentile(int t, int &index)
{
    index = -1;
    for (int i = 0; i < static_cast<int>(std::size(StandardScoreRows)); ++i) {
        if (StandardScoreRows[i].T == t) {
            index = i;
            return StandardScoreRows[i].Fraction;
        }
    }
    // As with FindNormalCdf, index -1 is the only sign of a miss.
    return 0;
}

} // namespace fw
