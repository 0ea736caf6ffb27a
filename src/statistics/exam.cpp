#include "statistics/exam.h"

#include "foundation/compare.h"
#include "foundation/number_format.h"

#include <QHash>

#include <algorithm>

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

void TExam::Compute()
{
    const std::size_t entries = ClassCount > 1 ? Classes.size() : std::min<std::size_t>(1, Classes.size());
    TComputeBuffers buffers;
    for (std::size_t i = 0; i < entries; ++i)
        Classes[i].Stats.Compute(Settings, buffers);
    ComputeRankSections();
}

void TExam::ComputeRankSections()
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

    QHash<QString, int> entryOfClass;
    for (int c = classCount; c >= 1; --c)
        entryOfClass.insert(Classes[std::size_t(c)].Name, c);

    // The class entry of each student (0: none). A student whose info is its row of the grade
    // takes its row's entry, looked up row by row in sheet order (a name like the one before
    // needs no lookup); others are looked up by their own info.
    std::vector<int> entryOf(std::size_t(n), 0);
    if (grade.ClassColumn >= 0) {
        static const QString none;
        const QString *previous = nullptr;
        int previousEntry = 0;
        auto entryOfInfo = [&](const QStringList &info) {
            // Info holds the whole row: a column from the first subject on is no info cell.
            const QString &name = grade.ClassColumn < grade.FirstScoreColumn && grade.ClassColumn < info.size()
                ? info.at(grade.ClassColumn)
                : none;
            if (!previous || name != *previous) {
                const auto it = entryOfClass.constFind(name);
                previousEntry = it != entryOfClass.constEnd() ? *it : 0;
                previous = &name;
            }
            return previousEntry;
        };
        std::vector<int> entryOfRow(grade.Rows.size());
        for (std::size_t r = 0; r < grade.Rows.size(); ++r)
            entryOfRow[r] = entryOfInfo(grade.Rows[r]);
        for (int p = 0; p < n; ++p) {
            const TScore &st = grade.Students[std::size_t(p)];
            const bool ownRow = st.Row >= 0 && std::size_t(st.Row) < grade.Rows.size()
                && st.Info.constData() == grade.Rows[std::size_t(st.Row)].constData()
                && st.Info.size() == grade.Rows[std::size_t(st.Row)].size();
            entryOf[std::size_t(p)] = ownRow ? entryOfRow[std::size_t(st.Row)] : entryOfInfo(st.Info);
        }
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
