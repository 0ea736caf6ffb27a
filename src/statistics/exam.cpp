#include "statistics/exam.h"

#include "foundation/compare.h"
#include "foundation/number_format.h"
#include "foundation/task_pool.h"

#include <QHash>

#include <algorithm>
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

    // Tasks are ordered as the serial run: the grade's steps, then the classes. The grade's steps
    // are queued first, as they are the longest chain; the grade begins on the calling thread.
    TTaskPool pool(threads);
    std::vector<TComputeBuffers> buffers(std::size_t(pool.Threads()));   // per thread
    TComputeBuffers gradeBuffers;
    TGeneralStats &grade = Classes[0].Stats;
    const std::size_t subjects = grade.ComputedSubjects();
    constexpr std::size_t kFillPart = 16384;   // students
    const std::size_t fillParts = (grade.Rows.size() + kFillPart - 1) / kFillPart;
    const auto shareOrder = std::int64_t(fillParts) + 1;
    const auto endOrder = shareOrder + std::int64_t(subjects) + 1;
    std::atomic<std::size_t> stepsLeft{fillParts + 1 + subjects};
    auto stepDone = [&] {
        if (--stepsLeft == 0)
            pool.Add([&](int) { grade.EndCompute(gradeBuffers); }, endOrder, true);
    };
    auto begin = [&](int) {
        // The grade's student records are the largest block, filled on this thread: its pages are
        // touched side by side first.
        grade.Students.clear();
        grade.Students.reserve(grade.Rows.size());
        TouchPages(pool, grade.Students.data(), grade.Students.capacity() * sizeof(TScore));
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
        for (std::size_t part = fillParts; part-- > 0;)
            pool.Add([&, part](int) {
                grade.FillStudents(part * kFillPart, (part + 1) * kFillPart, gradeBuffers);
                stepDone();
            }, std::int64_t(part) + 1, true);
    };
    for (std::size_t i = 1; i < entries; ++i)
        pool.Add([&, i](int thread) { Classes[i].Stats.Compute(Settings, buffers[std::size_t(thread)]); },
                 endOrder + std::int64_t(i));
    // The class of each row, for the rank sections, in the meantime.
    std::optional<TClassLookup> lookup;
    std::vector<int> entryOfRow;
    if (grade.ClassColumn >= 0) {
        lookup.emplace(*this);
        entryOfRow.resize(grade.Rows.size());
        for (std::size_t r = 0; r < grade.Rows.size(); r += kRankPart)
            pool.Add([&, r](int) { lookup->EntriesOfRows(r, r + kRankPart, entryOfRow); },
                     endOrder + std::int64_t(entries));
    }
    pool.Run(begin, 0);
    pool.Run([&](int) { ComputeRankSections(&pool, lookup ? &entryOfRow : nullptr); }, 0);
}

void TExam::ComputeRankSections()
{
    ComputeRankSections(nullptr, nullptr);
}

void TExam::ComputeRankSections(TTaskPool *pool, const std::vector<int> *entryOfRow)
{
    if (Settings.RankSectionSize <= 0)
        Settings.RankSectionSize = 50;
    const int size = Settings.RankSectionSize;
    RankSectionLabels.clear();
    if (Classes.empty())
        return;
    const int classCount = std::min(ClassCount, int(Classes.size()) - 1);
    TGeneralStats &grade = Classes[0].Stats;
    const int n = int(grade.Students.size());
    const int sections = (n + size - 1) / size;
    for (TExamClass &c : Classes)
        c.Stats.RankSectionCounts.assign(std::size_t(sections), 0);

    // The class entry of each student (0: none). A student whose info is its row of the grade
    // takes its row's entry; others are looked up by their own info.
    std::vector<int> entryOf(std::size_t(n), 0);
    if (grade.ClassColumn >= 0) {
        const TClassLookup lookup(*this);
        std::vector<int> ownEntryOfRow;
        if (!entryOfRow || entryOfRow->size() != grade.Rows.size()) {
            ownEntryOfRow.resize(grade.Rows.size());
            lookup.EntriesOfRows(0, grade.Rows.size(), ownEntryOfRow);
            entryOfRow = &ownEntryOfRow;
        }
        auto entriesOfStudents = [&](std::size_t from, std::size_t to) {
            TClassLookup::TCursor cursor(lookup);
            for (std::size_t p = from; p < std::min(to, std::size_t(n)); ++p) {
                const TScore &st = grade.Students[p];
                const bool ownRow = st.Row >= 0 && std::size_t(st.Row) < grade.Rows.size()
                    && st.Info.constData() == grade.Rows[std::size_t(st.Row)].constData()
                    && st.Info.size() == grade.Rows[std::size_t(st.Row)].size();
                entryOf[p] = ownRow ? (*entryOfRow)[std::size_t(st.Row)] : cursor(st.Info);
            }
        };
        if (pool)
            pool->ForEach((std::size_t(n) + kRankPart - 1) / kRankPart,
                          [&](std::size_t i) { entriesOfStudents(i * kRankPart, (i + 1) * kRankPart); });
        else
            entriesOfStudents(0, std::size_t(n));
    }
    std::vector<int> first(std::size_t(sections), -1), last(std::size_t(sections), -1);
    for (int p = 0; p < n; ++p) {
        const TScore &st = grade.Students[std::size_t(p)];
        const int k = std::clamp((st.Rank - 1) / size, 0, sections - 1);
        if (first[std::size_t(k)] < 0)
            first[std::size_t(k)] = p;
        last[std::size_t(k)] = p;
        if (const int entry = entryOf[std::size_t(p)]) {
            Classes[std::size_t(entry)].Stats.RankSectionCounts.Add(std::size_t(k));
            grade.RankSectionCounts.Add(std::size_t(k));   // the grade: the sum over the classes
        }
    }

    RankSectionLabels.resize(std::size_t(sections));
    const QString dash = QStringLiteral("-");
    for (int k = 0; k < sections; ++k) {
        const double high = first[std::size_t(k)] < 0 ? 0 : grade.Students[std::size_t(first[std::size_t(k)])].Total;
        const double low = last[std::size_t(k)] < 0 ? 0 : grade.Students[std::size_t(last[std::size_t(k)])].Total;
        RankSectionLabels[std::size_t(k)] = {
            FormatGeneral(k * size + 1) + dash + FormatGeneral(std::min((k + 1) * size, n)),
            FormatGeneral(high) + dash + FormatGeneral(low)};
    }

    if (classCount == 1) {
        for (TSubject &s : grade.Subjects)
            s.ClassRank = 1;
        grade.Total.ClassRank = 1;
    } else if (classCount > 1) {
        for (int k = 0; k < SubjectCount; ++k) {
            auto has = [k](const TGeneralStats &st) { return k < int(st.Subjects.size()); };
            RankClasses(
                Classes, classCount,
                [&](const TGeneralStats &st) { return has(st) ? st.Subjects[std::size_t(k)].Mean : 0.0; },
                [&](TGeneralStats &st, int rank) {
                    if (has(st))
                        st.Subjects[std::size_t(k)].ClassRank = rank;
                });
        }
        RankClasses(
            Classes, classCount, [](const TGeneralStats &st) { return st.MeanSum; },
            [](TGeneralStats &st, int rank) { st.Total.ClassRank = rank; });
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
