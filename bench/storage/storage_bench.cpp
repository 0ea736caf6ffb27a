// Building TestPoint.db on the first start: schema plus 3,646 rows in one transaction.

#include "storage/test_point_db.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The built-in catalogue: 12 grades, 21 subjects, 264 tests, 3,188 knowledge, 43 thinking-method and
// 117 skill points (3,646 rows with the version row).
void BM_CreateTestPointDatabase(benchmark::State &state)
{
    fw::TTestPointCatalogue catalogue;
    QString error;
    if (!fw::LoadTestPointCatalogue(fw::BuiltInTestPointFolder(), catalogue, error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        QTemporaryDir dir;
        fw::TDBTestPoint db(dir.filePath(QStringLiteral("TestPoint.db")), QStringLiteral("bench-key"));
        if (!db.CreateDatabase(catalogue))
            state.SkipWithError("building failed");
    }
    state.counters["rows"] = static_cast<double>(catalogue.RowCount() + 1);
}

// The same with reading the catalogue files, as the first start does.
void BM_OpenOrCreateBuiltInTestPoint(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        auto db = fw::TDBTestPoint::OpenOrCreate(dir.filePath(QStringLiteral("TestPoint.db")), QStringLiteral("bench-key"));
        benchmark::DoNotOptimize(db.get());
    }
}

BENCHMARK(BM_CreateTestPointDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOrCreateBuiltInTestPoint)->Unit(benchmark::kMillisecond);

} // namespace
