/*
 * Runs an HTTP/1.x server: one network thread drives an Asio io_context that accepts sockets,
 * reads and parses requests with Beast and writes replies, while a thread pool runs the page
 * handlers. Each request is first offered to ReadyReply on the network thread; if that gives no
 * reply it goes to the pool, where CommandGet builds it, and the bytes are posted back to the
 * network thread to be written. The connection list, the per-address counts and the TConnection
 * objects are used only on the network thread; other threads see running, gone_ and
 * ConnectionCount, which are atomic. StopListening closes every connection on the network thread
 * before joining the threads and freeing the io_context. The derived server maps paths to
 * TWebService pages, app replies and static files, and caches table pages.
 */
#include "web/http_server.h"
#include "foundation/private_files.h"

#include "foundation/log.h"
#include "foundation/text_codec.h"
#include "statistics/exam.h"
#include "web/app_replies.h"
#include "web/browser_script.h"
#include "web/mime_table.h"
#include "web/web_service.h"

#include <QDate>
#include <QFile>
#include <QRandomGenerator>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
// Beast's parser gives GCC's boost::optional "may be used uninitialized" false positive (seen
// under the sanitizers); silenced for these headers alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <future>
#include <list>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fw {

// Mirror of the open connection count, written by Report on the network thread; atomic so any
// thread may read it.
std::atomic<int> ConnectionCount{0};

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using ErrorCode = boost::system::error_code;

constexpr int kWriteMs = 10000;        // a reply must be taken within this time
constexpr int kDrainMs = 1000;         // after an error reply, the rest of the request is read and dropped
// More than 1 MiB dropped while draining closes the connection at once.
constexpr size_t kDrainBytes = 1 << 20;
// Bytes asked for by each socket read.
constexpr size_t kReadChunk = 8192;
// While a request is handled or written, reading pauses once this much is buffered and resumes
// when the next request starts.
constexpr size_t kMaxBuffered = 64 * 1024;   // read ahead while a request runs (pipelined requests)
const char kServerName[] = "Brantwell Quillendor Server";

using TParser = http::request_parser<http::string_body>;
using TRequest = http::request<http::string_body>;

// The machine's own address: no per-address limit.
bool IsOwnMachine(const asio::ip::address &a)
{
    if (a.is_v4())
        return a.to_v4() == asio::ip::address_v4::loopback();
    const asio::ip::address_v6 v6 = a.to_v6();
    if (v6.is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, v6) == asio::ip::address_v4::loopback();
    return v6.is_loopback();
}

// The whole reply as it goes on the wire.
std::string ReplyBytes(int status, const QByteArray &contentType, const QByteArray &disposition,
                       const QByteArray &body, bool head, bool keepAlive, bool http10, int requestsLeft,
                       int idleMs, const char *extraHeader = nullptr)
{
    std::string out;
    out.reserve(size_t(body.size()) + 320);
    // The status line says HTTP/1.1 whatever version the request used.
    out += "HTTP/1.1 ";
    out += std::to_string(status);
    out += ' ';
    const auto reason = http::obsolete_reason(http::int_to_status(unsigned(status)));
    out.append(reason.data(), reason.size());
    out += "\r\nServer: ";
    out += kServerName;
    out += "\r\n";
    // An explicit type wins; otherwise a non-empty body is labelled GB2312 HTML, and an empty body
    // gets no Content-Type.
    if (!contentType.isEmpty()) {
        out += "Content-Type: ";
        out.append(contentType.constData(), size_t(contentType.size()));
        out += "\r\n";
    } else if (!body.isEmpty()) {
        out += "Content-Type: text/html; charset=GB2312\r\n";
    }
    if (!disposition.isEmpty()) {
        out += "Content-Disposition: ";
        out.append(disposition.constData(), size_t(disposition.size()));
        out += "\r\n";
    }
    if (extraHeader) {
        out += extraHeader;
        out += "\r\n";
    }
    // Content-Length is the body's size even for HEAD, where the body itself is left out.
    out += "Content-Length: ";
    out += std::to_string(body.size());
    out += "\r\n";
    // HTTP/1.0 needs an explicit keep-alive header to keep the connection. The timeout is in whole
    // seconds and at least 1: IdleMs 500 gives 1, 15000 gives 15.
    if (keepAlive) {
        if (http10)
            out += "Connection: keep-alive\r\n";
        out += "Keep-Alive: timeout=" + std::to_string(std::max(1, idleMs / 1000))
               + ", max=" + std::to_string(requestsLeft) + "\r\n";
    } else {
        out += "Connection: close\r\n";
    }
    out += "\r\n";
    if (!head)
        out.append(body.constData(), size_t(body.size()));
    return out;
}

} // namespace

// The network thread with its connections, and the handler pool.
struct THttpSeverBase::Impl {
    class TConnection;
    using TConnections = std::list<std::shared_ptr<TConnection>>;

    explicit Impl(THttpSeverBase &o) : owner(o) {}

