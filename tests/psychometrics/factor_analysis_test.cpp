// The factor analysis engine: the two-item case worked by hand, the Jacobi order and its pivot
// search beside the whole search, a fixture checked in R, the properties of the scores, and the
// data it refuses.

#include "psychometrics/factor_analysis.h"

#include <Eigen/Eigenvalues>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>

using namespace fw;

namespace {

// Stands in for the choice of a factor count. It returns fixed text, counts its calls and records
// PreselectedFactorRow of the engine's cumulative rates; -2 means it was never called.
class TFixedChooser final : public IFactorCountChooser {
public:
    explicit TFixedChooser(QString text) : Text(std::move(text)) {}
    QString ChooseFactorCount(const TFactorAnalysis &engine) override
    {
        ++Calls;
        Preselected = PreselectedFactorRow(engine.Cumulative);
        return Text;
    }
    QString Text;
    int Calls = 0;
    int Preselected = -2;
};

// Scores of two items whose correlation is exactly 0.5.
TMatrx2 TwoItems()
{
    // Means 2 and 2; deviations (-1, 0, 1) and (-1, 1, 0) give a covariance sum of 1 and sums of
    // squares of 2, so r = 1 / 2.
    return {{1, 1}, {2, 3}, {3, 2}};
}


// Variance (divisor n - 1) and covariance of two score columns.
double Covariance(const TMatrx2 &s, int a, int b)
{
    // Divides by n - 1, so at least two rows are needed.
    const int n = int(s.size());
    double ma = 0, mb = 0;
    for (const auto &row : s) {
        ma += row[a];
        mb += row[b];
    }
    ma /= n;
    mb /= n;
    double sum = 0;
    for (const auto &row : s)
        sum += (row[a] - ma) * (row[b] - mb);
    // For TwoItems: variance 2 / 2 = 1 for each column, covariance 1 / 2 = 0.5.
    return sum / (n - 1);
}

// Blank lines are skipped and each comma field is trimmed and read as a double; a field that does
// not parse reads as 0.
TMatrx2 ReadCsv(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    TMatrx2 m;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        std::vector<double> row;
        for (const QByteArray &field : line.split(','))
            row.push_back(field.trimmed().toDouble());
        m.push_back(row);
    }
    return m;
}

// name -> matrix, from lines "name<TAB>row<TAB>col<TAB>value".
std::map<QString, TMatrx2> ReadExpected(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::map<QString, TMatrx2> out;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() < 4)
            continue;
        TMatrx2 &m = out[QString::fromUtf8(f[0])];
        const int r = f[1].toInt(), c = f[2].toInt();
        if (int(m.size()) <= r)
            m.resize(r + 1);
        if (int(m[r].size()) <= c)
            m[r].resize(c + 1);
        m[r][c] = f[3].trimmed().toDouble();
    }
    return out;
}

