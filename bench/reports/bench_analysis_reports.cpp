// Writing the analysis reports from a grade of 3,000 students in 30 classes: the unit report of
// the grade entry (30 test points, 60 items), the reflection report of 100 items and the term
// report (30 class rows, 60 items, 240 item rows). The chart pictures come ready-made.

#include "reports/term_report.h"
#include "reports/unit_report.h"

#include "../statistics/bench_loader_sheet.h"
#include "foundation/files.h"
#include "item_sheet_sample.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace fw;

namespace {

// Computed once, on first call, and shared by every report benchmark, so the 3,000-student exam is
// never built inside timing.
const TExam &Grade()
{
    static const TExam exam = bench::ComputedLoaderExam(3000, 30);
    return exam;
}

// The item analysis of `items` items answered by 300 students.
std::shared_ptr<TItemAnalysisResult> Items(int items)
{
    // The analysis message is discarded.
    QString message;
    return sample::AnalyseItems(sample::ItemScoreSheet(items, 300, 7), message);
}

// Fills a w × h image with one colour and PNG-encodes it in memory. Returns the bytes together
// with the size.
TReportPicture Picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(0xffeeddcc);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes, {w, h}};
}

// Numbers the stem from 1: Points("技能", 3) gives 技能1, 技能2, 技能3. With an empty stem it gives just
// "1" to "n".
QStringList Points(const QString &stem, int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("%1%2").arg(stem).arg(i + 1);
    return list;
}

// The first callable returns the folder when EnsurePrivateFolder succeeds and an empty string
// otherwise. The second accepts every URL. The third always returns the same name.
TWordExport Filler(const QString &folder)
{
    return TWordExport({[folder](QString *error) { return EnsurePrivateFolder(folder, error) ? folder : QString(); },
                        [](const QUrl &) { return true; }, [] { return QStringLiteral("李文"); }, {}});
}

// The grade of 3,000, the 60 items and the pictures.
template <class TInput>
void Common(TInput &in, const char *templateName)
{
    // A static in a function template exists once per instantiation. The unit input and the term
    // input therefore each analyse the 60 items once, on their first call.
    static const auto items = Items(60);
    in.TemplatePath = QStringLiteral(FW_TEMPLATE_DIR "/") + QString::fromUtf8(templateName);
    in.Exam = &Grade();
    in.SectionPicture = Picture(400, 280);
    in.Items = items.get();
    // Both curves receive the same 555 × 206 picture.
    in.DifficultyCurve = in.DiscriminationCurve = Picture(555, 206);
    // A fixed date keeps the output independent of the day the benchmark runs.
    in.Today = QDate(2026, 4, 20);
}

template <class TInput, class TWrite>
void Run(benchmark::State &state, const TInput &in, TWrite write)
{
    // One temporary folder serves all iterations. The export object is rebuilt inside timing on
    // every pass, and a failed write reports its error message.
    QTemporaryDir dir;
    TNullProgress progress;
    for (auto _ : state) {
        TWordExport word = Filler(dir.path());
        QString error;
        if (!write(word, in, progress, &error))
            state.SkipWithError(error.toStdString().c_str());
    }
}

void BM_UnitReportOfTheGrade(benchmark::State &state)
{
    TUnitReportInput in;
    Common(in, "UnitTestReport.docx");
    in.KnowledgePoints = Points(QStringLiteral("知识点"), 15);
    in.Skills = Points(QStringLiteral("技能"), 10);
    in.Methods = Points(QStringLiteral("思想方法"), 5);
    in.Entry = 0;
    in.Subject = 1;
    Run(state, in, WriteUnitReport);
}
BENCHMARK(BM_UnitReportOfTheGrade)->Unit(benchmark::kMillisecond);

void BM_ReflectionReportOf100Items(benchmark::State &state)
{
    // Holds the template path, 15 knowledge points, the test name and 100 labels "1" to "100" made
    // by Points with an empty stem.
    const TReflectionInput in{QStringLiteral(FW_TEMPLATE_DIR "/StudentTestReport.docx"),
                              Points(QStringLiteral("知识点"), 15), QStringLiteral("期末考试"), Points(QString(), 100)};
    Run(state, in, WriteReflectionReport);
}
BENCHMARK(BM_ReflectionReportOf100Items)->Unit(benchmark::kMillisecond);

void BM_TermReportOfTheGrade(benchmark::State &state)
{
    TTermReportInput in;
    Common(in, "TermTestReport.docx");
    in.KnowledgePoints = Points(QStringLiteral("知识点"), 30);
    in.SubjectText = QStringLiteral("数学");
    Run(state, in, WriteTermReport);
}
BENCHMARK(BM_TermReportOfTheGrade)->Unit(benchmark::kMillisecond);

} // namespace
