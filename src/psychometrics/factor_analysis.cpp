/*
 * Factor-analyses an item-score matrix as one chain of steps over shared member matrices. Execute
 * rejects constant items and too few rows, then turns columns into z-scores and builds their
 * correlation matrix R. Jacobi rotations find R's eigenvalues and vectors, sorted largest first,
 * and the chooser sets the factor count. From there it forms loadings, rotates them by varimax,
 * computes regression scores, and derives a promax-type oblique solution with its own scores. Each
 * step reads what the previous one wrote, so they must run in that order. Progress runs 0–20 for
 * the correlations and up to 99 for the rotations. Failures go into Failure and FailureReason and
 * stop Execute.
 */
#include "psychometrics/factor_analysis.h"

#include "foundation/compare.h"
#include "foundation/number_format.h"
#include "foundation/scope_exit.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

// Of the progress's 100: the correlations up to kCorrelationShare, the rotations the rest.
constexpr int kCorrelationShare = 20;

// Negative sizes clamp to zero, so Sized(-1, 3) is empty rather than a huge size_t allocation.
TMatrx2 Sized(int rows, int cols)
{
    return TMatrx2(std::size_t(std::max(rows, 0)), std::vector<double>(std::size_t(std::max(cols, 0)), 0.0));
}

// a' b for a (r x k) and b (r x l).
TMatrx2 TransposeTimes(const TMatrx2 &a, const TMatrx2 &b, int rows, int k, int l)
{
    TMatrx2 out = Sized(k, l);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < l; ++j) {
            double sum = 0;
            for (int r = 0; r < rows; ++r)
                sum += a[r][i] * b[r][j];
            out[i][j] = sum;
        }
    return out;
}

// a b for a (r x k) and b (k x l).
TMatrx2 Times(const TMatrx2 &a, const TMatrx2 &b, int rows, int k, int l)
{
    TMatrx2 out = Sized(rows, l);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < l; ++j) {
            double sum = 0;
            for (int t = 0; t < k; ++t)
                sum += a[i][t] * b[t][j];
            out[i][j] = sum;
        }
    return out;
}

// a b' for a (r x k) and b (l x k).
TMatrx2 TimesTranspose(const TMatrx2 &a, const TMatrx2 &b, int rows, int k, int l)
{
    TMatrx2 out = Sized(rows, l);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < l; ++j) {
            double sum = 0;
            for (int t = 0; t < k; ++t)
                sum += a[i][t] * b[j][t];
            out[i][j] = sum;
        }
    return out;
}

bool AllFinite(const TMatrx2 &m)
{
    for (const auto &row : m)
        for (double v : row)
            if (!std::isfinite(v))
                return false;
    return true;
}

