// Building TestPoint.db on the first start: schema plus 3,646 rows in one transaction.

#include "storage/test_point_db.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The built-in grades, subjects and tests with point trees of the full shape: 3,188 knowledge,
// 43 thinking-method and 117 skill points (3,646 rows with the version row).
fw::TTestPointCatalogue FullCatalogue()
{
    fw::TTestPointCatalogue catalogue;
    QString error;
    fw::LoadTestPointCatalogue(fw::BuiltInTestPointFolder(), catalogue, error);
    const auto fill = [&](std::vector<fw::TPointRow> &rows, int count, int perTree) {
        rows.clear();
        for (int id = 1; id <= count; ++id) {
            const int test = catalogue.Tests[static_cast<size_t>(id % catalogue.Tests.size())].Id;
            const bool top = (id - 1) % perTree == 0;
            rows.push_back({id, top ? 0 : id - 1, test,
                            QStringLiteral("了解化学的主要特点是在原子、分子水平上认识物质（%1）").arg(id), 1});
            if (!top)
                rows.back().TestId = rows[static_cast<size_t>(id - 2)].TestId;
        }
    };
    fill(catalogue.KPoints, 3188, 2);
    fill(catalogue.SPoints, 43, 1);
    fill(catalogue.TPoints, 117, 3);
    return catalogue;
}

void BM_CreateTestPointDatabase(benchmark::State &state)
{
    const fw::TTestPointCatalogue catalogue = FullCatalogue();
    for (auto _ : state) {
        QTemporaryDir dir;
        fw::TDBTestPoint db(dir.filePath(QStringLiteral("TestPoint.db")), QStringLiteral("bench-key"));
        if (!db.CreateDatabase(catalogue))
            state.SkipWithError("building failed");
    }
    state.counters["rows"] = static_cast<double>(catalogue.RowCount() + 1);
}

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