// The classical Jacobi method as it was first written: the whole lower triangle searched for the
// pivot at every rotation. The reference of the engine's faster search.
struct TJacobiResult {
    // A is the rotated matrix, V the product of the rotations (its columns are the eigenvectors),
    // and Values the final diagonal sorted in descending order.
    TMatrx2 A, V;
    std::vector<double> Values;
};
TJacobiResult ReferenceJacobi(const TMatrx2 &r)
{
    const int n = int(r.size());
    TJacobiResult out{r, TMatrx2(n, std::vector<double>(n, 0.0)), std::vector<double>(n)};
    TMatrx2 &a = out.A;
    TMatrx2 &v = out.V;
    for (int i = 0; i < n; ++i)
        v[i][i] = 1.0;
    // Bounds the rotations at 1000·n² + 1000; for example, n = 2 allows 5000.
    const long long cap = 1000LL * n * n + 1000;
    for (long long rotation = 0; rotation < cap; ++rotation) {
        double largest = 0;
        int p = 0, q = 0;
        // The strict > keeps the first largest element in scan order (row ascending, then column),
        // so ties go to the earliest one; the engine's faster search must pick the same pivot.
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < j; ++k)
                if (std::fabs(a[j][k]) > largest) {
                    largest = std::fabs(a[j][k]);
                    p = j;
                    q = k;
                }
        // Stops once every element below the diagonal is at most 1e-8 in magnitude.
        if (largest <= 1e-8)
            break;
        // Worked with TwoItems' R, pivot p = 1, q = 0: x = -0.5 and y = 0 give w = -1, s = -1/√2
        // and c = 1/√2. The new diagonal is a[1][1] = 0.5 + 0.5 - 0.5 = 0.5 and a[0][0] = 1.5,
        // which is what the two-item test expects.
        const double x = -a[p][q];
        const double y = (a[q][q] - a[p][p]) / 2;
        double w = x / std::sqrt(x * x + y * y);
        if (y < 0)
            w = -w;
        // s is the sine of the rotation angle, from the half-angle formula; w equals 2sc, which is
        // why it stands for that product in the diagonal update below.
        const double s = w / std::sqrt(2 * (1 + std::sqrt(1 - w * w)));
        const double c = std::sqrt(1 - s * s);
        // The old values are saved first because both diagonal elements are rewritten from all
        // three.
        const double app = a[p][p], aqq = a[q][q], apq = a[p][q];
        a[p][p] = app * c * c + aqq * s * s + apq * w;
        a[q][q] = app * s * s + aqq * c * c - apq * w;
        // The pivot is set to exactly zero rather than computed, which keeps rounding from leaving
        // a residue.
        a[p][q] = a[q][p] = 0;
        // Each other element in rows and columns p and q is rotated, keeping A symmetric.
        for (int t = 0; t < n; ++t) {
            if (t == p || t == q)
                continue;
            const double apt = a[p][t], aqt = a[q][t];
            a[p][t] = apt * c + aqt * s;
            a[q][t] = -apt * s + aqt * c;
            const double atp = a[t][p], atq = a[t][q];
            a[t][p] = atp * c + atq * s;
            a[t][q] = -atp * s + atq * c;
        }
        // Starting from the identity, in the TwoItems example this gives V = [[r, -r], [r, r]]
        // with r = √0.5.
        for (int t = 0; t < n; ++t) {
            const double vtp = v[t][p], vtq = v[t][q];
            v[t][p] = vtp * c + vtq * s;
            v[t][q] = -vtp * s + vtq * c;
        }
    }
    for (int i = 0; i < n; ++i)
        out.Values[i] = a[i][i];
    // A selection sort in descending order; the strict > keeps the earlier of two equal values in
    // place, and V's columns move with their values.
    for (int k = 0; k + 1 < n; ++k) {
        int best = k;
        for (int i = k + 1; i < n; ++i)
            if (out.Values[i] > out.Values[best])
                best = i;
        if (best != k) {
            std::swap(out.Values[k], out.Values[best]);
            for (int t = 0; t < n; ++t)
                std::swap(v[t][k], v[t][best]);
        }
    }
    return out;
}

// The first element whose bits differ, as "row,col", or empty.
std::string FirstDifference(const TMatrx2 &a, const TMatrx2 &b)
{
    // Compares bit patterns, so the engine must match the reference exactly: even 0.0 against -0.0
    // counts as a difference.
    if (a.size() != b.size())
        return "size";
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < a[i].size(); ++j)
            if (std::bit_cast<std::uint64_t>(a[i][j]) != std::bit_cast<std::uint64_t>(b[i][j]))
                return std::to_string(i) + "," + std::to_string(j);
    return {};
}

// A symmetric matrix with a unit diagonal whose off-diagonal elements come from draw.
template <typename Draw>
TMatrx2 Symmetric(int n, Draw draw)
{
    // The diagonal stays at 1. draw runs once for each pair i > j in row order, so a seeded draw
    // builds the same matrix on every run.
    TMatrx2 m(n, std::vector<double>(n, 1.0));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            m[i][j] = m[j][i] = draw(i, j);
    return m;
}

} // namespace

