#pragma once
// The statistics of one class entry (a class or the whole grade): its students, one TSubject per
// subject and one for the total. Lists are ordered highest first; equal values (tolerance rule)
// keep the sheet order, so walking a list from the back gives the ascending order of the scores.

#include "foundation/stats.h"
#include "statistics/score_scheme.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace fw {

struct TStemLeaf {
    int StemCount = 0;             // whole part of the full mark div 10, plus 1
    std::vector<int> LeafCounts;   // scores per stem
    QStringList Leaves;            // per stem one digit per score, ascending
};

// One student's present score in one subject.
struct TSubjectScore {
    TSubjectScore() = default;
    TSubjectScore(int student, double score, double z, int rank, double percentileRank)
        : Student(student), Rank(rank), Score(score), Z(z), PercentileRank(percentileRank) {}

    int Student = -1;            // index of the student in TGeneralStats::Students
    int Rank = 0;                // competition rank, 1 for the highest
    double Score = 0;
    double Z = 0;                // 0 when the subject's standard deviation is zero
    double PercentileRank = 0;
};

// Students per rank section of the grade. Reads like a std::vector<int> of one count per
// section; holds only the sections that have students (a class has a few of the grade's many).
class TRankSectionCounts {
public:
    using value_type = int;
    using size_type = std::size_t;
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        using pointer = const int *;
        using reference = int;
        const_iterator() = default;
        const_iterator(const TRankSectionCounts *counts, std::size_t i) : Counts(counts), I(i) {}
        int operator*() const { return (*Counts)[I]; }
        const_iterator &operator++() { ++I; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; ++I; return old; }
        bool operator==(const const_iterator &o) const { return I == o.I; }
        bool operator!=(const const_iterator &o) const { return I != o.I; }
    private:
        const TRankSectionCounts *Counts = nullptr;
        std::size_t I = 0;
    };
    using iterator = const_iterator;

    TRankSectionCounts() = default;
    TRankSectionCounts(std::initializer_list<int> counts);

    // n sections, each with no student.
    void assign(std::size_t n, int zero);
    void clear() { assign(0, 0); }
    // One more student in section i.
    void Add(std::size_t i);
    std::size_t size() const { return Size; }
    bool empty() const { return Size == 0; }
    int operator[](std::size_t i) const;
    int at(std::size_t i) const;   // throws std::out_of_range past the end
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, Size}; }

    friend bool operator==(const TRankSectionCounts &a, const TRankSectionCounts &b)
    {
        return a.Size == b.Size && a.Filled == b.Filled;
    }
    friend bool operator==(const TRankSectionCounts &a, const std::vector<int> &b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::size_t Locate(std::size_t i) const;

    std::vector<std::pair<int, int>> Filled;   // (section, count > 0), by section
    std::size_t Size = 0;
};

// A student's scores, one per subject: up to kInline of them kept in place (no heap block).
class TScoreList {
public:
    using value_type = double;
    using iterator = double *;
    using const_iterator = const double *;
    using size_type = std::size_t;
    static constexpr std::size_t kInline = 12;

    TScoreList() {}
    TScoreList(std::initializer_list<double> values);
    TScoreList(const TScoreList &other) { *this = other; }
    TScoreList(TScoreList &&other) noexcept { *this = std::move(other); }
    TScoreList &operator=(const TScoreList &other);
    TScoreList &operator=(TScoreList &&other) noexcept;
    ~TScoreList() { Release(); }

    void assign(std::size_t n, double value);
    void push_back(double value);
    void clear() { assign(0, 0); }
    std::size_t size() const { return Size; }
    bool empty() const { return Size == 0; }
    double *data() { return OnHeap() ? Heap : Inline; }
    const double *data() const { return OnHeap() ? Heap : Inline; }
    double &operator[](std::size_t i) { return data()[i]; }
    double operator[](std::size_t i) const { return data()[i]; }
    double &back() { return data()[Size - 1]; }
    double *begin() { return data(); }
    double *end() { return data() + Size; }
    const double *begin() const { return data(); }
    const double *end() const { return data() + Size; }

    friend bool operator==(const TScoreList &a, const TScoreList &b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const TScoreList &a, const std::vector<double> &b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    bool OnHeap() const { return Capacity > kInline; }
    // Room for n scores, those held kept.
    void Reserve(std::size_t n);
    void Release();

    union {
        double Inline[kInline];
        double *Heap;            // past kInline scores: a block of Capacity
    };
    std::uint32_t Size = 0;
    std::uint32_t Capacity = kInline;
};

// One student's row in a class entry.
struct TScore {
    QStringList Info;            // the student's row (shared with Rows): the cells before the first
                                 // subject column are the info cells
    TScoreList Scores;           // per subject; -1 = absent
    double Total = 0;            // sum of the present scores
    double Average = 0;          // Total / Count, 0 when Count is 0
    double ZSum = 0;             // sum of the subject standard scores
    double PercentileRank = 0;   // by Total within the entry
    int Rank = 0;                // competition rank by Total within the entry
    int Count = 0;               // present scores
    int Row = -1;                // index of the student's row in TGeneralStats::Rows
};

// The member texts of a subject's score sections, one per section: each member as name(score),
// preceded by its class name in the list with classes, joined by ",". Made on the first read
// (from any thread) and shared by copies.
class TSectionMembers {
public:
    struct TData;

