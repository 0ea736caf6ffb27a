// Formatting and parsing score-like values, as the score pages and exports do for every cell.
#include "foundation/number_format.h"

#include <QStringList>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Sets both how many values the shared sample holds and the per-pass item count given to
// SetItemsProcessed, so the reported rate is values per second rather than passes per second.
constexpr int kValues = 100000;

// Builds the sample once on first call, and every formatting benchmark shares it, so no run pays
// for generation. Seed 42 makes every run format the same numbers. A draw from [0, 150) divided by
// 3 lands in [0, 50), and most quotients have long fractions: a draw of 100 gives 33.333….
const std::vector<double> &Values()
{
    static const std::vector<double> values = [] {
        std::mt19937 gen(42);
        std::uniform_real_distribution<double> score(0, 150);
        std::vector<double> v(kValues);
        for (double &x : v)
            x = score(gen) / 3;   // averages with long fractions
        return v;
    }();
    return values;
}

// BENCHMARK_CAPTURE passes the mask as an extra argument, giving one benchmark per mask (for
// example FormatMask/grouped). The mask is converted to QString once, before the timed loop.
void FormatMask(benchmark::State &state, const char *mask)
{
    const QString m = QString::fromLatin1(mask);
    const std::vector<double> &values = Values();
    for (auto _ : state)
        for (double v : values)
            benchmark::DoNotOptimize(fw::FormatFloat(m, v));
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK_CAPTURE(FormatMask, two_decimals, "0.##");
BENCHMARK_CAPTURE(FormatMask, fixed_two, "0.00");
BENCHMARK_CAPTURE(FormatMask, percent, "0.##%");
BENCHMARK_CAPTURE(FormatMask, grouped, "#,##0.00000");

// Uses the same values as the mask benchmarks, so its rate can be compared with theirs directly.
void FormatGeneral(benchmark::State &state)
{
    const std::vector<double> &values = Values();
    for (auto _ : state)
        for (double v : values)
            benchmark::DoNotOptimize(fw::FormatGeneral(v));
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(FormatGeneral);

// The texts are made outside the timed loop by formatting the shared values with the "0.##" mask,
// so the parser sees the same kind of strings the formatter produces. Only the ParseFloat calls
// are timed, and `out` is reused for every call.
void ParseFloat(benchmark::State &state)
{
    QStringList texts;
    for (double v : Values())
        texts.append(fw::FormatFloat(QStringLiteral("0.##"), v));
    double out = 0;
    for (auto _ : state)
        for (const QString &t : texts)
            benchmark::DoNotOptimize(fw::ParseFloat(t, out));
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(ParseFloat);

} // namespace
