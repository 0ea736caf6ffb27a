// The class comparison window's tables and reports on a computed exam of 3,000 students in 30
// classes and 10 subjects.

#include "bench_loader_sheet.h"

#include "statistics/class_comparison.h"
#include "statistics/score_sheet_exam.h"

#include <benchmark/benchmark.h>

namespace {

const fw::TExam &BigExam()
{
    static fw::TExam exam = [] {
        fw::TSheet sheet = fw::bench::LoaderSheet(3000, 30);
        fw::bench::TQuietPrompt prompt;
        fw::ComputeMode = 0;
        fw::TExam e;
        fw::ParseDataSheet(sheet, e, prompt, {}, {});
        e.Compute();
        return e;
    }();
    return exam;
}

// Every subject table, the total's table and "学科综合".
void BM_ComparisonTables(benchmark::State &state)
{
    const fw::TExam &exam = BigExam();
    fw::TSheet sheet;
    fw::SetUpComparisonSheet(sheet);
    for (auto _ : state) {
        for (int tab = 0; tab <= exam.SubjectCount; ++tab)
            fw::RebuildComparisonSheet(sheet, exam, tab);
        const fw::TSheet all = fw::AllSubjectsReport(sheet, exam);
        benchmark::DoNotOptimize(all.RowCount());
    }
}
BENCHMARK(BM_ComparisonTables)->Unit(benchmark::kMillisecond);

} // namespace
