// The picker on a large test: its three trees loaded and shown, and "加载全部" on them.
// The test has 10 chapters x 8 sections x 6 points of knowledge (490 nodes), 60 skills and 30
// methods, in a keyed TestPoint.db.

#include "bench_application.h"
#include "foundation/prompt.h"
#include "reports/ui/test_point_picker.h"
#include "storage/test_point_db.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace fw;

namespace {

// Answers OK to every prompt, so no message box blocks the picker.
class TOk final : public IPrompt {
public:
    TMsgResult Show(TMsgKind, const QString &, TMsgButtons) override { return TMsgResult::OK; }
};

// Ids are handed out in sequence. Chapter 1 gets id 1, its first section gets 2, that section's
// points get 3 to 8, the next section gets 9, and so on. Each chapter uses 1 + 8 × 7 = 57 ids, so
// the last id is 570. The second field is the parent: 0 for a chapter, the chapter's id for a
// section, the section's id for a point.
TTestPointCatalogue LargeCatalogue()
{
    TTestPointCatalogue c;
    c.Grades = {{9, "初三"}};
    c.Subjects = {{5, "化学"}};
    c.Tests = {{1, "大单元", 5, 9, 1}};
    int id = 1;
    for (int a = 0; a < 10; ++a) {
        const int chapter = id++;
        c.KPoints.push_back({chapter, 0, 1, QStringLiteral("第%1章 物质的变化与性质").arg(a + 1), a});
        for (int b = 0; b < 8; ++b) {
            const int section = id++;
            c.KPoints.push_back({section, chapter, 1, QStringLiteral("第%1节 化学反应的基本类型").arg(b + 1), b});
            for (int p = 0; p < 6; ++p, ++id)
                c.KPoints.push_back({id, section, 1, QStringLiteral("认识化合反应、分解反应、置换反应和复分解反应 %1").arg(p), p});
        }
    }
    // Skills 1 to 10 have parent 0. Later skills map to (i - 1) % 10 + 1, so 11 goes under 1, 25
    // under 5 and 60 under 10.
    for (int i = 1; i <= 60; ++i)
        c.TPoints.push_back({i, i > 10 ? (i - 1) % 10 + 1 : 0, 1, QStringLiteral("能用化学方程式表示反应 %1").arg(i), i});
    // All 30 methods have parent 0.
    for (int i = 1; i <= 30; ++i)
        c.SPoints.push_back({i, 0, 1, QStringLiteral("守恒思想 %1").arg(i), i});
    return c;
}

// Declaration order matters. Dir comes before the database inside it, and DB and Prompt come
// before the Picker that receives them, so the Picker is destroyed first.
struct TBench {
    QTemporaryDir Dir;
    std::unique_ptr<TDBTestPoint> DB;
    TOk Prompt;
    std::unique_ptr<TTestPointPicker> Picker;
    TBench()
    {
        // The application must exist before any widget is created.
        bench::EnsureBenchApplication();
        DB = std::make_unique<TDBTestPoint>(Dir.filePath("TestPoint.db"), QStringLiteral("key"));
        DB->CreateDatabase(LargeCatalogue());
        Picker = std::make_unique<TTestPointPicker>(TPickerKind::Unit, DB.get(), Prompt);
        Picker->resize(900, 500);
        Picker->show();
        Picker->FillLists();
        // Processing pending events here keeps the first show and layout out of the first timed
        // pass.
        QApplication::processEvents();
    }
};

void BM_LoadPointTrees(benchmark::State &state)
{
    TBench b;
    for (auto _ : state) {
        // Events are processed inside timing, so the repaint of the reloaded trees is counted.
        b.Picker->LoadPointTrees();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_LoadPointTrees)->Unit(benchmark::kMillisecond);

void BM_LoadAll(benchmark::State &state)
{
    TBench b;
    for (auto _ : state) {
        b.Picker->btnLoadAllTreeDataClick();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond);

} // namespace
