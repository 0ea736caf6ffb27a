/*
 * Tests the main window TfrmMain on a real TdmMain: side bar and embedded views, caption, starting
 * and stopping the web service with its Config.ini settings, tray icon, help, tools, website and
 * close actions, placement on the work area and the connection gauge. The fixture builds a fresh
 * window per test in a temporary app folder, so Config.ini starts absent. Messages go to a
 * TScriptedPrompt, and desktop calls go to lambdas that only record, so nothing is really opened
 * or started. One test calls WindowInWorkArea directly without the fixture.
 */
#include "foundation/ui/work_area.h"
#include "child_wait.h"
#include "scripted_prompt.h"
#include "shell/app_folder.h"
#include "shell/ui/embedded_view.h"
#include "shell/ui/main_window.h"
#include "shell/ui/side_bar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "gui_app.h"

using namespace fw;
using fw::test::EnsureApp;
using fw::test::FreePort;
using fw::test::ReadAll;
using fw::test::TScriptedPrompt;

namespace {

// A view with an exam, as the statistics view will be.
class TExamView : public TEmbeddedView {
public:
    using TEmbeddedView::TEmbeddedView;
    QString Exam;
    // Holds the flag of the latest BeforeShow; starting true, a false shows the window called it.
    bool LastHasExam = true;
    QString ExamName() const override { return Exam; }
    void BeforeShow(bool hasExam) override { LastHasExam = hasExam; }
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        ASSERT_TRUE(dir.isValid());
        // Ends in a slash because tests append file names such as Config.ini.
        folder = dir.path() + QLatin1Char('/');
        window = std::make_unique<TfrmMain>(dm);
        TfrmMain::TDesktop desktop;
        // A started program is logged as one string, program then arguments joined by spaces, e.g.
        // /usr/bin/soffice --calc.
        desktop.OpenUrl = [this](const QUrl &url) { opened << url; return true; };
        desktop.StartProgram = [this](const QString &program, const QStringList &args) {
            started << (QStringList{program} + args).join(QLatin1Char(' '));
            return true;
        };
        // Finds a program only if its name is in installed, reporting it under /usr/bin; an empty
        // string means not installed.
        desktop.FindProgram = [this](const QString &name) { return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString(); };
        window->SetDesktop(desktop);
        TShellEnvironment env;
        env.Prompt = &prompt;
        env.AppFolder = folder;
        ASSERT_TRUE(window->Create(env));
        // Only frmReport is made here, as the TExamView kept in report; every other name gets an
        // empty TCreatedView.
        window->CreateViews([this](const QString &name, QWidget *parent) {
            TfrmMain::TCreatedView created;
            if (name == QLatin1String("frmReport"))
                created.View = report = new TExamView(name, parent);
            return created;
        });
        window->show();
        // Lets the show and the first layout take effect before tests check visibility.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window, built on dm, is destroyed before dm is shut down.
        window.reset();
        dm.Shutdown(false);
    }

    template <class T> T *Find(const char *name) const
    {
        return window->findChild<T *>(QString::fromUtf8(name));
    }
    // Null when Config.ini does not exist, since ReadAll returns null only when the open fails.
    QString Config() const { return QString::fromUtf8(ReadAll(folder + QStringLiteral("Config.ini"))); }
    void Trigger(const char *action) { window->Action(QString::fromUtf8(action))->trigger(); }

    // Declared before window, so these members are destroyed after it.
    QTemporaryDir dir;
    QString folder;
    TScriptedPrompt prompt;
    TdmMain dm;
    std::unique_ptr<TfrmMain> window;
    TExamView *report = nullptr;
    QList<QUrl> opened;
    QStringList started;
    QStringList installed;
};

} // namespace

TEST_F(MainWindowTest, StartsWithGeneralStatsAndOnlyTheStatsGroupOpen)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fenwick成绩统计 v8.0 - 常规统计项与图表"));
    auto *panel = Find<QStackedWidget>("EmbeddedFormPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->currentWidget()->objectName(), QStringLiteral("frmGeneralStats"));
    const char *groups[] = {"BarStats", "BarReport", "BarPlugin", "BarTable", "BarTool"};
    for (const char *g : groups) {
        auto *group = Find<TXPBarGroup>(g);
        ASSERT_NE(group, nullptr) << g;
        // Only the statistics group starts expanded; the plugin group exists but is hidden.
        EXPECT_EQ(group->Expanded(), QLatin1String(g) == QLatin1String("BarStats")) << g;
    }
    EXPECT_FALSE(Find<TXPBarGroup>("BarPlugin")->isVisible());

    // Opening another group collapses the open one, so one group is open at a time.
    Find<TXPBarGroup>("BarReport")->Header()->click();
    EXPECT_TRUE(Find<TXPBarGroup>("BarReport")->Expanded());
    EXPECT_FALSE(Find<TXPBarGroup>("BarStats")->Expanded());
}

TEST_F(MainWindowTest, SideBarEntriesEmbedTheirViewsAndTheToolBarShowsOnlyWithGeneralStats)
{
    auto *panel = Find<QStackedWidget>("EmbeddedFormPanel");
    auto *toolBar = Find<QWidget>("ToolBar");
    EXPECT_TRUE(toolBar->isVisible());
    const struct {
        const char *action, *entryText, *view, *caption;
    } cases[] = {
        {"ac_BaseStats", "信度.难度.区分度", "frmBaseStats", "测验的信度·难度·区分度"},
        {"ac_FactorAnalysis", "测验的结构效度", "frmFactorAnalysis", "测验结构效度的因素分析法"},
        {"ac_TermTestReport", "学期测验分析报告", "frmTermTestReport", "学期测验分析报告"},
        {"ac_SGCC", "斯皮尔曼等级相关系数显著性临界值表", "frmSGCC", "斯皮尔曼等级相关系数显著性临界值表"},
        {"ac_RandNum", "随机数字表", "frmRandNum", "随机数字表"},
        {"ac_GenSample", "测验样本生成器", "frmGenSample", "测验样本生成器"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        auto *entry = window->findChild<QAbstractButton *>(QStringLiteral("bar_") + QString::fromUtf8(c.action));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text(), QString::fromUtf8(c.entryText));
        entry->click();
        EXPECT_EQ(panel->currentWidget()->objectName(), QString::fromUtf8(c.view));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Fenwick成绩统计 v8.0 - ") + QString::fromUtf8(c.caption));
        // Each embedded view hides the tool bar, and its lblCaption repeats the title's text after
        // the dash.
        EXPECT_FALSE(toolBar->isVisible());
        auto *caption = panel->currentWidget()->findChild<QLabel *>(QStringLiteral("lblCaption"));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QString::fromUtf8(c.caption));
    }
    Trigger("ac_GeneralStats");
    EXPECT_TRUE(toolBar->isVisible());

    // The test-sample entry exists but is disabled and its action hidden, while its view and the
    // plugin view are still created.
    auto *hidden = window->findChild<QAbstractButton *>(QStringLiteral("bar_ac_TestSample"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isEnabled());
    EXPECT_FALSE(window->Action(QStringLiteral("ac_TestSample"))->isVisible());
    ASSERT_NE(window->View(QStringLiteral("frmTestSample")), nullptr);
    EXPECT_NE(window->View(QStringLiteral("frmPlugin")), nullptr);
}

TEST_F(MainWindowTest, ExamNameGoesIntoTheCaptionAsPlainText)
{
    auto *entry = window->findChild<QAbstractButton *>(QStringLiteral("bar_ac_UnitTestReport"));
    entry->click();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fenwick成绩统计 v8.0 - 单元测验分析报告"));
    // The first click finds an empty exam name, so BeforeShow gets false and the caption has no
    // exam part.
    EXPECT_FALSE(report->LastHasExam);
    // A blank name counts as no exam and leaves the caption unchanged.
    report->Exam = QStringLiteral("   ");
    entry->click();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fenwick成绩统计 v8.0 - 单元测验分析报告"));
    // Percent signs and %s appear literally, so the name is not used as a format string.
    report->Exam = QStringLiteral("期中%s考试 100%");
    entry->click();
    EXPECT_TRUE(report->LastHasExam);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fenwick成绩统计 v8.0 - 单元测验分析报告 - 期中%s考试 100%"));
}

