#pragma once
// What the benchmarks of the program's window share: one offscreen QApplication, and a start of the
// main window with a set of views, timed up to the window shown.

#include "bench_application.h"
#include "shell/data_module.h"
#include "shell/ui/main_window.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace fw::bench {

// The views a start creates, made for its window; an empty factory leaves every view a placeholder.
using TViewsFor = std::function<TfrmMain::TViewFactory(TfrmMain &window)>;

// Start over folder to the window shown, then the close (not timed).
inline void StartOnce(benchmark::State &state, const QString &folder, const TViewsFor &views)
{
    TdmMain dm;
    TfrmMain window(dm);
    TShellEnvironment env;
    env.AppFolder = folder;
    if (!window.Create(env)) {
        state.SkipWithError("start-up failed");
        return;
    }
    window.CreateViews(views ? views(window) : TfrmMain::TViewFactory());
    window.show();
    QCoreApplication::processEvents();
    state.PauseTiming();
    window.close();
    dm.Shutdown(false);
    state.ResumeTiming();
}

// Starts, each over a fresh data folder (made and removed outside the timing).
inline void StartInFreshFolders(benchmark::State &state, const TViewsFor &views)
{
    EnsureBenchApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        state.ResumeTiming();
        StartOnce(state, dir->path(), views);
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
}

} // namespace fw::bench