bool AllFinite(const std::vector<double> &v)
{
    for (double x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

// Factor scores: coef (m x p) applied to every row of z (n x p).
TMatrx2 Scores(const TMatrx2 &coef, const TMatrx2 &z, int n, int p, int m)
{
    TMatrx2 out = Sized(n, m);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < m; ++k) {
            double sum = 0;
            for (int j = 0; j < p; ++j)
                sum += coef[k][j] * z[i][j];
            out[i][k] = sum;
        }
    return out;
}

// The largest |a_jk| (k < j) of each row of a symmetric matrix's lower triangle (n x n, row after
// row in one block), kept up to date through Jacobi rotations. Equal values keep the first: a later
// element replaces the largest only when strictly greater, and zeros (and NaNs) never count.
class TRowMaxima {
public:
    // Every row is scanned once at the start; row 0 has no element left of the diagonal and gets
    // value 0, column -1.
    TRowMaxima(const double *a, int n) : FA(a), FN(n), FValue(std::size_t(n)), FColumn(std::size_t(n))
    {
        for (int j = 0; j < n; ++j)
            Scan(j);
    }

    struct TPivot {
        double Value;
        int Row, Column;
    };
    // The largest of the triangle, the first in row order on ties (0 at (0, 0) when none counts).
    TPivot Pivot() const
    {
        // Starting at 0 with a strict comparison means a row whose largest is 0 is never chosen,
        // and on ties the lower row wins.
        TPivot best{0, 0, 0};
        for (int j = 0; j < FN; ++j)
            if (FValue[std::size_t(j)] > best.Value)
                best = {FValue[std::size_t(j)], j, FColumn[std::size_t(j)]};
        return best;
    }

    // After a rotation of rows and columns p and q (q < p): rows p and q changed whole, every row
    // below q its element in column q, every row below p its element in column p (read from rows
    // q and p, their mirror images).
    void Rotated(int p, int q)
    {
        Scan(p);
        Scan(q);
        const double *rowP = FA + std::size_t(p) * std::size_t(FN);
        const double *rowQ = FA + std::size_t(q) * std::size_t(FN);
        // Rows above q hold neither column in their triangle, so the loop starts at q+1. Rows
        // between q and p hold only column q, and rows below p hold both. rowQ[t] and rowP[t] are
        // read as the mirrors of a(t,q) and a(t,p).
        for (int t = q + 1; t < FN; ++t) {
            if (t == p)
                continue;
            // If the first update asks for a rescan, the short-circuit skips the second, because
            // the rescan also covers column p.
            if (!Update(t, q, rowQ[t]) || (t > p && !Update(t, p, rowP[t])))
                Scan(t);
        }
    }

private:
    void Scan(int j)
    {
        const double *row = FA + std::size_t(j) * std::size_t(FN);
        double value = 0;
        int column = -1;
        for (int k = 0; k < j; ++k)
            if (std::fabs(row[k]) > value) {
                value = std::fabs(row[k]);
                column = k;
            }
        FValue[std::size_t(j)] = value;
        FColumn[std::size_t(j)] = column;
    }

    // Row j's element k changed to element; false when the row must be scanned again (its largest
    // shrank).
    bool Update(int j, int k, double element)
    {
        const double x = std::fabs(element);
        double &value = FValue[std::size_t(j)];
        int &column = FColumn[std::size_t(j)];
        // When the changed element is the row's current largest, it can stay only if it did not
        // shrink. Otherwise another element may now be larger, so the row is rescanned. A NaN
        // fails the comparison and also forces a rescan.
        if (k == column) {
            if (!(x >= value))
                return false;
            value = x;
        } else if (x > value || (x == value && column >= 0 && k < column)) {
            value = x;
            column = k;
        }
        return true;
    }

    const double *FA;
    int FN;
    std::vector<double> FValue;
    std::vector<int> FColumn;
};

} // namespace

