// Building every score table of a computed exam of 3,000 students in 30 classes (the grade and
// each class), as the compute run does after the engine.

#include "bench_loader_sheet.h"

#include "statistics/score_sheet_exam.h"
#include "statistics/score_table.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_FillAllScoreTables(benchmark::State &state)
{
    fw::TSheet sheet = fw::bench::LoaderSheet(int(state.range(0)), 30);
    fw::bench::TQuietPrompt prompt;
    fw::ComputeMode = 0;
    fw::TExam exam;
    if (!fw::ParseDataSheet(sheet, exam, prompt, {}, {})) {
        state.SkipWithError("sheet refused");
        return;
    }
    exam.Compute();
    for (auto _ : state) {
        std::vector<std::unique_ptr<fw::TSheet>> tables;
        for (const fw::TExamClass &entry : exam.Classes) {
            auto table = std::make_unique<fw::TSheet>();
            fw::FillScoreTable(*table, entry.Stats, exam.Header[1], true, &sheet);
            tables.push_back(std::move(table));
        }
        benchmark::DoNotOptimize(tables.back()->RowCount());
    }
    state.counters["tables"] = double(exam.Classes.size());
}
BENCHMARK(BM_FillAllScoreTables)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace
