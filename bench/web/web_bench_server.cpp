// Serves the web pages from a data folder until interrupted, for load tests and browser checks.
#include "web/http_server.h"
#include "web/web_service.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A usage error ends with 2, and a server that cannot start ends with 1.
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <data folder> <port> <templates folder>\n", argv[0]);
        return 2;
    }
    fw::TFolderTemplateSource source(QString::fromLocal8Bit(argv[3]));
    fw::TWebService pages(QString::fromLocal8Bit(argv[1]), QStringLiteral("Default"), &source);
    fw::THttpServerQuillendor server(false, &pages, nullptr);
    // The port is parsed with toInt, which gives 0 for text that is not a number, and 60 is the
    // session timeout in minutes.
    if (!server.Start(QString::fromLocal8Bit(argv[2]).toInt(), 60)) {
        std::fprintf(stderr, "cannot start\n");
        return 1;
    }
    std::printf("listening on %d\n", server.Port());
    std::fflush(stdout);
    // Either signal only ends the event loop, so Stop still runs before main returns.
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    const int rc = app.exec();
    server.Stop();
    return rc;
}
