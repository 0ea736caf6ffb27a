// Every hand-over of a file, a folder or an address to the desktop from the main window: with no
// xdg-open, with one that finds no program (exit 3) and with one that opens it, through the
// program's own opener and its message box; a Word report is opened once it is written and its
// progress window is gone.

#include "desktop_stand_in.h"
#include "program_fixture.h"
#include "reports/ui/report_view.h"
#include "shell/app_folder.h"
#include "shell/data_module.h"

#include "../../free_port.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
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
            for (QWidget *w : QApplication::topLevelWidgets())
                EXPECT_FALSE(w->inherits("fw::TfrmProgress") && w->isVisible()) << "the progress window hides the box";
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
    const QString temp = AppFolder + QStringLiteral("Temp");
    // The reflection report of the unit view, written from the shipped template into a folder of
    // this test's own.
    const QString templates = AppFolder + QStringLiteral("Data/Template/");
    ASSERT_TRUE(QDir().mkpath(templates));
    QFile::remove(templates + QStringLiteral("StudentTestReport.docx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FW_TEMPLATE_DIR "/StudentTestReport.docx"), templates + QStringLiteral("StudentTestReport.docx")));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(Home.filePath(QStringLiteral("tmp"))));
    ASSERT_TRUE(QDir().mkpath(Home.filePath(QStringLiteral("tmp"))));
    Window->Action(QStringLiteral("ac_UnitTestReport"))->trigger();
    auto *reports = qobject_cast<TReportView *>(Window->View(QStringLiteral("frmReport")));
    ASSERT_NE(reports, nullptr);
    reports->Action(QStringLiteral("ac_Edit"))->trigger();
    QString report;   // known once the first report is written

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
        {"反思报告",
         [&] {
             reports->Action(QStringLiteral("ac_Student"))->trigger();
             report = reports->WordExport().ResultPath();
         },
         {}, "文字处理程序（如 LibreOffice Writer）"},
    };
    for (auto h : handOvers) {
        SCOPED_TRACE(h.what);
        if (h.name.isEmpty()) {
            // The report's name: the first run writes it and ends in a box.
            TDesktopStandIn none(std::nullopt);
            BoxesOf(h.handOver, true);
            ASSERT_TRUE(QFileInfo(report).isFile()) << report.toStdString();
            h.name = report;
        }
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
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
}