// The pivot found from each row's largest element is the one the whole search finds, ties
// included, so every matrix comes out the same to the last bit: correlations of scored data,
// random symmetric matrices, and matrices full of equal elements (few distinct values, one value
// everywhere, identical blocks whose rotations stay equal to the end).
TEST(FactorAnalysisEngine, JacobiPivotSearchGivesTheSameRotations)
{
    struct TCase {
        std::string Name;
        TMatrx2 R;
    };
    std::vector<TCase> cases;
    // A fixed seed makes every generated case identical from run to run.
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::normal_distribution<double> normal;
    for (int n : {2, 3, 5, 8, 13, 21, 34, 60}) {
        // Integer scores on a few clusters, as the engine gets them.
        TMatrx2 data(std::size_t(3 * n + 10), std::vector<double>(std::size_t(n)));
        for (auto &row : data) {
            const double f[3] = {normal(random), normal(random), normal(random)};
            for (int j = 0; j < n; ++j)
                row[std::size_t(j)] = std::clamp(std::round(3 + 1.2 * f[j % 3] + normal(random)), 0.0, 6.0);
        }
        TFactorAnalysis scored(data);
        scored.Standardize();
        scored.ComputeCorrelation();
        cases.push_back({"scores " + std::to_string(n), scored.R});
        cases.push_back({"uniform " + std::to_string(n), Symmetric(n, [&](int, int) { return uniform(random); })});
        std::uniform_int_distribution<int> step(-2, 2);
        cases.push_back({"five values " + std::to_string(n),
                         Symmetric(n, [&](int, int) { return 0.25 * step(random); })});
        cases.push_back({"one value " + std::to_string(n), Symmetric(n, [](int, int) { return 0.3; })});
        // Three identical blocks: every rotation in one block has its twins in the others.
        const int b = (n + 2) / 3;
        const TMatrx2 block = Symmetric(b, [&](int, int) { return 0.5 * step(random); });
        cases.push_back({"blocks " + std::to_string(n), Symmetric(3 * b, [&](int i, int j) {
                             return i / b == j / b ? block[std::size_t(i % b)][std::size_t(j % b)] : 0.0;
                         })});
    }
    {
        // The first rotation, of (2, 0), makes row 3's element in column 0 equal to its largest, in
        // column 1: the earlier column is the next pivot.
        const double x = -0.9, y = 0;
        // The reference's formulas with x = -0.9 and y = 0 give w = -1, s = -1/√2 and c = 1/√2. So
        // twin = 0.3·√2, computed the same way as the rotated element, and bit for bit equal to
        // it.
        double w = x / std::sqrt(x * x + y * y);
        if (y < 0)
            w = -w;
        const double s = w / std::sqrt(2 * (1 + std::sqrt(1 - w * w)));
        const double c = std::sqrt(1 - s * s);
        const double twin = -0.3 * s + 0.3 * c;
        cases.push_back({"tie made by a rotation", {{1, 0.1, 0.9, 0.3}, {0.1, 1, 0.1, twin}, {0.9, 0.1, 1, 0.3}, {0.3, twin, 0.3, 1}}});
    }
    cases.push_back({"identity", Symmetric(6, [](int, int) { return 0.0; })});
    cases.push_back({"one element", Symmetric(7, [](int i, int j) { return i == 5 && j == 2 ? -0.4 : 0.0; })});
    {
        // 300 examinees on 120 items that share one factor: the largest case.
        TMatrx2 data(300, std::vector<double>(120));
        for (auto &row : data) {
            const double f = normal(random);
            for (double &x : row)
                x = std::round(5 + 2 * (0.6 * f + normal(random)));
        }
        TFactorAnalysis scored(data);
        scored.Standardize();
        scored.ComputeCorrelation();
        cases.push_back({"scores 120", scored.R});
    }

    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const int n = int(c.R.size());
        // The constructor needs data, so a two-row dummy with n columns is used, and R is then
        // overwritten with the case's matrix.
        const TMatrx2 dummy(2, std::vector<double>(std::size_t(n), 0.0));
        TFactorAnalysis fa(dummy);
        fa.R = c.R;
        fa.JacobiEigen();
        const TJacobiResult expected = ReferenceJacobi(c.R);
        EXPECT_EQ(FirstDifference(fa.JacobiMatrix, expected.A), "");
        EXPECT_EQ(FirstDifference(fa.EigenVectors, expected.V), "");
        // Each eigenvalue vector is wrapped as a one-row matrix so FirstDifference can compare it.
        EXPECT_EQ(FirstDifference({fa.EigenValues}, {expected.Values}), "");
    }
}

