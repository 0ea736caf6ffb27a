// The reference-table views: creating them with their sheets (the program does it at start) and
// one look-up with its highlight.

#include "tables/ui/critical_table_view.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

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

class TSilentPrompt final : public fw::IPrompt {
public:
    fw::TMsgResult Show(fw::TMsgKind, const QString &, fw::TMsgButtons) override { return fw::TMsgResult::OK; }
};

class TNullClipboard final : public fw::ITextClipboard {
public:
    QString Text() const override { return FText; }
    void SetText(const QString &text) override { FText = text; }

private:
    QString FText;
};

const char *const kCriticalViews[] = {"frmTDistribution", "frmFCheck", "frmCC", "frmGCC", "frmX2", "frmFmax", "frmq",
                                      "frmkw", "frmDCC", "frmSGCC", "frmRST", "frmSignTest", "frmSGT"};

void BM_CreateCriticalTableViews(benchmark::State &state)
{
    EnsureApp();
    TSilentPrompt prompt;
    TNullClipboard clipboard;
    for (auto _ : state) {
        QWidget parent;
        for (const char *name : kCriticalViews)
            benchmark::DoNotOptimize(fw::CreateCriticalTableView(QLatin1String(name), prompt, &parent, clipboard));
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateCriticalTableViews)->Unit(benchmark::kMillisecond);

// Alternating denominators so every look-up moves the mark.
void BM_FLookupWithHighlight(benchmark::State &state)
{
    EnsureApp();
    TSilentPrompt prompt;
    TNullClipboard clipboard;
    QWidget parent;
    std::unique_ptr<fw::TCriticalTableView> view(fw::CreateCriticalTableView(QStringLiteral("frmFCheck"), prompt, &parent, clipboard));
    view->resize(900, 700);
    view->show();
    view->Key("seldf2")->setEditText(QStringLiteral("10"));
    bool flip = false;
    for (auto _ : state) {
        view->Key("seldf1")->setEditText(flip ? QStringLiteral("1000") : QStringLiteral("∞"));
        flip = !flip;
    }
}
BENCHMARK(BM_FLookupWithHighlight)->Unit(benchmark::kMicrosecond);

} // namespace
