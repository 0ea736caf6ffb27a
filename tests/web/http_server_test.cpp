#include "web/http_server.h"

#include "foundation/text_codec.h"
#include "web/browser_script.h"
#include "web/web_service.h"
#include "web_fixture.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace fw;
using namespace fwtest;

namespace {

// Pages that can be slowed down and count how many run at once; the keyword page echoes its input.
class TProbePages final : public TWebService {
public:
    using TWebService::TWebService;
    mutable std::atomic<int> Running{0};
    mutable std::atomic<int> MaxRunning{0};
    int DelayMs = 0;

    QString HomePage() const override
    {
        const int now = ++Running;
        int seen = MaxRunning;
        while (now > seen && !MaxRunning.compare_exchange_weak(seen, now)) {
        }
        if (DelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
        --Running;
        return TWebService::HomePage();
    }
    QString TestListFragment(const QString &keyword, int pageIndex, int pageSize) const override
    {
        return QStringLiteral("[%1|%2|%3]").arg(keyword).arg(pageIndex).arg(pageSize);
    }
};

class TScriptedPrompt final : public IInputPrompt {
public:
    QStringList Answers;   // "<cancel>" cancels
    QStringList Captions, Prompts, Defaults;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override
    {
        Captions << caption;
        Prompts << prompt;
        Defaults << value;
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

class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        app_ = dir_.path() + u'/';
        AddSmallTemplates(source_);
        pages_ = std::make_unique<TProbePages>(app_, QStringLiteral("Default"), &source_);
        server_ = std::make_unique<THttpServerQuillendor>(true, pages_.get(), &prompt_);
        QObject::connect(server_.get(), &THttpSeverBase::ConnectionCountChanged, server_.get(),
                         [this](int n) {
                             last_ = n;
                             int seen = maxCount_;
                             while (n > seen && !maxCount_.compare_exchange_weak(seen, n)) {
                             }
                         },
                         Qt::DirectConnection);
    }
    void TearDown() override { server_->Stop(); }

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
    for (const char *target : {"/", "/Default.HTM", "/home.html", "/testreport.htm"}) {
        SCOPED_TRACE(target);
        const TReply r = Request(port, target);
        EXPECT_EQ(r.Status, 200);
        EXPECT_EQ(r.Headers.value("server"), "Brantwell Quillendor Server");
        EXPECT_EQ(r.ServerHeaders, 1);
        EXPECT_EQ(r.Headers.value("content-type"), "text/html;charset=GB2312");
        EXPECT_TRUE(r.Body.contains(ToGB18030(QStringLiteral("暂无统计数据。"))));
        EXPECT_FALSE(r.Body.contains(QStringLiteral("暂无统计数据。").toUtf8()));
        const QString page = Text(r);
        EXPECT_TRUE(page.contains(pages_->NavBarOffline()));
        EXPECT_TRUE(page.contains(QStringLiteral("<img src=\"offline.gif\" align=\"absmiddle\" Border=\"0\"> ")
                                  + QDate::currentDate().toString(QStringLiteral("yyyy年M月d日"))));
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        const TReply r = Request(port, c.target);
        EXPECT_EQ(r.Status, 404);
        EXPECT_EQ(r.Headers.value("server"), "Brantwell Quillendor Server");
        EXPECT_FALSE(r.Body.contains("Secret"));
        const QString page = Text(r);
        EXPECT_TRUE(page.contains(QStringLiteral("<H1>HTTP 404 - 未找到文件</H1>您要查看的网页文件“") + QString::fromUtf8(c.echo) + QStringLiteral("”")))
            << page.toStdString();
    }
    EXPECT_EQ(Request(port, "/INSIDE.txt").Body, "inside");
}

TEST_F(HttpServerTest, ScriptFileIsServedOnlyWhileRunning)
{
    const int port = StartOnFreePort();
    const TReply r = Request(port, "/template/default/inc");
    EXPECT_EQ(r.Status, 200);
    ASSERT_GT(BrowserScriptText().size(), 1000);
    EXPECT_EQ(r.Body, BrowserScriptText() + "\r\n");
    EXPECT_EQ(r.Headers.value("content-disposition"), "inline");

    EXPECT_TRUE(server_->Stop());
    EXPECT_FALSE(server_->IsActive());
    EXPECT_TRUE(server_->Bindings().isEmpty());
    const QFileInfo script(ScriptFileName(app_));
    EXPECT_TRUE(script.exists());
    EXPECT_EQ(script.size(), 0);
    EXPECT_EQ(Request(port, "/template/default/inc").Status, 0);   // nothing listens
}

TEST_F(HttpServerTest, TemplateFolderComesBeforeWebFolder)
{
    ASSERT_TRUE(WriteFile(app_ + "Web/both.css", "web"));
    ASSERT_TRUE(WriteFile(app_ + "Web/Template/Default/Both.css", "template"));
    ASSERT_TRUE(WriteFile(app_ + "Web/Public/Images/Other/lineBg.gif", "GIF89a"));
    const int port = StartOnFreePort();
    const TReply both = Request(port, "/BOTH.css");
    EXPECT_EQ(both.Body, "template");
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
    EXPECT_EQ(Text(post), QStringLiteral("[张三 x|2|30]"));
    EXPECT_EQ(Text(Request(port, "/get_testlist?keyword=%zz%u12&PageIndex=abc")), QStringLiteral("[%zz%u12|1|30]"));
    EXPECT_EQ(Text(Request(port, "/Get_TestList?Keyword=a%00b%uD800")), QStringLiteral("[ab&#65533;|1|30]"));
}

TEST_F(HttpServerTest, OversizedOrBrokenRequestsDoNotHurtTheServer)
{
    const int port = StartOnFreePort();
    const TReply big = Request(port, "/Get_TestList", "POST", "Content-Type: application/x-www-form-urlencoded\r\n",
                               std::string(70 * 1024, 'a'));
    EXPECT_EQ(big.Status, 413);
    EXPECT_EQ(big.Headers.value("server"), "Brantwell Quillendor Server");
    const int s = Connect(port);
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
    EXPECT_FALSE(THttpSeverBase::IsPortFree(QString(), taken));

    // Cancel: nothing starts.
    server_->SetBinding(QStringLiteral("127.0.0.1"), taken, 0);
    prompt_.Answers = {QStringLiteral("<cancel>")};
    EXPECT_FALSE(server_->Start(taken, 60));
    EXPECT_FALSE(server_->IsActive());
    ASSERT_EQ(prompt_.Captions.size(), 1);
    EXPECT_EQ(prompt_.Captions[0], QStringLiteral("端口 %1 已被占用，请尝试使用新端口").arg(taken));
    EXPECT_EQ(prompt_.Prompts[0], QStringLiteral("推荐端口 (1024-65535)"));
    const int suggestion = prompt_.Defaults[0].toInt();
    EXPECT_GE(suggestion, 1024);
    EXPECT_LE(suggestion, 65535);

    // A blank answer asks again about the same port; then a free port is taken.
    const int other = FreePort();
    prompt_.Captions.clear();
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
    EXPECT_NE(rival.Port(), other);
    EXPECT_GE(rival.Port(), 1024);
    EXPECT_LE(rival.Port(), 65535);
    rival.Stop();
    ::close(holder);
}

TEST_F(HttpServerTest, AtMostTwentyConnectionsAreServedAtOnce)
{
    pages_->DelayMs = 150;
    const int port = StartOnFreePort();
    constexpr int kClients = 25;
    std::vector<int> status(kClients, 0);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            // A slow client: the request comes in two parts.
            const int s = Connect(port);
            if (s < 0)
                return;
            SendAll(s, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            SendAll(s, "Connection: close\r\n\r\n");
            status[size_t(i)] = ParseReply(ReadToEnd(s)).Status;
            ::close(s);
        });
    for (auto &t : clients)
        t.join();
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(status[size_t(i)], 200) << "client " << i;
    EXPECT_EQ(maxCount_, 20);
    EXPECT_LE(pages_->MaxRunning, 20);
    EXPECT_EQ(last_, 0);
    EXPECT_EQ(ConnectionCount, 0);
}

TEST_F(HttpServerTest, StopClosesIdleConnectionsAtOnce)
{
    const int port = StartOnFreePort();
    // A browser that keeps its connection alive after a reply, and one that never sends anything.
    const int alive = Connect(port);
    SendAll(alive, "GET /help.htm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(ReadOneReply(alive).Status, 200);
    char buf[16];
    const int silent = Connect(port);
    for (int i = 0; i < 100 && last_ != 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(last_, 2);

    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(server_->Stop());
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(last_, 0);
    EXPECT_EQ(::recv(alive, buf, sizeof buf, 0), 0);   // closed by the server
    EXPECT_EQ(::recv(silent, buf, sizeof buf, 0), 0);
    ::close(alive);
    ::close(silent);
}

TEST_F(HttpServerTest, PhoneAppPathsAreNotBuiltYet)
{
    const int port = StartOnFreePort();
    for (const char *target : {"/App_Version", "/app_getexamlist?ExamGroupID=3", "/App_GetStudentStats"}) {
        SCOPED_TRACE(target);
        const TReply r = Request(port, target);
        EXPECT_EQ(r.Status, 501);
        EXPECT_EQ(r.Body, "not built yet");
    }
}

} // namespace
