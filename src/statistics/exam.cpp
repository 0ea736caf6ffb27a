#include "statistics/exam.h"

#include "foundation/compare.h"
#include "foundation/number_format.h"
#include "foundation/large_blocks.h"
#include "foundation/task_pool.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>

namespace fw {

std::atomic<int> ExamCounter{0};
std::mutex ExamLock;

namespace {

std::shared_ptr<const TExam> g_currentExam;

// Competition ranks of one figure across the class entries 1..count.
template <typename Get, typename Set>
void RankClasses(std::vector<TExamClass> &classes, int count, Get get, Set set)
{
    std::vector<TRankItem> items;
    for (int c = 1; c <= count; ++c)
        items.push_back({c, get(classes[std::size_t(c)].Stats), 0});
    RankDescending(items);
    for (const TRankItem &item : items)
        set(classes[std::size_t(item.Id)].Stats, item.Rank);
}

} // namespace

TExam::TExam()
    : ID(++ExamCounter), Settings(StatsSettings)
{
}

QString TExam::IDText() const
{
    return FormatFloat(QStringLiteral("0"), ID);
}

// Class entries by their name (the first entry of a name wins) for the rows of the grade.
class TExam::TClassLookup {
public:
    explicit TClassLookup(const TExam &exam) : Grade(exam.Classes[0].Stats)
    {
        const int classCount = std::min(exam.ClassCount, int(exam.Classes.size()) - 1);
        for (int c = classCount; c >= 1; --c)
            EntryOfClass.insert(exam.Classes[std::size_t(c)].Name, c);
    }

    // Row by row in sheet order: a name like the one before needs no lookup.
    class TCursor {
    public:
        explicit TCursor(const TClassLookup &lookup) : Lookup(lookup) {}
        int operator()(const QStringList &info)
        {
            static const QString none;
            const TGeneralStats &grade = Lookup.Grade;
            // Info holds the whole row: a column from the first subject on is no info cell.
            const QString &name = grade.ClassColumn < grade.FirstScoreColumn && grade.ClassColumn < info.size()
                ? info.at(grade.ClassColumn)
                : none;
            if (!Previous || name != *Previous) {
                const auto it = Lookup.EntryOfClass.constFind(name);
                PreviousEntry = it != Lookup.EntryOfClass.constEnd() ? *it : 0;
                Previous = &name;
            }
            return PreviousEntry;
        }

    private:
        const TClassLookup &Lookup;
        const QString *Previous = nullptr;
        int PreviousEntry = 0;
    };

    // The entries of the grade's rows [from, to) into out.
    void EntriesOfRows(std::size_t from, std::size_t to, std::vector<int> &out) const
    {
        TCursor cursor(*this);
        for (std::size_t r = from; r < std::min(to, Grade.Rows.size()); ++r)
            out[r] = cursor(Grade.Rows[r]);
    }

