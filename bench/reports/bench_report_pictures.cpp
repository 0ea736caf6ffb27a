// The pictures the Word reports paste: the two item curves of a 60-item analysis (555 x 206) and
// the grade's score-section bars (400 x 280) of a computed exam of 3,000 students in 30 classes.

#include "../statistics/bench_loader_sheet.h"
#include "bench_application.h"

#include "statistics/general_stats_summary.h"
#include "statistics/item_sheet.h"
#include "statistics/ui/item_curve.h"
#include "statistics/ui/section_chart.h"

#include <benchmark/benchmark.h>

namespace {

// Builds 60 items. Difficulty cycles through 0.3 to 0.9 with i % 7 (i = 6 gives 0.9), and
// discrimination cycles through 0.1 to 0.7 with i % 5 (i = 4 gives 0.7). Mean and SD are fixed, so
// the result sheet holds a spread of points to plot.
fw::TSheet SixtyItemResult()
{
    fw::TBaseStats stats;
    std::vector<fw::TItemTitle> items;
    for (int i = 0; i < 60; ++i) {
        items.push_back({QString::number(i + 1), QStringLiteral("2"), 2});
        stats.Mean.push_back(1.2);
        stats.SD.push_back(0.6);
        stats.Difficulty.push_back(0.3 + (i % 7) * 0.1);
        stats.Discrimination.push_back(0.1 + (i % 5) * 0.15);
    }
    fw::TSheet sheet;
    fw::BuildItemResultSheet(stats, items, sheet);
    return sheet;
}

void BM_CurvePictures(benchmark::State &state)
{
    // The application must exist before any picture is drawn.
    fw::bench::EnsureBenchApplication();
    const fw::TSheet sheet = SixtyItemResult();
    for (auto _ : state) {
        // Indices 0 and 1 draw the two curves from one sheet, and both are timed in each pass.
        benchmark::DoNotOptimize(fw::ItemCurvePicture(sheet, 0));
        benchmark::DoNotOptimize(fw::ItemCurvePicture(sheet, 1));
    }
}
BENCHMARK(BM_CurvePictures)->Unit(benchmark::kMillisecond);

void BM_SectionPicture(benchmark::State &state)
{
    fw::bench::EnsureBenchApplication();
    // The exam and its bars are computed before the loop, so only SectionChartPicture is timed.
    // The bars are for the first class's first subject.
    const fw::TExam exam = fw::bench::ComputedLoaderExam(3000, 30);
    const auto bars = fw::SectionBars(exam.Settings, exam.Classes[0].Stats.Subjects[0]);
    for (auto _ : state)
        benchmark::DoNotOptimize(fw::SectionChartPicture(bars, false, QSize(400, 280)));
}
BENCHMARK(BM_SectionPicture)->Unit(benchmark::kMillisecond);

} // namespace
