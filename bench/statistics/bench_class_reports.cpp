// The class comparison window's tables and reports on a computed exam of 3,000 students in 30
// classes and 10 subjects.

#include "bench_loader_sheet.h"

#include "statistics/class_comparison.h"
#include "statistics/class_summary.h"
#include "statistics/student_report.h"
#include "statistics/subject_report.h"
#include "statistics/teacher_setup.h"
#include "statistics/score_sheet_exam.h"

#include <benchmark/benchmark.h>

namespace {

const fw::TExam &BigExam()
{
    static fw::TExam exam = [] {
        fw::TExam e = fw::bench::ComputedLoaderExam(3000, 30);
        // A teacher for every two classes of each subject.
        for (std::size_t c = 1; c < e.Classes.size(); ++c)
            for (fw::TSubject &s : e.Classes[c].Stats.Subjects)
                s.Teacher = s.Name + fw::FormatGeneral(double(c / 2));
        return e;
    }();
    return exam;
}

// Every subject table, the total's table and "学科综合".
void BM_ComparisonTables(benchmark::State &state)
{
    const fw::TExam &exam = BigExam();
    fw::TSheet sheet;
    fw::SetUpComparisonSheet(sheet);
    for (auto _ : state) {
        for (int tab = 0; tab <= exam.SubjectCount; ++tab)
            fw::RebuildComparisonSheet(sheet, exam, tab);
        const fw::TSheet all = fw::AllSubjectsReport(sheet, exam);
        benchmark::DoNotOptimize(all.RowCount());
    }
}
BENCHMARK(BM_ComparisonTables)->Unit(benchmark::kMillisecond);

// "班级综合", every top-N entry (60 rank sections) and "教师综合".
void BM_SummaryReports(benchmark::State &state)
{
    const fw::TExam &exam = BigExam();
    fw::TSheet settings;
    fw::SetUpComparisonSheet(settings);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fw::ClassSummarySheet(settings, exam).RowCount());
        for (int k = 0; k < int(exam.RankSectionLabels.size()); ++k)
            benchmark::DoNotOptimize(fw::TopNSheet(settings, exam, k).RowCount());
        benchmark::DoNotOptimize(fw::TeacherSummarySheet(settings, exam).RowCount());
    }
    state.counters["topN"] = double(exam.RankSectionLabels.size());
}
BENCHMARK(BM_SummaryReports)->Unit(benchmark::kMillisecond);

// The teacher sheet written into a copy of the exam.
void BM_ApplyTeacherSheet(benchmark::State &state)
{
    const fw::TExam &exam = BigExam();
    fw::TSheet sheet;
    fw::FillTeacherSheet(sheet, &exam);
    for (auto _ : state)
        benchmark::DoNotOptimize(fw::ApplyTeacherSheet(sheet, exam)->ID);
}
BENCHMARK(BM_ApplyTeacherSheet)->Unit(benchmark::kMillisecond);

// The subject report's three sheets for the grade's first subject of 150 (3,000 students).
void BM_SubjectSheets(benchmark::State &state)
{
    const fw::TExam &exam = BigExam();
    fw::TSheet scores, sections, leaves;
    for (auto _ : state) {
        fw::BuildSubjectScores(scores, exam, 0, 0);
        fw::BuildSubjectSections(sections, exam, 0, 0, {});
        fw::BuildSubjectStemLeaf(leaves, exam, 0, 0);
        benchmark::DoNotOptimize(sections.RowCount());
    }
}
BENCHMARK(BM_SubjectSheets)->Unit(benchmark::kMillisecond);

// The student sheet for every student of the grade, one after another.
void BM_EveryStudentSheet(benchmark::State &state)
{
    const fw::TExam &exam = BigExam();
    const fw::TGeneralStats &grade = exam.Classes[0].Stats;
    fw::TSheet sheet;
    for (auto _ : state) {
        for (const fw::TScore &s : grade.Students) {
            const fw::TStudentKey key{s, s.Info.value(grade.NumberColumn), s.Info.value(grade.ClassColumn),
                                      s.Info.value(grade.NameColumn)};
            fw::BuildStudentSheet(sheet, exam, key);
        }
        benchmark::DoNotOptimize(sheet.RowCount());
    }
    state.counters["students"] = double(grade.Students.size());
    state.counters["perStudent"] = benchmark::Counter(double(grade.Students.size()),
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EveryStudentSheet)->Unit(benchmark::kMillisecond);

} // namespace