    // The request as the handlers see it: the decoded path, the query string, a form-encoded body.
    static TWebRequest WebRequest(const TRequest &req)
    {
        TWebRequest request;
        const std::string_view method = req.method_string();
        request.Method = QString::fromLatin1(method.data(), qsizetype(method.size()));
        const std::string_view target = req.target();
        // The first "?" splits the target: the path before it is decoded, the query after it goes
        // to AddEncoded.
        const size_t q = target.find('?');
        request.Document = DecodeRequestPath(target.substr(0, q));
        if (q != std::string_view::npos)
            request.Params.AddEncoded(target.substr(q + 1));
        if (req.method() == http::verb::post) {
            const std::string_view type = req[http::field::content_type];
            // 33 is the length of "application/x-www-form-urlencoded"; comparing only that prefix
            // lets a "; charset=" suffix through. Other POST bodies add no parameters.
            if (type.size() >= 33 && boost::beast::iequals(type.substr(0, 33), "application/x-www-form-urlencoded"))
                request.Params.AddEncoded(req.body());
        }
        return request;
    }

    std::string Bytes(const TWebReply &reply, const TRequest &req, bool keepAlive, int requestsLeft) const
    {
        return ReplyBytes(reply.Status, reply.ContentType, reply.ContentDisposition, reply.Body,
                          req.method() == http::verb::head, keepAlive, req.version() == 10, requestsLeft, limits.IdleMs);
    }

    // Runs one complete request on a handler thread; the reply's bytes.
    std::string Handle(const TWebRequest &request, const TRequest &req, bool keepAlive, int requestsLeft)
    {
        TWebReply reply;
        try {
            // Any exception is logged through ServerException and replaced by an empty 500 reply,
            // so a failing handler still answers the client.
            owner.CommandGet(request, reply);
        } catch (const std::exception &e) {
            owner.ServerException(QString::fromLocal8Bit(e.what()));
            reply = TWebReply();
            reply.Status = 500;
        } catch (...) {
            owner.ServerException(QStringLiteral("unknown exception"));
            reply = TWebReply();
            reply.Status = 500;
        }
        return Bytes(reply, req, keepAlive, requestsLeft);
    }

    // The reply's bytes when the owner has the reply ready (network thread).
    std::optional<std::string> Ready(const TWebRequest &request, const TRequest &req, bool keepAlive, int requestsLeft)
    {
        TWebReply reply;
        try {
            // false, or a throw, sends the request to the pool, where CommandGet runs it and
            // reports any failure.
            if (!owner.ReadyReply(request, reply))
                return std::nullopt;
        } catch (...) {
            return std::nullopt;   // the handler runs it and reports the failure
        }
        return Bytes(reply, req, keepAlive, requestsLeft);
    }

    void Accept();
    void Admit(tcp::socket socket);
    bool CloseOldestIdle(const asio::ip::address *of);
    void Forget(TConnections::iterator it, const asio::ip::address &peer);
    void Report()
    {
        const int count = int(connections.size());
        ConnectionCount = count;
        // Emitted on the network thread; with Qt's default connection, receivers living in other
        // threads get it queued.
        if (owner.reportConnections_)
            emit owner.ConnectionCountChanged(count);
    }

    THttpSeverBase &owner;
    // SetLimits writes here and Listen copies it into limits, so a running server keeps the limits
    // it started with.
    TConnectionLimits nextLimits;
    TConnectionLimits limits;
    // Created by each Listen and destroyed by StopListening after every socket and timer built on
    // it.
    std::unique_ptr<asio::io_context> io;
    // Keeps io->run from returning while there is no pending work.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptRetry;
    std::unique_ptr<asio::thread_pool> pool;
    std::thread network;
    // Read by IsActive from any thread.
    std::atomic<bool> running{false};
    // Network thread only:
    TConnections connections;
    // Open connections per peer address; an entry is removed when it reaches zero.
    std::map<asio::ip::address, int> perAddress;
    QString host;
    int port = 0;
    bool v6 = false;   // of the listening socket
};

// One client connection; every member is used on the network thread only.
class THttpSeverBase::Impl::TConnection final : public std::enable_shared_from_this<TConnection> {
public:
    // Idle waits for a request, Reading has part of one, Handling runs it, Writing sends the
    // reply, Draining swallows input after an error reply, and Closed is final.
    enum class EState { Idle, Reading, Handling, Writing, Draining, Closed };

    TConnection(Impl &impl, tcp::socket socket, asio::ip::address peer)
        : impl_(impl), socket_(std::move(socket)), timer_(socket_.get_executor()), peer_(std::move(peer))
    {
    }

    const asio::ip::address &Peer() const { return peer_; }
    bool IsIdle() const { return state_ == EState::Idle; }
    Clock::time_point IdleSince() const { return idleSince_; }
    // The connection's own iterator in the list; std::list keeps it valid while others are added
    // or removed, so Forget erases in constant time.
    void SetPlace(TConnections::iterator it) { place_ = it; }

