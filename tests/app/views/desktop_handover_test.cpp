// Every hand-over of a file, a folder or an address to the desktop from the main window: with no
// xdg-open, with one that finds no program (exit 3) and with one that opens it, through the
// program's own opener and its message box.

#include "desktop_stand_in.h"
#include "program_fixture.h"
#include "shell/app_folder.h"
#include "shell/data_module.h"

#include "../../free_port.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

using namespace fw;
using namespace fw::test;

namespace {

class DesktopHandOver : public ProgramWindow {
protected:
    // The texts of the message boxes shown until every xdg-open has ended, each answered.
    QStringList BoxesOf(const std::function<void()> &handOver, bool expectBox)
    {
        QStringList texts;
        TModalScript script;
        script.ThenNamed(QStringLiteral("msgDialogBox"), [&texts](QWidget *box) {
            texts << DialogText(box).trimmed();
            box->findChild<QAbstractButton *>(QStringLiteral("btnOK"))->click();
        });
        handOver();
        EXPECT_TRUE(TDesktopStandIn::WaitForOpens());
        if (expectBox) {
            EXPECT_TRUE(QTest::qWaitFor([&script] { return script.Done(); }, 60000));
        }
        return texts;
    }
};

} // namespace

TEST_F(DesktopHandOver, AFailedOpenNamesWhatAndWhatToInstall)
{
    const QString manual = AppFolder + QString::fromUtf16(ManualFileName);
    {
        QFile f(manual);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const int port = fwtest::FreePort();
    Window->findChild<QLineEdit *>(QStringLiteral("edtPort"))->setText(QString::number(port));
    Window->Action(QStringLiteral("acService"))->trigger();
    const QString website = QStringLiteral("http://%1:%2").arg(LocalIP).arg(port);
    PasteSheet(FixtureText());
    ComputeAll();
    const QString temp = AppFolder + QStringLiteral("Temp/");

    const struct {
        const char *what;
        std::function<void()> handOver;
        QString name;          // in the box and given to xdg-open
        const char *install;   // what the box asks to install
    } handOvers[] = {
        {"打开使用手册", [this] { Window->Action(QStringLiteral("acHelp"))->trigger(); }, manual,
         "文字处理程序（如 LibreOffice Writer）"},
        {"访问成绩统计网站", [this] { Window->Action(QStringLiteral("acWebsite"))->trigger(); }, website,
         "网页浏览器（如 Firefox 或 Chromium）"},
        {"CSV 输出", [this] { Window->ExportAllMenu()->findChild<QAction *>(QStringLiteral("mnuExportCsv"))->trigger(); },
         temp, "文件管理器（如 Nautilus、Thunar 或 PCManFM）"},
    };
    for (const auto &h : handOvers) {
        SCOPED_TRACE(h.what);
        const QString kind = h.name == website ? QStringLiteral("网址") : h.name == temp ? QStringLiteral("文件夹") : QStringLiteral("文件");
        const QString opens = h.name == website ? QStringLiteral("网页浏览器") : h.name == temp ? QStringLiteral("显示文件夹的程序")
                                                                                            : QStringLiteral("能打开 .docx 文件的程序");
        const QString orElse = h.name == website ? QStringLiteral("也可以在浏览器的地址栏中输入这个网址。")
                               : h.name == temp  ? QStringLiteral("也可以自己到这个文件夹中查看其中的文件。")
                                                 : QString();
        const QString head = QStringLiteral("无法打开%1“%2”：").arg(kind, h.name);
        {
            TDesktopStandIn none(std::nullopt);
            EXPECT_EQ(BoxesOf(h.handOver, true),
                      QStringList{head + QStringLiteral("系统中没有 xdg-open（软件包 xdg-utils），无法把它交给桌面打开。\n请安装 xdg-utils 和") +
                                  QString::fromUtf8(h.install) + QStringLiteral("后再试。") + orElse});
        }
        {
            TDesktopStandIn noProgram(3);
            EXPECT_EQ(BoxesOf(h.handOver, true),
                      QStringList{head + QStringLiteral("系统中没有") + opens + QStringLiteral("。\n请安装") +
                                  QString::fromUtf8(h.install) + QStringLiteral("后再试。") + orElse});
            EXPECT_EQ(noProgram.Opened(), h.name);
        }
        {
            TDesktopStandIn opens(0);
            EXPECT_EQ(BoxesOf(h.handOver, false), QStringList());
            EXPECT_EQ(opens.Opened(), h.name);
        }
    }
    EXPECT_TRUE(Window->isEnabled());
}
