// Item analysis of a large test: the sheet check with its sort and write-back, then the statistics.

#include "statistics/item_sheet.h"

#include <benchmark/benchmark.h>

namespace {

// Column 0 holds the student names and row 0 the item headers "n~points", with points cycling 1 to
// 5. Each score is drawn in 0..points, so item 7 (j = 6) is headed "7~2" and scores 0, 1 or 2.
fw::TSheet MakeItemSheet(int students, int items)
{
    fw::TSheet sheet;
    for (int j = 0; j < items; ++j)
        sheet.SetText(j + 1, 0, QString("%1~%2").arg(j + 1).arg(1 + j % 5));
    unsigned seed = 12345;
    for (int s = 0; s < students; ++s) {
        sheet.SetText(0, s + 1, QString("学生%1").arg(s));
        for (int j = 0; j < items; ++j) {
            // A linear congruential step with unsigned wraparound from a fixed seed, so every run
            // builds the same sheet; only the bits from 16 up pick the score.
            seed = seed * 1103515245u + 12345u;
            const int points = 1 + j % 5;
            sheet.SetText(j + 1, s + 1, QString::number((seed >> 16) % (points + 1)));
        }
    }
    return sheet;
}

void BM_ItemAnalysis(benchmark::State &state)
{
    const fw::TSheet source = MakeItemSheet(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        // The parse sorts the sheet and writes back into it, so each run starts from an untouched
        // copy made outside the timing.
        fw::TSheet sheet = source;
        state.ResumeTiming();
        fw::TItemSheetData data;
        QString message;
        if (!fw::ParseItemSheet(sheet, data, message))
            state.SkipWithError("the sheet was refused");
        fw::TBaseStats stats;
        // The matrix is moved into the statistics, but data.Items is still read afterwards to
        // build the result sheet.
        stats.SetScores(std::move(data.Matrix));
        stats.Compute();
        fw::TSheet result;
        fw::BuildItemResultSheet(stats, data.Items, result);
        benchmark::DoNotOptimize(stats.Reliability);
    }
}
BENCHMARK(BM_ItemAnalysis)->Args({5000, 60})->Unit(benchmark::kMillisecond);

} // namespace
