// Factor analysis of a large test: the whole run, the eight result sheets (together and one by one),
// and the Jacobi step alone at 100, 200 and 400 items (with FW_BENCH_SHEETS set, its correlation
// matrix goes there as correlation_<items>.csv for the numpy anchor).

#include "psychometrics/factor_sheets.h"

#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace fw;

namespace {

// n examinees x p items loading on k clusters, integer scores 0..10.
TMatrx2 Scores(int n, int p, int k)
{
    std::mt19937 random(20261215);
    std::normal_distribution<double> normal;
    TMatrx2 m(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(p)));
    std::vector<double> factors(static_cast<std::size_t>(k));
    for (int i = 0; i < n; ++i) {
        for (double &f : factors)
            f = normal(random);
        for (int j = 0; j < p; ++j) {
            const double v = 5 + 2 * (0.7 * factors[std::size_t(j % k)] + 0.7 * normal(random));
            m[std::size_t(i)][std::size_t(j)] = std::clamp(std::round(v), 0.0, 10.0);
        }
    }
    return m;
}

class TFive final : public IFactorCountChooser {
public:
    QString ChooseFactorCount(const TFactorAnalysis &) override { return "5"; }
};

void BM_Execute(benchmark::State &state)
{
    const TMatrx2 data = Scores(5000, 100, 5);
    for (auto _ : state) {
        TFactorAnalysis fa(data);
        TFive chooser;
        benchmark::DoNotOptimize(fa.Execute(chooser));
    }
}
BENCHMARK(BM_Execute)->Unit(benchmark::kMillisecond);

// A finished run over 5,000 x 100 with five factors, and a data sheet of that size.
struct TFinishedRun {
    TMatrx2 Data = Scores(5000, 100, 5);
    TFactorAnalysis Engine{Data};
    TSheet DataSheet;
    TFinishedRun()
    {
        TFive chooser;
        Engine.Execute(chooser);
        DataSheet.SetColCount(101);
        DataSheet.SetRowCount(5001);
    }
};

void BM_ResultSheets(benchmark::State &state)
{
    const TFinishedRun run;
    for (auto _ : state)
        for (int k = 0; k < fsCount; ++k) {
            TSheet sheet;
            BuildFactorSheet(sheet, k, run.Engine, run.DataSheet);
            benchmark::DoNotOptimize(sheet.RowCount());
        }
}
BENCHMARK(BM_ResultSheets)->Unit(benchmark::kMillisecond);

// One result sheet at a time (the kinds in their order: the standardised scores first).
void BM_ResultSheet(benchmark::State &state)
{
    const TFinishedRun run;
    for (auto _ : state) {
        TSheet sheet;
        BuildFactorSheet(sheet, int(state.range(0)), run.Engine, run.DataSheet);
        benchmark::DoNotOptimize(sheet.RowCount());
    }
}
BENCHMARK(BM_ResultSheet)->DenseRange(0, fsCount - 1)->Unit(benchmark::kMillisecond);

void KeepMatrix(const TMatrx2 &m)
{
    const QString folder = qEnvironmentVariable("FW_BENCH_SHEETS");
    if (folder.isEmpty())
        return;
    QFile f(folder + QStringLiteral("/correlation_%1.csv").arg(m.size()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const auto &row : m) {
        QByteArray line;
        for (double v : row)
            line += (line.isEmpty() ? "" : ",") + QByteArray::number(v, 'g', 17);
        f.write(line + '\n');
    }
}

void BM_Jacobi(benchmark::State &state)
{
    const int p = int(state.range(0));
    const TMatrx2 data = Scores(2 * p + 50, p, 5);
    TFactorAnalysis fa(data);
    fa.Standardize();
    fa.ComputeCorrelation();
    KeepMatrix(fa.R);
    for (auto _ : state)
        fa.JacobiEigen();
}
BENCHMARK(BM_Jacobi)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// The whole run of a test of many items, 1,000 examinees, five factors, and its eight result sheets.
void BM_ExecuteItems(benchmark::State &state)
{
    const int p = int(state.range(0));
    const TMatrx2 data = Scores(1000, p, 5);
    TSheet dataSheet;
    dataSheet.SetColCount(p + 1);
    dataSheet.SetRowCount(1001);
    for (auto _ : state) {
        TFactorAnalysis fa(data);
        TFive chooser;
        benchmark::DoNotOptimize(fa.Execute(chooser));
        for (int k = 0; k < fsCount; ++k) {
            TSheet sheet;
            BuildFactorSheet(sheet, k, fa, dataSheet);
            benchmark::DoNotOptimize(sheet.RowCount());
        }
    }
}
BENCHMARK(BM_ExecuteItems)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace
