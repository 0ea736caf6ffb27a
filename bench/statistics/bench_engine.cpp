// Computing a grade (every class entry, rank sections, class ranks) from sheet rows in memory:
// 100 students a class, 9 subjects, scores with halves and ties.

#include "exam_builder.h"

#include "foundation/number_format.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <random>

#include <sys/resource.h>

namespace {

using fw::FormatGeneral;

std::vector<QStringList> GradeSheet(int students)
{
    const QStringList subjects = {"语文~150", "数学~150", "英语~150", "物理~100", "化学~100",
                                  "生物~100", "政治~100", "历史~120", "地理~120"};
    const double full[] = {150, 150, 150, 100, 100, 100, 100, 120, 120};
    std::vector<QStringList> sheet = {{QStringLiteral("期末考试")},
                                      QStringList{"学号", "班级", "姓名", "性别"} + subjects};
    std::mt19937 rng(20261215);
    const int classes = std::max(1, students / 100);
    for (int i = 0; i < students; ++i) {
        QStringList row = {FormatGeneral(100000 + i), FormatGeneral(1 + i % classes) + "班",
                           "学生" + FormatGeneral(i), QString(i % 2 ? "男" : "女")};
        for (double f : full) {
            std::normal_distribution<double> score(f * 0.68, f * 0.15);
            const double s = std::clamp(std::round(score(rng) * 2) / 2, 0.0, f);
            row << (rng() % 97 == 0 ? QString() : FormatGeneral(s));  // a few absent
        }
        sheet.push_back(row);
    }
    return sheet;
}

// With FW_BENCH_SHEETS set, the sheet goes there as engine_<students>.csv for the anchors.
void KeepSheet(const std::vector<QStringList> &sheet, int students)
{
    const QString folder = qEnvironmentVariable("FW_BENCH_SHEETS");
    if (folder.isEmpty())
        return;
    QFile f(folder + QStringLiteral("/engine_%1.csv").arg(students));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const QStringList &row : sheet)
        f.write(row.join(QLatin1Char(',')).toUtf8() + '\n');
}

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void BM_ComputeGrade(benchmark::State &state)
{
    long faults = 0;
    const int students = int(state.range(0));
    const std::vector<QStringList> sheet = GradeSheet(students);
    KeepSheet(sheet, students);
    const auto loaded = fw::sample::BuildExam(sheet, fw::DefaultStatsSettings());
    for (fw::TExamClass &entry : loaded->Classes)   // scores read as the loader does, once
        entry.Stats.ReadScores();
    for (auto _ : state) {
        // Each run computes a freshly loaded exam; copying and freeing it are not timed.
        state.PauseTiming();
        auto exam = std::make_unique<fw::TExam>(*loaded);
        state.ResumeTiming();
        const long before = MinorFaults();
        exam->Compute();
        faults += MinorFaults() - before;
        benchmark::DoNotOptimize(exam->Classes[0].Stats.Total.Mean);
        state.PauseTiming();
        exam.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(students);
    state.counters["classes"] = double(loaded->ClassCount);
    // Pages touched for the first time while computing, per run.
    state.counters["page_faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ComputeGrade)->Arg(300)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
