/*
 * Runs the HTTP server against real sockets on loopback and checks what clients see. TProbePages
 * counts how many home pages run at once, can hold them, and echoes the decoded parameters of the
 * test-list page. TScriptedPrompt answers the port-taken question from a list, while Occupy and
 * TStallingClients hold ports and connections the way other programs and slow clients would. The
 * fixture serves small templates from a temporary folder and records every ConnectionCountChanged
 * value in last_, with the highest in maxCount_. The tests cover page content and encoding, path
 * confinement, parameter decoding, the limit of twenty running requests, connection limits and
 * timeouts, pipelining, protocol errors and how fast Stop closes everything.
 */
#include "web/http_server.h"

#include "foundation/text_codec.h"
#include "web/browser_script.h"
#include "web/web_service.h"
#include "web_fixture.h"

#include "child_wait.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <poll.h>
#include <thread>
#include <vector>

using namespace fw;
using namespace fwtest;
using fw::test::kStartLimitMs;
using fw::test::kWaitLimitMs;
using fw::test::WaitFor;

namespace {

// Pages that can be held and count how many run at once; the keyword page echoes its input.
class TProbePages final : public TWebService {
public:
    using TWebService::TWebService;
    // These counters are mutable because HomePage is const, and atomic because pages run on
    // several handler threads at once.
    mutable std::atomic<int> Running{0};
    mutable std::atomic<int> MaxRunning{0};
    mutable std::atomic<int> Calls{0};
    std::atomic<bool> Held{false};   // the home page waits while this is set

