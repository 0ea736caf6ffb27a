// Request dispatch without the network: the home page (template fill and GBK encoding) and a
// static file (path confinement and case-insensitive look-up).
#include "web/http_server.h"
#include "web/web_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Built once and shared by the three benchmarks: a temporary data folder holding only the default
// template's logo, a page builder over the source tree's page templates, and a server over that
// builder.
struct TSetup {
    QTemporaryDir dir;
    fw::TFolderTemplateSource source{QStringLiteral(FW_SOURCE_DIR "/resources/web/pages")};
    std::unique_ptr<fw::TWebService> pages;
    std::unique_ptr<fw::THttpServerQuillendor> server;
    TSetup()
    {
        const QString web = dir.path() + QStringLiteral("/Web/Template/Default/");
        QDir().mkpath(web);
        QFile::copy(QStringLiteral(FW_SOURCE_DIR "/resources/web/Web/Template/Default/Logo.gif"), web + "Logo.gif");
        pages = std::make_unique<fw::TWebService>(dir.path() + u'/', QStringLiteral("Default"), &source);
        pages->SetTemplate();
        pages->Reload();
        server = std::make_unique<fw::THttpServerQuillendor>(false, pages.get(), nullptr);
    }
};

TSetup &Setup()
{
    // A function-local static is made on the first call, and the first call is inside the first
    // benchmark's loop, so that benchmark's first iteration also pays for the setup.
    static TSetup setup;
    return setup;
}

void Dispatch(benchmark::State &state, const char *document)
{
    // The request is built once outside the timed loop, while each iteration gets a fresh reply so
    // no body carries over between dispatches.
    fw::TWebRequest request;
    request.Method = QStringLiteral("GET");
    request.Document = QString::fromUtf8(document);
    for (auto _ : state) {
        fw::TWebReply reply;
        Setup().server->CommandGet(request, reply);
        // Handing the body's buffer to DoNotOptimize keeps the compiler from dropping the dispatch
        // as unused work.
        benchmark::DoNotOptimize(reply.Body.data());
    }
}

void BM_HomePage(benchmark::State &state) { Dispatch(state, "/"); }
// The lower-case name is requested although the copied file is Logo.gif.
void BM_StaticFile(benchmark::State &state) { Dispatch(state, "/logo.gif"); }
// This path climbs out of the data folder, so the timing covers only the rejection.
void BM_NotFound(benchmark::State &state) { Dispatch(state, "/../Config.ini"); }

} // namespace

BENCHMARK(BM_HomePage);
BENCHMARK(BM_StaticFile);
BENCHMARK(BM_NotFound);
