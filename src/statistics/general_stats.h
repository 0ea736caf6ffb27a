#pragma once
// The statistics of one class entry (a class or the whole grade): its students, one TSubject per
// subject and one for the total. Lists are ordered highest first; equal values (tolerance rule)
// keep the sheet order, so walking a list from the back gives the ascending order of the scores.

#include "foundation/stats.h"
#include "statistics/score_scheme.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace fw {

struct TStemLeaf {
    int StemCount = 0;             // whole part of the full mark div 10, plus 1
    std::vector<int> LeafCounts;   // scores per stem
    QStringList Leaves;            // per stem one digit per score, ascending
};

// One student's present score in one subject.
struct TSubjectScore {
    int Student = -1;            // index of the student in TGeneralStats::Students
    double Score = 0;
    double Z = 0;                // 0 when the subject's standard deviation is zero
    int Rank = 0;                // competition rank, 1 for the highest
    double PercentileRank = 0;
};

// One student's row in a class entry.
struct TScore {
    QStringList Info;            // the cells before the first subject column, in sheet order
    std::vector<double> Scores;  // per subject; -1 = absent
    double Total = 0;            // sum of the present scores
    double Average = 0;          // Total / Count, 0 when Count is 0
    double ZSum = 0;             // sum of the subject standard scores
    double PercentileRank = 0;   // by Total within the entry
    int Rank = 0;                // competition rank by Total within the entry
    int Count = 0;               // present scores
    int Row = -1;                // index of the student's row in TGeneralStats::Rows
};

// The statistics of one subject, or of the total, within a class entry.
class TSubject {
public:
    int SchemeIndex = 0;
    QString Name;                // empty for the total
    QString Teacher;
    int ClassRank = 0;           // rank among the exam's classes; 0 in the grade of several classes
    double FullScore = 0;
    int Count = 0;               // present scores (the total: every student of the entry)
    double Sum = 0;              // the total: MeanSum
    double Mean = 0;             // the total: MeanSum / subject count
    double Max = 0;
    double Min = 0;              // the full mark while nobody has a score
    int LowCount = 0;
    double LowRate = 0;
    int PassCount = 0;
    double PassRate = 0;
    int ExcellentCount = 0;
    double ExcellentRate = 0;
    double CompositeScore = 0;   // "折算分"
    std::vector<TSubjectScore> Scores;   // present scores, highest first (empty for the total)
    std::vector<int> SectionCounts;      // per section of the scheme
    QStringList SectionNamesWithClass;   // per section: class+name(score), joined by ","
    QStringList SectionNames;            // per section: name(score), joined by ","
    std::vector<std::vector<int>> SectionMembers;   // per section: indices into Scores, in that order
    TMomentResult Moments;
    double Median = 0;
    double MinZ = 3.0;
    double MaxZ = -3.0;
    TStemLeaf StemLeaf;
    double Difficulty = 0;       // Mean / the scheme's full mark
    double QuartileDeviation = 0;
    double VariationCoefficient = 0;
    TModel Mode;

    // Takes a scheme: sizes the section arrays and the stem-and-leaf table.
    void SetScheme(int index, const TScoreSection &scheme);
    // Highest minus lowest; 0 while nobody has a score.
    double Range() const { return Count > 0 ? Max - Min : 0; }
};

class TGeneralStats {
public:
    int SubjectCount = 0;
    std::vector<TScore> Students;        // highest total first, ties in sheet order
    std::vector<TSubject> Subjects;      // in exam order
    double TotalFullScore = 0;
    TSubject Total;
    double MeanSum = 0;                  // sum of the subjects' means
    int StudentCount = 0;                // rows in Rows
    int FirstScoreColumn = 0;            // also the number of info columns
    int ClassColumn = 0;                 // -1 = none
    int NameColumn = 0;
    int SexColumn = 0;                   // -1 = none
    int NumberColumn = 0;
    double MinZSum = 3.0;
    double MaxZSum = -3.0;
    std::vector<QStringList> Rows;       // the entry's sheet rows, cells trimmed, sheet order
    std::vector<int> RankSectionCounts;  // students per rank section of the grade

    void SetSubjectCount(int n);
    const TScore &StudentOf(const TSubjectScore &s) const { return Students[std::size_t(s.Student)]; }

    // Fills every statistic from Rows and the subjects' schemes. May be run again: the figures of
    // an earlier run are dropped first (names, full marks, schemes and teachers stay).
    void Compute(const TStatsSettings &settings);
};

} // namespace fw
