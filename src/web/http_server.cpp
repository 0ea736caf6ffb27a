#include "web/http_server.h"

#include "foundation/log.h"
#include "foundation/text_codec.h"
#include "web/browser_script.h"
#include "web/mime_table.h"
#include "web/web_service.h"

#include <QDate>
#include <QFile>
#include <QRandomGenerator>

#include <httplib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <climits>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fw {

std::atomic<int> ConnectionCount{0};

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWriteTimeoutMs = 5000;
constexpr int kPollSliceMs = 50;
const char kServerName[] = "Brantwell Quillendor Server";

// Waits for events on a socket; false on time-out or error.
bool WaitFor(int sock, short events, int timeoutMs)
{
    pollfd p{sock, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0;
    }
}

void AddressOf(const sockaddr_storage &a, std::string &ip, int &port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&a);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&a);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    }
    ip = text;
}

// One connection's socket with a read buffer; reads give up at the deadline of the current request.
class TSocketStream final : public httplib::Stream {
public:
    explicit TSocketStream(int sock) : sock_(sock) {}

    void StartRequest(int seconds) { deadline_ = Clock::now() + std::chrono::seconds(seconds); }
    bool HasBuffered() const { return off_ < size_; }

    bool is_readable() const override { return HasBuffered() || WaitFor(sock_, POLLIN, RemainingMs()); }
    bool is_writable() const override { return WaitFor(sock_, POLLOUT, kWriteTimeoutMs); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (!HasBuffered()) {
            if (!WaitFor(sock_, POLLIN, RemainingMs()))
                return -1;
            ssize_t n;
            do
                n = ::recv(sock_, buf_, sizeof buf_, 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0)
                return n;
            off_ = 0;
            size_ = size_t(n);
        }
        const size_t k = std::min(size, size_ - off_);
        std::memcpy(ptr, buf_ + off_, k);
        off_ += k;
        return ssize_t(k);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t n;
        do
            n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getpeername(sock_, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            AddressOf(a, ip, port);
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getsockname(sock_, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            AddressOf(a, ip, port);
    }
    socket_t socket() const override { return sock_; }

private:
    int RemainingMs() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        return left > 0 ? int(left) : 0;
    }

    int sock_;
    Clock::time_point deadline_ = Clock::now();
    char buf_[4096];
    size_t off_ = 0;
    size_t size_ = 0;
};

} // namespace

// The connection list, the pool server and its listening thread.
struct THttpSeverBase::Impl {
    class TPoolServer final : public httplib::Server {
    public:
        explicit TPoolServer(Impl &owner) : owner_(owner) {}
        int ListeningSocket() const { return svr_sock_; }

    private:
        bool process_and_close_socket(socket_t sock) override
        {
            bool ret = false;
            if (owner_.Enter(sock)) {
                // Headers and body go out in separate writes: no waiting for the peer's ACK.
                const int yes = 1;
                ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                TSocketStream stream(sock);
                int left = kKeepAliveRequests;
                int waitSeconds = kRequestSeconds;
                while (left > 0 && owner_.WaitForRequest(stream, waitSeconds)) {
                    stream.StartRequest(kRequestSeconds);
                    bool closed = false;
                    ret = process_request(stream, left == 1, closed, nullptr);
                    if (!ret || closed)
                        break;
                    --left;
                    waitSeconds = kKeepAliveSeconds;
                }
                owner_.Leave(sock);
            }
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
            return ret;
        }

        Impl &owner_;
    };

    explicit Impl(THttpSeverBase &o) : owner(o) {}