TEST_F(MainWindowTest, ServiceStartWritesEverySettingAndStopOnlyActiveServer)
{
    auto *port = Find<QLineEdit>("edtPort");
    auto *timeout = Find<QLineEdit>("edtSessionTimeout");
    auto *button = Find<QToolButton>("btnService");
    EXPECT_EQ(port->text(), QStringLiteral("80"));
    EXPECT_EQ(timeout->text(), QStringLiteral("60"));
    EXPECT_EQ(button->text(), QStringLiteral("开始服务"));
    // No settings file exists before the first start.
    EXPECT_TRUE(Config().isNull());

    // An unused port lets the server really listen.
    const int free = FreePort();
    port->setText(QString::number(free));
    timeout->setText(QStringLiteral("15"));
    Trigger("acService");
    ASSERT_TRUE(dm.WebServer()->IsActive());
    EXPECT_EQ(button->text(), QStringLiteral("停止服务"));
    // While running, the port, timeout and template controls are locked, and the tooltip shows the
    // listen address with the chosen port.
    EXPECT_FALSE(port->isEnabled());
    EXPECT_FALSE(timeout->isEnabled());
    EXPECT_FALSE(Find<QComboBox>("selTemplate")->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(Find<QLabel>("imgActive")->toolTip(), QStringLiteral("0.0.0.0:%1").arg(free));
    // A start writes all four keys, including the typed timeout 15 and ActiveServer=1.
    EXPECT_EQ(Config(), QStringLiteral("[Global]\nPort=%1\nSessionTimeout=15\nTemplate=Default\nActiveServer=1\n").arg(free));

    port->setText(QStringLiteral("8081"));   // not stored by a stop
    Trigger("acService");
    EXPECT_FALSE(dm.WebServer()->IsActive());
    EXPECT_EQ(button->text(), QStringLiteral("开始服务"));
    EXPECT_TRUE(port->isEnabled());
    EXPECT_EQ(Find<QLabel>("imgActive")->toolTip(), QStringLiteral("已断开"));
    // A stop rewrites only ActiveServer, so Port still holds the started port, not 8081, and no
    // message appears.
    EXPECT_EQ(Config(), QStringLiteral("[Global]\nPort=%1\nSessionTimeout=15\nTemplate=Default\nActiveServer=0\n").arg(free));
    EXPECT_TRUE(prompt.Shown.empty());
}

TEST_F(MainWindowTest, TheTrayIconIsThereExactlyWhileTheServiceRuns)
{
    auto trayShown = [this] {
        // The tray icon may not exist before the first start, so absence counts as not shown.
        const auto *tray = window->findChild<QSystemTrayIcon *>(QStringLiteral("TrayIcon"));
        return tray && tray->isVisible();
    };
    EXPECT_FALSE(trayShown());
    Find<QLineEdit>("edtPort")->setText(QString::number(FreePort()));
    Trigger("acService");
    ASSERT_TRUE(dm.WebServer()->IsActive());
    EXPECT_TRUE(trayShown());
    Trigger("acService");
    ASSERT_FALSE(dm.WebServer()->IsActive());
    EXPECT_FALSE(trayShown());
    // Restarting reuses the port still in the box; the icon shows again, and only one tray icon
    // object exists.
    Trigger("acService");
    EXPECT_TRUE(trayShown());
    EXPECT_EQ(window->findChildren<QSystemTrayIcon *>().size(), 1);
}

TEST_F(MainWindowTest, EmptyPortBoxStartsNothingAndWritesNothing)
{
    // An empty port box gives one error message, no server, no settings, a usable button and no
    // override cursor left set.
    Find<QLineEdit>("edtPort")->clear();
    Trigger("acService");
    EXPECT_FALSE(dm.WebServer()->IsActive());
    EXPECT_TRUE(Config().isNull());
    ASSERT_EQ(prompt.Shown.size(), 1u);
    EXPECT_EQ(prompt.Shown[0].Kind, TMsgKind::Error);
    EXPECT_TRUE(Find<QToolButton>("btnService")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The manual the build ships reaches the data folder at start and is what the help action opens.
TEST_F(MainWindowTest, HelpOpensTheShippedManualOrWarns)
{
    // ManualFileName is held as UTF-16.
    const QString name = QString::fromUtf16(ManualFileName);
    Trigger("acHelp");
    // Before shipped files are copied, help warns with the full missing path and opens nothing.
    EXPECT_EQ(prompt.Last(), QStringLiteral("找不到使用手册“%1”：文件或文件夹不存在。\n请重新安装本程序。").arg(folder + name));
    EXPECT_EQ(prompt.Shown.back().Kind, TMsgKind::Warning);
    EXPECT_TRUE(opened.isEmpty());
#ifndef FW_SHIPS_MANUAL
    GTEST_SKIP() << "the manual is not part of this build";
#endif

    // CopyShippedFiles is expected to return an empty list, and the copied manual must match the
    // build's copy byte for byte.
    ASSERT_EQ(CopyShippedFiles(QStringLiteral(FW_BUILD_SHARE), folder), QStringList());
    QFile shipped(QStringLiteral(FW_BUILD_SHARE "/") + name);
    QFile copied(folder + name);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly)) << shipped.fileName().toStdString();
    EXPECT_EQ(copied.readAll(), shipped.readAll());
    // Help now opens the manual as a local file URL and adds no message.
    const size_t warnings = prompt.Shown.size();
    Trigger("acHelp");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(folder + name));
    EXPECT_EQ(prompt.Shown.size(), warnings);
}

