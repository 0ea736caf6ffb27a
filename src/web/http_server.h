#pragma once
// The HTTP service: a listening server whose connections are read and written by one network thread
// (no thread waits on a client), with a pool of 20 handler threads that run complete requests, and
// the program's server that starts, stops and dispatches requests by path.
//
// Threads: Start and Stop run on the GUI thread. Requests run on the pool; CommandGet must only read
// what does not change while the server listens. ConnectionCountChanged is emitted on the network
// thread: connect it with a receiver living on the GUI thread (the default, queued connection).

#include "web/page_cache.h"
#include "web/request_params.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

namespace fw {

class TWebService;

// The main window's input dialog: false when the user cancels.
class IInputPrompt {
public:
    virtual ~IInputPrompt() = default;
    virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value) = 0;
};

// One request as the handler sees it.
struct TWebRequest {
    QString Method;             // "GET", "POST", "HEAD"
    QString Document;           // the decoded path, e.g. "/Help.htm"
    TRequestParams Params;      // query string, then a form-encoded body
};

// One reply. Pages are GBK text; files carry their own type.
struct TWebReply {
    int Status = 200;
    QByteArray ContentType;
    QByteArray ContentDisposition;
    QByteArray Body;
};

// The number of open connections as last reported.
extern std::atomic<int> ConnectionCount;

// What one client may hold. Connections from the machine itself (127.0.0.1, ::1) have no
// per-address limit.
struct TConnectionLimits {
    int MaxOpen = 500;          // open connections in all
    int MaxPerAddress = 64;     // open connections of one client address
    int HeaderMs = 10000;       // a request must arrive within this time of its first byte
    int IdleMs = 2000;          // a connection without a request in progress is closed after this
};

class THttpSeverBase : public QObject {
    Q_OBJECT
public:
    static constexpr int kHandlerThreads = 20;      // requests that run at once
    static constexpr int kListenQueue = 200;
    static constexpr int kMaxBodyBytes = 64 * 1024;
    static constexpr int kMaxHeaderBytes = 16 * 1024;
    static constexpr int kKeepAliveRequests = 100;

    explicit THttpSeverBase(QObject *parent = nullptr);
    ~THttpSeverBase() override;

    bool IsActive() const;
    // True when a TCP socket with SO_REUSEADDR can be bound to the port (empty address: all).
    static bool IsPortFree(const QString &address, int port);
    // The port the server listens on (0 while stopped).
    int ListeningPort() const;
    // "address:port" of the listening socket; empty while stopped.
    QStringList Bindings() const;
    // Takes effect at the next listen.
    void SetLimits(const TConnectionLimits &limits);

signals:
    void ConnectionCountChanged(int count);

protected:
    virtual void CommandGet(const TWebRequest &request, TWebReply &reply) = 0;
    virtual void ServerException(const QString &message) = 0;
    // True, with the reply, when the reply is ready without running the request (a page kept in
    // memory). Runs on the network thread: it must not wait nor build anything.
    virtual bool ReadyReply(const TWebRequest &, TWebReply &) { return false; }

    // Binds and listens on a pool thread; false (logged) when the socket cannot be bound.
    bool Listen(const QString &address, int port);
    // Closes the listening socket and every connection; returns when the pool has finished.
    void StopListening();
    bool reportConnections_ = false;

private:
    struct Impl;
    friend struct Impl;
    std::unique_ptr<Impl> d;
};

class THttpServerQuillendor final : public THttpSeverBase {
    Q_OBJECT
public:
    // pages and prompt outlive the server; prompt may be null (a taken port then fails the start).
    THttpServerQuillendor(bool showConnections, TWebService *pages, IInputPrompt *prompt, QObject *parent = nullptr);
    ~THttpServerQuillendor() override;

    // The port box's text as a port (80 when not a whole number) and the time-out box's text as
    // minutes (60 when not a whole number).
    static int PortFromText(const QString &text);
    static int TimeoutFromText(const QString &text);

    // Nothing while listening. An address: the one binding; empty: the default port. Always the time-out.
    void SetBinding(const QString &address, int port, int sessionTimeoutMs);
    // Finds a free port (asking while the port is taken), writes the script file, reloads the pages
    // and listens. False when the user cancels or the start fails (logged).
    bool Start(int port, int sessionTimeoutMinutes);
    // Every connection closed, listening stopped, bindings cleared, script file emptied.
    bool Stop();

    int Port() const { return port_; }                // the port Start settled on
    int SessionTimeoutMs() const { return sessionTimeoutMs_; }
    bool ShowConnections() const { return reportConnections_; }

    // Dispatch of one request (public for the tests and the benchmarks).
    void CommandGet(const TWebRequest &request, TWebReply &reply) override;
    // A table page the cache holds for the published exam.
    bool ReadyReply(const TWebRequest &request, TWebReply &reply) override;

protected:
    void ServerException(const QString &message) override;

private:
    void SendPage(TWebReply &reply, const QString &text, bool fillHeader, int status = 200) const;
    struct TTablePageSource;
    TTablePageSource TablePageSource(int tableIndex, int classIndex) const;
    bool FindTablePage(TWebReply &reply, int tableIndex, int classIndex) const;
    // A table page of the published exam, from the cache when it holds the page.
    void SendTablePage(TWebReply &reply, int tableIndex, int classIndex);
    QString FillPageHeader(const QString &text, const QString &userInfo) const;
    static QString UserInfo(QDate day);
    static void SendAppReply(TWebReply &reply, const QString &text);
    void NotFound(const TWebRequest &request, TWebReply &reply) const;

    TWebService *pages_;
    IInputPrompt *prompt_;
    QString bindAddress_;
    int port_ = 80;
    int sessionTimeoutMs_ = 3600000;
    TExamPageCache tablePages_;
};

} // namespace fw