TEST(FactorAnalysisEngine, TwoItemsWithCorrelationOneHalf)
{
    const TMatrx2 data = TwoItems();
    // R's off-diagonal 0.5 gives eigenvalues 1.5 and 0.5 and contributions 1.5/2 = 0.75 and 0.25.
    // Loadings are √1.5·√0.5 = √0.75, and score coefficients are √0.75 / 1.5 = 1/√3.
    TFactorAnalysis fa(data);
    TFixedChooser chooser("1");
    ASSERT_TRUE(fa.Execute(chooser));
    EXPECT_NEAR(fa.R[0][1], 0.5, 1e-12);
    // The cumulative rate 0.75 already reaches one half at the first row.
    EXPECT_EQ(chooser.Preselected, 0);
    EXPECT_NEAR(fa.JacobiMatrix[0][0], 1.5, 1e-12);
    EXPECT_NEAR(fa.JacobiMatrix[1][1], 0.5, 1e-12);
    EXPECT_NEAR(fa.EigenValues[0], 1.5, 1e-12);
    EXPECT_NEAR(fa.EigenValues[1], 0.5, 1e-12);
    const double r = std::sqrt(0.5);
    EXPECT_NEAR(fa.EigenVectors[0][0], r, 1e-12);
    EXPECT_NEAR(fa.EigenVectors[1][0], r, 1e-12);
    EXPECT_NEAR(fa.EigenVectors[0][1], -r, 1e-12);
    EXPECT_NEAR(fa.EigenVectors[1][1], r, 1e-12);
    EXPECT_NEAR(fa.Contribution[0], 0.75, 1e-12);
    EXPECT_NEAR(fa.Contribution[1], 0.25, 1e-12);
    EXPECT_NEAR(fa.Cumulative[0], 0.75, 1e-12);
    EXPECT_NEAR(fa.Cumulative[1], 1.0, 1e-12);
    const double loading = std::sqrt(0.75);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(fa.UnrotatedLoadings[i][0], loading, 1e-12);
        EXPECT_NEAR(fa.Loadings[i][0], loading, 1e-12);
        EXPECT_NEAR(fa.NormLoadings[i][0], 1.0, 1e-12);
        EXPECT_NEAR(fa.Structure[i][0], loading, 1e-12);
        EXPECT_NEAR(fa.Pattern[i][0], loading, 1e-12);
        EXPECT_NEAR(fa.ScoreCoef[0][i], 1.0 / std::sqrt(3.0), 1e-12);
    }
    EXPECT_NEAR(fa.VarimaxCriterion, 0.0, 1e-12);
    // With a single factor, its correlation with itself is 1 and oblique scores match orthogonal
    // ones.
    EXPECT_NEAR(fa.FactorCorrelation[0][0], 1.0, 1e-12);
    for (int i = 0; i < fa.RowCount; ++i)
        EXPECT_NEAR(fa.OblqScores[i][0], fa.OrthScores[i][0], 1e-12);
}

TEST(FactorAnalysisEngine, JacobiKeepsItsDiagonalAndSortsTheEigenvalues)
{
    // A correlation matrix whose rotations leave the diagonal out of order.
    TMatrx2 dummy(4, std::vector<double>(3, 0.0));
    TFactorAnalysis fa(dummy);
    fa.R = {{1, 0.05, 0.05}, {0.05, 1, 0.1}, {0.05, 0.1, 1}};
    fa.JacobiEigen();
    std::vector<double> diagonal{fa.JacobiMatrix[0][0], fa.JacobiMatrix[1][1], fa.JacobiMatrix[2][2]};
    // An unsorted diagonal is what makes the sort step matter here.
    EXPECT_FALSE(std::is_sorted(diagonal.rbegin(), diagonal.rend())) << "the fixture should leave it unsorted";
    EXPECT_TRUE(std::is_sorted(fa.EigenValues.rbegin(), fa.EigenValues.rend()));
    std::vector<double> sortedDiagonal = diagonal;
    std::sort(sortedDiagonal.rbegin(), sortedDiagonal.rend());
    Eigen::Matrix3d m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = fa.R[i][j];
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> oracle(m);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(fa.EigenValues[k], sortedDiagonal[k], 1e-12);
        // Eigen returns eigenvalues in ascending order, hence the index 2 - k.
        EXPECT_NEAR(fa.EigenValues[k], oracle.eigenvalues()[2 - k], 1e-8);
        // R v = lambda v for every sorted column.
        for (int i = 0; i < 3; ++i) {
            double rv = 0;
            for (int j = 0; j < 3; ++j)
                rv += fa.R[i][j] * fa.EigenVectors[j][k];
            // The tolerance is looser than for the eigenvalues, because rotations stop once
            // off-diagonal elements fall to 1e-8.
            EXPECT_NEAR(rv, fa.EigenValues[k] * fa.EigenVectors[i][k], 1e-7);
        }
    }
}