// Takes n from the row count and reads n columns of each row, so a must be square. FullPivLU's
// isInvertible decides singularity. inverse is written before the finiteness check, so it holds
// the values even when that check returns false.
bool InvertMatrix(const TMatrx2 &a, TMatrx2 &inverse)
{
    const int n = int(a.size());
    Eigen::MatrixXd m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m(i, j) = a[i][j];
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(m);
    if (!lu.isInvertible())
        return false;
    const Eigen::MatrixXd inv = lu.inverse();
    inverse = Sized(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            inverse[i][j] = inv(i, j);
    return AllFinite(inverse);
}

// For example, cumulative {0.3, 0.5, 0.8} gives 1 when GreaterOrSame counts 0.5 as reaching 0.5.
int PreselectedFactorRow(const std::vector<double> &cumulative)
{
    for (std::size_t i = 0; i < cumulative.size(); ++i)
        if (GreaterOrSame(cumulative[i], 0.5))
            return int(i);
    return -1;
}

// ColCount comes from the first row, so the rows must all be that long. FactorCount stays p until
// a count is chosen. The arrays sized by the factor count wait for SizeFactorArrays.
TFactorAnalysis::TFactorAnalysis(const TMatrx2 &data) : Data(data)
{
    RowCount = int(data.size());
    ColCount = data.empty() ? 0 : int(data[0].size());
    const int p = ColCount;
    Means.assign(p, 0.0);
    StdDevs.assign(p, 0.0);
    EigenValues.assign(p, 0.0);
    Contribution.assign(p, 0.0);
    Cumulative.assign(p, 0.0);
    Z = Sized(RowCount, p);
    R = Sized(p, p);
    JacobiMatrix = Sized(p, p);
    EigenVectors = Sized(p, p);
    RInverse = Sized(p, p);
    NormLoadings = Sized(p, p);
    FactorCount = p;
}

// Uses the sample standard deviation (n − 1). Execute rejects constant columns before this runs.
// Example: column {1, 2, 3} has mean 2, squares 2 and deviation √(2/2) = 1, giving z-scores −1, 0,
// 1.
void TFactorAnalysis::Standardize()
{
    const int n = RowCount;
    for (int j = 0; j < ColCount; ++j) {
        double sum = 0;
        for (int i = 0; i < n; ++i)
            sum += Data[i][j];
        Means[j] = sum / n;
        double squares = 0;
        for (int i = 0; i < n; ++i) {
            const double d = Data[i][j] - Means[j];
            squares += d * d;
        }
        StdDevs[j] = std::sqrt(squares / (n - 1));
        for (int i = 0; i < n; ++i)
            Z[i][j] = (Data[i][j] - Means[j]) / StdDevs[j];
    }
}

// z-scores multiplied and divided by n − 1 give the Pearson correlations. Only the upper triangle
// is computed, then mirrored. Row i adds p − i of the p(p+1)/2 pairs: with p = 4 there are 10
// pairs, so row 0 reports 8% and the last row reaches 20.
void TFactorAnalysis::ComputeCorrelation()
{
    const int p = ColCount;
    const double pairs = 0.5 * p * (p + 1);
    double done = 0;
    for (int i = 0; i < p; ++i) {
        for (int j = i; j < p; ++j) {
            double sum = 0;
            for (int k = 0; k < RowCount; ++k)
                sum += Z[k][i] * Z[k][j];
            R[i][j] = sum / (RowCount - 1);
            R[j][i] = R[i][j];
        }
        done += p - i;
        Advance(int(kCorrelationShare * done / pairs));
    }
}

void TFactorAnalysis::JacobiEigen()
{
    const int n = ColCount;
    const std::size_t size = std::size_t(n);
    FactorCount = n;
    // The rotations work on copies laid out for them: the matrix in one block, row after row, and
    // the eigenvectors transposed (vt[k] is column k), so that a rotation runs along rows. The
    // matrix stays exactly symmetric, so each changed pair is computed once, from its row, and
    // written to its row and its column.
    std::vector<double> a(size * size), vt(size * size, 0.0);
    for (std::size_t i = 0; i < size; ++i) {
        std::copy(R[i].begin(), R[i].end(), a.begin() + std::ptrdiff_t(i * size));
        vt[i * size + i] = 1.0;
    }
    const auto at = [&a, size](int i, int j) -> double & { return a[std::size_t(i) * size + std::size_t(j)]; };

    // The pivot is the largest |a_jk| of the lower triangle (k < j), the first one in row order on
    // ties, found from each row's largest element.
    TRowMaxima rows(a.data(), n);
    // A correlation matrix always converges; the cap only stops a damaged one from looping forever.
    const long long cap = 1000LL * n * n + 1000;
    // A correlation matrix of n items takes about 1.7 n^2 rotations.
    const double expected = 1.7 * n * n + 1;
    // Progress is updated every 256 rotations and maps the rotation count against the expected
    // count onto 20–99. std::min keeps it at 99 until Finish.
    for (long long rotation = 0;; ++rotation) {
        if (rotation % 256 == 0)
            Advance(kCorrelationShare + int((99 - kCorrelationShare) * std::min(1.0, double(rotation) / expected)));
        const auto [largest, p, q] = rows.Pivot();
        // Convergence means every off-diagonal |a| is at most 1e-8.
        if (largest <= 1e-8)
            break;
        if (rotation >= cap) {
            Failure = TFactorFailure::Computation;
            FailureReason = QStringLiteral("特征值计算不收敛");
            break;
        }
        // w is sin 2θ, with its sign set by y. s = sin θ comes from the half-angle form with cos
        // 2θ = √(1 − w²) ≥ 0, so |θ| ≤ 45°. The denominator is nonzero because |x| exceeds 1e-8
        // here. Example: y = 0 and x = 0.5 give w = 1, s = c = 1/√2, a 45° turn.
        const double x = -at(p, q);
        const double y = (at(q, q) - at(p, p)) / 2;
        double w = x / std::sqrt(x * x + y * y);
        if (y < 0)
            w = -w;
        const double s = w / std::sqrt(2 * (1 + std::sqrt(1 - w * w)));
        const double c = std::sqrt(1 - s * s);
        const double app = at(p, p), aqq = at(q, q), apq = at(p, q);
        // Rows p and q whole (their elements in columns p and q are set right after), then the
        // same values into columns p and q.
        double *rowP = &at(p, 0), *rowQ = &at(q, 0);
        for (int t = 0; t < n; ++t) {
            const double apt = rowP[t], aqt = rowQ[t];
            rowP[t] = apt * c + aqt * s;
            rowQ[t] = -apt * s + aqt * c;
        }
        // The new diagonals are app·c² + aqq·s² + apq·2sc and its counterpart, with w standing for
        // 2sc. The (p, q) pair is set to exactly zero instead of being computed, which keeps it
        // zero.
        rowP[p] = app * c * c + aqq * s * s + apq * w;
        rowQ[q] = app * s * s + aqq * c * c - apq * w;
        rowP[q] = rowQ[p] = 0;
        // Mirroring the two rows into their columns keeps the matrix exactly symmetric. The write
        // at t = q puts the zero into (q, p).
        for (int t = 0; t < n; ++t) {
            at(t, p) = rowP[t];
            at(t, q) = rowQ[t];
        }
        // The eigenvectors are stored transposed and turn with the same rotation, so they
        // accumulate the product of all the rotations.
        double *vp = &vt[std::size_t(p) * size], *vq = &vt[std::size_t(q) * size];
        for (int t = 0; t < n; ++t) {
            const double vtp = vp[t], vtq = vq[t];
            vp[t] = vtp * c + vtq * s;
            vq[t] = -vtp * s + vtq * c;
        }
        // Must follow the mirror writes, because Rotated reads columns p and q through rows p and
        // q.
        rows.Rotated(p, q);
    }

    JacobiMatrix = Sized(n, n);
    EigenVectors = Sized(n, n);
    for (std::size_t i = 0; i < size; ++i)
        for (std::size_t j = 0; j < size; ++j) {
            JacobiMatrix[i][j] = a[i * size + j];
            EigenVectors[i][j] = vt[j * size + i];
        }
    TMatrx2 &v = EigenVectors;
    for (int i = 0; i < n; ++i)
        EigenValues[i] = JacobiMatrix[i][i];
    // Selection sort, largest eigenvalue first, moving each eigenvector column with its value. The
    // diagonal of JacobiMatrix keeps its rotation order.
    for (int k = 0; k + 1 < n; ++k) {
        int best = k;
        for (int i = k + 1; i < n; ++i)
            if (EigenValues[i] > EigenValues[best])
                best = i;
        if (best != k) {
            std::swap(EigenValues[k], EigenValues[best]);
            for (int t = 0; t < n; ++t)
                std::swap(v[t][k], v[t][best]);
        }
    }
    // Contribution is each eigenvalue's share of the trace. Example: eigenvalues 2, 0.6, 0.4 give
    // 0.667, 0.2, 0.133 and cumulative 0.667, 0.867, 1.0.
    double total = 0;
    for (int i = 0; i < n; ++i)
        total += EigenValues[i];
    double running = 0;
    for (int i = 0; i < n; ++i) {
        Contribution[i] = EigenValues[i] / total;
        running += Contribution[i];
        Cumulative[i] = running;
    }
}

bool TFactorAnalysis::ChooseFactorCount(IFactorCountChooser &chooser)
{
    // The chooser's text is parsed as a number and truncated toward zero, so "2.7" gives 2.
    // Results of 0 or less, or above ColCount, are refused.
    const QString text = chooser.ChooseFactorCount(*this).trimmed();
    double value = 0;
    if (!ParseFloat(text, value))
        return false;
    const int count = int(value);
    if (count <= 0 || count > ColCount)
        return false;
    FactorCount = count;
    return true;
}

void TFactorAnalysis::SizeFactorArrays()
{
    // Runs only once FactorCount is known, because every factor array has m rows or m columns.
    const int p = ColCount, m = FactorCount, n = RowCount;
    Loadings = Sized(p, m);
    UnrotatedLoadings = Sized(p, m);
    Structure = Sized(p, m);
    Pattern = Sized(p, m);
    Target = Sized(p, m);
    FactorCorrelation = Sized(m, m);
    ScoreCoef = Sized(m, p);
    OrthScores = Sized(n, m);
    OblqScores = Sized(n, m);
    RowLengths.assign(p, 0.0);
}

void TFactorAnalysis::ComputeLoadings()
{
    const int p = ColCount, m = FactorCount;
    // RInverse holds a copy of R until ComputeOrthogonalScores replaces it with the inverse.
    RInverse = R;
    NormLoadings = Sized(p, p);
    for (int c = 0; c < p; ++c)
        for (int b = 0; b < m; ++b)
            NormLoadings[c][b] = EigenVectors[c][b];
    // Loading = √eigenvalue × eigenvector entry; for example, eigenvalue 4 and entry 0.5 give 1.0.
    // Execute has already checked that the chosen eigenvalues are positive.
    for (int b = 0; b < m; ++b) {
        const double root = std::sqrt(EigenValues[b]);
        for (int c = 0; c < p; ++c)
            Loadings[c][b] = root * EigenVectors[c][b];
    }
    UnrotatedLoadings = Loadings;
}

void TFactorAnalysis::VarimaxRotate()
{
    const int p = ColCount, m = FactorCount;
    Epsilon = 1e-11;
    // Kaiser normalisation: h is the length of the item's loading row. NormLoadings is overwritten
    // here with these unrotated unit rows, and ComputeOblique later reads them.
    for (int i = 0; i < p; ++i) {
        double squares = 0;
        for (int k = 0; k < m; ++k)
            squares += Loadings[i][k] * Loadings[i][k];
        const double h = std::sqrt(squares);
        RowLengths[i] = h;
        for (int k = 0; k < m; ++k) {
            // An item no chosen factor loads on keeps a zero row.
            const double value = h > 0 ? Loadings[i][k] / h : 0.0;
            NormLoadings[i][k] = value;
            Loadings[i][k] = value;
        }
    }

    double previous = 0;
    for (int pass = 0;; ++pass) {
        double fourth = 0;
        for (int i = 0; i < p; ++i)
            for (int k = 0; k < m; ++k) {
                const double sq = Loadings[i][k] * Loadings[i][k];
                fourth += sq * sq;
            }
        double columns = 0;
        for (int k = 0; k < m; ++k) {
            double sum = 0;
            for (int i = 0; i < p; ++i)
                sum += Loadings[i][k] * Loadings[i][k];
            columns += sum * sum;
        }
        // The varimax criterion is (Σ l⁴ − Σ_k(Σ_i l²)²/p)/p. With m = 1 there are no pairs to
        // rotate, so the second pass repeats the first value and the loop stops.
        const double v = (fourth - columns / p) / p;
        Criterion = v;
        // The loop also stops on a non-finite criterion; CheckFinite later reports that through
        // VarimaxCriterion.
        if (std::fabs(v - previous) <= Epsilon || !std::isfinite(v))
            break;
        if (pass >= 10000) {
            Failure = TFactorFailure::Computation;
            FailureReason = QStringLiteral("方差极大旋转不收敛");
            break;
        }
        previous = v;
        // Each pass rotates every pair of factor columns once, in order, each using the loadings
        // the previous pair left.
        for (int k = 0; k < m; ++k)
            for (int l = k + 1; l < m; ++l) {
                double A = 0, B = 0, C = 0, D = 0;
                for (int i = 0; i < p; ++i) {
                    const double a = Loadings[i][k], b = Loadings[i][l];
                    const double u = a * a - b * b;
                    const double w = 2 * a * b;
                    A += u;
                    B += w;
                    C += u * u - w * w;
                    D += 2 * u * w;
                }
                const double X = p * C - A * A + B * B;
                const double Y = p * D - 2 * A * B;
                // Gives 4φ with the quadrant of atan2(Y, X): X near zero gives ±π/2 by the sign of
                // Y, negative X gives π − |atan|, and Y = 0 with X < 0 gives π.
                double theta = std::fabs(X) < 1e-12 ? 1.5707963268 : std::fabs(std::atan(Y / X));
                if (X < 0)
                    theta = 3.1415926536 - theta;
                if (Y < 0)
                    theta = -theta;
                const double phi = theta / 4;
                const double cs = std::cos(phi), sn = std::sin(phi);
                for (int i = 0; i < p; ++i) {
                    const double a = Loadings[i][k], b = Loadings[i][l];
                    Loadings[i][k] = a * cs + b * sn;
                    Loadings[i][l] = b * cs - a * sn;
                }
            }
    }
    VarimaxCriterion = Criterion;
    // The rotation ran on rows of length 1; the loadings get each item's length back.
    for (int i = 0; i < p; ++i)
        for (int k = 0; k < m; ++k)
            Loadings[i][k] *= RowLengths[i];
}

// The regression coefficients are Loadings′R⁻¹ (m × p), applied to each row of z-scores. A
// singular R is reported as Singular.
bool TFactorAnalysis::ComputeOrthogonalScores()
{
    const int p = ColCount, m = FactorCount;
    if (!InvertMatrix(R, RInverse)) {
        Failure = TFactorFailure::Singular;
        return false;
    }
    ScoreCoef = TransposeTimes(Loadings, RInverse, p, m, p);
    OrthScores = Scores(ScoreCoef, Z, RowCount, p, m);
    return true;
}

bool TFactorAnalysis::ComputeOblique()
{
    const int p = ColCount, m = FactorCount;
    // l0 is the row-normalised unrotated loadings that VarimaxRotate left in NormLoadings.
    TMatrx2 l0 = Sized(p, m);
    for (int i = 0; i < p; ++i)
        for (int k = 0; k < m; ++k)
            l0[i][k] = NormLoadings[i][k];
    // Each power starts again from l0, and only power 5's matrices are kept and returned. A
    // non-invertible matrix at any power ends the loop as a failure.
    for (int power = 2; power <= 5; ++power) {
        for (int i = 0; i < p; ++i)
            for (int k = 0; k < m; ++k) {
                const double x = l0[i][k];
                const double sign = x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
                // The target raises |x| to the power and keeps the sign: x = −0.6 at power 3 gives
                // −0.216.
                Target[i][k] = std::pow(std::fabs(x), power) * sign;
            }
        TMatrx2 cross;
        if (!InvertMatrix(TransposeTimes(l0, l0, p, m, m), cross))
            break;
        // The least-squares transform (l0′l0)⁻¹ l0′Target, with each column then scaled to unit
        // length.
        TMatrx2 t = Times(cross, TransposeTimes(l0, Target, p, m, m), m, m, m);
        for (int k = 0; k < m; ++k) {
            double squares = 0;
            for (int i = 0; i < m; ++i)
                squares += t[i][k] * t[i][k];
            const double length = std::sqrt(squares);
            for (int i = 0; i < m; ++i)
                t[i][k] /= length;
        }
        TMatrx2 nm;
        if (!InvertMatrix(t, nm))
            break;
        for (int i = 0; i < m; ++i) {
            double squares = 0;
            for (int k = 0; k < m; ++k)
                squares += nm[i][k] * nm[i][k];
            const double length = std::sqrt(squares);
            for (int k = 0; k < m; ++k)
                nm[i][k] /= length;
        }
        TMatrx2 nInverse;
        if (!InvertMatrix(nm, nInverse))
            break;
        // With nm the row-normalised inverse of t: Structure = l0·nm′, FactorCorrelation = nm·nm′
        // and Pattern = l0·nm⁻¹.
        Structure = TimesTranspose(l0, nm, p, m, m);
        FactorCorrelation = TimesTranspose(nm, nm, m, m, m);
        Pattern = Times(l0, nInverse, p, m, m);
        if (power == 5) {
            for (int i = 0; i < p; ++i)
                for (int k = 0; k < m; ++k) {
                    // Each row is scaled back by the item's length, as the varimax loadings are.
                    Structure[i][k] *= RowLengths[i];
                    Pattern[i][k] *= RowLengths[i];
                }
            return true;
        }
    }
    Failure = TFactorFailure::Computation;
    FailureReason = QStringLiteral("斜交旋转的矩阵不可逆");
    return false;
}

void TFactorAnalysis::ComputeObliqueScores()
{
    const int p = ColCount, m = FactorCount;
    // Reads the RInverse that ComputeOrthogonalScores set, so it must run after that step. It
    // overwrites ScoreCoef with the oblique coefficients.
    ScoreCoef = TransposeTimes(Structure, RInverse, p, m, p);
    OblqScores = Scores(ScoreCoef, Z, RowCount, p, m);
}

bool TFactorAnalysis::CheckFinite()
{
    const bool finite = AllFinite(Loadings) && AllFinite(UnrotatedLoadings) && AllFinite(OrthScores) &&
                        AllFinite(OblqScores) && AllFinite(Structure) && AllFinite(Pattern) &&
                        AllFinite(FactorCorrelation) && std::isfinite(VarimaxCriterion);
    if (!finite) {
        Failure = TFactorFailure::Computation;
        FailureReason = QStringLiteral("结果中出现无效数值");
    }
    return finite;
}

void TFactorAnalysis::Advance(int percent)
{
    // Progress only moves forward, and the sink gets the difference: calls with 8 and then 16 step
    // 8 twice, and a second 16 does nothing.
    if (FProgress && percent > FPercent) {
        FProgress->Step(percent - FPercent);
        FPercent = percent;
    }
}

bool TFactorAnalysis::Execute(IFactorCountChooser &chooser, IProgress *progress)
{
    // The failure state is reset, so a second Execute reports only its own run.
    Failure = TFactorFailure::None;
    FailedItem = -1;
    FailureReason.clear();
    const int n = RowCount, p = ColCount;
    // With a single row every item would be constant, so the check starts at two rows.
    if (n >= 2) {
        for (int j = 0; j < p; ++j) {
            bool constant = true;
            for (int i = 1; i < n && constant; ++i)
                constant = SameValue(Data[i][j], Data[0][j]);
            if (constant) {
                Failure = TFactorFailure::ConstantItem;
                FailedItem = j;
                return false;
            }
        }
    }
    // The correlation matrix of n rows has rank at most n − 1, so n ≤ p cannot give p positive
    // eigenvalues.
    if (p > 0 && n <= p) {
        Failure = TFactorFailure::Singular;
        return false;
    }
    {
        FProgress = progress;
        FPercent = 0;
        // The progress is finished when this block ends, even when JacobiEigen failed, and always
        // before the chooser is asked.
        const TScopeExit finish([this] {
            if (FProgress)
                FProgress->Finish();
            FProgress = nullptr;
        });
        if (progress)
            progress->Start(QString(), 100);
        Standardize();
        ComputeCorrelation();
        JacobiEigen();
    }
    if (Failure != TFactorFailure::None)
        return false;
    for (int i = 0; i < p; ++i)
        if (!(EigenValues[i] > 1e-10)) {
            Failure = TFactorFailure::Singular;
            return false;
        }
    if (!AllFinite(EigenValues) || !AllFinite(EigenVectors)) {
        Failure = TFactorFailure::Computation;
        FailureReason = QStringLiteral("特征值中出现无效数值");
        return false;
    }
    if (!ChooseFactorCount(chooser)) {
        Failure = TFactorFailure::NoFactorCount;
        return false;
    }
    for (int k = 0; k < FactorCount; ++k)
        if (!(EigenValues[k] > 0)) {
            Failure = TFactorFailure::Computation;
            FailureReason = QStringLiteral("第%1个主成分的特征值不大于0").arg(FormatFloat("0", k + 1));
            return false;
        }
    SizeFactorArrays();
    ComputeLoadings();
    VarimaxRotate();
    // A varimax that did not converge stops the run before any scores are computed.
    if (Failure != TFactorFailure::None)
        return false;
    if (!ComputeOrthogonalScores())
        return false;
    if (!ComputeOblique())
        return false;
    ComputeObliqueScores();
    return CheckFinite();
}

} // namespace fw
