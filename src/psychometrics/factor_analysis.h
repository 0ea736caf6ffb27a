#pragma once
// Factor analysis of a test's item scores: standardised scores, the item correlation matrix, its
// eigenvalues by the Jacobi method, principal-component loadings of the chosen number of factors,
// a Kaiser-normalised varimax rotation, regression factor scores, and an oblique (promax-type)
// solution with factor correlations, structure and pattern matrices and oblique scores.

#include "foundation/prompt.h"

#include <QString>

#include <vector>

namespace fw {

using TMatrx2 = std::vector<std::vector<double>>;   // row index first

class TFactorAnalysis;

// Asks the user for the number of factors; returns the text the dialog's count label shows.
class IFactorCountChooser {
public:
    virtual ~IFactorCountChooser() = default;
    virtual QString ChooseFactorCount(const TFactorAnalysis &engine) = 0;
};

// The smallest row whose cumulative rate (a fraction) reaches 0.5, by the tolerance rule; -1 when
// none does.
int PreselectedFactorRow(const std::vector<double> &cumulative);

enum class TFactorFailure {
    None,
    NoFactorCount,   // the user chose none
    ConstantItem,    // FailedItem: every examinee has the same score
    Singular,        // no more examinees than items, or an eigenvalue <= 1e-10
    Computation,     // FailureReason says what
};

class TFactorAnalysis {
public:
    // The matrix must have at least one row; the engine keeps a reference and never changes it.
    explicit TFactorAnalysis(const TMatrx2 &data);
    TFactorAnalysis(TMatrx2 &&) = delete;

    // Runs every step; false when no factor count was chosen or the data cannot be analysed
    // (Failure tells which). progress, when given, runs through the correlations and the
    // eigenvalues (the work that grows with the items) and is finished before the count is asked.
    bool Execute(IFactorCountChooser &chooser, IProgress *progress = nullptr);

    void Standardize();
    void ComputeCorrelation();
    void JacobiEigen();
    bool ChooseFactorCount(IFactorCountChooser &chooser);
    void ComputeLoadings();
    void VarimaxRotate();
    bool ComputeOrthogonalScores();
    bool ComputeOblique();
    void ComputeObliqueScores();

    const TMatrx2 &Data;
    TMatrx2 RInverse;
    std::vector<double> Means;
    std::vector<double> StdDevs;
    TMatrx2 NormLoadings;   // first m columns: the unrotated loadings, each row divided by its length
    TMatrx2 Target;
    TMatrx2 ScoreCoef;      // m x p: orthogonal coefficients, later the oblique ones
    double Epsilon = 1e-11;
    double Criterion = 0;
    int RowCount = 0;
    int ColCount = 0;
    TMatrx2 Z;
    TMatrx2 R;
    TMatrx2 JacobiMatrix;   // its diagonal keeps the order the rotations leave
    std::vector<double> EigenValues;   // largest first
    TMatrx2 EigenVectors;              // columns, in the order of EigenValues
    int FactorCount = 0;
    std::vector<double> Contribution;
    std::vector<double> Cumulative;
    TMatrx2 Loadings;            // rotated; rows keep each item's communality length
    TMatrx2 UnrotatedLoadings;
    std::vector<double> RowLengths;   // h of each item row
    TMatrx2 FactorCorrelation;
    TMatrx2 Structure;
    TMatrx2 Pattern;
    TMatrx2 OrthScores;
    TMatrx2 OblqScores;
    double VarimaxCriterion = 0;

    TFactorFailure Failure = TFactorFailure::None;
    int FailedItem = -1;
    QString FailureReason;

private:
    void SizeFactorArrays();
    bool CheckFinite();
    void Advance(int percent);

    IProgress *FProgress = nullptr;
    int FPercent = 0;
};

// Inverse of a square matrix; false when it is singular.
bool InvertMatrix(const TMatrx2 &a, TMatrx2 &inverse);

} // namespace fw
