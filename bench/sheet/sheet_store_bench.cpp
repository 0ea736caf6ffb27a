// The cell store: time to fill sheets and the memory their cells take (bytes per cell, from the
// allocator's count of bytes in use), for a plain score-like sheet and for the 31 score tables of
// an exam of 3,000 students, 9 subjects and 30 classes (the generated exam of the score-table tests).

#include "exam_generator.h"
#include "foundation/prompt.h"
#include "statistics/score_sheet_exam.h"
#include "statistics/score_table.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>

using namespace fw;

namespace {

class TQuietPrompt final : public IPrompt {
public:
    TMsgResult Show(TMsgKind, const QString &, TMsgButtons) override { return TMsgResult::OK; }
};

std::size_t BytesInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A sheet of students: 4 text columns and 14 number columns under masks, a shaded name cell with
// side borders, coloured marks in one column, as the score tables look.
void FillScoreLike(TSheet &s, int rows)
{
    const QString mask = QStringLiteral("0.##");
    const QString names[] = {QStringLiteral("学号"), QStringLiteral("班级"), QStringLiteral("姓名"), QStringLiteral("性别")};
    s.SetColCount(18);
    s.SetRowCount(rows);
    for (int c = 0; c < 18; ++c)
        s.SetText(c, -1, c < 4 ? names[c] : QStringLiteral("语文"));
    for (int r = 0; r < rows; ++r) {
        s.SetNumber(17, r, r + 1, QStringLiteral("0"));
        for (int c = 13; c < 17; ++c)
            s.SetNumber(c, r, (r * 7 + c) % 1000 / 7.0, mask);
        s.CellAt(15, r).Font.Color = r % 3 ? clGreen : clRed;
        for (int c = 4; c < 13; ++c)
            s.SetNumber(c, r, (r * 13 + c * 5) % 300 / 2.0);
        s.SetText(0, r, names[r % 4]);
        s.SetText(1, r, names[(r + 1) % 4]);
        s.SetText(2, r, names[(r + 2) % 4]);
        s.SetText(3, r, names[(r + 3) % 4]);
        TCell &name = s.CellAt(2, r);
        name.Fill = TColor(0x40FF40 + (r % 200) * 0x100);
        name.Borders[sdLeft] = {TLineStyle::Thin, clSilver};
        name.Borders[sdRight] = {TLineStyle::Thin, clSilver};
    }
}

void BM_FillScoreLikeSheet(benchmark::State &state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        TSheet s;
        FillScoreLike(s, rows);
        benchmark::DoNotOptimize(s.RowCount());
    }
    const std::size_t before = BytesInUse();
    auto kept = std::make_unique<TSheet>();
    FillScoreLike(*kept, rows);
    const std::size_t after = BytesInUse();
    state.counters["bytes_per_cell"] = double(after - before) / (double(rows) * 18);
}
BENCHMARK(BM_FillScoreLikeSheet)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

std::vector<std::unique_ptr<TSheet>> AllTables(const TExam &exam, const TSheet &data)
{
    std::vector<std::unique_ptr<TSheet>> tables;
    for (const TExamClass &entry : exam.Classes) {
        auto table = std::make_unique<TSheet>();
        FillScoreTable(*table, entry.Stats, exam.Header[1], true, &data);
        tables.push_back(std::move(table));
    }
    return tables;
}

void BM_AllScoreTables(benchmark::State &state)
{
    TSheet sheet = test::GeneratedExamSheet(int(state.range(0)), 30);
    TQuietPrompt prompt;
    ComputeMode = 0;
    TExam exam;
    if (!ParseDataSheet(sheet, exam, prompt, {}, {})) {
        state.SkipWithError("sheet refused");
        return;
    }
    exam.Compute();
    for (auto _ : state) {
        auto tables = AllTables(exam, sheet);
        benchmark::DoNotOptimize(tables.back()->RowCount());
    }
    const std::size_t before = BytesInUse();
    auto kept = AllTables(exam, sheet);
    const std::size_t after = BytesInUse();
    double cells = 0, formats = 0;
    for (const auto &t : kept) {
        cells += double(t->RowCount()) * t->ColCount();
        formats += t->StyleCount();
    }
    state.counters["formats"] = formats;
    state.counters["tables"] = double(kept.size());
    state.counters["cells"] = cells;
    state.counters["MB"] = double(after - before) / 1e6;
    state.counters["bytes_per_cell"] = double(after - before) / cells;
}
BENCHMARK(BM_AllScoreTables)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace
