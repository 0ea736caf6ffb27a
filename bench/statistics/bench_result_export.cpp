// The export of a computed exam of 3,000 students with 9 subjects in 30 classes: the workbook
// (teacher table, 31 score tables, data source: 33 worksheets) and the CSV files, each with its
// progress stepped as the view steps it.

#include "bench_loader_sheet.h"

#include "sheet/xlsx_export.h"
#include "statistics/result_export.h"
#include "statistics/score_sheet_exam.h"
#include "statistics/score_table.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A progress that only counts, as cheap as the view's between its 50 ms repaints.
class TCountingProgress final : public fw::IProgress {
public:
    // Start and SetMaximum only record the maximum, and Step and SetPosition only move Position.
    // Because Cancelled is always false, no export stops early.
    void Start(const QString &, int maximum) override { Maximum = maximum; }
    void SetCaption(const QString &caption) override { Caption = caption; }
    void SetMaximum(int maximum) override { Maximum = maximum; }
    void Step(int by) override { Position += by; }
    void SetPosition(int position) override { Position = position; }
    bool Cancelled() const override { return false; }
    void Finish() override {}
    QString Caption;
    int Maximum = 0;
    long long Position = 0;
};

// Source holds raw pointers into Exam, Sheet and the tables, so this struct owns everything the
// export reads.
struct TComputed {
    fw::TSheet Sheet;
    fw::TExam Exam;
    std::vector<std::unique_ptr<fw::TSheet>> Tables;
    fw::TResultExportSource Source;
    bool Ok = false;
};

const TComputed &Computed()
{
    // Built once on first use and shared by both benchmarks, so parsing, computing and filling the
    // tables are never timed.
    static TComputed c = [] {
        TComputed c;
        c.Sheet = fw::bench::LoaderSheet(3000, 30);
        // Cutting to 13 columns leaves the four info columns and the first nine subjects.
        c.Sheet.SetColCount(13);   // nine subjects
        fw::bench::TQuietPrompt prompt;
        fw::ComputeMode = 0;
        c.Ok = fw::ParseDataSheet(c.Sheet, c.Exam, prompt, {}, {});
        if (!c.Ok)
            return c;
        c.Exam.Compute();
        c.Source.Exam = &c.Exam;
        c.Source.DataSheet = &c.Sheet;
        for (const fw::TExamClass &entry : c.Exam.Classes) {
            auto table = std::make_unique<fw::TSheet>();
            // There is one score table per exam class entry, filled from header row 1. Results and
            // Captions are pushed together so their indexes match.
            fw::FillScoreTable(*table, entry.Stats, c.Exam.Header[1], true, &c.Sheet);
            c.Source.Results.push_back(table.get());
            c.Source.Captions << entry.Name;
            c.Tables.push_back(std::move(table));
        }
        return c;
    }();
    return c;
}

void BM_ExportWorkbook(benchmark::State &state)
{
    const TComputed &c = Computed();
    if (!c.Ok) {
        state.SkipWithError("sheet refused");
        return;
    }
    QTemporaryDir dir;
    for (auto _ : state) {
        TCountingProgress progress;
        // The plan is rebuilt each run, and sheets only points at its sheets, so the plan must
        // outlive the ExportXlsx call.
        const std::vector<fw::TExportSheet> plan = fw::ResultWorkbookPlan(c.Source);
        std::vector<fw::TXlsxSheet> sheets;
        for (const fw::TExportSheet &s : plan)
            sheets.push_back({&s.Sheet, s.Name});
        fw::TXlsxOptions options;
        // The caption is set from the remaining count and sheet name as each worksheet starts, the
        // way the view reports it.
        options.SheetStarted = [&progress](int remaining, const QString &name) {
            progress.SetCaption(fw::ExportCaption(remaining, name));
        };
        QString error;
        // Every run writes the same Temp.xlsx in the temporary folder, so each file overwrites the
        // last.
        if (!fw::ExportXlsx(sheets, dir.filePath(QStringLiteral("Temp.xlsx")), options, &error, &progress)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        state.counters["worksheets"] = double(plan.size());
    }
}
BENCHMARK(BM_ExportWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportCsvFiles(benchmark::State &state)
{
    const TComputed &c = Computed();
    if (!c.Ok) {
        state.SkipWithError("sheet refused");
        return;
    }
    QTemporaryDir dir;
    // The trailing slash makes this a folder path. PrepareCsvFolder runs in every iteration before
    // the files are written, so its cost is timed too.
    const QString temp = dir.filePath(QStringLiteral("Temp/"));
    for (auto _ : state) {
        TCountingProgress progress;
        QString error;
        if (!fw::PrepareCsvFolder(temp, &error)
            || !fw::WriteResultCsvFiles(fw::ResultCsvPlan(c.Source), temp, progress, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
}
// The iteration count is fixed at five, as the workbook export is fixed at three.
BENCHMARK(BM_ExportCsvFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