TEST(FactorAnalysisEngine, TwoClusterFixtureAgreesWithR)
{
    // Expected figures: Rscript tests/psychometrics/data/make_fixture.R (eigen, psych::principal,
    // stats::varimax, the promax core with power 5 on the row-normalised loadings).
    const TMatrx2 data = ReadCsv(QStringLiteral(FW_TEST_DATA "/factor_scores.csv"));
    auto expected = ReadExpected(QStringLiteral(FW_TEST_DATA "/factor_expected.tsv"));
    ASSERT_EQ(data.size(), 200u);
    TFactorAnalysis fa(data);
    TFixedChooser chooser("2");
    ASSERT_TRUE(fa.Execute(chooser));
    const int p = 8, m = 2;

    for (int k = 0; k < p; ++k) {
        EXPECT_NEAR(fa.EigenValues[k], expected["eigenvalue"][0][k], 1e-6);
        // Eigenvectors are fixed only up to sign, so each column's sign is matched on its first
        // element before comparing.
        const double sign = fa.EigenVectors[0][k] * expected["eigenvector"][0][k] < 0 ? -1 : 1;
        for (int i = 0; i < p; ++i)
            EXPECT_NEAR(sign * fa.EigenVectors[i][k], expected["eigenvector"][i][k], 1e-6) << i << "," << k;
    }
    // Column signs of the unrotated solution carry over to the rotations.
    std::vector<double> sign(m);
    for (int k = 0; k < m; ++k) {
        sign[k] = fa.UnrotatedLoadings[0][k] * expected["unrotated"][0][k] < 0 ? -1 : 1;
        for (int i = 0; i < p; ++i)
            EXPECT_NEAR(sign[k] * fa.UnrotatedLoadings[i][k], expected["unrotated"][i][k], 1e-6);
    }
    // The varimax solution is unique up to the order and signs of its columns.
    const TMatrx2 &vm = expected["varimax"];
    for (int k = 0; k < m; ++k) {
        // For each engine column, finds the largest absolute difference against every R column in
        // either sign, and keeps the smallest such difference; it must fall below 1e-5.
        double best = 1e9;
        for (int e = 0; e < m; ++e)
            for (double s : {1.0, -1.0}) {
                double worst = 0;
                for (int i = 0; i < p; ++i)
                    worst = std::max(worst, std::fabs(s * fa.Loadings[i][k] - vm[i][e]));
                best = std::min(best, worst);
            }
        EXPECT_LT(best, 1e-5) << "rotated column " << k;
    }
    for (int k = 0; k < m; ++k)
        for (int l = 0; l < m; ++l)
            EXPECT_NEAR(sign[k] * sign[l] * fa.FactorCorrelation[k][l], expected["phi"][k][l], 1e-6);
    for (int i = 0; i < p; ++i)
        for (int k = 0; k < m; ++k) {
            EXPECT_NEAR(sign[k] * fa.Pattern[i][k], expected["pattern"][i][k], 1e-6);
            EXPECT_NEAR(sign[k] * fa.Structure[i][k], expected["structure"][i][k], 1e-6);
            double ps = 0;
            for (int l = 0; l < m; ++l)
                ps += fa.Pattern[i][l] * fa.FactorCorrelation[l][k];
            // Structure equals pattern times the factor correlations; both come from the engine,
            // so the tolerance is tighter.
            EXPECT_NEAR(ps, fa.Structure[i][k], 1e-9);
        }
    // Regression scores of rotated components: unit variance, uncorrelated.
    for (int k = 0; k < m; ++k) {
        EXPECT_NEAR(Covariance(fa.OrthScores, k, k), 1.0, 1e-9);
        for (int l = k + 1; l < m; ++l)
            EXPECT_NEAR(Covariance(fa.OrthScores, k, l), 0.0, 1e-9);
    }
}

