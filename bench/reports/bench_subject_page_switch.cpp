// A subject switch on the single-subject page, with the grids refreshed, for the grade entry of a
// computed exam of 3,000 students in 30 classes and 10 subjects.

#include "../statistics/bench_loader_sheet.h"
#include "bench_application.h"

#include "reports/ui/subject_stats_page.h"

#include <QApplication>
#include <QComboBox>

#include <benchmark/benchmark.h>

namespace {

void BM_SubjectSwitch(benchmark::State &state)
{
    fw::bench::EnsureBenchApplication();
    auto exam = std::make_shared<fw::TExam>(fw::bench::ComputedLoaderExam(3000, 30));
    fw::TSubjectStatsPage page;
    page.resize(1200, 760);
    page.show();
    page.Fill(exam);
    QApplication::processEvents();
    auto *subject = page.findChild<QComboBox *>(QStringLiteral("selStatsSubject"));
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % subject->count();
        subject->setCurrentIndex(next);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SubjectSwitch)->Unit(benchmark::kMillisecond);

} // namespace