    TSectionMembers() = default;
    TSectionMembers(std::shared_ptr<TData> data, bool withClass) : Data(std::move(data)), WithClass(withClass) {}

    qsizetype size() const;
    const QString &at(qsizetype i) const;
    const QString &operator[](qsizetype i) const { return at(i); }
    QString value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : QString(); }

private:
    const QStringList &Texts() const;
    std::shared_ptr<TData> Data;
    bool WithClass = false;
};

// What the section member texts are made from: the entry's rows and, per section, which scores of
// the subject's ascending walk fall in it.
struct TSectionMembers::TData {
    int SectionCount = 0;
    int ClassColumn = -1;
    int NameColumn = -1;
    int InfoColumns = 0;                                  // columns before the first subject
    std::shared_ptr<const std::vector<QStringList>> Rows;
    std::vector<int> WalkRows;                            // rows, lowest score first
    std::vector<std::pair<int, double>> WalkRuns;         // (first place in WalkRows, score) per run of one score
    std::vector<std::vector<std::pair<int, int>>> Ranges; // per section: [begin, end) of WalkRows
    std::once_flag Made[2];
    QStringList Texts[2];                                 // without, with the class name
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
    TSectionMembers SectionNamesWithClass;   // per section: class+name(score), joined by ","
    TSectionMembers SectionNames;            // per section: name(score), joined by ","
    std::vector<std::vector<int>> SectionMembers;   // per section: indices into Scores, lowest score first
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

// Working storage of a subject's figures, reused from one subject or entry to the next.
struct TSubjectBuffers {
    std::vector<TRankItem> Items;                  // (row, score)
    std::vector<TRankItem> Scratch;
    std::vector<double> Values;
    std::vector<std::array<int, 3>> Runs;          // runs of one score: begin, end in Scores, place in the walk
    std::vector<std::array<int, 10>> LeafDigits;   // per stem: scores per last digit
    std::vector<int> RunSections;                  // per run: its section, -1 for none
    std::vector<int *> MemberOut;                  // per section: where its next member goes
};

// Working storage that Compute reuses from one class entry to the next.
struct TComputeBuffers {
    TSubjectBuffers Subject;
    std::vector<TRankItem> ByTotal;
    std::vector<TRankItem> Scratch;
    std::vector<std::pair<double, int>> Totals;    // per row: total, present scores
    std::vector<int> StudentOfRow;
    std::vector<std::vector<double>> RowZ;         // per subject, per row: standard score, NaN when absent
    std::shared_ptr<std::vector<QStringList>> SharedRows;   // what the section member texts read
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
    // Row by row, SubjectCount scores each as numbers, NaN when absent: filled when the exam is
    // built. Compute reads them from Rows' texts (ReadScores) while they do not match Rows.
    std::vector<double> RowScores;
    TRankSectionCounts RankSectionCounts;  // students per rank section of the grade

    void SetSubjectCount(int n);
    // Fills RowScores from the score texts of Rows.
    void ReadScores();
    const TScore &StudentOf(const TSubjectScore &s) const { return Students[std::size_t(s.Student)]; }

    // Fills every statistic from Rows and the subjects' schemes. May be run again: the figures of
    // an earlier run are dropped first (names, full marks, schemes and teachers stay).
    void Compute(const TStatsSettings &settings);
    void Compute(const TStatsSettings &settings, TComputeBuffers &buffers);

    // Compute in steps, for a caller that spreads the work over threads: BeginCompute and
    // MakeStudents, side by side; then, in any order and at the same time, FillStudents over
    // parts of Students (after both), ShareRows and ComputeSubject for each of the first
    // ComputedSubjects() subjects (after BeginCompute; each call with TSubjectBuffers of its
    // own); then EndCompute. All with one buffers.
    void BeginCompute(const TStatsSettings &settings, TComputeBuffers &buffers);
    // Students made anew, one default record per row, not yet filled.
    void MakeStudents();
    std::size_t ComputedSubjects() const;
    // The records of Students [from, to).
    void FillStudents(std::size_t from, std::size_t to, const TComputeBuffers &buffers);
    void ShareRows(TComputeBuffers &buffers) const;
    // Writes subject k and its own part of buffers.RowZ only.
    void ComputeSubject(std::size_t k, const TStatsSettings &settings, TSubjectBuffers &subject,
                        TComputeBuffers &buffers);
    void EndCompute(TComputeBuffers &buffers);
};

// The score of a trimmed score text: NaN when it is empty or not a number.
double ScoreOfText(const QString &trimmed);
// The score of a cell holding the number x: what its text (FormatGeneral) reads back as, so a
// number cell and its text give the same figures. NaN for a non-finite number.
double ScoreOfNumber(double x);

} // namespace fw
