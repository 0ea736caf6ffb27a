// The reference-table views: creating them with their sheets (the program does it at start) and
// one look-up with its highlight.

#include "shell/bench_window.h"
#include "tables/ui/critical_table_view.h"
#include "tables/ui/normal_curve_view.h"
#include "tables/ui/random_digits_view.h"
#include "tables/ui/table_views.h"
#include "tables/ui/value_table_view.h"

#include <QComboBox>
#include <QLineEdit>
#include <memory>
#include <vector>

namespace {

using fw::bench::EnsureBenchApplication;

// Answers OK to every message, so no dialog can block a run.
class TSilentPrompt final : public fw::IPrompt {
public:
    fw::TMsgResult Show(fw::TMsgKind, const QString &, fw::TMsgButtons) override { return fw::TMsgResult::OK; }
};

// Keeps copied text in a member string, so copy actions in the views never reach the system
// clipboard.
class TNullClipboard final : public fw::ITextClipboard {
public:
    QString Text() const override { return FText; }
    void SetText(const QString &text) override { FText = text; }

private:
    QString FText;
};

// Thirteen view names, each passed to CreateCriticalTableView in every run of the creation
// benchmark.
const char *const kCriticalViews[] = {"frmTDistribution", "frmFCheck", "frmCC", "frmGCC", "frmX2", "frmFmax", "frmq",
                                      "frmkw", "frmDCC", "frmSGCC", "frmRST", "frmSignTest", "frmSGT"};

void BM_CreateCriticalTableViews(benchmark::State &state)
{
    EnsureBenchApplication();
    TSilentPrompt prompt;
    TNullClipboard clipboard;
    for (auto _ : state) {
        // A fresh parent is made in each run and passed to every view created in that run.
        QWidget parent;
        for (const char *name : kCriticalViews)
            benchmark::DoNotOptimize(fw::CreateCriticalTableView(QLatin1String(name), prompt, &parent, clipboard));
        state.PauseTiming();
        // Events queued while creating the views are handled with timing paused, so they do not
        // pile up and get counted in later runs.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateCriticalTableViews)->Unit(benchmark::kMillisecond);

// Alternating denominators so every look-up moves the mark.
void BM_FLookupWithHighlight(benchmark::State &state)
{
    EnsureBenchApplication();
    TSilentPrompt prompt;
    TNullClipboard clipboard;
    QWidget parent;
    std::unique_ptr<fw::TCriticalTableView> view(fw::CreateCriticalTableView(QStringLiteral("frmFCheck"), prompt, &parent, clipboard));
    view->resize(900, 700);
    view->show();
    // The second degrees of freedom stay at 10 for the whole benchmark, so only seldf1 changes
    // inside the loop.
    view->Key("seldf2")->setEditText(QStringLiteral("10"));
    bool flip = false;
    for (auto _ : state) {
        view->Key("seldf1")->setEditText(flip ? QStringLiteral("1000") : QStringLiteral("∞"));
        flip = !flip;
    }
}
BENCHMARK(BM_FLookupWithHighlight)->Unit(benchmark::kMicrosecond);

void BM_CreateValueTableViews(benchmark::State &state)
{
    EnsureBenchApplication();
    TNullClipboard clipboard;
    for (auto _ : state) {
        QWidget parent;
        // Each run creates four value tables plus the normal-curve and random-digit views, six
        // views in all.
        for (const char *name : {"frmStanine", "frmr2Zr", "frmND", "frmT2G"})
            benchmark::DoNotOptimize(fw::CreateValueTableView(QLatin1String(name), &parent, clipboard));
        benchmark::DoNotOptimize(new fw::TfrmNCArea(clipboard, &parent));
        benchmark::DoNotOptimize(new fw::TfrmRandNum(clipboard, &parent));
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateValueTableViews)->Unit(benchmark::kMillisecond);

// z = 3.99: 400 points above, 800 below; alternating with a miss so every round redraws.
void BM_NormalCurveLookup399(benchmark::State &state)
{
    EnsureBenchApplication();
    TNullClipboard clipboard;
    // This view has no parent and lives for the whole benchmark, so each round only redraws and
    // never recreates it.
    fw::TfrmNCArea view(clipboard);
    view.resize(900, 700);
    view.show();
    for (auto _ : state) {
        view.Edit()->setText(QStringLiteral("3.99"));
        state.PauseTiming();
        // Only setting "3.99" is timed. The switch back to "5" happens with timing paused, so the
        // next round starts from a different text.
        view.Edit()->setText(QStringLiteral("5"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NormalCurveLookup399)->Unit(benchmark::kMillisecond);

void BM_FillRandomDigitsWidth50(benchmark::State &state)
{
    EnsureBenchApplication();
    TNullClipboard clipboard;
    fw::TfrmRandNum view(clipboard);
    // Index 49 is the fiftieth entry of the width box. It is set once, so every FillTable fills at
    // that width.
    view.WidthBox()->setCurrentIndex(49);
    for (auto _ : state)
        view.FillTable();
}
BENCHMARK(BM_FillRandomDigitsWidth50)->Unit(benchmark::kMillisecond);

// The program's start with the nineteen table views in place (the other views as placeholders).
void BM_StartWithTableViews(benchmark::State &state)
{
    // The factory captures the window by reference, so it must not outlive it. Every view name
    // goes through CreateTableView with the window's prompt.
    fw::bench::StartInFreshFolders(state, [](fw::TfrmMain &window) -> fw::TfrmMain::TViewFactory {
        return [&window](const QString &name, QWidget *parent) {
            fw::TfrmMain::TCreatedView created;
            created.View = fw::CreateTableView(name, window.Prompt(), parent);
            return created;
        };
    });
}
// Each iteration starts the whole program in fresh folders, so the count is fixed at five.
BENCHMARK(BM_StartWithTableViews)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
