#pragma once
// Helpers of the web tests: a free loopback port, a raw HTTP exchange, a temporary data folder.

#include "../child_wait.h"
#include "../free_port.h"
#include "web/web_service.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace fwtest {

// A connected socket to 127.0.0.1:port, or -1; from another loopback address when one is given
// (a client on another machine, as the server sees it).
inline int Connect(int port, const char *from = nullptr)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        if (::bind(s, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
            ::close(s);
            return -1;
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    timeval tv{fw::test::kWaitLimitMs / 1000, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return s;
}

inline bool SendAll(int s, const std::string &text)
{
    size_t off = 0;
    while (off < text.size()) {
        const ssize_t n = ::send(s, text.data() + off, text.size() - off, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        off += size_t(n);
    }
    return true;
}

inline QByteArray ReadToEnd(int s)
{
    QByteArray all;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        all.append(buf, n);
    }
    return all;
}

struct TReply {
    int Status = 0;
    QHash<QByteArray, QByteArray> Headers;   // names lower-cased
    int ServerHeaders = 0;                    // how many "Server" lines
    QByteArray Body;
};

inline TReply ParseReply(const QByteArray &raw)
{
    TReply r;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return r;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.Status = first.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0 && lines[i].left(colon).trimmed().toLower() == "server")
            ++r.ServerHeaders;
        if (colon > 0)
            r.Headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    r.Body = raw.mid(end + 4);
    return r;
}

// Reads one reply with a Content-Length from a connection that stays open.
inline TReply ReadOneReply(int s)
{
    QByteArray raw;
    char buf[8192];
    for (;;) {
        const qsizetype end = raw.indexOf("\r\n\r\n");
        if (end >= 0) {
            const TReply head = ParseReply(raw);
            if (head.Body.size() >= head.Headers.value("content-length").toInt())
                return head;
        }
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0)
            return ParseReply(raw);
        raw.append(buf, n);
    }
}

// One request on a fresh connection ("Connection: close"); the target is sent exactly as given.
inline TReply Request(int port, const std::string &target, const std::string &method = "GET",
                      const std::string &extraHeaders = {}, const std::string &body = {})
{
    const int s = Connect(port);
    if (s < 0)
        return {};
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders;
    if (!body.empty() || method == "POST")
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "\r\n" + body;
    SendAll(s, text);
    const QByteArray raw = ReadToEnd(s);
    ::close(s);
    return ParseReply(raw);
}

inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Templates given in the test.
class TMapTemplateSource final : public fw::ITemplateSource {
public:
    QHash<QString, QString> Files;
    QString LoadTemplate(const QString &, const QString &fileName) override { return Files.value(fileName); }
};

// The content frame and the help frame, small enough to read in a test.
inline void AddSmallTemplates(TMapTemplateSource &source)
{
    source.Files[QStringLiteral("RawData.htm")] =
        QStringLiteral("<html><title>#标题#</title><body>#顶部导航#|#用户信息#|<b>#子标题#</b>|#内容#</body></html>");
    source.Files[QStringLiteral("Help.htm")] = QStringLiteral("<html><title>#标题#</title><body>#顶部导航#|#内容#</body></html>");
    source.Files[QStringLiteral("About.htm")] = QStringLiteral("<title>#标题#</title>#用户信息#");
    source.Files[QStringLiteral("TestList.htm")] = QStringLiteral("<title>#标题#</title>#顶部导航#<div id=\"TestList\"></div>");
}

} // namespace fwtest
