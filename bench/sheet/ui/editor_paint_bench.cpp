// Repainting the table editor's grid over a 3,000 x 20 score sheet: one screenful of cells through
// the sheet's delegate, after a scroll (the time of one frame).

#include "bench_application.h"
#include "sheet/ui/editor_grid.h"
#include "sheet/ui/table_editor.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Built on the first call and kept in a function-local static, so every run of the benchmark
// paints the same 3,000-row sheet (header in row 0, students in rows 1 to 2,999) and its making
// stays out of the timing.
fw::TSheet &ScoreSheet()
{
    static fw::TSheet sheet = [] {
        fw::TSheet s;
        const QStringList head{"学号", "班级", "姓名", "性别"};
        for (int c = 0; c < 20; ++c)
            s.SetText(c, 0, c < 4 ? head[c] : QStringLiteral("科目%1~100").arg(c - 3));
        s.SetFill({0, 0, 19, 0}, 0xF1E4E4);
        // A fixed seed gives the same scores on every run, so frame times can be compared across
        // runs.
        std::mt19937 random(7);
        for (int r = 1; r < 3000; ++r) {
            s.SetText(0, r, QStringLiteral("2012%1").arg(r, 4, 10, QLatin1Char('0')));
            s.SetText(1, r, QStringLiteral("%1班").arg(r % 12 + 1));
            s.SetText(2, r, QStringLiteral("学生%1").arg(r));
            s.SetText(3, r, r % 2 ? QStringLiteral("男") : QStringLiteral("女"));
            for (int c = 4; c < 20; ++c)
                s.SetNumber(c, r, double(random() % 1000) / 10.0, QStringLiteral("0.##"));
        }
        s.SetBorders({0, 0, 19, 2999}, fw::TBorderSet::All, {fw::TLineStyle::Thin, fw::clSilver});
        return s;
    }();
    return sheet;
}

void BM_GridFrameAfterScroll(benchmark::State &state)
{
    fw::bench::EnsureBenchApplication();
    fw::TSheet &sheet = ScoreSheet();
    fw::TXLSheetDesigner editor(&sheet);
    editor.resize(1366, 768);
    editor.show();
    QApplication::processEvents();
    fw::TEditorGrid *grid = editor.Grid();
    QImage frame(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = grid->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        // Each frame moves 37 heights of row 0 further in scroll-bar units and wraps at the bar's
        // maximum; qMax(1, …) keeps the modulo off zero when the grid has nothing to scroll.
        value = (value + 37 * grid->rowHeight(0)) % qMax(1, bar->maximum());
        bar->setValue(value);
        // Rendering the viewport into an offscreen image times the painting of the visible cells,
        // not the display of the frame.
        grid->viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
    }
    // Rows that fit, by integer division, times 20 columns: a 600-pixel viewport with 20-pixel
    // rows gives 30 × 20 = 600 cells.
    state.counters["cells"] = double(grid->viewport()->height() / grid->rowHeight(1) * 20);
}
BENCHMARK(BM_GridFrameAfterScroll)->Unit(benchmark::kMillisecond);

} // namespace