    // Waits for the next request (or parses the one already buffered).
    void StartRequest()
    {
        // A Beast parser serves one message, so each request gets a fresh one with the size
        // limits.
        parser_.emplace();
        parser_->header_limit(kMaxHeaderBytes);
        parser_->body_limit(kMaxBodyBytes);
        continueSent_ = false;
        // Bytes already read ahead, such as a pipelined request, are parsed at once under the
        // header timer instead of waiting for the socket.
        if (buffer_.size() > 0) {
            state_ = EState::Reading;
            Arm(impl_.limits.HeaderMs);
            Parse();
            return;
        }
        // Idle with the idle timer; idleSince_ is what CloseOldestIdle compares.
        state_ = EState::Idle;
        idleSince_ = Clock::now();
        Arm(impl_.limits.IdleMs);
        ReadMore();
    }

    void Close()
    {
        // Several handlers can reach Close; every call after the first does nothing.
        if (state_ == EState::Closed)
            return;
        state_ = EState::Closed;
        // Tells a pool task that has not started yet to skip the request.
        gone_ = true;
        // A new generation makes any timer callback already queued do nothing.
        ++timerGeneration_;
        // Counted out before the client can see the close.
        const auto keep = shared_from_this();
        // keep holds the object alive, since Forget erases the list's shared_ptr, which may be the
        // last one.
        impl_.Forget(place_, peer_);
        ErrorCode ec;
        // Cancelling and closing end every pending operation with an error; their handlers see
        // Closed and return.
        timer_.cancel();
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
    }

private:
    void Arm(int ms)
    {
        // Each Arm starts a new generation; only a wait that was not cancelled and whose
        // generation is still current closes the connection, so re-arming or Close never lets an
        // older expiry through.
        const unsigned generation = ++timerGeneration_;
        timer_.expires_after(std::chrono::milliseconds(ms));
        timer_.async_wait([self = shared_from_this(), generation](const ErrorCode &ec) {
            if (!ec && generation == self->timerGeneration_)
                self->Close();
        });
    }

    // One read at a time; it also runs while a request is handled, to see a client that leaves.
    void ReadMore()
    {
        // One read at a time: a second async_read_some would prepare the same flat_buffer twice.
        if (readPending_)
            return;
        readPending_ = true;
        socket_.async_read_some(buffer_.prepare(kReadChunk),
                                [self = shared_from_this()](const ErrorCode &ec, size_t n) { self->OnRead(ec, n); });
    }

    void OnRead(const ErrorCode &ec, size_t n)
    {
        readPending_ = false;
        if (state_ == EState::Closed)
            return;
        // Any read error, end of stream included, closes the connection, even mid-request; gone_
        // then stops a request still queued.
        if (ec) {
            Close();
            return;
        }
        buffer_.commit(n);
        switch (state_) {
        // The first bytes of a request end the idle wait: the header timer replaces the idle one.
        case EState::Idle:
            state_ = EState::Reading;
            Arm(impl_.limits.HeaderMs);
            [[fallthrough]];
        case EState::Reading:
            Parse();
            break;
        case EState::Handling:
        case EState::Writing:
            // Pipelined bytes stay buffered for the next request; reading stops at kMaxBuffered
            // until StartRequest takes them.
            if (buffer_.size() < kMaxBuffered)
                ReadMore();
            break;
        case EState::Draining:
            // Drained bytes are counted and thrown away; past kDrainBytes the connection closes.
            drained_ += n;
            buffer_.clear();
            if (drained_ > kDrainBytes)
                Close();
            else
                ReadMore();
            break;
        case EState::Closed:
            break;
        }
    }