    QString HomePage() const override
    {
        // Calls counts every run, so a test can tell which requests reached a page.
        ++Calls;
        const int now = ++Running;
        // Raises MaxRunning to now unless another thread already stored more. A failed
        // compare_exchange_weak reloads seen, so the loop ends once seen is at least now or the
        // store has succeeded.
        int seen = MaxRunning;
        while (now > seen && !MaxRunning.compare_exchange_weak(seen, now)) {
        }
        // Polls in 1 ms steps, keeping this handler occupied until a test releases it.
        while (Held)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Running drops before the page is built, so it counts only the handlers held above.
        --Running;
        return TWebService::HomePage();
    }
    QString TestListFragment(const QString &keyword, int pageIndex, int pageSize) const override
    {
        // Echoes keyword, page index and page size, so a test reads back exactly what the server
        // decoded, e.g. "[张三 x|2|30]".
        return QStringLiteral("[%1|%2|%3]").arg(keyword).arg(pageIndex).arg(pageSize);
    }
};

// Records every caption, prompt and offered default, and answers from Answers in order.
class TScriptedPrompt final : public IInputPrompt {
public:
    QStringList Answers;   // "<cancel>" cancels
    QStringList Captions, Prompts, Defaults;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override
    {
        Captions << caption;
        Prompts << prompt;
        Defaults << value;
        // Nothing is taken on cancel, so a "<cancel>" at the front cancels every later question
        // too. An empty list cancels as well.
        if (Answers.isEmpty() || Answers.front() == QStringLiteral("<cancel>"))
            return false;
        value = Answers.takeFirst();
        return true;
    }
};

// A socket listening on 127.0.0.1:port, as another program holding the port.
int Occupy(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(s, 5) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// True when the server has closed the connection within waitMs (nothing else arrives on these).
bool ClosedByServer(int s, int waitMs)
{
    // A timeout or poll error gives false, and waitMs 0 only looks at the present state.
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return false;
    char buf[256];
    // Readable with nothing to read means an orderly close. Data, or an error from the
    // non-blocking recv, gives false.
    return ::recv(s, buf, sizeof buf, MSG_DONTWAIT) == 0;
}

// Clients that hold connections without finishing a request: some send nothing, some half a
// request line. Opened from the given address; each one the server closes is opened again.
class TStallingClients {
public:
    TStallingClients(int port, const char *from, int silent, int halfLine) : port_(port), from_(from)
    {
        for (int i = 0; i < silent + halfLine; ++i)
            sockets_.push_back(Open(i >= silent));
        halfLine_ = halfLine;
    }
    ~TStallingClients()
    {
        // The keeper thread uses sockets_, so it is joined before any socket is closed.
        StopReopening();
        for (const int s : sockets_)
            if (s >= 0)
                ::close(s);
    }
    // Keeps reopening on a thread until StopReopening.
    void KeepReopening()
    {
        keeper_ = std::thread([this] {
            while (!stop_) {
                // Polls all sockets every 20 ms. An entry of -1 reports nothing, so a connection
                // that failed to open is never retried.
                std::vector<pollfd> polls;
                for (const int s : sockets_)
                    polls.push_back({s, POLLIN, 0});
                ::poll(polls.data(), polls.size(), 20);
                // Any event on a socket (data, hangup or error) means the server acted on it, so
                // it is closed and a new one of the same kind takes its place.
                for (size_t i = 0; i < polls.size(); ++i)
                    if (polls[i].revents) {
                        ::close(sockets_[i]);
                        // The last halfLine_ positions are the half-line sockets; with silent 0
                        // and halfLine 40, that is every index from 0 up.
                        sockets_[i] = Open(i >= sockets_.size() - size_t(halfLine_));
                        ++reopened_;
                    }
            }
        });
    }
    // Can be called twice: the destructor calls it again, and join runs only while the thread is
    // joinable.
    void StopReopening()
    {
        stop_ = true;
        if (keeper_.joinable())
            keeper_.join();
    }
    const std::vector<int> &Sockets() const { return sockets_; }
    int Reopened() const { return reopened_; }

private:
    int Open(bool halfLine) const
    {
        // Connect opens from the given address. A negative result means it failed, and then
        // nothing is sent.
        const int s = Connect(port_, from_);
        if (s >= 0 && halfLine)
            SendAll(s, "GET /hel");
        return s;
    }

    int port_;
    const char *from_;
    int halfLine_ = 0;
    std::vector<int> sockets_;
    std::thread keeper_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
};

class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // app_ ends in a slash because the tests build file paths by appending to it.
        app_ = dir_.path() + u'/';
        AddSmallTemplates(source_);
        pages_ = std::make_unique<TProbePages>(app_, QStringLiteral("Default"), &source_);
        // The server is given pages_ and prompt_, so both must outlive it. Members are destroyed
        // in reverse order, so server_ goes first.
        server_ = std::make_unique<THttpServerQuillendor>(true, pages_.get(), &prompt_);
        // A direct connection runs the slot on the emitting thread, which can be a server thread,
        // hence the atomics. maxCount_ keeps the highest count, the same way TProbePages keeps
        // MaxRunning.
        QObject::connect(server_.get(), &THttpSeverBase::ConnectionCountChanged, server_.get(),
                         [this](int n) {
                             last_ = n;
                             int seen = maxCount_;
                             while (n > seen && !maxCount_.compare_exchange_weak(seen, n)) {
                             }
                         },
                         Qt::DirectConnection);
    }
    void TearDown() override
    {
        // Held pages are released first, so no handler is still blocked in HomePage when Stop
        // runs.
        pages_->Held = false;
        server_->Stop();
    }
    // Limits no connection of a test meets however slow the machine: what closes, the test closes.
    void NothingClosesByTime()
    {
        TConnectionLimits limits;
        // 600000 ms is ten minutes, used for both the idle limit and the header limit.
        limits.IdleMs = limits.HeaderMs = 600000;
        server_->SetLimits(limits);
    }

    void WaitForCount(int n)
    {
        // The result of WaitFor is not checked here; callers check last_ themselves.
        WaitFor([&] { return last_ == n; });
    }
    int StartOnFreePort()
    {
        const int port = FreePort();
        server_->SetBinding(QStringLiteral("127.0.0.1"), port, 0);
        EXPECT_TRUE(server_->Start(port, 60));
        return server_->Port();
    }
    QString Text(const TReply &r) const { return FromGB18030(r.Body); }

    QTemporaryDir dir_;
    QString app_;
    TMapTemplateSource source_;
    TScriptedPrompt prompt_;
    std::unique_ptr<TProbePages> pages_;
    std::unique_ptr<THttpServerQuillendor> server_;
    std::atomic<int> last_{-1};
    std::atomic<int> maxCount_{0};
};

