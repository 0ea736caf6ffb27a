// Cold start of the program's window: data module set-up (settings, log, databases, service),
// the main window with the program's views (those the build has, the others as placeholders),
// shown, with and without existing databases; beside it a bare main window shown, the anchor.

#include "shell/bench_window.h"

#ifdef FW_HAVE_VIEWS
#include "app/program_views.h"
#endif

#include <QMainWindow>

namespace {

using fw::bench::EnsureBenchApplication;

// The program's views, when the build has them.
fw::TfrmMain::TViewFactory ProgramViewsOf(fw::TfrmMain &window)
{
#ifdef FW_HAVE_VIEWS
    fw::InitStatistics();
    return fw::ProgramViews(window);
#else
    Q_UNUSED(window);
    return {};
#endif
}

void BM_ColdStartFreshFolder(benchmark::State &state)
{
    fw::bench::StartInFreshFolders(state, ProgramViewsOf);
}
BENCHMARK(BM_ColdStartFreshFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ColdStartExistingDatabases(benchmark::State &state)
{
    EnsureBenchApplication();
    QTemporaryDir dir;
    {
        fw::TdmMain dm;
        fw::TShellEnvironment env;
        env.AppFolder = dir.path();
        dm.Setup(env);
    }
    for (auto _ : state)
        fw::bench::StartOnce(state, dir.path(), ProgramViewsOf);
}
BENCHMARK(BM_ColdStartExistingDatabases)->Unit(benchmark::kMillisecond)->Iterations(10);

// The anchor: a bare main window of the same size, shown.
void BM_BareMainWindow(benchmark::State &state)
{
    EnsureBenchApplication();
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