TEST(FactorAnalysisEngine, UncorrelatedItemsGiveEqualContributions)
{
    // Four items, every pair uncorrelated (a 2^2 factorial design, twice).
    TMatrx2 data;
    // 16 rows; a, b and c are balanced, and the parity a ^ b ^ c is uncorrelated with each of
    // them, so R is the identity.
    for (int rep = 0; rep < 2; ++rep)
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b)
                for (int c = 0; c < 2; ++c)
                    data.push_back({double(a), double(b), double(c), double(a ^ b ^ c)});
    TFactorAnalysis fa(data);
    TFixedChooser chooser("1");
    ASSERT_TRUE(fa.Execute(chooser));
    EXPECT_EQ(chooser.Preselected, 1);   // 0.25, 0.5 ...: the second reaches one half
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(fa.Contribution[k], 0.25, 1e-12);
    for (const auto &row : fa.OrthScores)
        EXPECT_TRUE(std::isfinite(row[0]));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(std::fabs(fa.Loadings[i][0]), std::fabs(fa.UnrotatedLoadings[i][0]), 1e-12);
}

TEST(FactorAnalysisEngine, PreselectionByCumulativeRate)
{
    // Returns the first row whose cumulative rate reaches 0.5: 0.42 does not and 0.61 does, giving
    // row 1; it gives -1 when no row reaches it or the list is empty.
    EXPECT_EQ(PreselectedFactorRow({0.42, 0.61, 0.80, 1.0}), 1);
    EXPECT_EQ(PreselectedFactorRow({0.5 - 1e-15, 0.9}), 0);   // one half within the tolerance
    EXPECT_EQ(PreselectedFactorRow({0.1, 0.2}), -1);
    EXPECT_EQ(PreselectedFactorRow({}), -1);
}

TEST(FactorAnalysisEngine, RefusesDataItCannotAnalyse)
{
    struct TCase {
        const char *Name;
        TMatrx2 Data;
        TFactorFailure Failure;
        int Item;
    };
    // Column 1 is all 2s, so it is named as the failed item. Identical columns 0 and 1 correlate
    // at 1, and two examinees leave R with rank at most 1, so both give a singular matrix with no
    // single item to name.
    const std::vector<TCase> cases = {
        {"constant item", {{1, 2, 3}, {2, 2, 1}, {3, 2, 2}, {1, 2, 0}}, TFactorFailure::ConstantItem, 1},
        {"identical items", {{1, 1, 3}, {2, 2, 1}, {3, 3, 2}, {0, 0, 0}, {2, 2, 2}}, TFactorFailure::Singular, -1},
        {"fewer examinees than items", {{1, 2, 3}, {2, 0, 1}}, TFactorFailure::Singular, -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFactorAnalysis fa(c.Data);
        TFixedChooser chooser("1");
        EXPECT_FALSE(fa.Execute(chooser));
        EXPECT_EQ(fa.Failure, c.Failure);
        EXPECT_EQ(fa.FailedItem, c.Item);
        // Each refusal must come before the chooser is asked for a count.
        EXPECT_EQ(chooser.Calls, 0) << "refused before the dialog";
    }
}

TEST(FactorAnalysisEngine, NoFactorCountChosen)
{
    const TMatrx2 data = TwoItems();
    // An empty text, a non-number, zero and 3 (more than the two items) are all refused, and no
    // loadings are computed.
    for (const char *text : {"", "x", "0", "3"}) {
        SCOPED_TRACE(text);
        TFactorAnalysis fa(data);
        TFixedChooser chooser(text);
        EXPECT_FALSE(fa.Execute(chooser));
        EXPECT_EQ(fa.Failure, TFactorFailure::NoFactorCount);
        EXPECT_TRUE(fa.Loadings.empty());
    }
}