TEST_F(HttpServerTest, HomePageIsGbkWithServerHeaderAndHeaderFill)
{
    const int port = StartOnFreePort();
    ASSERT_TRUE(server_->IsActive());
    EXPECT_EQ(server_->Bindings(), QStringList{QStringLiteral("127.0.0.1:%1").arg(port)});
    // Each of these paths serves the home page.
    for (const char *target : {"/", "/Default.HTM", "/home.html", "/testreport.htm"}) {
        SCOPED_TRACE(target);
        const TReply r = Request(port, target);
        EXPECT_EQ(r.Status, 200);
        EXPECT_EQ(r.Headers.value("server"), "Brantwell Quillendor Server");
        EXPECT_EQ(r.ServerHeaders, 1);
        EXPECT_EQ(r.Headers.value("content-type"), "text/html;charset=GB2312");
        EXPECT_TRUE(r.Body.contains(ToGB18030(QStringLiteral("暂无统计数据。"))));
        // The UTF-8 bytes of the same text must be absent, so the page was really converted to
        // GBK.
        EXPECT_FALSE(r.Body.contains(QStringLiteral("暂无统计数据。").toUtf8()));
        const QString page = Text(r);
        EXPECT_TRUE(page.contains(pages_->NavBarOffline()));
        // The offline status ends with today's date from QDate::currentDate, in the form
        // yyyy年M月d日.
        EXPECT_TRUE(page.contains(QStringLiteral("<img src=\"offline.gif\" align=\"absmiddle\" Border=\"0\"> ")
                                  + QDate::currentDate().toString(QStringLiteral("yyyy年M月d日"))));
        // The #顶部导航# placeholder must be replaced in the page.
        EXPECT_FALSE(page.contains(u"#顶部导航#"));
        EXPECT_TRUE(page.contains(QStringLiteral("<title>Fenwick成绩统计</title>")));
    }
}

TEST_F(HttpServerTest, HelpAndAboutCarryTheirTitles)
{
    const int port = StartOnFreePort();
    EXPECT_TRUE(Text(Request(port, "/help.htm")).contains(QStringLiteral("<title>常见问题 - Fenwick成绩统计</title>")));
    const QString about = Text(Request(port, "/About.htm"));
    EXPECT_TRUE(about.contains(QStringLiteral("<title>Fenwick软件 - Fenwick成绩统计</title>")));
    EXPECT_TRUE(about.contains(pages_->ProductTitle()));
}

TEST_F(HttpServerTest, PathsLeavingTheWebFoldersGet404WithEscapedEcho)
{
    // Config.ini sits outside Web. The two links point out of the web folders: one at that file
    // and one at the whole application folder.
    ASSERT_TRUE(WriteFile(app_ + "Config.ini", "[Global]\r\nSecret=1\r\n"));
    ASSERT_TRUE(WriteFile(app_ + "Web/inside.txt", "inside"));
    ASSERT_TRUE(QDir().mkpath(app_ + "Web/Template/Default"));
    ASSERT_TRUE(QFile::link(app_ + "Config.ini", app_ + "Web/link.txt"));
    ASSERT_TRUE(QFile::link(app_, app_ + "Web/Template/Default/up"));
    const int port = StartOnFreePort();

    struct Case {
        const char *target;
        const char *echo;   // the document as the page shows it
    } cases[] = {
        {"/../Config.ini", "/../Config.ini"},
        {"/%2e%2e/Config.ini", "/../Config.ini"},
        {"/Template/%2E%2E/%2e%2e/../Config.ini", "/Template/../../../Config.ini"},
        {"/..%5cConfig.ini", "/..\\Config.ini"},
        {"/link.txt", "/link.txt"},
        {"/up/Config.ini", "/up/Config.ini"},
        {"//etc/passwd", "//etc/passwd"},
        {"/inside.txt%00.gif", "/inside.txt.gif"},
        {"/<b>\"x\"&.gif", "/&lt;b&gt;&quot;x&quot;&amp;.gif"},
    };
    // Every way out gets a 404 whose echo of the path is decoded and HTML-escaped: plain or
    // percent-encoded dot-dot, a backslash, a link, a doubled slash or an embedded NUL.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        const TReply r = Request(port, c.target);
        EXPECT_EQ(r.Status, 404);
        EXPECT_EQ(r.Headers.value("server"), "Brantwell Quillendor Server");
        // The secret line of Config.ini must never appear in any reply.
        EXPECT_FALSE(r.Body.contains("Secret"));
        const QString page = Text(r);
        EXPECT_TRUE(page.contains(QStringLiteral("<H1>HTTP 404 - 未找到文件</H1>您要查看的网页文件“") + QString::fromUtf8(c.echo) + QStringLiteral("”")))
            << page.toStdString();
    }
    // The same folder serves inside.txt when asked for in another case. So the 404s above come
    // from the confinement, not from a lookup that finds nothing.
    EXPECT_EQ(Request(port, "/INSIDE.txt").Body, "inside");
}