    // Registers a connection unless the server is stopping.
    bool Enter(int sock)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (stopping)
            return false;
        sockets.push_back(sock);
        Report(int(sockets.size()));
        return true;
    }
    void Leave(int sock)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::erase(sockets, sock);
        Report(int(sockets.size()));
    }
    // Under the lock, so counts arrive in order.
    void Report(int count)
    {
        ConnectionCount = count;
        if (owner.reportConnections_)
            emit owner.ConnectionCountChanged(count);
    }
    // Waits up to the time-out for the next request; false when none comes or the server stops.
    bool WaitForRequest(const TSocketStream &stream, int seconds)
    {
        if (stream.HasBuffered())
            return true;
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (!stopping) {
            if (WaitFor(stream.socket(), POLLIN, kPollSliceMs))
                return true;
            if (Clock::now() >= end)
                return false;
        }
        return false;
    }

    THttpSeverBase &owner;
    std::unique_ptr<TPoolServer> server;
    std::thread listener;
    std::mutex lock;
    std::vector<int> sockets;
    std::atomic<bool> stopping{false};
    QString host;
    int port = 0;
};

THttpSeverBase::THttpSeverBase(QObject *parent) : QObject(parent), d(std::make_unique<Impl>(*this)) {}

THttpSeverBase::~THttpSeverBase()
{
    StopListening();
}

bool THttpSeverBase::IsActive() const
{
    return d->server && d->server->is_running() && !d->stopping;
}

int THttpSeverBase::ListeningPort() const
{
    return IsActive() ? d->port : 0;
}

QStringList THttpSeverBase::Bindings() const
{
    if (!IsActive())
        return {};
    return {d->host + u':' + QString::number(d->port)};
}

