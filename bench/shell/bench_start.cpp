// Cold start of the program's window: data module set-up (settings, log, databases, service),
// the main window with the program's views (those the build has, the others as placeholders),
// shown, with and without existing databases; beside it a bare main window shown, the anchor.

#include "shell/data_module.h"
#include "shell/ui/main_window.h"

#ifdef FW_HAVE_VIEWS
#include "app/program_views.h"
#endif

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qApp)
        new QApplication(argc, argv);
}

// Start to the window shown, then the close (not timed).
void StartOnce(benchmark::State &state, const QString &folder)
{
    fw::TdmMain dm;
    fw::TfrmMain window(dm);
    fw::TShellEnvironment env;
    env.AppFolder = folder;
    if (!window.Create(env)) {
        state.SkipWithError("start-up failed");
        return;
    }
#ifdef FW_HAVE_VIEWS
    fw::InitStatistics();
    window.CreateViews(fw::ProgramViews(window));
#else
    window.CreateViews();
#endif
    window.show();
    QCoreApplication::processEvents();
    state.PauseTiming();
    window.close();
    state.ResumeTiming();
}

void BM_ColdStartFreshFolder(benchmark::State &state)
{
    EnsureApp();
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        state.ResumeTiming();
        StartOnce(state, dir->path());
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ColdStartFreshFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ColdStartExistingDatabases(benchmark::State &state)
{
    EnsureApp();
    QTemporaryDir dir;
    {
        fw::TdmMain dm;
        fw::TShellEnvironment env;
        env.AppFolder = dir.path();
        dm.Setup(env);
    }
    for (auto _ : state)
        StartOnce(state, dir.path());
}
BENCHMARK(BM_ColdStartExistingDatabases)->Unit(benchmark::kMillisecond)->Iterations(10);

// The anchor: a bare main window of the same size, shown.
void BM_BareMainWindow(benchmark::State &state)
{
    EnsureApp();
    for (auto _ : state) {
        QMainWindow window;
        window.resize(1024, 768);
        window.show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareMainWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