TEST_F(HttpServerTest, ScriptFileIsServedOnlyWhileRunning)
{
    const int port = StartOnFreePort();
    const TReply r = Request(port, "/template/default/inc");
    EXPECT_EQ(r.Status, 200);
    ASSERT_GT(BrowserScriptText().size(), 1000);
    // The script is served with a CRLF appended and an inline disposition; the size check above
    // ensures real script text is being compared.
    EXPECT_EQ(r.Body, BrowserScriptText() + "\r\n");
    EXPECT_EQ(r.Headers.value("content-disposition"), "inline");

    EXPECT_TRUE(server_->Stop());
    EXPECT_FALSE(server_->IsActive());
    EXPECT_TRUE(server_->Bindings().isEmpty());
    // After Stop the script file is still on disk but truncated to zero bytes.
    const QFileInfo script(ScriptFileName(app_));
    EXPECT_TRUE(script.exists());
    EXPECT_EQ(script.size(), 0);
    EXPECT_EQ(Request(port, "/template/default/inc").Status, 0);   // nothing listens
}

TEST_F(HttpServerTest, TemplateFolderComesBeforeWebFolder)
{
    ASSERT_TRUE(WriteFile(app_ + "Web/both.css", "web"));
    // The two css files differ only in case, and the request uses a third case; the template
    // folder's copy wins.
    ASSERT_TRUE(WriteFile(app_ + "Web/Template/Default/Both.css", "template"));
    ASSERT_TRUE(WriteFile(app_ + "Web/Public/Images/Other/lineBg.gif", "GIF89a"));
    const int port = StartOnFreePort();
    const TReply both = Request(port, "/BOTH.css");
    EXPECT_EQ(both.Body, "template");
    // Text types get the GB2312 charset, but the gif does not.
    EXPECT_EQ(both.Headers.value("content-type"), "text/css;charset=GB2312");
    const TReply image = Request(port, "/Public/Images/Other/lineBg.gif");
    EXPECT_EQ(image.Status, 200);
    EXPECT_EQ(image.Headers.value("content-type"), "image/gif");
    EXPECT_EQ(image.Body, "GIF89a");
}

TEST_F(HttpServerTest, ParametersDecodeLikeTheBrowserScriptSendsThem)
{
    const int port = StartOnFreePort();
    // escape() gives %uXXXX, a form gives GBK bytes and "+".
    const TReply post = Request(port, "/Get_TestList", "POST", "Content-Type: application/x-www-form-urlencoded\r\n",
                                "seed=0.5&Keyword=%u5F20%C8%FD+x&PageIndex=2");
    EXPECT_EQ(post.Status, 200);
    // %u5F20 and the GBK pair %C8%FD both decode and + becomes a space. seed is ignored, and the
    // page size is 30.
    EXPECT_EQ(Text(post), QStringLiteral("[张三 x|2|30]"));
    // Broken escapes are kept as written, and a non-numeric PageIndex falls back to 1. Parameter
    // names and the path match in any case.
    EXPECT_EQ(Text(Request(port, "/get_testlist?keyword=%zz%u12&PageIndex=abc")), QStringLiteral("[%zz%u12|1|30]"));
    // %00 is dropped, and a lone surrogate from %uD800 reaches the page as the reference &#65533;.
    EXPECT_EQ(Text(Request(port, "/Get_TestList?Keyword=a%00b%uD800")), QStringLiteral("[ab&#65533;|1|30]"));
}

TEST_F(HttpServerTest, OversizedOrBrokenRequestsDoNotHurtTheServer)
{
    const int port = StartOnFreePort();
    // A 70 KiB form body is refused with 413.
    const TReply big = Request(port, "/Get_TestList", "POST", "Content-Type: application/x-www-form-urlencoded\r\n",
                               std::string(70 * 1024, 'a'));
    EXPECT_EQ(big.Status, 413);
    EXPECT_EQ(big.Headers.value("server"), "Brantwell Quillendor Server");
    const int s = Connect(port);
    // An unparsable request line gets 400, and the next request is still served.
    SendAll(s, "NONSENSE\r\n\r\n");
    EXPECT_EQ(ParseReply(ReadToEnd(s)).Status, 400);
    ::close(s);
    EXPECT_EQ(Request(port, "/").Status, 200);
}

