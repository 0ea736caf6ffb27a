// The program's web service behind the start-up: started and stopped through the data module.

#include "app/web_adapter.h"
#include "scripted_prompt.h"
#include "shell/data_module.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace fw;

namespace {

class TBoxes final : public IServiceBoxes {
public:
    QString Port;
    bool Stopped = true;
    QString PortText() const override { return Port; }
    void SetPortText(const QString &text) override { Port = text; }
    QString SessionTimeoutText() const override { return QStringLiteral("60"); }
    void SetSessionTimeout(int) override {}
    QString TemplateText() const override { return QStringLiteral("Default"); }
    void SelectTemplate(const QString &) override {}
    void SetServiceUI(bool stopped) override { Stopped = stopped; }
    void SetConnectionCount(int) override {}
};

// The reply head of "GET /" on 127.0.0.1:port, or empty.
QByteArray Get(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray reply;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
        const char request[] = "GET / HTTP/1.0\r\n\r\n";
        ::send(fd, request, sizeof request - 1, 0);
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            reply.append(buffer, n);
    }
    ::close(fd);
    return reply.left(reply.indexOf("\r\n\r\n"));
}

} // namespace

TEST(WebAdapter, ServiceToolBarStartsAndStopsTheRealServer)
{
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    test::TScriptedPrompt prompt;
    TBoxes boxes;
    TdmMain dm;
    TShellEnvironment env;
    env.Prompt = &prompt;
    env.Boxes = &boxes;
    env.AppFolder = dir.path();
    env.WebFactory = CreateWebService;
    ASSERT_TRUE(dm.Setup(env));
    const int port = test::FreePort();
    boxes.Port = QString::number(port);
    ASSERT_TRUE(dm.ToggleService());
    ASSERT_TRUE(dm.WebServer()->IsActive()) << prompt.Last().toStdString();
    EXPECT_FALSE(boxes.Stopped);
    EXPECT_TRUE(Get(port).contains("Server: Brantwell Quillendor Server"));
    ASSERT_TRUE(dm.ToggleService());
    EXPECT_TRUE(boxes.Stopped);
    EXPECT_TRUE(Get(port).isEmpty());
    dm.Shutdown(true);
}
