// The primitives on a grade-sized sample: moments, ranking with ties, modes, the two-sample test.

#include "foundation/stats.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Draws from a normal distribution (mean 95, SD 18), rounds to the nearest half point and clamps
// to [0, 150]. For example, 95.3 becomes 190.6, then 191, then 95.5. The half-point steps produce
// many equal scores, so ties are common. Each benchmark passes its own seed, which keeps the
// samples distinct and repeatable.
std::vector<double> Scores(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> d(95, 18);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double &x : v)
        x = std::clamp(std::round(d(rng) * 2) / 2, 0.0, 150.0);
    return v;
}

void BM_Moment(benchmark::State &state)
{
    const auto v = Scores(int(state.range(0)), 1);
    fw::TMomentResult m;
    for (auto _ : state) {
        fw::Moment(v, m);
        benchmark::DoNotOptimize(m.Kurtosis);
    }
}
BENCHMARK(BM_Moment)->Arg(3000)->Arg(30000);

void BM_RankDescending(benchmark::State &state)
{
    // The sample is drawn outside the timed loop.
    const auto v = Scores(int(state.range(0)), 2);
    std::vector<fw::TRankItem> items(v.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < v.size(); ++i)
            items[i] = {int(i), v[i], 0};
        fw::RankDescending(items);
        benchmark::DoNotOptimize(items.back().Rank);
    }
    // Together with Complexity() on the registration, this lets the library fit a growth curve
    // from the 3,000 and 30,000 runs.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RankDescending)->Arg(3000)->Arg(30000)->Complexity();

void BM_FindModes(benchmark::State &state)
{
    auto v = Scores(int(state.range(0)), 3);
    // The sample is sorted once, outside the timed loop, so only FindModes is measured, and on
    // descending data.
    fw::SortDescending(v);
    fw::TModel model;
    for (auto _ : state) {
        fw::FindModes(v, model);
        benchmark::DoNotOptimize(model.Count);
    }
}
BENCHMARK(BM_FindModes)->Arg(3000);

void BM_TwoSampleTest(benchmark::State &state)
{
    // The two samples differ in size (3,000 and 2,500) and in seed.
    const auto a = Scores(3000, 4), b = Scores(2500, 5);
    fw::TTestResult r;
    for (auto _ : state) {
        fw::TwoSampleTest(a, b, r, 0.05);
        benchmark::DoNotOptimize(r.P);
    }
}
BENCHMARK(BM_TwoSampleTest);

} // namespace