TEST_F(HttpServerTest, TakenPortAsksForAnother)
{
    const int taken = FreePort();
    const int holder = Occupy(taken);
    ASSERT_GE(holder, 0);
    // IsPortFree sees the port held by Occupy.
    EXPECT_FALSE(THttpSeverBase::IsPortFree(QString(), taken));

    // Cancel: nothing starts.
    server_->SetBinding(QStringLiteral("127.0.0.1"), taken, 0);
    // Cancel is the only answer, so Start gives up after one question.
    prompt_.Answers = {QStringLiteral("<cancel>")};
    EXPECT_FALSE(server_->Start(taken, 60));
    EXPECT_FALSE(server_->IsActive());
    ASSERT_EQ(prompt_.Captions.size(), 1);
    EXPECT_EQ(prompt_.Captions[0], QStringLiteral("端口 %1 已被占用，请尝试使用新端口").arg(taken));
    EXPECT_EQ(prompt_.Prompts[0], QStringLiteral("推荐端口 (1024-65535)"));
    // The suggested default lies in the range the prompt names.
    const int suggestion = prompt_.Defaults[0].toInt();
    EXPECT_GE(suggestion, 1024);
    EXPECT_LE(suggestion, 65535);

    // A blank answer asks again about the same port; then a free port is taken.
    const int other = FreePort();
    prompt_.Captions.clear();
    // A blank answer repeats the same question, and the spaces around the second answer are
    // ignored.
    prompt_.Answers = {QStringLiteral("  "), QStringLiteral(" %1 ").arg(other)};
    EXPECT_TRUE(server_->Start(taken, 60));
    EXPECT_EQ(prompt_.Captions.size(), 2);
    EXPECT_EQ(prompt_.Captions[1], prompt_.Captions[0]);
    EXPECT_EQ(server_->Port(), other);
    EXPECT_EQ(Request(other, "/").Status, 200);

    // A second server on the running server's port finds it taken; 70000 gives a random port.
    TScriptedPrompt second;
    second.Answers = {QStringLiteral("70000")};
    THttpServerQuillendor rival(false, pages_.get(), &second);
    rival.SetBinding(QStringLiteral("127.0.0.1"), other, 0);
    EXPECT_TRUE(rival.Start(other, 60));
    EXPECT_EQ(second.Captions.value(0), QStringLiteral("端口 %1 已被占用，请尝试使用新端口").arg(other));
    // The chosen port is neither the taken one nor outside 1024-65535.
    EXPECT_NE(rival.Port(), other);
    EXPECT_GE(rival.Port(), 1024);
    EXPECT_LE(rival.Port(), 65535);
    rival.Stop();
    ::close(holder);
}

TEST_F(HttpServerTest, AtMostTwentyRequestsRunAtOnce)
{
    pages_->Held = true;
    const int port = StartOnFreePort();
    // 25 clients against 20 handlers leave five requests waiting.
    constexpr int kClients = 25;
    std::vector<int> status(kClients, 0);
    std::vector<std::thread> clients;
    std::latch connected(kClients);
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            // Slow clients: the request comes in two parts, the second once all are connected.
            const int s = Connect(port);
            SendAll(s, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
            // All 25 connections are open before any request is complete, so the server sees them
            // all at once.
            connected.arrive_and_wait();
            // Connection: close lets ReadToEnd return when the server closes after the reply.
            SendAll(s, "Connection: close\r\n\r\n");
            status[size_t(i)] = ParseReply(ReadToEnd(s)).Status;
            ::close(s);
        });
    // Twenty pages run and are held; the other requests wait for a free handler.
    EXPECT_TRUE(WaitFor([&] { return pages_->Running == 20 && maxCount_ == kClients; }));
    pages_->Held = false;
    for (auto &t : clients)
        t.join();
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(status[size_t(i)], 200) << "client " << i;
    EXPECT_EQ(maxCount_, kClients);   // every connection is open at once, only the requests wait
    // Exactly 20 pages ran together, never more, even with 25 requests ready.
    EXPECT_EQ(pages_->MaxRunning, 20);
    // last_ back at 0 means every connection was closed and counted down, and ConnectionCount
    // agrees.
    EXPECT_EQ(last_, 0);
    EXPECT_EQ(ConnectionCount, 0);
}

