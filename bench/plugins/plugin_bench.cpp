// "加载数据" in the plug-in view over the example plug-in and an answer of 100,000 rows (about
// 3 MB): the query that gets the marker, the one that gets the rows, the split and the list.

#include "foundation/prompt.h"
#include "plugins/ui/plugin_form.h"
#include "sqlite3/sqlite3_db.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace fw;

namespace {

class TQuietPrompt final : public IPrompt {
public:
    TMsgResult Show(TMsgKind, const QString &, TMsgButtons) override { return TMsgResult::OK; }
};

void BM_LoadList(benchmark::State &state)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_plugins";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);

    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("Data/Plugin")));
    const QString folder = dir.filePath(QStringLiteral("Data/Plugin"));
    QFile::copy(QStringLiteral(FW_EXAMPLE_PLUGIN), folder + QStringLiteral("/b.so"));
    const QString source = dir.filePath(QStringLiteral("big.db"));
    {
        TSQLite3DB db(source, QString(), 1000);
        db.Open();
        db.ExecSQL(QStringLiteral("create table s_report_main(reportno integer, reportname text)"));
        db.BeginTransaction();
        for (int i = 1; i <= 100000; ++i)
            db.ExecSQL(QStringLiteral("insert into s_report_main values(?, ?)"),
                       {i, QStringLiteral("报告%1-abcdefghijklmnop").arg(i)});
        db.Commit();
    }
    TQuietPrompt prompt;
    TfrmPlugin view(prompt, {});
    view.Host().Load(folder);
    view.Host().CurrentPlugin = 0;
    TDataPlugin &plugin = view.Host().Plugins()[0];
    plugin.Intf.SetConnection({QString(), source, QString(), QString(), QString()});
    int items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plugin.Intf.Connect();   // a new connection forgets the kept answer: both queries run
        state.ResumeTiming();
        view.ac_LoadExecute();
        items = view.selTest->count();
    }
    state.counters["items"] = items;
}
BENCHMARK(BM_LoadList)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
