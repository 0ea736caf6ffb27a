// The largest sample the generator allows for the built-in template, generated and written.

#include "psychometrics/sample_generator.h"

#include <benchmark/benchmark.h>

using namespace fw;

namespace {

// ValidateTemplate fills `settings` from the built-in template, a count of 100000 and four
// positions of 70; its result and message are not checked. The random source is seeded once,
// outside the loop, so each iteration draws a new sample from one continuing stream. Generating
// and writing are both timed, into a fresh sheet each time.
void BM_GenerateAndWrite(benchmark::State &state)
{
    TSheet tpl;
    LoadBuiltInTemplate(tpl);
    TSampleInput input;
    input.CountText = QStringLiteral("100000");
    input.Positions = {70, 70, 70, 70};
    TSampleData settings;
    QString message;
    ValidateTemplate(tpl, input, settings, message);
    TSystemRandom random(1);
    for (auto _ : state) {
        TSheet sheet;
        WriteSampleSheet(sheet, settings, GenerateSample(settings, random));
        benchmark::DoNotOptimize(sheet.RowCount());
    }
}
BENCHMARK(BM_GenerateAndWrite)->Unit(benchmark::kMillisecond);

} // namespace