TEST_F(HttpServerTest, RequestsOfClientsThatLeftAreNotRun)
{
    pages_->Held = true;
    const int port = StartOnFreePort();
    // Each request asks for the home page, which holds while pages_->Held is set.
    auto send = [port] {
        const int s = Connect(port);
        SendAll(s, "GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        return s;
    };
    std::vector<int> waiting;
    for (int i = 0; i < 20; ++i)
        waiting.push_back(send());
    WaitFor([&] { return pages_->Running == 20; });
    // All 20 handlers are now held, so the next requests must queue.
    ASSERT_EQ(pages_->Running, 20);
    // Every handler is busy: these requests wait, and their clients give up.
    for (int i = 0; i < 20; ++i)
        ::close(send());
    pages_->Held = false;
    for (const int s : waiting) {
        EXPECT_EQ(ParseReply(ReadToEnd(s)).Status, 200);
        ::close(s);
    }
    EXPECT_EQ(Request(port, "/help.htm").Status, 200);
    // Only the 20 kept clients reached HomePage; the 20 that closed were dropped. help.htm does
    // not call HomePage, so Calls stays at 20.
    EXPECT_EQ(pages_->Calls, 20);
}

TEST_F(HttpServerTest, StopClosesIdleConnectionsAtOnce)
{
    // Long limits, so only Stop can close the two connections.
    NothingClosesByTime();
    const int port = StartOnFreePort();
    // A browser that keeps its connection alive after a reply, and one that never sends anything.
    const int alive = Connect(port);
    SendAll(alive, "GET /help.htm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(ReadOneReply(alive).Status, 200);
    char buf[16];
    const int silent = Connect(port);
    // Both connections are counted before Stop, so the drop to 0 comes from Stop.
    WaitForCount(2);
    EXPECT_EQ(last_, 2);

    // Long before either connection's limit.
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(server_->Stop());
    EXPECT_LT(timer.elapsed(), kWaitLimitMs);
    EXPECT_EQ(last_, 0);
    // recv returning 0 is an orderly close from the server side.
    EXPECT_EQ(::recv(alive, buf, sizeof buf, 0), 0);   // closed by the server
    EXPECT_EQ(::recv(silent, buf, sizeof buf, 0), 0);
    ::close(alive);
    ::close(silent);
}

TEST_F(HttpServerTest, StalledClientsDoNotDelayAPage)
{
    NothingClosesByTime();
    const int port = StartOnFreePort();
    // Two clients on the network: one opens 40 connections and sends nothing, one sends half a request line on 40.
    TStallingClients silent(port, "127.0.0.2", 40, 0);
    TStallingClients halfLine(port, "127.0.0.3", 0, 40);
    // 80 stalled connections from two addresses are open before the page is asked for.
    WaitForCount(80);
    ASSERT_EQ(last_, 80);

    const TReply page = Request(port, "/help.htm");
    EXPECT_EQ(page.Status, 200);
    EXPECT_TRUE(Text(page).contains(QStringLiteral("常见问题")));
    // Answered while every stalled connection is still open.
    for (const TStallingClients *clients : {&silent, &halfLine})
        for (const int s : clients->Sockets())
            EXPECT_FALSE(ClosedByServer(s, 0));
}

TEST_F(HttpServerTest, IdleAndUnfinishedConnectionsAreClosed)
{
    TConnectionLimits limits;
    // Idle connections close after 1 s, and a header must be complete within 2 s of its first
    // byte.
    limits.IdleMs = 1000;
    limits.HeaderMs = 2000;
    server_->SetLimits(limits);
    const int port = StartOnFreePort();

    const int silent = Connect(port);
    const int kept = Connect(port);
    SendAll(kept, "GET /help.htm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(ReadOneReply(kept).Status, 200);
    EXPECT_FALSE(ClosedByServer(kept, 0));   // kept alive after the reply
    // Sends a byte of its header every 100 ms (longer than the idle time): the header's time runs
    // from its first byte.
    const int trickle = Connect(port);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        // At 100 ms a byte, the 241 bytes would take about 24 s, far past the 2 s header limit;
        // the thread stops on the flag or when a send fails.
        const std::string header = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 'a');
        for (size_t i = 0; i < header.size() && !stop && SendAll(trickle, header.substr(i, 1)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    // silent closes by the idle limit and kept by the idle limit after its reply. trickle closes
    // by the header limit even though its gaps are only 100 ms.
    EXPECT_TRUE(ClosedByServer(silent, kWaitLimitMs));
    EXPECT_TRUE(ClosedByServer(kept, kWaitLimitMs));
    EXPECT_TRUE(ClosedByServer(trickle, kWaitLimitMs));
    stop = true;
    sender.join();
    WaitForCount(0);
    EXPECT_EQ(last_, 0);
    for (const int s : {silent, kept, trickle})
        ::close(s);
    // The server still serves after closing them.
    EXPECT_EQ(Request(port, "/").Status, 200);
}

TEST_F(HttpServerTest, FullConnectionTablesCloseTheOldestIdleConnection)
{
    TConnectionLimits limits;
    // MaxOpen is 100 for all connections, and the per-address limit keeps its default.
    limits.MaxOpen = 100;
    limits.IdleMs = limits.HeaderMs = 600000;   // nothing closes by time here
    server_->SetLimits(limits);
    const int port = StartOnFreePort();

    struct Case {
        const char *name;
        const char *from;
        int limit;
    } cases[] = {
        {"one client address", "127.0.0.2", limits.MaxPerAddress},
        {"all connections", nullptr, limits.MaxOpen},   // the machine itself has no per-address limit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A half-sent request, then idle connections, the first of them the oldest.
        std::vector<int> open{Connect(port, c.from)};
        // open[0] has part of a request line and so is not idle, which makes open[1] the oldest
        // idle connection.
        SendAll(open[0], "GET / HTTP/1.1\r\n");
        for (int i = 1; i < c.limit; ++i)
            open.push_back(Connect(port, c.from));
        WaitForCount(c.limit);
        ASSERT_EQ(last_, c.limit);

        const int newcomer = Connect(port, c.from);
        // The newcomer pushes out open[1], the oldest idle connection, while the half-sent open[0]
        // stays.
        EXPECT_TRUE(ClosedByServer(open[1], kWaitLimitMs));
        EXPECT_FALSE(ClosedByServer(open[0], 0));
        SendAll(newcomer, "GET /help.htm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_EQ(ReadOneReply(newcomer).Status, 200);

        // Nothing idle to give up: a further connection is turned away.
        for (size_t i = 2; i < open.size(); ++i)
            SendAll(open[i], "GET ");
        SendAll(newcomer, "GET ");
        ::close(open[1]);
        // open[1] is replaced so the table is full again before the next connect.
        open[1] = Connect(port, c.from);
        SendAll(open[1], "GET ");
        // Waiting for the count makes the refusal happen against a full table, not during the
        // reopen.
        WaitForCount(c.limit);
        const int refused = Connect(port, c.from);
        // The refused connection is closed by the server, while open[0] still stands.
        EXPECT_TRUE(ClosedByServer(refused, kWaitLimitMs));
        EXPECT_FALSE(ClosedByServer(open[0], 0));

        for (const int s : open)
            ::close(s);
        ::close(newcomer);
        ::close(refused);
        WaitForCount(0);
        ASSERT_EQ(last_, 0);
    }
}

TEST_F(HttpServerTest, KeepAliveAnswersPipelinedRequestsInOrder)
{
    const int port = StartOnFreePort();
    const int s = Connect(port);
    // Two HTTP/1.1 requests and one HTTP/1.0 request go in one write. The HTTP/1.0 one ends the
    // connection, so ReadToEnd returns.
    SendAll(s, "GET /help.htm HTTP/1.1\r\nHost: a\r\n\r\nHEAD /about.htm HTTP/1.1\r\nHost: a\r\n\r\n"
               "GET /Get_TestList?Keyword=k HTTP/1.0\r\n\r\n");
    const QByteArray all = ReadToEnd(s);
    // The first reply's length, then the HEAD reply without a body, then the last reply.
    const qsizetype firstEnd = all.indexOf("\r\n\r\n") + 4;
    const TReply help = ParseReply(all.left(firstEnd));
    const qsizetype second = firstEnd + help.Headers.value("content-length").toInt();
    // The first body ends at its Content-Length. The HEAD reply has headers only, so the third
    // reply starts right after them even though HEAD reports a length above zero.
    const qsizetype third = all.indexOf("\r\n\r\n", second) + 4;
    EXPECT_EQ(help.Status, 200);
    EXPECT_TRUE(FromGB18030(all.mid(firstEnd, second - firstEnd)).contains(QStringLiteral("常见问题")));
    EXPECT_EQ(help.Headers.value("keep-alive"), "timeout=2, max=99");
    const TReply head = ParseReply(all.mid(second, third - second));
    EXPECT_EQ(head.Status, 200);
    EXPECT_GT(head.Headers.value("content-length").toInt(), 0);
    const TReply last = ParseReply(all.mid(third));
    EXPECT_EQ(Text(last), QStringLiteral("[k|1|30]"));
    EXPECT_EQ(last.Headers.value("connection"), "close");
    ::close(s);
}

TEST_F(HttpServerTest, ProtocolRepliesNameTheServer)
{
    const int port = StartOnFreePort();
    struct Case {
        std::string raw;
        int status;
    } cases[] = {
        {"NONSENSE\r\n\r\n", 400},
        {"PUT /help.htm HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n", 405},
        {"GET / HTTP/1.1\r\nX-Big: " + std::string(20000, 'x') + "\r\n\r\n", 431},
        {"POST /Get_TestList HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 70000\r\n\r\n", 413},
        {"GET / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
    };
    // Each broken request gets its status along with Connection: close. That is 405 for an
    // unsupported method, 431 for a 20000-byte header line, 413 for a declared 70000-byte body
    // before any of it arrives, and 400 for both Content-Length and Transfer-Encoding.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw.substr(0, 30));
        const int s = Connect(port);
        SendAll(s, c.raw);
        const TReply r = ParseReply(ReadToEnd(s));
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Headers.value("server"), "Brantwell Quillendor Server");
        EXPECT_EQ(r.Headers.value("connection"), "close");
        ::close(s);
    }
    // A client that waits for "100 Continue" before its body gets it, then the page.
    const int s = Connect(port);
    SendAll(s, "POST /Get_TestList HTTP/1.1\r\nHost: a\r\nContent-Type: application/x-www-form-urlencoded\r\n"
               "Expect: 100-continue\r\nContent-Length: 9\r\nConnection: close\r\n\r\n");
    char buf[64] = {};
    // Reads at most 63 bytes, leaving the buffer's last zero in place; a failed recv counts as
    // empty.
    const ssize_t n = ::recv(s, buf, sizeof buf - 1, 0);
    EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n, 0))), "HTTP/1.1 100 Continue\r\n\r\n");
    // Keyword=x is the 9 bytes the Content-Length promised.
    SendAll(s, "Keyword=x");
    EXPECT_EQ(Text(ParseReply(ReadToEnd(s))), QStringLiteral("[x|1|30]"));
    ::close(s);
}