TEST_F(MainWindowTest, ToolsStartTheFirstInstalledProgramOrWarn)
{
    // With xcalc and galculator both installed, galculator starts, so the window's own candidate
    // order decides, not the order of installed. The spreadsheet and word-processor actions pass
    // --calc or --writer to the program found.
    const struct {
        const char *action;
        QStringList installed;
        const char *started;   // empty: the warning
        const char *warning;
    } cases[] = {
        {"ac_Compute", {}, "", "系统未安装计算器。"},
        {"ac_Compute", {QStringLiteral("xcalc"), QStringLiteral("galculator")}, "/usr/bin/galculator", ""},
        {"ac_Excel", {}, "", "系统未安装 Microsoft Office Excel 或版本未知。"},
        {"ac_Excel", {QStringLiteral("soffice")}, "/usr/bin/soffice --calc", ""},
        {"ac_Word", {}, "", "系统未安装 Microsoft Office Word 或版本未知。"},
        {"ac_Word", {QStringLiteral("libreoffice")}, "/usr/bin/libreoffice --writer", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        // Each case sets which programs FindProgram knows and clears earlier starts and messages.
        installed = c.installed;
        started.clear();
        prompt.Shown.clear();
        Trigger(c.action);
        // An empty started string marks a case that expects the warning instead of a start.
        if (*c.started) {
            EXPECT_EQ(started, QStringList{QString::fromUtf8(c.started)});
            EXPECT_TRUE(prompt.Shown.empty());
        } else {
            EXPECT_TRUE(started.isEmpty());
            EXPECT_EQ(prompt.Last(), QString::fromUtf8(c.warning));
        }
    }
}

TEST_F(MainWindowTest, WebsiteAsksToStartAStoppedService)
{
    const int free = FreePort();
    Find<QLineEdit>("edtPort")->setText(QString::number(free));
    // The scripted No declines the start: nothing opens, the server stays off and no settings are
    // written.
    prompt.Answers = {TMsgResult::No};
    Trigger("acWebsite");
    EXPECT_EQ(prompt.Last(), QStringLiteral("Fenwick成绩统计服务器已停止，是否启动？"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(dm.WebServer()->IsActive());
    EXPECT_TRUE(Config().isNull());

    // With no answers left, TScriptedPrompt answers Yes to the Yes/No question, so the service
    // starts and the site opens at LocalIP and the chosen port.
    Trigger("acWebsite");   // Yes
    EXPECT_TRUE(dm.WebServer()->IsActive());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("http://%1:%2").arg(LocalIP).arg(free)));
    prompt.Shown.clear();
    Trigger("acWebsite");   // running: opens without asking
    EXPECT_TRUE(prompt.Shown.empty());
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(MainWindowTest, NormalCloseWritesTheSettingsWithTheServiceState)
{
    const int free = FreePort();
    Find<QLineEdit>("edtPort")->setText(QString::number(free));
    Trigger("acService");
    ASSERT_TRUE(dm.WebServer()->IsActive());
    // With Config.ini removed, the close itself must write every setting: ActiveServer=1 for the
    // running service and the default timeout 60.
    QFile::remove(folder + QStringLiteral("Config.ini"));
    window->close();
    EXPECT_EQ(Config(), QStringLiteral("[Global]\nPort=%1\nSessionTimeout=60\nTemplate=Default\nActiveServer=1\n").arg(free));
    // After close the data module has no web server.
    EXPECT_EQ(dm.WebServer(), nullptr);
}

// The window's own area leaves room for its frame on every side of the work area: filling it, or
// moved in and made smaller from where the window was to stand.
TEST(MainWindowPlacement, TheFrameLiesInsideTheWorkArea)
{
    // Rows give work area, frame margins, wanted client rectangle and result. An empty wanted
    // rectangle fills the work area less the frame: (0,28,1920,1052) with frame (4,30,4,4) gives
    // (4,58,1912,1018). A rectangle past the right or bottom moves back with its size kept:
    // 1920-1-800 gives x 1119, and 1080-5-400 gives y 675. One too tall is shortened: 740 less 25
    // gives height 715.
    const struct {
        QRect workArea;
        QMargins frame;
        QRect wanted;
        QRect window;
    } cases[] = {
        {{0, 0, 1366, 768}, {}, {}, {0, 0, 1366, 768}},
        {{0, 0, 1366, 740}, {1, 24, 1, 1}, {}, {1, 24, 1364, 715}},
        {{0, 28, 1920, 1052}, {4, 30, 4, 4}, {}, {4, 58, 1912, 1018}},
        // inside already: kept
        {{0, 0, 1366, 768}, {1, 20, 1, 5}, {100, 100, 984, 602}, {100, 100, 984, 602}},
        // the whole screen with the title bar above its top: down and smaller
        {{0, 0, 1366, 768}, {1, 20, 1, 5}, {0, 0, 1366, 768}, {1, 20, 1364, 743}},
        // past the right and bottom edges: back in, the size kept
        {{0, 0, 1920, 1080}, {1, 20, 1, 5}, {1500, 900, 800, 400}, {1119, 675, 800, 400}},
        // past the left edge, under a panel along the top
        {{0, 28, 1366, 740}, {1, 20, 1, 5}, {-50, 20, 600, 743}, {1, 48, 600, 715}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindowInWorkArea(c.workArea, c.frame, c.wanted), c.window) << c.wanted.x() << "," << c.wanted.y();
}

// Shown, the frame lies on the work area, and the side bar is wide enough for every entry's text.
TEST_F(MainWindowTest, TheFrameLiesOnTheWorkAreaAndTheSideBarShowsEveryEntryWhole)
{
    // The whole frame, not just the client area, must lie in the available geometry, and its width
    // nearly fills it.
    const QRect workArea = window->screen()->availableGeometry();
    EXPECT_TRUE(workArea.contains(window->frameGeometry()))
        << window->frameGeometry().top() << " " << window->frameGeometry().height();
    EXPECT_GE(window->frameGeometry().width(), workArea.width() - 10);
    for (const char *g : {"BarStats", "BarReport", "BarTable", "BarTool"}) {
        // Groups open one at a time, so each is expanded and laid out before its entries are
        // measured.
        Find<TXPBarGroup>(g)->Header()->click();
        QCoreApplication::processEvents();
        for (auto *entry : Find<TXPBarGroup>(g)->findChildren<QPushButton *>())
            if (entry->isVisible()) {
                EXPECT_GE(entry->width(), entry->sizeHint().width()) << entry->text().toStdString();
            }
    }
    EXPECT_GE(Find<QWidget>("WinXPBar")->width(), 140);
}

// Restored from maximised to a normal area whose title bar lies above the screen (what the window
// manager keeps from a start before it had framed the window), the window's frame comes back inside
// the work area, as large as fits; again after a second round.
TEST_F(MainWindowTest, TheRestoredWindowKeepsItsFrameOnTheWorkArea)
{
    const QRect workArea = window->screen()->availableGeometry();
    window->showNormal();
    QCoreApplication::processEvents();
    // Giving the client area the whole work area pushes the frame's title bar outside it, which
    // the assertion confirms as the starting state.
    window->setGeometry(workArea);
    ASSERT_FALSE(workArea.contains(window->frameGeometry()));
    for (int round = 0; round < 2; ++round) {
        window->showMaximized();
        QCoreApplication::processEvents();
        window->showNormal();
        // Polls until the restored frame fits, up to kWaitLimitMs, since the new geometry may
        // arrive after showNormal returns.
        EXPECT_TRUE(QTest::qWaitFor([&] { return workArea.contains(window->frameGeometry()); }, fw::test::kWaitLimitMs))
            << round << ": " << window->frameGeometry().left() << "," << window->frameGeometry().top();
        EXPECT_GE(window->frameGeometry().width(), workArea.width() - 10) << round;
        EXPECT_GE(window->frameGeometry().height(), workArea.height() - 10) << round;
    }
}

TEST_F(MainWindowTest, ScreenshotShowsTheSideBarAndThePanel)
{
    // A fixed size makes the sampled points independent of the screen.
    window->setGeometry(0, 0, 1008, 695);
    QCoreApplication::processEvents();
    const QImage shot = window->grab().toImage();
    const QString path = QDir::temp().filePath(QStringLiteral("fenwick_main_window.png"));
    // The grab is also saved as a PNG in the temporary folder.
    ASSERT_TRUE(shot.save(path));
    // The side bar's colour on the left, the panel's on the right.
    auto *bar = Find<QWidget>("WinXPBar");
    // Samples the side bar's horizontal middle, five pixels above its bottom.
    const QPoint barSpot = bar->mapTo(window.get(), QPoint(bar->width() / 2, bar->height() - 5));
    EXPECT_EQ(shot.pixelColor(barSpot).name(), QStringLiteral("#7ea7e4"));
    auto *panel = Find<QWidget>("EmbeddedFormPanel");
    EXPECT_GT(panel->mapTo(window.get(), QPoint(0, 0)).x(), 130);
}

TEST_F(MainWindowTest, ConnectionGaugeShowsEveryOpenConnection)
{
    auto *gauge = Find<QProgressBar>("gauConnetcions");
    ASSERT_NE(gauge, nullptr);
    // The gauge value stops at 20 while its text shows the true count: 25 gives value 20 and text
    // 25. The last rows check that it follows counts back down to 0.
    struct Case {
        int count, value;
        const char *text;
    } cases[] = {{5, 5, "5"}, {25, 20, "25"}, {500, 20, "500"}, {3, 3, "3"}, {0, 0, "0"}};
    for (const Case &c : cases) {
        window->SetConnectionCount(c.count);
        EXPECT_EQ(gauge->value(), c.value) << c.count;
        EXPECT_EQ(gauge->text(), QString::fromLatin1(c.text));
    }
}