bool THttpSeverBase::IsPortFree(const QString &address, int port)
{
    if (port < 0 || port > 65535)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    if (address.isEmpty()) {
        a.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr) != 1) {
        WriteToLog(QStringLiteral("IsPortFree: bad address ") + address);
        return false;
    }
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) {
        WriteToLog(QStringLiteral("IsPortFree: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int yes = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const bool free = ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    if (!free)
        WriteToLog(QStringLiteral("IsPortFree: port %1: ").arg(port) + QString::fromLocal8Bit(std::strerror(errno)));
    ::shutdown(s, SHUT_RDWR);
    ::close(s);
    return free;
}

bool THttpSeverBase::Listen(const QString &address, int port)
{
    StopListening();
    d->stopping = false;
    auto server = std::make_unique<Impl::TPoolServer>(*d);
    server->new_task_queue = [] { return new httplib::ThreadPool(kMaxConnections); };
    // SO_REUSEADDR only: a second server on the same port must find it taken.
    server->set_socket_options([](socket_t s) {
        const int yes = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Every reply, the library's own error replies included, names the server.
    server->set_default_headers({{"Server", kServerName}});
    server->set_payload_max_length(kMaxBodyBytes);
    server->set_keep_alive_max_count(kKeepAliveRequests);
    server->set_keep_alive_timeout(kKeepAliveSeconds);
    server->set_read_timeout(kRequestSeconds);
    server->set_write_timeout(kWriteTimeoutMs / 1000);
    server->set_exception_handler([this](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
        QString what = QStringLiteral("unknown exception");
        try {
            if (ep)
                std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            what = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
        ServerException(what);
        res.status = 500;
    });

    auto handle = [this](const httplib::Request &req, httplib::Response &res) {
        TWebRequest request;
        request.Method = QString::fromLatin1(req.method.c_str());
        const std::string_view target(req.target);
        const size_t q = target.find('?');
        request.Document = DecodeRequestPath(target.substr(0, q));
        if (q != std::string_view::npos)
            request.Params.AddEncoded(target.substr(q + 1));
        if (req.method == "POST"
            && req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
            request.Params.AddEncoded(req.body);
        TWebReply reply;
        try {
            CommandGet(request, reply);
        } catch (const std::exception &e) {
            ServerException(QString::fromLocal8Bit(e.what()));
            reply = TWebReply();
            reply.Status = 500;
        }
        res.status = reply.Status;
        if (!reply.ContentType.isEmpty())
            res.set_content(reply.Body.constData(), size_t(reply.Body.size()), reply.ContentType.constData());
        if (!reply.ContentDisposition.isEmpty())
            res.set_header("Content-Disposition", reply.ContentDisposition.constData());
    };
    server->set_pre_routing_handler([handle](const httplib::Request &req, httplib::Response &res) {
        if (req.method != "GET" && req.method != "HEAD")
            return httplib::Server::HandlerResponse::Unhandled;
        handle(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    server->Post(R"([\s\S]*)", handle);

    const std::string host = address.isEmpty() ? std::string("0.0.0.0") : address.toStdString();
    if (!server->bind_to_port(host, port)) {
        WriteToLog(QStringLiteral("HTTP server: cannot listen on %1:%2").arg(QString::fromStdString(host)).arg(port));
        return false;
    }
    const int sock = server->ListeningSocket();
    ::listen(sock, kListenQueue);
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    std::string ip;
    d->host = QString::fromStdString(host);
    d->port = port;
    if (::getsockname(sock, reinterpret_cast<sockaddr *>(&bound), &len) == 0)
        AddressOf(bound, ip, d->port);
    d->server = std::move(server);
    d->listener = std::thread([s = d->server.get()] { s->listen_after_bind(); });
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (!d->server->is_running() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return d->server->is_running();
}

void THttpSeverBase::StopListening()
{
    if (!d->server)
        return;
    d->stopping = true;
    d->server->stop();
    {
        std::lock_guard<std::mutex> guard(d->lock);
        for (auto it = d->sockets.rbegin(); it != d->sockets.rend(); ++it)
            ::shutdown(*it, SHUT_RDWR);
    }
    if (d->listener.joinable())
        d->listener.join();
    d->server.reset();
    d->port = 0;
}

// ---------------------------------------------------------------------------------------------

THttpServerQuillendor::THttpServerQuillendor(bool showConnections, TWebService *pages, IInputPrompt *prompt,
                                             QObject *parent)
    : THttpSeverBase(parent), pages_(pages), prompt_(prompt)
{
    reportConnections_ = showConnections;
}

THttpServerQuillendor::~THttpServerQuillendor()
{
    StopListening();
}

int THttpServerQuillendor::PortFromText(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 80;
}

int THttpServerQuillendor::TimeoutFromText(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 60;
}

void THttpServerQuillendor::SetBinding(const QString &address, int port, int sessionTimeoutMs)
{
    if (IsActive())
        return;
    if (!address.isEmpty())
        bindAddress_ = address;
    port_ = port;
    sessionTimeoutMs_ = sessionTimeoutMs;
}

namespace {
int RandomPort()
{
    return int(QRandomGenerator::global()->bounded(64512)) + 1024;
}
} // namespace

bool THttpServerQuillendor::Start(int port, int sessionTimeoutMinutes)
{
    while (!IsPortFree(QString(), port)) {
        if (!prompt_)
            return false;
        QString answer = QString::number(RandomPort());
        if (!prompt_->InputQuery(QStringLiteral("端口 %1 已被占用，请尝试使用新端口").arg(port),
                                 QStringLiteral("推荐端口 (1024-65535)"), answer))
            return false;
        answer = answer.trimmed();
        if (answer.isEmpty())
            continue;
        bool ok = false;
        int typed = answer.toInt(&ok);
        if (!ok)
            typed = -1;
        port = typed >= 1 && typed <= 65535 ? typed : RandomPort();
    }
    const qint64 ms = std::clamp<qint64>(qint64(sessionTimeoutMinutes) * 60000, 0, INT_MAX);
    // A running server stops first: its stop empties the script file and the pages change only
    // while nothing listens.
    if (IsActive())
        Stop();
    SetBinding(QString(), port, int(ms));
    try {
        WriteScriptFile(pages_->AppFolder());
        pages_->SetTemplate();
        pages_->Reload();
        if (!Listen(bindAddress_, port_))
            return false;
        port_ = ListeningPort();
        return IsActive();
    } catch (const std::exception &e) {
        WriteToLog(QStringLiteral("HTTP server start: ") + QString::fromLocal8Bit(e.what()));
        return false;
    }
}

bool THttpServerQuillendor::Stop()
{
    try {
        StopListening();
        bindAddress_.clear();
        ClearScriptFile(pages_->AppFolder());
    } catch (const std::exception &e) {
        WriteToLog(QStringLiteral("HTTP server stop: ") + QString::fromLocal8Bit(e.what()));
        return false;
    }
    return !IsActive();
}

void THttpServerQuillendor::ServerException(const QString &message)
{
    WriteToLog(message);
}

QString THttpServerQuillendor::FillPageHeader(const QString &text) const
{
    return TWebService::FillTemplate(
        text, {QStringLiteral("#顶部导航#"), QStringLiteral("#用户信息#")},
        {pages_->NavBarOffline(), QStringLiteral("<img src=\"offline.gif\" align=\"absmiddle\" Border=\"0\"> ")
                                      + QDate::currentDate().toString(QStringLiteral("yyyy年M月d日"))});
}

void THttpServerQuillendor::SendPage(TWebReply &reply, const QString &text, bool fillHeader, int status) const
{
    reply.Status = status;
    reply.ContentType = QByteArrayLiteral("text/html;charset=GB2312");
    reply.Body = ToGbkHtml(fillHeader ? FillPageHeader(text) : text);
}

void THttpServerQuillendor::NotFound(const TWebRequest &request, TWebReply &reply) const
{
    const QString body =
        QStringLiteral("<table width=100% height=100%><tr><td align=center valign=middle><table><tr><td>"
                       "<H1>HTTP 404 - 未找到文件</H1>您要查看的网页文件“")
        + HtmlEscape(request.Document)
        + QStringLiteral("”可能已被删除、名称已被更改，或者暂时不可用。</td></tr></table><br><br><br><br></td></tr></table>");
    SendPage(reply, WrapHtmlPage(QString::fromUtf16(kProductName), body), true, 404);
}

void THttpServerQuillendor::CommandGet(const TWebRequest &request, TWebReply &reply)
{
    const QString &doc = request.Document;
    const QString name =
        doc.isEmpty() || doc == QStringLiteral("/") || doc == QStringLiteral("\\") ? QStringLiteral("default.htm")
                                                                                  : doc.mid(1).toLower();
    auto is = [&name](const char *literal) { return name.compare(QLatin1String(literal), Qt::CaseInsensitive) == 0; };
    const TRequestParams &p = request.Params;

    if (is("default.htm") || is("default.html") || is("home.htm") || is("home.html") || is("testreport.htm")) {
        SendPage(reply, pages_->HomePage(), true);
    } else if (is("help.htm")) {
        SendPage(reply, pages_->HelpPage(), true);
    } else if (is("about.htm")) {
        SendPage(reply, pages_->AboutPage(), true);
    } else if (is("testlist.htm")) {
        SendPage(reply, pages_->TestListTemplate(), true);
    } else if (is("Get_TestList")) {
        SendPage(reply, pages_->TestListFragment(p.Value(QStringLiteral("Keyword")), p.IntValue(QStringLiteral("PageIndex"), 1), 30),
                 true);
    } else if (is("rawdata.htm")) {
        SendPage(reply, pages_->RawDataPage(p.IntValue(QStringLiteral("TestID"), 0)), true);
    } else if (is("gettable.htm")) {
        SendPage(reply,
                 pages_->GetTablePage(p.IntValue(QStringLiteral("TestID"), 0), p.IntValue(QStringLiteral("TableIndex"), 0),
                                      p.IntValue(QStringLiteral("ClassIndex"), 0), p.IntValue(QStringLiteral("SubjectIndex"), 0)),
                 true);
    } else if (is("App_Version") || is("App_GetExamList") || is("App_GetStudentStats")) {
        // The phone-app replies come with their own issue.
        reply.Status = 501;
        reply.ContentType = QByteArrayLiteral("text/plain;charset=GB2312");
        reply.Body = QByteArrayLiteral("not built yet");
    } else {
        const QString file = pages_->MapStaticFile(name);
        QFile f(file);
        if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) {
            NotFound(request, reply);
            return;
        }
        reply.Status = 200;
        reply.Body = f.readAll();
        reply.ContentType = MimeTypeForFile(file);
        if (reply.ContentType.startsWith("text/"))
            reply.ContentType += ";charset=GB2312";
        reply.ContentDisposition = QByteArrayLiteral("inline");
    }
}

} // namespace fw