TEST_F(HttpServerTest, LoadBesideStalledClientsFailsNoRequestAndStopIsImmediate)
{
    const QString wrk = QStandardPaths::findExecutable(QStringLiteral("wrk"));
    // The test needs the wrk load generator and is skipped without it.
    if (wrk.isEmpty())
        GTEST_SKIP() << "wrk is not installed";
    const int port = StartOnFreePort();
    TStallingClients silent(port, "127.0.0.2", 40, 0);
    TStallingClients halfLine(port, "127.0.0.3", 0, 40);
    WaitForCount(80);
    // Both groups keep reopening whatever the server closes, so the stalled load stays in place
    // during the run.
    silent.KeepReopening();
    halfLine.KeepReopening();

    QProcess load;
    // 2 threads and 200 connections for 3 seconds against the help page.
    load.start(wrk, {QStringLiteral("-t2"), QStringLiteral("-c200"), QStringLiteral("-d3s"),
                     QStringLiteral("http://127.0.0.1:%1/help.htm").arg(port)});
    ASSERT_TRUE(load.waitForFinished(kStartLimitMs));
    const QString out = QString::fromLocal8Bit(load.readAllStandardOutput());
    EXPECT_EQ(load.exitCode(), 0) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Socket errors"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Non-2xx"))) << out.toStdString();
    const QRegularExpressionMatch done = QRegularExpression(QStringLiteral("(\\d+) requests in")).match(out);
    ASSERT_TRUE(done.hasMatch()) << out.toStdString();
    // More than 200 requests must complete in the 3 s, more than one per connection.
    EXPECT_GT(done.captured(1).toInt(), 200);
    EXPECT_GT(silent.Reopened(), 0);   // the silent ones were closed when idle, and came back

    // 200 kept-alive browsers beside the stalled clients: Stop closes them all at once.
    silent.StopReopening();
    halfLine.StopReopening();
    std::vector<int> browsers;
    for (int i = 0; i < 200; ++i) {
        // Each of the 200 browsers gets a reply and keeps its connection.
        browsers.push_back(Connect(port));
        SendAll(browsers.back(), "GET /about.htm HTTP/1.1\r\nHost: a\r\n\r\n");
    }
    for (const int s : browsers)
        ASSERT_EQ(ReadOneReply(s).Status, 200);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(server_->Stop());
    // Stop must close everything within 2 s.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(last_, 0);
    for (const int s : browsers) {
        EXPECT_TRUE(ClosedByServer(s, 1000));
        ::close(s);
    }
    // Every half-line socket is closed by the server as well.
    for (const TStallingClients *clients : {&halfLine})
        for (const int s : clients->Sockets())
            EXPECT_TRUE(ClosedByServer(s, 1000));
}

} // namespace
