// The single-subject page's two sheets for the grade entry of a computed exam of 3,000 students
// in 30 classes and 10 subjects.

#include "bench_loader_sheet.h"

#include "statistics/subject_page.h"

#include <benchmark/benchmark.h>

namespace {

// The computed exam is built on first use and shared by the three benchmarks below, so its parse
// and compute stay outside the timing.
const fw::TExam &Exam()
{
    static const fw::TExam exam = fw::bench::ComputedLoaderExam(3000, 30);
    return exam;
}

void BM_SheetSubject(benchmark::State &state)
{
    const fw::TExam &exam = Exam();
    // The output sheet is declared once, so each run rebuilds into the same sheet rather than a
    // fresh one.
    fw::TSheet subject;
    for (auto _ : state) {
        fw::BuildSubjectSheet(exam, 0, 1, subject);
        benchmark::DoNotOptimize(subject.RowCount());
    }
}
BENCHMARK(BM_SheetSubject)->Unit(benchmark::kMillisecond);

void BM_SheetStemLeaf(benchmark::State &state)
{
    const fw::TExam &exam = Exam();
    fw::TSheet stems;
    for (auto _ : state) {
        fw::BuildStemLeafSheet(exam, 0, 1, 300, stems);
        benchmark::DoNotOptimize(stems.RowCount());
    }
}
BENCHMARK(BM_SheetStemLeaf)->Unit(benchmark::kMillisecond);

// Both sheets are built in sequence, to compare against the sum of the two separate benchmarks.
void BM_SubjectSheets(benchmark::State &state)
{
    const fw::TExam &exam = Exam();
    fw::TSheet subject, stems;
    for (auto _ : state) {
        fw::BuildSubjectSheet(exam, 0, 1, subject);
        fw::BuildStemLeafSheet(exam, 0, 1, 300, stems);
        benchmark::DoNotOptimize(subject.RowCount() + stems.RowCount());
    }
}
BENCHMARK(BM_SubjectSheets)->Unit(benchmark::kMillisecond);

} // namespace
