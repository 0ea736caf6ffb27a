// Checking a score sheet of 3,000 rows x 14 columns and building its exam (classes, subjects,
// trimmed rows), as the compute run does before the engine.

#include "bench_loader_sheet.h"

#include "statistics/score_sheet_exam.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CheckScoreSheet(benchmark::State &state)
{
    fw::TSheet sheet = fw::bench::LoaderSheet(int(state.range(0)), 30);
    const fw::TStatsSettings settings = fw::DefaultStatsSettings();
    for (auto _ : state) {
        const fw::TSheetCheck check = fw::CheckScoreSheet(sheet, settings);
        if (!check.Ok)
            state.SkipWithError("sheet refused");
        benchmark::DoNotOptimize(check.Classes.size());
    }
}
BENCHMARK(BM_CheckScoreSheet)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_CheckAndBuildExam(benchmark::State &state)
{
    fw::TSheet sheet = fw::bench::LoaderSheet(int(state.range(0)), 30);
    fw::bench::TQuietPrompt prompt;
    fw::ComputeMode = 0;
    for (auto _ : state) {
        fw::TExam exam;
        if (!fw::ParseDataSheet(sheet, exam, prompt, {}, {}))
            state.SkipWithError("sheet refused");
        benchmark::DoNotOptimize(exam.Classes[0].Stats.Rows.size());
    }
}
BENCHMARK(BM_CheckAndBuildExam)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace
