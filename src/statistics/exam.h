#pragma once
// One loaded exam: its subjects, its class entries (entry 0 is the whole grade) and what needs the
// whole exam (rank sections, class ranks); and the current exam shared with the web threads.

#include "statistics/general_stats.h"
#include "statistics/score_scheme.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace fw {

class TTaskPool;

struct TExamSubject {
    QString Name;
    double FullScore = 0;
    int SchemeIndex = 0;
};

struct TExamClass {
    QString Name;          // "全年级" for entry 0 of several classes
    QString HeadTeacher;
    TGeneralStats Stats;
};

class TExam {
public:
    TExam();  // numbered ExamCounter + 1; takes a copy of StatsSettings

    int ID = 0;
    QString Name;
    int SavedTestId = 0;
    std::vector<TExamSubject> Subjects;
    int SubjectCount = 0;
    QChar Separator = QLatin1Char('~');
    std::vector<TExamClass> Classes;   // [0] the whole grade, then the classes
    int ClassCount = 0;
    QDateTime Date;
    std::vector<QStringList> Header;   // the sheet's rows above the students, cells trimmed
    std::vector<std::array<QString, 2>> RankSectionLabels;  // per section: rank range, score range
    TStatsSettings Settings;           // what the exam is computed with
    bool Computed = false;             // set by ComputeRankSections

    QString IDText() const;

    // Exams of at least this many students are computed on several threads.
    static constexpr int kThreadedStudents = 20000;

    // Computes entry 0 and, with several classes, every class entry, then ComputeRankSections.
    void Compute();
    // The same on that many threads (the entries, and the grade's subjects, side by side); the
    // figures are those of one thread to the last bit.
    void Compute(int threads);
    // Rank sections of the grade with each class's share, and the class ranks. Expects the entries
    // to be computed.
    void ComputeRankSections();

private:
    class TClassLookup;
    static constexpr std::size_t kRankPart = 16384;   // rows or students a thread takes at a time
    struct TRankWork;
    // The grade's sections, counts and labels; then the classes' counts and the class ranks, once
    // every class entry is computed.
    void RankSectionsOfGrade(TTaskPool *pool, const std::vector<int> *entryOfRow, TRankWork &work);
    void RankSectionsOfClasses(TTaskPool *pool, const TRankWork &work);
};

// Serial number of the exams of the run; the data module sets it to 0 at start.
extern std::atomic<int> ExamCounter;

// Guards the current exam. The pointer is copied under it; a computed exam is never changed, so
// readers then read without holding anything. Changes publish an edited copy.
extern std::mutex ExamLock;
std::shared_ptr<const TExam> CurrentExam();
// The current exam watched, not kept: whoever holds this never frees the exam.
std::weak_ptr<const TExam> WatchCurrentExam();
// Publishes a computed exam, or nullptr to withdraw it. An exam not yet computed is refused
// (false, nothing changes).
bool SetCurrentExam(std::shared_ptr<const TExam> exam);

} // namespace fw
