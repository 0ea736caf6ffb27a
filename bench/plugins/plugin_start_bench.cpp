// The start of the main window with its plug-in view, up to the window shown: with an empty
// plug-in folder, and with the example plug-in at its first start (checked in a process of its
// own first) and at a later one (its passed check remembered); beside it the check alone.

#include "plugins/plugin_check.h"
#include "plugins/ui/plugin_form.h"
#include "shell/bench_window.h"

#include <QDir>
#include <QFile>

namespace {

using namespace fw;

TfrmMain::TViewFactory PluginViewOnly(TfrmMain &window)
{
    return [&window](const QString &name, QWidget *parent) {
        TfrmMain::TCreatedView created;
        if (name == QLatin1String("frmPlugin"))
            created.View = CreatePluginView(window, parent);
        return created;
    };
}

// A data folder with its databases and, when withPlugin, the example plug-in.
std::unique_ptr<QTemporaryDir> Folder(bool withPlugin)
{
    auto dir = std::make_unique<QTemporaryDir>();
    {
        TdmMain dm;
        TShellEnvironment env;
        env.AppFolder = dir->path();
        dm.Setup(env);
    }
    QDir().mkpath(dir->filePath(QStringLiteral("Data/Plugin")));
    if (withPlugin)
        QFile::copy(QStringLiteral(FW_EXAMPLE_PLUGIN), dir->filePath(QStringLiteral("Data/Plugin/example.so")));
    return dir;
}

void Start(benchmark::State &state, bool withPlugin, bool firstStart)
{
    fw::bench::EnsureBenchApplication();
    const auto dir = Folder(withPlugin);
    const QString record = dir->filePath(QStringLiteral("Data/Plugin/") + QLatin1String(kPluginRecordName));
    {   // the record a first start leaves
        TPluginHost host;
        host.Load(dir->filePath(QStringLiteral("Data/Plugin")));
    }
    for (auto _ : state) {
        if (firstStart) {
            state.PauseTiming();
            QFile::remove(record);
            state.ResumeTiming();
        }
        fw::bench::StartOnce(state, dir->path(), PluginViewOnly);
    }
}

void BM_StartWithoutPlugins(benchmark::State &state)
{
    Start(state, false, false);
}
BENCHMARK(BM_StartWithoutPlugins)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartWithOnePluginFirstStart(benchmark::State &state)
{
    Start(state, true, true);
}
BENCHMARK(BM_StartWithOnePluginFirstStart)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartWithOnePluginNextStart(benchmark::State &state)
{
    Start(state, true, false);
}
BENCHMARK(BM_StartWithOnePluginNextStart)->Unit(benchmark::kMillisecond)->Iterations(10);

// The check of the example plug-in in its own process, alone.
void BM_CheckApart(benchmark::State &state)
{
    fw::bench::EnsureBenchApplication();
    for (auto _ : state)
        if (CheckPluginApart(PluginCheckProgram(), QStringLiteral(FW_EXAMPLE_PLUGIN)).Kind != fw::TPluginVerdict::Passed)
            state.SkipWithError("the check refused the example plug-in");
}
BENCHMARK(BM_CheckApart)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
