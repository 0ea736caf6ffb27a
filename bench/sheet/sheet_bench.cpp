// Import and export of a score sheet of 3,000 students and 15 columns.

#include "foundation/number_format.h"
#include "sheet/csv_file.h"
#include "sheet/excel_import.h"
#include "sheet/xls_helper/xls_cells.h"
#include "sheet/xlsx_export.h"
#include "xls_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace fw;

namespace {

constexpr int kStudents = 3000;
constexpr int kCols = 15;

TSheet ScoreSheet(int students = kStudents)
{
    TSheet s;
    const char *heads[] = {"学号", "班级", "姓名", "性别", "语文", "数学", "英语", "物理", "化学", "生物", "政治", "历史", "地理", "信息", "体育"};
    for (int c = 0; c < kCols; ++c)
        s.SetText(c, 0, QString::fromUtf8(heads[c]));
    for (int r = 1; r <= students; ++r) {
        s.SetText(0, r, QStringLiteral("2012%1").arg(r, 4, 10, QLatin1Char('0')));
        s.SetText(1, r, QStringLiteral("%1班").arg(r % 12 + 1));
        s.SetText(2, r, QStringLiteral("学生%1").arg(r));
        s.SetText(3, r, r % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        for (int c = 4; c < kCols; ++c)
            s.SetNumber(c, r, double((r * 37 + c * 11) % 1500) / 10.0);
    }
    return s;
}

// The files, in FW_BENCH_SHEETS when it is set (kept there for the anchors).
struct TFiles {
    QTemporaryDir dir;
    QString folder = qEnvironmentVariableIsEmpty("FW_BENCH_SHEETS") ? dir.path() : qEnvironmentVariable("FW_BENCH_SHEETS");
    TSheet sheet = ScoreSheet();
    QString csv = folder + QStringLiteral("/scores.csv");
    QString xlsx = folder + QStringLiteral("/scores.xlsx");
    QString xls = folder + QStringLiteral("/scores.xls");   // 3,005 rows of the same columns
    TFiles()
    {
        QString error;
        if (!ExportCsv(sheet, csv, &error) || !ExportXlsx(sheet, xlsx, {}, &error))
            qFatal("%s", qPrintable(error));
        std::vector<test::TXlsCell> cells;
        ScoreSheet(3004).ForEachStoredCell([&cells](int col, int row, const TCell &cell) {
            cells.push_back({quint16(row), quint16(col), cell.Kind == TCellKind::Text ? cell.Text : QString(), cell.Number});
        });
        std::sort(cells.begin(), cells.end(), [](const auto &a, const auto &b) { return std::pair(a.Row, a.Col) < std::pair(b.Row, b.Col); });
        QFile f(xls);
        if (!f.open(QIODevice::WriteOnly) || f.write(test::XlsWorkbook(cells, 3005, kCols)) < 0)
            qFatal("cannot write %s", qPrintable(xls));
    }
};

TFiles &Files()
{
    static TFiles files;
    return files;
}

void BM_ImportCsv(benchmark::State &state)
{
    Files();   // made before the timing starts
    for (auto _ : state) {
        TSheet s;
        QString error;
        if (!ImportCsv(Files().csv, s, &error))
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond);

void BM_ImportXlsx(benchmark::State &state)
{
    for (auto _ : state) {
        TSheet s;
        QString error;
        if (!ImportExcel(Files().xlsx, s, &error))
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_ImportXlsx)->Unit(benchmark::kMillisecond);

// An .xls workbook is read by the helper process; for a small one this is what the process costs.
void BM_ImportSmallXls(benchmark::State &state)
{
    for (auto _ : state) {
        TSheet s;
        QString error;
        if (!ImportExcel(QStringLiteral(FW_SHEET_DATA "/scores.xls"), s, &error))
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_ImportSmallXls)->Unit(benchmark::kMillisecond);

double ChildCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The 3,005-row .xls through the helper process (one for each file), as the editor imports it,
// and beside it the same file read in this process by the library the helper uses: what the
// process costs. child_cpu_ms is the helper's own time, which the CPU column leaves out: on a busy
// machine the wall time also holds the helper's wait for a processor.
void BM_ImportXls(benchmark::State &state)
{
    Files();
    const double before = ChildCpuMs();
    for (auto _ : state) {
        TSheet s;
        QString error;
        if (!ImportExcel(Files().xls, s, &error))
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(s);
    }
    state.counters["child_cpu_ms"] = benchmark::Counter((ChildCpuMs() - before) / double(state.iterations()));
}
BENCHMARK(BM_ImportXls)->Unit(benchmark::kMillisecond);

void BM_ImportXlsInProcess(benchmark::State &state)
{
    using namespace xls_frames;
    const QByteArray path = QFile::encodeName(Files().xls);
    for (auto _ : state) {
        TImportedRows rows;
        const TStatus status = ReadXlsCells(
            path.constData(), [](unsigned, unsigned) {},
            [&rows](unsigned r, unsigned c, TKind kind, const FreeXL_CellValue &v) {
                rows.Put(int(c), int(r),
                         kind == TKind::Int      ? FormatGeneral(v.value.int_value)
                         : kind == TKind::Double ? FormatGeneral(v.value.double_value)
                         : kind == TKind::Date   ? QString::fromUtf8(v.value.text_value).left(10)
                                                 : QString::fromUtf8(v.value.text_value));
            });
        if (status != TStatus::Ok)
            state.SkipWithError("the workbook was not read");
        TSheet s;
        FillImportedSheet(s, std::move(rows.Rows), rows.ColCount);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_ImportXlsInProcess)->Unit(benchmark::kMillisecond);

void BM_ExportXlsx(benchmark::State &state)
{
    const QString out = Files().dir.filePath("out.xlsx");
    for (auto _ : state) {
        QString error;
        if (!ExportXlsx(Files().sheet, out, {QStringLiteral("@"), false, {}}, &error))
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond);

void BM_ExportCsv(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SheetToCsv(Files().sheet));
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

// Two columns of 100,000 numbers filled row by row, without a height set first, as a paste does.
void BM_FillRowByRow(benchmark::State &state)
{
    for (auto _ : state) {
        TSheet s;
        for (int r = 0; r < 100000; ++r) {
            s.SetNumber(0, r, r % 61);
            s.SetNumber(1, r, r % 67);
        }
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FillRowByRow)->Unit(benchmark::kMillisecond);

} // namespace