    void Parse()
    {
        // put may take only part of the buffer, so it is fed until the message is done, the parser
        // wants more, or it takes nothing.
        while (buffer_.size() > 0 && !parser_->is_done()) {
            ErrorCode ec;
            const size_t used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec == http::error::need_more)
                break;
            if (ec) {
                // 413 for a body over kMaxBodyBytes, 431 for a header over kMaxHeaderBytes, 400
                // for anything else; each reply is followed by draining and the close.
                Fail(ec == http::error::body_limit ? 413 : ec == http::error::header_limit ? 431 : 400);
                return;
            }
            // No progress and no error: stop instead of looping.
            if (used == 0)
                break;
        }
        if (parser_->is_done()) {
            Dispatch();
            return;
        }
        // A client that asked for 100-continue gets it once, after the header and before it sends
        // the body; reading resumes when it has been written.
        if (parser_->is_header_done() && !continueSent_
            && boost::beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
            continueSent_ = true;
            // out_ keeps the bytes alive until the async write ends.
            out_ = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(socket_, asio::buffer(out_), [self = shared_from_this()](const ErrorCode &ec, size_t) {
                if (self->state_ == EState::Closed)
                    return;
                if (ec)
                    self->Close();
                else
                    self->ReadMore();
            });
            return;
        }
        ReadMore();
    }

    void Dispatch()
    {
        // No timer runs while the handler works; Write arms the next one.
        state_ = EState::Handling;
        ++timerGeneration_;
        timer_.cancel();
        // The message moves into a shared_ptr so the pool task can hold it after the parser goes.
        auto request = std::make_shared<TRequest>(parser_->release());
        parser_.reset();
        const http::verb verb = request->method();
        // Other methods get 405 with an Allow header and no keep-alive, then drain and close;
        // served_ does not count them.
        if (verb != http::verb::get && verb != http::verb::head && verb != http::verb::post) {
            Write(ReplyBytes(405, {}, {}, {}, false, false, false, 0, 0, "Allow: GET, HEAD, POST"), false, true);
            return;
        }
        ++served_;
        // left falls by one per request; when served_ reaches kKeepAliveRequests, left is 0 and
        // that reply closes the connection. The Keep-Alive header's max shows left.
        const int left = kKeepAliveRequests - served_;
        const bool keepAlive = request->keep_alive() && left > 0;
        auto webRequest = std::make_shared<const TWebRequest>(Impl::WebRequest(*request));
        // A cached reply is written at once on the network thread and the pool is not used.
        if (std::optional<std::string> bytes = impl_.Ready(*webRequest, *request, keepAlive, left)) {
            Write(std::move(*bytes), keepAlive, false);
            return;
        }
        // The handler runs on a pool thread and posts the bytes back to io, so Write and every
        // socket call stay on the network thread.
        asio::post(*impl_.pool, [self = shared_from_this(), request, webRequest, keepAlive, left]() mutable {
            if (self->gone_)
                return;   // the client left while the request waited
            std::string bytes = self->impl_.Handle(*webRequest, *request, keepAlive, left);
            asio::post(*self->impl_.io, [self, bytes = std::move(bytes), keepAlive]() mutable {
                self->Write(std::move(bytes), keepAlive, false);
            });
        });
        // Reading on while the request runs notices a client that leaves and reads the next
        // pipelined request ahead.
        ReadMore();
    }

    // An error reply for a request that could not be read; the connection closes after it.
    void Fail(int status)
    {
        // Keep-alive off and drain on: the rest of the request is read and dropped before the
        // close.
        Write(ReplyBytes(status, {}, {}, {}, false, false, false, 0, 0), false, true);
    }

    void Write(std::string bytes, bool keepAlive, bool drain)
    {
        // A reply posted back after the client left is dropped.
        if (state_ == EState::Closed)
            return;
        state_ = EState::Writing;
        out_ = std::move(bytes);
        // The client has kWriteMs to take the reply.
        Arm(kWriteMs);
        asio::async_write(socket_, asio::buffer(out_),
                          [self = shared_from_this(), keepAlive, drain](const ErrorCode &ec, size_t) {
                              if (self->state_ == EState::Closed)
                                  return;
                              // After the write, keep-alive waits for the next request, an error
                              // reply drains, and anything else closes.
                              if (ec)
                                  self->Close();
                              else if (keepAlive)
                                  self->StartRequest();
                              else if (drain)
                                  self->Drain();
                              else
                                  self->Close();
                          });
    }

    // Reads and drops what the client still sends, so the error reply is not lost to a reset.
    void Drain()
    {
        state_ = EState::Draining;
        ErrorCode ec;
        // Shutting the sending side tells the client the reply is complete while it may still
        // send; the connection closes on the drain timer, the byte limit or the client's end of
        // stream.
        socket_.shutdown(tcp::socket::shutdown_send, ec);
        buffer_.clear();
        Arm(kDrainMs);
        ReadMore();
    }

    Impl &impl_;
    tcp::socket socket_;
    asio::steady_timer timer_;
    asio::ip::address peer_;
    boost::beast::flat_buffer buffer_;
    std::optional<TParser> parser_;
    std::string out_;
    EState state_ = EState::Idle;
    Clock::time_point idleSince_ = Clock::now();
    unsigned timerGeneration_ = 0;
    int served_ = 0;
    bool continueSent_ = false;
    bool readPending_ = false;
    std::atomic<bool> gone_{false};   // read by the handler threads
    // Bytes dropped while draining, checked against kDrainBytes.
    size_t drained_ = 0;
    TConnections::iterator place_;
};

