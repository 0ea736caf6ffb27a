// Score-table pages of a 3,000-student exam of 30 classes and six subjects: building the page text
// and the whole dispatch (with GBK encoding). With "--serve <port> <data folder>" it serves the
// pages instead while a second thread keeps computing and publishing the exam anew, for wrk; a
// score sheet given as a CSV file ("--serve <port> <data folder> <sheet.csv>") replaces the big exam.
// Also the phone app's student reply and the pinyin initials of names.
#include "../../tests/web/page_html_fixture.h"
#include "statistics/exam.h"
#include "web/http_server.h"
#include "web/pinyin.h"
#include "web/web_service.h"
#include "foundation/text_codec.h"
#include "foundation/text_routines.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <csignal>
#include <map>
#include <cstdio>
#include <random>
#include <thread>

namespace {

constexpr int kStudents = 3000;
constexpr int kClasses = 30;

// A score sheet of 100 students a class, one exam name per variant.
std::vector<QStringList> BigSheet(int variant)
{
    std::mt19937 random(20260420u + unsigned(variant));
    std::normal_distribution<double> score(0.65, 0.18);
    const double full[] = {150, 150, 150, 100, 100, 100};
    std::vector<QStringList> sheet = {{QStringLiteral("高三第%1次模拟考试").arg(variant + 1)},
                                      QStringLiteral("学号,班级,姓名,性别,语文~150,数学~150,英语~150,物理~100,化学~100,生物~100")
                                          .split(u',')};
    for (int i = 0; i < kStudents; ++i) {
        QStringList row = {QString::number(2026000 + i), QStringLiteral("%1班").arg(i % kClasses + 1),
                           QStringLiteral("学生%1").arg(i), i % 2 ? QStringLiteral("男") : QStringLiteral("女")};
        for (double f : full) {
            const double s = std::clamp(std::round(score(random) * f * 2) / 2, 0.0, f);
            row << (i % 97 == 5 ? QString() : QString::number(s));
        }
        sheet.push_back(row);
    }
    return sheet;
}

struct TSetup {
    QTemporaryDir dir;
    fw::TFolderTemplateSource source{QStringLiteral(FW_SOURCE_DIR "/resources/web/pages")};
    std::unique_ptr<fw::TWebService> pages;
    std::unique_ptr<fw::THttpServerQuillendor> server;
    explicit TSetup(const QString &folder)
    {
        pages = std::make_unique<fw::TWebService>(folder + u'/', QStringLiteral("Default"), &source);
        pages->SetTemplate();
        pages->Reload();
        server = std::make_unique<fw::THttpServerQuillendor>(false, pages.get(), nullptr);
        fw::SetCurrentExam(fwtest::ComputedExam(BigSheet(0)));
    }
};

TSetup &Setup()
{
    static QTemporaryDir dir;
    static TSetup setup(dir.path());
    return setup;
}

void BM_ScoreTablePage(benchmark::State &state)
{
    const int classIndex = int(state.range(0));
    const fw::TWebService &pages = *Setup().pages;
    qsizetype size = 0;
    for (auto _ : state) {
        const QString page = pages.GetTablePage(0, 2, classIndex, 0);
        size = page.size();
        benchmark::DoNotOptimize(page.constData());
    }
    state.counters["chars"] = double(size);
}

void BM_DataSourcePage(benchmark::State &state)
{
    const fw::TWebService &pages = *Setup().pages;
    for (auto _ : state) {
        const QString page = pages.GetTablePage(0, 1, 0, 0);
        benchmark::DoNotOptimize(page.constData());
    }
}

fw::TWebRequest TableRequest(long long classIndex)
{
    fw::TWebRequest request;
    request.Method = QStringLiteral("GET");
    request.Document = QStringLiteral("/gettable.htm");
    request.Params.AddEncoded("TableIndex=2&ClassIndex=" + std::to_string(classIndex));
    return request;
}

// The request as the server handles it: dispatch, header fill and GBK encoding (after the first
// request, the body the server keeps for the published exam).
void BM_ScoreTableDispatch(benchmark::State &state)
{
    const fw::TWebRequest request = TableRequest(state.range(0));
    qsizetype bytes = 0;
    for (auto _ : state) {
        fw::TWebReply reply;
        Setup().server->CommandGet(request, reply);
        bytes = reply.Body.size();
        benchmark::DoNotOptimize(reply.Body.constData());
    }
    state.counters["bytes"] = double(bytes);
}

// The first request after each publication: two exams published by turns.
void BM_ScoreTableDispatchAfterPublish(benchmark::State &state)
{
    const fw::TWebRequest request = TableRequest(state.range(0));
    Setup();
    const std::shared_ptr<const fw::TExam> exams[] = {fw::CurrentExam(), fwtest::ComputedExam(BigSheet(1))};
    int turn = 0;
    for (auto _ : state) {
        fw::SetCurrentExam(exams[++turn % 2]);
        fw::TWebReply reply;
        Setup().server->CommandGet(request, reply);
        benchmark::DoNotOptimize(reply.Body.constData());
    }
    fw::SetCurrentExam(exams[0]);
}

// The header fill of a page (two keys over the whole page) and its GBK encoding, one class page
// (range 1) or all classes (-1); the key-by-key replacement is the fill as it was.
const QString &PageText(int classIndex)
{
    static std::map<int, QString> pages;
    QString &page = pages[classIndex];
    if (page.isEmpty())
        page = Setup().pages->GetTablePage(0, 2, classIndex, 0);
    return page;
}

const QStringList kHeaderKeys = {QStringLiteral("#顶部导航#"), QStringLiteral("#用户信息#")};

void BM_FillHeader(benchmark::State &state)
{
    const QString &page = PageText(int(state.range(0)));
    const QStringList values = {Setup().pages->NavBarOffline(), QStringLiteral("<img src=\"offline.gif\"> 2026年4月1日")};
    for (auto _ : state)
        benchmark::DoNotOptimize(fw::TWebService::FillTemplate(page, kHeaderKeys, values).constData());
}

void BM_FillHeaderKeyByKey(benchmark::State &state)
{
    const QString &page = PageText(int(state.range(0)));
    const QStringList values = {Setup().pages->NavBarOffline(), QStringLiteral("<img src=\"offline.gif\"> 2026年4月1日")};
    for (auto _ : state) {
        QString out = page;
        for (qsizetype i = 0; i < kHeaderKeys.size(); ++i)
            fw::ReplaceAllFast(out, kHeaderKeys[i], values[i]);
        benchmark::DoNotOptimize(out.constData());
    }
}

void BM_EncodeGbkPage(benchmark::State &state)
{
    const QString &page = PageText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(fw::ToGbkHtml(page).constData());
}

// The phone app's student reply for the student the walk reaches last (the highest total).
void BM_AppStudentStats(benchmark::State &state)
{
    const fw::TWebService &pages = *Setup().pages;
    const auto exam = fw::CurrentExam();
    const fw::TGeneralStats &grade = exam->Classes[0].Stats;
    const QString number = grade.Students.front().Info[grade.NumberColumn];
    const QString name = grade.Students.front().Info[grade.NameColumn];
    qsizetype size = 0;
    for (auto _ : state) {
        const QString reply = pages.AppStudentStatsJson(0, number, name, false);
        size = reply.size();
        benchmark::DoNotOptimize(reply.constData());
    }
    state.counters["chars"] = double(size);
}

// Initials of 100,000 names of two or three common characters, in GBK.
void BM_NameInitials(benchmark::State &state)
{
    const QString common = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤明华英文芳军平静丽强磊洋艳勇杰娟涛超秀霞");
    std::mt19937 random(7);
    std::vector<QByteArray> names;
    for (int i = 0; i < 100000; ++i) {
        QString name;
        for (int k = 0, n = 2 + int(random() % 2); k < n; ++k)
            name += common[qsizetype(random() % unsigned(common.size()))];
        names.push_back(fw::GbkCharacters(name));
    }
    for (auto _ : state)
        for (const QByteArray &gbk : names)
            benchmark::DoNotOptimize(fw::GbkToPinyin(gbk, fw::pyKeepOthers, 20));
    state.SetItemsProcessed(state.iterations() * qint64(names.size()));
}

// Serves until interrupted while the exam is computed and published again and again.
int Serve(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s --serve <port> <data folder> [sheet.csv]\n", argv[0]);
        return 2;
    }
    QDir().mkpath(QString::fromLocal8Bit(argv[3]) + QStringLiteral("/Web/Template/Default"));
    TSetup setup(QString::fromLocal8Bit(argv[3]));
    std::vector<QStringList> sheets[] = {BigSheet(0), BigSheet(1)};
    if (argc > 4)
        sheets[0] = sheets[1] = fw::sample::ReadCsv(QString::fromLocal8Bit(argv[4]));
    if (!setup.server->Start(QString::fromLocal8Bit(argv[2]).toInt(), 60)) {
        std::fprintf(stderr, "cannot start\n");
        return 1;
    }
    std::atomic<bool> stop{false};
    std::atomic<int> published{0};
    std::thread recompute([&] {
        for (int i = 1; !stop; ++i) {
            fw::SetCurrentExam(fwtest::ComputedExam(sheets[i % 2]));
            ++published;
        }
    });
    std::printf("listening on %d\n", setup.server->Port());
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    const int rc = app.exec();
    stop = true;
    recompute.join();
    setup.server->Stop();
    std::printf("exams published: %d\n", published.load());
    return rc;
}

} // namespace

BENCHMARK(BM_ScoreTablePage)->Arg(-1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSourcePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScoreTableDispatch)->Arg(-1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScoreTableDispatchAfterPublish)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillHeader)->Arg(-1)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillHeaderKeyByKey)->Arg(-1)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeGbkPage)->Arg(-1)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppStudentStats)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameInitials)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "--serve")
        return Serve(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
