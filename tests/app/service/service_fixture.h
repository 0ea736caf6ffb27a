#pragma once
// The program's data module with the real web service over a temporary data folder, as the
// start-up builds it, and a client for its pages.

#include "app/web_adapter.h"
#include "scripted_prompt.h"
#include "shell/data_module.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fw::test {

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

// A connection to 127.0.0.1:port, close-on-exec; -1 when refused.
inline int Connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// The whole reply to "GET / HTTP/1.0" on 127.0.0.1:port, or empty.
inline QByteArray Get(int port)
{
    const int fd = Connect(port);
    if (fd < 0)
        return {};
    const char request[] = "GET / HTTP/1.0\r\n\r\n";
    ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
    QByteArray reply;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        reply.append(buffer, n);
    ::close(fd);
    return reply;
}

// The data module set up over a fresh data folder, with the real web service; the service
// starts on a free port.
struct TServiceProgram {
    int Argc = 1;
    char Name[5] = "test";
    char *Argv[2] = {Name, nullptr};
    QCoreApplication App{Argc, Argv};
    QTemporaryDir Dir;
    TScriptedPrompt Prompt;
    TBoxes Boxes;
    TdmMain Dm;

    bool Setup()
    {
        TShellEnvironment env;
        env.Prompt = &Prompt;
        env.Boxes = &Boxes;
        env.AppFolder = Dir.path();
        env.WebFactory = CreateWebService;
        if (!Dm.Setup(env))
            return false;
        Boxes.Port = QString::number(FreePort());   // after the settings have filled the box
        return true;
    }
    int Port() const { return Boxes.Port.toInt(); }
    bool Listening() const { return Dm.WebServer() && Dm.WebServer()->IsActive(); }
    ~TServiceProgram() { Dm.Shutdown(true); }
};

} // namespace fw::test