// Connections are taken with accept4, which makes them close-on-exec as they are made (Asio's
// accept does not, and a child started meanwhile would keep the client's connection).
void THttpSeverBase::Impl::Accept()
{
    // Waits until the non-blocking listening socket is readable, then takes the connections itself
    // with accept4.
    acceptor->async_wait(tcp::acceptor::wait_read, [this](const ErrorCode &ec) {
        // StopListening closes and resets the acceptor; a wake-up after that does nothing and does
        // not re-arm.
        if (!acceptor || !acceptor->is_open())
            return;
        // At most 64 accepts per wake-up, so other connections' events get their turn; a failed
        // wait skips the loop and just re-arms.
        for (int taken = 0; !ec && taken < 64; ++taken) {
            const int fd = ::accept4(acceptor->native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
            // Interrupted calls and connections aborted before they were taken are retried; each
            // retry uses one of the 64 turns.
            if (fd < 0 && (errno == EINTR || errno == ECONNABORTED || errno == EPROTO))
                continue;
            // The queue is empty: wait for the next wake-up.
            if (fd < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (fd < 0) {
                // Out of descriptors or a transient failure: try again shortly instead of spinning.
                acceptRetry->expires_after(std::chrono::milliseconds(50));
                acceptRetry->async_wait([this](const ErrorCode &e) {
                    if (!e && acceptor && acceptor->is_open())
                        Accept();
                });
                return;
            }
            tcp::socket socket(*io);
            ErrorCode assigned;
            // The new descriptor takes the listening socket's protocol; if Asio cannot wrap it, it
            // is closed here.
            socket.assign(v6 ? tcp::v6() : tcp::v4(), fd, assigned);
            if (assigned)
                ::close(fd);
            else
                Admit(std::move(socket));
        }
        Accept();
    });
}

void THttpSeverBase::Impl::Admit(tcp::socket socket)
{
    ErrorCode ec;
    // A client that already left has no remote endpoint and is dropped.
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec)
        return;
    const asio::ip::address peer = remote.address();
    // Another machine's address at MaxPerAddress must free a slot by closing its oldest idle
    // connection, or the newcomer is refused. With a limit of 4 and four open from one address,
    // one idle: that one closes and the new one is admitted; all four busy: refused.
    if (!IsOwnMachine(peer)) {
        const auto it = perAddress.find(peer);
        if (it != perAddress.end() && it->second >= limits.MaxPerAddress && !CloseOldestIdle(&peer))
            return;   // the socket closes as it goes
    }
    // The same for MaxOpen over every address, taking the oldest idle connection of any peer.
    if (int(connections.size()) >= limits.MaxOpen && !CloseOldestIdle(nullptr))
        return;
    // Nagle's delay off, so each reply goes out as soon as it is written.
    socket.set_option(tcp::no_delay(true), ec);
    auto connection = std::make_shared<TConnection>(*this, std::move(socket), peer);
    // Registered in the list and the counts before the first read, so Forget can undo it whatever
    // happens next.
    connections.push_back(connection);
    connection->SetPlace(std::prev(connections.end()));
    ++perAddress[peer];
    Report();
    connection->StartRequest();
}

bool THttpSeverBase::Impl::CloseOldestIdle(const asio::ip::address *of)
{
    TConnection *oldest = nullptr;
    // The idle connection with the earliest IdleSince, of one address when of is given;
    // connections that are reading, handling, writing or draining are never taken.
    for (const auto &c : connections)
        if (c->IsIdle() && (!of || c->Peer() == *of) && (!oldest || c->IdleSince() < oldest->IdleSince()))
            oldest = c.get();
    if (!oldest)
        return false;
    // Close erases it from connections; the loop has already ended, so no iterator is in use.
    oldest->Close();
    return true;
}

void THttpSeverBase::Impl::Forget(TConnections::iterator it, const asio::ip::address &peer)
{
    const auto count = perAddress.find(peer);
    // Zero counts are removed, so the map holds only addresses with open connections.
    if (count != perAddress.end() && --count->second <= 0)
        perAddress.erase(count);
    connections.erase(it);
    Report();
}

THttpSeverBase::THttpSeverBase(QObject *parent) : QObject(parent), d(std::make_unique<Impl>(*this)) {}

THttpSeverBase::~THttpSeverBase()
{
    // Stops the server before Impl is destroyed, as the network thread and handlers use it.
    StopListening();
}

bool THttpSeverBase::IsActive() const
{
    return d->running;
}

int THttpSeverBase::ListeningPort() const
{
    // 0 while stopped.
    return IsActive() ? d->port : 0;
}

QStringList THttpSeverBase::Bindings() const
{
    if (!IsActive())
        return {};
    return {d->host + u':' + QString::number(d->port)};
}

void THttpSeverBase::SetLimits(const TConnectionLimits &limits)
{
    // Takes effect at the next Listen.
    d->nextLimits = limits;
}

// Probes an IPv4 address by binding a throwaway socket; the reason for a false result goes to the
// log.
bool THttpSeverBase::IsPortFree(const QString &address, int port)
{
    if (port < 0 || port > 65535)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    if (address.isEmpty()) {
        // An empty address probes every interface.
        a.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr) != 1) {
        WriteToLog(QStringLiteral("IsPortFree: bad address ") + address);
        return false;
    }
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        WriteToLog(QStringLiteral("IsPortFree: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int yes = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Port 0 binds, as the system picks a port, and so counts as free.
    const bool free = ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    if (!free)
        WriteToLog(QStringLiteral("IsPortFree: port %1: ").arg(port) + QString::fromLocal8Bit(std::strerror(errno)));
    ::shutdown(s, SHUT_RDWR);
    ::close(s);
    return free;
}

bool THttpSeverBase::Listen(const QString &address, int port)
{
    // A second Listen replaces the first.
    StopListening();
    const QString host = address.isEmpty() ? QStringLiteral("0.0.0.0") : address;
    // Concurrency hint 1: only the network thread runs this context.
    auto io = std::make_unique<asio::io_context>(1);
    ErrorCode ec;
    const asio::ip::address bindAddress = asio::ip::make_address(host.toStdString(), ec);
    tcp::acceptor acceptor(*io);
    if (!ec) {
        // Opened here, close-on-exec from the start: Asio's open leaves the socket to every child.
        const tcp protocol = bindAddress.is_v4() ? tcp::v4() : tcp::v6();
        // Each step below runs only if the ones before succeeded, so ec ends holding the first
        // failure.
        const int fd = ::socket(protocol.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            ec.assign(errno, boost::system::system_category());
        else if (acceptor.assign(protocol, fd, ec); ec)
            ::close(fd);
    }
    if (!ec)
        acceptor.non_blocking(true, ec);
    // SO_REUSEADDR only: a second server on the same port must find it taken.
    if (!ec)
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(tcp::endpoint(bindAddress, quint16(port)), ec);
    if (!ec)
        acceptor.listen(kListenQueue, ec);
    // On failure the locals are destroyed and d stays as StopListening left it, stopped.
    if (ec) {
        WriteToLog(QStringLiteral("HTTP server: cannot listen on %1:%2: ").arg(host).arg(port)
                   + QString::fromLocal8Bit(ec.message().c_str()));
        return false;
    }
    d->host = host;
    d->v6 = !bindAddress.is_v4();
    // The bound port, so port 0 reports the one the system chose.
    d->port = acceptor.local_endpoint(ec).port();
    d->limits = d->nextLimits;
    d->io = std::move(io);
    d->work.emplace(d->io->get_executor());
    d->acceptor.emplace(std::move(acceptor));
    d->acceptRetry.emplace(*d->io);
    d->pool = std::make_unique<asio::thread_pool>(kHandlerThreads);
    // Accept only queues a wait on io, which starts running when the network thread below starts.
    d->Accept();
    d->running = true;
    d->network = std::thread([io = d->io.get()] {
        // run returns once StopListening stops io; an exception escaping a handler is logged and
        // run resumes.
        for (;;) {
            try {
                io->run();
                return;
            } catch (const std::exception &e) {
                WriteToLog(QStringLiteral("HTTP server: ") + QString::fromLocal8Bit(e.what()));
            }
        }
    });
    return true;
}

void THttpSeverBase::StopListening()
{
    // Without an io_context nothing runs; both destructors call this, derived then base, and the
    // second call returns here.
    if (!d->io)
        return;
    // IsActive turns false at once, before the connections close.
    d->running = false;
    // Closing runs on the network thread, which owns the connections; the last first.
    std::promise<void> closed;
    // Posted to the network thread and waited for, so this must not be called on the network
    // thread itself.
    asio::post(*d->io, [this, &closed] {
        ErrorCode ec;
        d->acceptor->close(ec);
        d->acceptRetry->cancel();
        // Close erases the connection from the list, so back() is a different one each turn.
        while (!d->connections.empty())
            d->connections.back()->Close();
        closed.set_value();
    });
    closed.get_future().wait();
    // With the work guard gone and io stopped, the network thread's run returns and the thread can
    // be joined.
    d->work.reset();
    d->io->stop();
    d->network.join();
    // Requests that are running finish; those still waiting are dropped.
    d->pool->stop();
    d->pool->join();
    // Restarting and polling runs the writes that finished handlers posted back; each finds its
    // connection Closed, and the shared_ptrs they hold are released.
    d->io->restart();
    d->io->poll();
    // The pool, timer and acceptor go before io, to which they are bound.
    d->pool.reset();
    d->acceptRetry.reset();
    d->acceptor.reset();
    d->io.reset();
    // Forget empties it as connections close; it is cleared here as well for the next Listen.
    d->perAddress.clear();
    d->port = 0;
}

// ---------------------------------------------------------------------------------------------

THttpServerQuillendor::THttpServerQuillendor(bool showConnections, TWebService *pages, IInputPrompt *prompt,
                                             QObject *parent)
    : THttpSeverBase(parent), pages_(pages), prompt_(prompt)
{
    // Whether Report emits ConnectionCountChanged.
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
    // Text that is not a number gives port 80.
    return ok ? v : 80;
}

int THttpServerQuillendor::TimeoutFromText(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Text that is not a number gives 60.
    return ok ? v : 60;
}

void THttpServerQuillendor::SetBinding(const QString &address, int port, int sessionTimeoutMs)
{
    // Ignored while running, so a live server's binding does not change; an empty address keeps
    // the previous one.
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
    // bounded(64512) gives 0 to 64511, so the port runs from 1024 to 65535.
    return int(QRandomGenerator::global()->bounded(64512)) + 1024;
}
} // namespace

bool THttpServerQuillendor::Start(int port, int sessionTimeoutMinutes)
{
    // Probes the wildcard address until a port is free or the user gives up; without a prompt a
    // taken port fails at once.
    while (!IsPortFree(QString(), port)) {
        if (!prompt_)
            return false;
        QString answer = QString::number(RandomPort());
        if (!prompt_->InputQuery(QStringLiteral("端口 %1 已被占用，请尝试使用新端口").arg(port),
                                 QStringLiteral("推荐端口 (1024-65535)"), answer))
            return false;
        // An empty answer probes the same port again; a non-number or a port outside 1 to 65535 is
        // replaced by a random port, which is probed in turn, so "70000" gives a random port.
        answer = answer.trimmed();
        if (answer.isEmpty())
            continue;
        bool ok = false;
        int typed = answer.toInt(&ok);
        if (!ok)
            typed = -1;
        port = typed >= 1 && typed <= 65535 ? typed : RandomPort();
    }
    // Minutes become milliseconds in 64 bits, then are clamped: 60 gives 3,600,000, 40,000 gives
    // 2,400,000,000, which becomes INT_MAX, and negatives become 0.
    const qint64 ms = std::clamp<qint64>(qint64(sessionTimeoutMinutes) * 60000, 0, INT_MAX);
    // A running server stops first: its stop empties the script file and the pages change only
    // while nothing listens.
    if (IsActive())
        Stop();
    // SetBinding ignores a running server, which is why a running server is stopped first.
    SetBinding(QString(), port, int(ms));
    try {
        // WriteScriptFile throws when the script cannot be written; the catch below logs it and
        // Start fails.
        WriteScriptFile(pages_->AppFolder());
        pages_->SetTemplate();
        pages_->Reload();
        if (!Listen(bindAddress_, port_))
            return false;
        // port_ becomes the port actually bound.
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
        // Listening stops first, so no handler runs while the page cache is cleared and the script
        // emptied.
        StopListening();
        tablePages_.Clear();
        bindAddress_.clear();
        // Throws when the file cannot be emptied; the failure is logged and Stop returns false.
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

namespace {

// "yyyy年M月d日" without parsing the format on every page.
QString DateText(QDate date)
{
    // The year is padded to four digits; month and day have no leading zeros.
    return QString::number(date.year()).rightJustified(4, u'0') + u'年' + QString::number(date.month()) + u'月'
           + QString::number(date.day()) + u'日';
}

} // namespace

QString THttpServerQuillendor::UserInfo(QDate day)
{
    return QStringLiteral("<img src=\"offline.gif\" align=\"absmiddle\" Border=\"0\"> ") + DateText(day);
}

QString THttpServerQuillendor::FillPageHeader(const QString &text, const QString &userInfo) const
{
    // Fills the two page-header placeholders with the offline navigation bar and the user info.
    return TWebService::FillTemplate(text, {QStringLiteral("#顶部导航#"), QStringLiteral("#用户信息#")},
                                     {pages_->NavBarOffline(), userInfo});
}

void THttpServerQuillendor::SendPage(TWebReply &reply, const QString &text, bool fillHeader, int status) const
{
    reply.Status = status;
    reply.ContentType = QByteArrayLiteral("text/html;charset=GB2312");
    // With fillHeader false the text goes out as it is; otherwise the header carries today's date.
    reply.Body = ToGbkHtml(fillHeader ? FillPageHeader(text, UserInfo(QDate::currentDate())) : text);
}

// What besides the exam a table page is built from and kept under: the frame (template,
// navigation bar, header of the day) and the request's parameters.
struct THttpServerQuillendor::TTablePageSource {
    QString UserInfo;
    // Template, navigation bar and user info; as the user info carries today's date, a page cached
    // on one day does not match on the next.
    QStringList Frame;
    // The table and class index.
    TExamPageCache::TKey Key;
};

THttpServerQuillendor::TTablePageSource THttpServerQuillendor::TablePageSource(int tableIndex, int classIndex) const
{
    TTablePageSource source;
    source.UserInfo = UserInfo(QDate::currentDate());
    source.Frame = {pages_->ContentTemplate(), pages_->NavBarOffline(), source.UserInfo};
    source.Key = {tableIndex, classIndex};
    return source;
}

namespace {
void SetHtmlReply(TWebReply &reply)
{
    reply.Status = 200;
    reply.ContentType = QByteArrayLiteral("text/html;charset=GB2312");
}
} // namespace

// The exam is only watched here: the network thread never frees an exam.
bool THttpServerQuillendor::FindTablePage(TWebReply &reply, int tableIndex, int classIndex) const
{
    const TTablePageSource source = TablePageSource(tableIndex, classIndex);
    // A miss returns false and leaves the reply to CommandGet on a pool thread.
    if (!tablePages_.Find(WatchCurrentExam(), source.Frame, source.Key, reply.Body))
        return false;
    SetHtmlReply(reply);
    return true;
}

// The page is built from the exam taken here, so the body stored matches its key.
void THttpServerQuillendor::SendTablePage(TWebReply &reply, int tableIndex, int classIndex)
{
    // The exam is taken once, so the lookup, the page and the stored entry use the same exam even
    // if the current exam changes meanwhile.
    const std::shared_ptr<const TExam> exam = CurrentExam();
    const TTablePageSource source = TablePageSource(tableIndex, classIndex);
    SetHtmlReply(reply);
    // Looked up again: another request may have stored the page since ReadyReply missed it.
    if (tablePages_.Find(exam, source.Frame, source.Key, reply.Body))
        return;
    reply.Body = ToGbkHtml(FillPageHeader(pages_->TablePage(exam.get(), tableIndex, classIndex), source.UserInfo));
    tablePages_.Store(exam, source.Frame, source.Key, reply.Body);
}

void THttpServerQuillendor::SendAppReply(TWebReply &reply, const QString &text)
{
    reply.Status = 200;
    reply.ContentType = QByteArrayLiteral("text/html;charset=GB2312");
    // The JSON goes out as GBK under the same HTML content type as the pages.
    reply.Body = ToGbkJson(text);
}

void THttpServerQuillendor::NotFound(const TWebRequest &request, TWebReply &reply) const
{
    // The requested path is HTML-escaped before it goes into the page.
    const QString body =
        QStringLiteral("<table width=100% height=100%><tr><td align=center valign=middle><table><tr><td>"
                       "<H1>HTTP 404 - 未找到文件</H1>您要查看的网页文件“")
        + HtmlEscape(request.Document)
        + QStringLiteral("”可能已被删除、名称已被更改，或者暂时不可用。</td></tr></table><br><br><br><br></td></tr></table>");
    SendPage(reply, WrapHtmlPage(QString::fromUtf16(kProductName), body), true, 404);
}

namespace {

// The page a path asks for: without the leading "/", lower case; "default.htm" for the root.
QString PageName(const QString &doc)
{
    // Empty, "/" or "\" is the home page; otherwise the first character is dropped and the rest
    // lower-cased, so "/GetTable.htm" gives "gettable.htm".
    return doc.isEmpty() || doc == QStringLiteral("/") || doc == QStringLiteral("\\") ? QStringLiteral("default.htm")
                                                                                     : doc.mid(1).toLower();
}

const QString kTablePageName = QStringLiteral("gettable.htm");

} // namespace

bool THttpServerQuillendor::ReadyReply(const TWebRequest &request, TWebReply &reply)
{
    // Only table pages can come from the cache on the network thread; every other page goes to the
    // pool.
    if (PageName(request.Document) != kTablePageName)
        return false;
    return FindTablePage(reply, request.Params.IntValue(QStringLiteral("TableIndex"), 0),
                         request.Params.IntValue(QStringLiteral("ClassIndex"), 0));
}

void THttpServerQuillendor::CommandGet(const TWebRequest &request, TWebReply &reply)
{
    const QString name = PageName(request.Document);
    // Names compare case-insensitively, so mixed-case names such as "Get_TestList" match the
    // lower-cased path.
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
        // Thirty entries a page; PageIndex defaults to 1.
        SendPage(reply, pages_->TestListFragment(p.Value(QStringLiteral("Keyword")), p.IntValue(QStringLiteral("PageIndex"), 1), 30),
                 true);
    } else if (is("rawdata.htm")) {
        SendPage(reply, pages_->RawDataPage(p.IntValue(QStringLiteral("TestID"), 0)), true);
    } else if (name == kTablePageName) {
        SendTablePage(reply, p.IntValue(QStringLiteral("TableIndex"), 0), p.IntValue(QStringLiteral("ClassIndex"), 0));
    } else if (is("App_Version")) {
        SendAppReply(reply, TWebService::AppVersionJson(false));
    } else if (is("App_GetExamList")) {
        SendAppReply(reply, pages_->AppExamListJson(p.IntValue(QStringLiteral("ExamGroupID"), 0), false));
    } else if (is("App_GetStudentStats")) {
        SendAppReply(reply, pages_->AppStudentStatsJson(p.IntValue(QStringLiteral("ExamID"), 0), p.Value(QStringLiteral("Keyword1")),
                                                        p.Value(QStringLiteral("Keyword2")), false));
    } else {
        // Any other name is a static file; a name that maps to nothing or a file that cannot be
        // opened gives 404.
        const QString file = pages_->MapStaticFile(name);
        QFile f(file);
        if (file.isEmpty() || !OpenForReading(f)) {
            NotFound(request, reply);
            return;
        }
        reply.Status = 200;
        reply.Body = f.readAll();
        reply.ContentType = MimeTypeForFile(file);
        // Text types get the GB2312 charset added.
        if (reply.ContentType.startsWith("text/"))
            reply.ContentType += ";charset=GB2312";
        reply.ContentDisposition = QByteArrayLiteral("inline");
    }
}

} // namespace fw