    const TGeneralStats &Grade;
    QHash<QString, int> EntryOfClass;
};

// What the grade's rank sections leave for the classes': per student of the grade, its class
// entry (0: none) and its section.
struct TExam::TRankWork {
    bool Done = false;
    int Sections = 0;
    std::vector<int> EntryOf, SectionOf;
};

namespace {

// fn over [0, count) in parts of part, on the pool when there is one.
void InParts(TTaskPool *pool, std::size_t count, std::size_t part,
             const std::function<void(std::size_t from, std::size_t to)> &fn)
{
    if (!pool) {
        fn(0, count);
        return;
    }
    pool->ForEach((count + part - 1) / part,
                  [&](std::size_t i) { fn(i * part, std::min(count, (i + 1) * part)); });
}

} // namespace

void TExam::Compute()
{
    const std::size_t students = Classes.empty() ? 0 : Classes[0].Stats.Rows.size();
    Compute(students >= std::size_t(kThreadedStudents) ? ComputeThreads() : 1);
}

void TExam::Compute(int threads)
{
    const std::size_t entries = ClassCount > 1 ? Classes.size() : std::min<std::size_t>(1, Classes.size());
    if (threads <= 1 || entries == 0) {
        TComputeBuffers buffers;
        for (std::size_t i = 0; i < entries; ++i)
            Classes[i].Stats.Compute(Settings, buffers);
        ComputeRankSections();
        return;
    }

    if (Settings.RankSectionSize <= 0)
        Settings.RankSectionSize = 50;   // set before any task reads the settings

    // Tasks are ordered as the serial run: the grade's steps, then the classes, then the rank
    // sections once everything else is done. The grade's steps are queued first, as they are
    // the longest chain; the grade begins on the calling thread.
    TTaskPool pool(threads);
    std::vector<TComputeBuffers> buffers(std::size_t(pool.Threads()));   // per thread
    TComputeBuffers gradeBuffers;
    TGeneralStats &grade = Classes[0].Stats;
    const std::size_t subjects = grade.ComputedSubjects();
    constexpr std::size_t kFillPart = 16384;   // students
    const std::size_t fillParts = (grade.Rows.size() + kFillPart - 1) / kFillPart;
    const auto shareOrder = std::int64_t(fillParts) + 2;
    const auto endOrder = shareOrder + std::int64_t(subjects) + 1;
    const auto rowsOrder = endOrder + std::int64_t(entries);
    // The class of each row, for the rank sections, found in the meantime.
    std::optional<TClassLookup> lookup;
    std::vector<int> entryOfRow;
    if (grade.ClassColumn >= 0) {
        lookup.emplace(*this);
        entryOfRow.resize(grade.Rows.size());
    }
    const std::size_t rowParts = lookup ? (grade.Rows.size() + kRankPart - 1) / kRankPart : 0;

    // The grade's rank sections wait for the grade and the row parts; the classes' for those
    // and every class.
    TRankWork rankWork;
    std::atomic<std::size_t> classesLeft{entries};   // the classes and the grade's rank sections
    auto classDone = [&] {
        if (--classesLeft == 0)
            pool.Add([&](int) { RankSectionsOfClasses(&pool, rankWork); }, rowsOrder + 2, true);
    };
    std::atomic<std::size_t> tasksLeft{1 + rowParts};   // the grade and the row parts
    auto taskDone = [&] {
        if (--tasksLeft == 0)
            pool.Add([&](int) {
                RankSectionsOfGrade(&pool, lookup ? &entryOfRow : nullptr, rankWork);
                classDone();
            }, rowsOrder + 1, true);
    };
    std::atomic<std::size_t> stepsLeft{1 + fillParts + 1 + subjects};   // records made, filled, rows shared, subjects
    auto stepDone = [&] {
        if (--stepsLeft == 0)
            pool.Add([&](int) {
                grade.EndCompute(gradeBuffers);
                taskDone();
            }, endOrder, true);
    };
    // The grade's student records are the largest block, filled on one thread: while the grade
    // begins, its pages are touched side by side and then the records made.
    auto queueFills = [&] {
        for (std::size_t part = fillParts; part-- > 0;)
            pool.Add([&, part](int) {
                grade.FillStudents(part * kFillPart, (part + 1) * kFillPart, gradeBuffers);
                stepDone();
            }, std::int64_t(part) + 2, true);
    };
    std::atomic<int> beforeFills{2};   // the grade begun, the records made
    auto readyToFill = [&] {
        if (--beforeFills == 0)
            queueFills();
    };
    grade.Students.clear();
    grade.Students.reserve(grade.Rows.size());
    void *const studentBlock = grade.Students.data();
    const std::size_t studentBytes = grade.Students.capacity() * sizeof(TScore);
    AdviseHugePages(studentBlock, studentBytes);
    const std::size_t touchParts = TouchParts(studentBlock, studentBytes);
    std::atomic<std::size_t> touchesLeft{touchParts + 1};
    auto touchDone = [&] {
        if (--touchesLeft == 0)
            pool.Add([&](int) {
                grade.MakeStudents();
                readyToFill();
                stepDone();
            }, 1, true);
    };
    for (std::size_t part = 0; part < touchParts; ++part)
        pool.Add([&, part](int) {
            TouchPart(studentBlock, studentBytes, part);
            touchDone();
        }, 1, true);
    auto begin = [&](int) {
        grade.BeginCompute(Settings, gradeBuffers);
        for (std::size_t k = subjects; k-- > 0;)
            pool.Add([&, k](int thread) {
                grade.ComputeSubject(k, Settings, buffers[std::size_t(thread)].Subject, gradeBuffers);
                stepDone();
            }, shareOrder + 1 + std::int64_t(k), true);
        pool.Add([&](int) {
            grade.ShareRows(gradeBuffers);
            stepDone();
        }, shareOrder, true);
        readyToFill();
    };
    touchDone();   // every part queued
    for (std::size_t i = 1; i < entries; ++i)
        pool.Add([&, i](int thread) {
            Classes[i].Stats.Compute(Settings, buffers[std::size_t(thread)]);
            classDone();
        }, endOrder + std::int64_t(i));
    for (std::size_t part = 0; part < rowParts; ++part)
        pool.Add([&, part](int) {
            lookup->EntriesOfRows(part * kRankPart, (part + 1) * kRankPart, entryOfRow);
            taskDone();
        }, rowsOrder);
    pool.Run(begin, 0);
}

void TExam::ComputeRankSections()
{
    TRankWork work;
    RankSectionsOfGrade(nullptr, nullptr, work);
    RankSectionsOfClasses(nullptr, work);
}

void TExam::RankSectionsOfGrade(TTaskPool *pool, const std::vector<int> *entryOfRow, TRankWork &work)
{
    if (Settings.RankSectionSize <= 0)
        Settings.RankSectionSize = 50;
    const int size = Settings.RankSectionSize;
    RankSectionLabels.clear();
    if (Classes.empty())
        return;
    TGeneralStats &grade = Classes[0].Stats;
    const int n = int(grade.Students.size());
    const int sections = (n + size - 1) / size;
    work.Done = true;
    work.Sections = sections;
    grade.RankSectionCounts.assign(std::size_t(sections), 0);

    // A student whose info is its row of the grade takes its row's entry; others are looked up
    // by their own info.
    std::vector<int> &entryOf = work.EntryOf, &sectionOf = work.SectionOf;
    entryOf.assign(std::size_t(n), 0);
    sectionOf.assign(std::size_t(n), 0);
    std::optional<TClassLookup> lookup;
    std::vector<int> ownEntryOfRow;
    if (grade.ClassColumn >= 0) {
        lookup.emplace(*this);
        if (!entryOfRow || entryOfRow->size() != grade.Rows.size()) {
            ownEntryOfRow.resize(grade.Rows.size());
            lookup->EntriesOfRows(0, grade.Rows.size(), ownEntryOfRow);
            entryOfRow = &ownEntryOfRow;
        }
    }
    InParts(pool, std::size_t(n), kRankPart, [&](std::size_t from, std::size_t to) {
        std::optional<TClassLookup::TCursor> cursor;
        if (lookup)
            cursor.emplace(*lookup);
        for (std::size_t p = from; p < to; ++p) {
            const TScore &st = grade.Students[p];
            sectionOf[p] = std::clamp((st.Rank - 1) / size, 0, sections - 1);
            if (!cursor)
                continue;
            const bool ownRow = st.Row >= 0 && std::size_t(st.Row) < grade.Rows.size()
                && st.Info.constData() == grade.Rows[std::size_t(st.Row)].constData()
                && st.Info.size() == grade.Rows[std::size_t(st.Row)].size();
            entryOf[p] = ownRow ? (*entryOfRow)[std::size_t(st.Row)] : (*cursor)(st.Info);
        }
    });

    std::vector<int> first(std::size_t(sections), -1), last(std::size_t(sections), -1);
    for (int p = 0; p < n; ++p) {
        const int k = sectionOf[std::size_t(p)];
        if (first[std::size_t(k)] < 0)
            first[std::size_t(k)] = p;
        last[std::size_t(k)] = p;
        if (entryOf[std::size_t(p)])
            grade.RankSectionCounts.Add(std::size_t(k));   // the sum over the classes
    }

    RankSectionLabels.resize(std::size_t(sections));
    const QString dash = QStringLiteral("-");
    InParts(pool, std::size_t(sections), 1024, [&](std::size_t from, std::size_t to) {
        for (int k = int(from); k < int(to); ++k) {
            const double high = first[std::size_t(k)] < 0 ? 0 : grade.Students[std::size_t(first[std::size_t(k)])].Total;
            const double low = last[std::size_t(k)] < 0 ? 0 : grade.Students[std::size_t(last[std::size_t(k)])].Total;
            RankSectionLabels[std::size_t(k)] = {
                FormatGeneral(k * size + 1) + dash + FormatGeneral(std::min((k + 1) * size, n)),
                FormatGeneral(high) + dash + FormatGeneral(low)};
        }
    });
}

void TExam::RankSectionsOfClasses(TTaskPool *pool, const TRankWork &work)
{
    if (!work.Done)
        return;
    const int classCount = std::min(ClassCount, int(Classes.size()) - 1);
    TGeneralStats &grade = Classes[0].Stats;
    for (std::size_t c = 1; c < Classes.size(); ++c)
        Classes[c].Stats.RankSectionCounts.assign(std::size_t(work.Sections), 0);

    // Each class's students in rank order: grouped by entry first, so each class is filled at once.
    const std::size_t n = work.EntryOf.size();
    std::vector<int> begin(Classes.size() + 1, 0);
    for (std::size_t p = 0; p < n; ++p)
        ++begin[std::size_t(work.EntryOf[p]) + 1];
    std::partial_sum(begin.begin(), begin.end(), begin.begin());
    std::vector<int> byEntry(n), next(begin.begin(), begin.end() - 1);
    for (std::size_t p = 0; p < n; ++p)
        byEntry[std::size_t(next[std::size_t(work.EntryOf[p])]++)] = int(p);
    InParts(pool, Classes.size() - 1, 64, [&](std::size_t from, std::size_t to) {
        for (std::size_t c = from + 1; c <= to; ++c)
            for (int i = begin[c]; i < begin[c + 1]; ++i)
                Classes[c].Stats.RankSectionCounts.Add(std::size_t(work.SectionOf[std::size_t(byEntry[std::size_t(i)])]));
    });

    if (classCount == 1) {
        for (TSubject &s : grade.Subjects)
            s.ClassRank = 1;
        grade.Total.ClassRank = 1;
    } else if (classCount > 1) {
        // Each subject's ranks, and the total's, apart from the others.
        InParts(pool, std::size_t(SubjectCount) + 1, 1, [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                if (k == std::size_t(SubjectCount)) {
                    RankClasses(
                        Classes, classCount, [](const TGeneralStats &st) { return st.MeanSum; },
                        [](TGeneralStats &st, int rank) { st.Total.ClassRank = rank; });
                    continue;
                }
                auto has = [k](const TGeneralStats &st) { return k < st.Subjects.size(); };
                RankClasses(
                    Classes, classCount,
                    [&](const TGeneralStats &st) { return has(st) ? st.Subjects[k].Mean : 0.0; },
                    [&](TGeneralStats &st, int rank) {
                        if (has(st))
                            st.Subjects[k].ClassRank = rank;
                    });
            }
        });
    }
    Computed = true;
}

std::shared_ptr<const TExam> CurrentExam()
{
    std::lock_guard lock(ExamLock);
    return g_currentExam;
}

std::weak_ptr<const TExam> WatchCurrentExam()
{
    std::lock_guard lock(ExamLock);
    return g_currentExam;
}

bool SetCurrentExam(std::shared_ptr<const TExam> exam)
{
    if (exam && !exam->Computed)
        return false;
    std::shared_ptr<const TExam> old;
    {
        std::lock_guard lock(ExamLock);
        old = std::move(g_currentExam);
        g_currentExam = std::move(exam);
    }
    return true;  // the old exam is freed here, outside the lock, when nobody else holds it
}

} // namespace fw
