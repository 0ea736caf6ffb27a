#pragma once
// The sheets of the single-subject page: every present score of one subject in one entry with a
// block of the subject's figures beside it, and the subject's stem-and-leaf table.

#include "sheet/sheet.h"
#include "statistics/exam.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace fw {

// The texts of the figures, the same for the block and for the reports that quote them.
struct TSubjectFigures {
    QString Count, Sum, Mean, Max, Min;
    QString LowCount, LowRate, PassCount, PassRate, ExcellentCount, ExcellentRate;
    QString Median, Mode, Range;
    QString AvgDev, StdDev, Variance, VariationCoefficient, QuartileDeviation, Skew, Kurtosis, Difficulty;
    QString Rank;           // "" in the grade entry of several classes
    QString Contribution;   // "" in the grade entry, for one class, or when the grade's mean is 0
};

// (mean - gradeMean) / gradeMean as a fraction; false when gradeMean is 0.
bool Contribution(double mean, double gradeMean, double &fraction);

// Figures of subject `subject` in entry `entry` of the exam.
TSubjectFigures SubjectFigures(const TExam &exam, int entry, int subject);

// The number of block rows: 27, plus the teacher and rank rows when they show, plus the
// contribution row in a class entry of several classes.
int SubjectBlockRows(const TExam &exam, int entry, int subject);

// "单科报表": info columns, score, standard score, percentile rank, rank, a narrow shaded column
// and the block's labels and values. Nothing when entry or subject is out of range.
void BuildSubjectSheet(const TExam &exam, int entry, int subject, TSheet &sheet);

// "茎叶图": 频数, 茎, 叶 per stem; the leaf column is leafWidth wide.
void BuildStemLeafSheet(const TExam &exam, int entry, int subject, int leafWidth, TSheet &sheet);

} // namespace fw
