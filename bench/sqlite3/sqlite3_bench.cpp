// Inserting 100,000 rows in one transaction and reading them back: the access layer against the
// bare C API doing the same work (one INSERT a row with bound values, every cell copied out).
// Opening a keyed file and reading its first row: the access layer against the library keyed
// with the passphrase (its own key derivation).

#include "sqlite3/sqlite3_db.h"
#include "sqlite3/sqlite_table.h"

#include <sqlcipher/sqlite3.h>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <variant>
#include <vector>

namespace {

constexpr int kRows = 100000;
// The bare calls pass the key length as 9, the character count of this passphrase, so both paths
// key with the same bytes.
const char *const kKey = "bench-key";

// Each iteration works in a fresh temporary folder, so every run creates the table and inserts
// into an empty file.
void BM_LayerInsertAndRead(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        fw::TSQLite3DB db(dir.filePath(QStringLiteral("layer.db")), QString::fromLatin1(kKey), 1000);
        db.Open();
        db.ExecSQL(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, score FLOAT)"));
        // All 100,000 inserts share this one transaction, so the figure holds a single commit, not
        // one per row.
        db.BeginTransaction();
        const QString insert = QStringLiteral("INSERT INTO t(name, score) VALUES(?, ?)");
        for (int i = 0; i < kRows; ++i)
            db.ExecSQL(insert, {QStringLiteral("学生%1").arg(i), i * 0.5});
        db.Commit();
        auto table = db.GetTable(QStringLiteral("SELECT id, name, score FROM t"));
        benchmark::DoNotOptimize(table->Count());
    }
    // Each row is counted twice, once written and once read; kIsRate divides by elapsed time, so 3
    // iterations count 600,000 rows over their total time.
    state.counters["rows/s"] = benchmark::Counter(2.0 * kRows * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_BareInsertAndRead(benchmark::State &state)
{
    using TCell = std::variant<std::monostate, std::int64_t, double, std::string>;
    for (auto _ : state) {
        QTemporaryDir dir;
        sqlite3 *h = nullptr;
        sqlite3_open(dir.filePath(QStringLiteral("bare.db")).toUtf8().constData(), &h);
        // The key is given before any statement runs on the handle.
        sqlite3_key(h, kKey, 9);
        sqlite3_exec(h, "PRAGMA SYNCHRONOUS=NORMAL; PRAGMA temp_store = MEMORY;", nullptr, nullptr, nullptr);
        sqlite3_exec(h, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, score FLOAT)", nullptr, nullptr, nullptr);
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        // One prepared insert serves every row. With SQLITE_STATIC the library keeps the pointer,
        // not a copy, so each row binds its own name before the step, and the reset readies the
        // statement for the next row.
        sqlite3_prepare_v2(h, "INSERT INTO t(name, score) VALUES(?, ?)", -1, &st, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const QByteArray name = QStringLiteral("学生%1").arg(i).toUtf8();
            sqlite3_bind_text(st, 1, name.constData(), static_cast<int>(name.size()), SQLITE_STATIC);
            sqlite3_bind_double(st, 2, i * 0.5);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        std::vector<TCell> cells;
        sqlite3_prepare_v2(h, "SELECT id, name, score FROM t", -1, &st, nullptr);
        // Every row appends three cells; the text copy takes its length from sqlite3_column_bytes,
        // not from a terminator.
        while (sqlite3_step(st) == SQLITE_ROW) {
            cells.emplace_back(std::int64_t(sqlite3_column_int64(st, 0)));
            cells.emplace_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
                                           static_cast<size_t>(sqlite3_column_bytes(st, 1))));
            cells.emplace_back(sqlite3_column_double(st, 2));
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(cells.size());
        // Both statements are finalized before the close, since the library does not close a
        // handle while statements remain open.
        sqlite3_close(h);
    }
    state.counters["rows/s"] = benchmark::Counter(2.0 * kRows * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// A keyed file with one row, made once.
const QString &KeyedFile()
{
    // The folder is static so it outlives the path; the keyed file is made on the first call only,
    // which keeps its making out of both open benchmarks.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("keyed.db"));
        fw::TSQLite3DB db(file, QString::fromLatin1(kKey), 1000);
        db.Open();
        db.ExecSQL(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)"));
        db.ExecSQL(QStringLiteral("INSERT INTO t(name) VALUES('one')"));
        return file;
    }();
    return path;
}

void BM_LayerOpenKeyed(benchmark::State &state)
{
    const QString &file = KeyedFile();
    for (auto _ : state) {
        fw::TSQLite3DB db(file, QString::fromLatin1(kKey), 1000);
        db.Open();
        benchmark::DoNotOptimize(db.GetString(QStringLiteral("SELECT name FROM t")));
    }
}

void BM_BareOpenKeyed(benchmark::State &state)
{
    const QByteArray file = KeyedFile().toUtf8();
    for (auto _ : state) {
        sqlite3 *h = nullptr;
        sqlite3_open(file.constData(), &h);
        sqlite3_key(h, kKey, 9);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, "SELECT name FROM t", -1, &st, nullptr);
        // One step reads the first row, so each iteration reads keyed data and not only opens and
        // closes the handle.
        benchmark::DoNotOptimize(sqlite3_step(st));
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
}

// MinTime(2.0) gives the long insert-and-read iterations at least two seconds of runs to average.
BENCHMARK(BM_LayerInsertAndRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LayerOpenKeyed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenKeyed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareInsertAndRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
