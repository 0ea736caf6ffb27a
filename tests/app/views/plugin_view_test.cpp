// The plug-in view in the program's main window, with the example plug-in in the data folder.

#include "plugins/elf_mutants.h"
#include "plugins/ui/plugin_form.h"
#include "plugins/ui/set_account_form.h"
#include "program_fixture.h"
#include "shell/settings.h"
#include "shell/ui/side_bar.h"
#include "sqlite3/sqlite3_db.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QSpinBox>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <elf.h>
#include <functional>
#include <sys/stat.h>

using namespace fw;

namespace {

// The text of the program's message box, when the modal window is one.
QString MessageBoxText(QWidget *modal, bool &isBox)
{
    // isBox is set before any early return, so a caller can tell "no message box" apart from "a
    // box whose text is empty"; the box is recognised only by its object name, whatever its class.
    isBox = modal && modal->objectName() == QLatin1String("msgDialogBox");
    if (!isBox)
        return {};
    // When the box carries a plain-text area, its contents are taken and the label is ignored;
    // with neither child present the result is an empty string.
    if (auto *area = modal->findChild<QPlainTextEdit *>(QStringLiteral("msgTextArea")))
        return area->toPlainText();
    auto *label = modal->findChild<QLabel *>(QStringLiteral("msgText"));
    return label ? label->text() : QString();
}


// Answers every modal window that opens while it lives: the connection dialog through fill (then
// "连接"), a message box by recording its text and closing it.
class TModalScript {
public:
    // Runs on the open connection dialog just before OK is clicked; when left empty, the dialog is
    // confirmed with whatever it already holds.
    std::function<void(TfrmSetAccount &)> Fill;
    // The text of each message box this script closed, in the order they appeared.
    QStringList Messages;
    // Counts connection dialogs answered, one per timer tick that found one active.
    int Dialogs = 0;

    // The timer starts at once, so a modal opened later by a synchronous click is still answered:
    // its exec runs a nested event loop, and that loop delivers these timeouts.
    TModalScript()
    {
        // Each 50 ms tick handles at most the single topmost modal, so a dialog followed by a
        // message box takes at least two ticks.
        FTimer.setInterval(50);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            // Only the active modal widget is looked at; a modal hidden beneath it waits for a
            // later tick.
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<TfrmSetAccount *>(modal)) {
                ++Dialogs;
                if (Fill)
                    Fill(*dialog);
                // OK is clicked as a user would, so the dialog's own validation and connect
                // handling run after Fill has typed the values.
                dialog->btnOK->click();
            } else if (modal && modal->objectName() == QLatin1String("msgDialogBox")) {
                bool isBox = false;
                Messages << MessageBoxText(modal, isBox);
                // Accepting ends the box's nested loop, which lets the click that opened it return
                // to the test.
                qobject_cast<QDialog *>(modal)->accept();
            }
        });
        // There is no stop call: the timer stops when it is destroyed with the script, so each
        // script answers modals only until the closing brace of its block.
        FTimer.start();
    }

private:
    // Being a member, the timer dies with the script, so the lambda that captures this can never
    // outlive the object.
    QTimer FTimer;
};

// The log of a data folder, every day's file.
QString FolderLog(const QString &folder)
{
    // Reads every regular file under Log in QDir's default order, which is by name; a missing
    // folder yields an empty string, and a file that fails to open is skipped silently.
    QString log;
    for (const QFileInfo &f : QDir(folder + QStringLiteral("/Log")).entryInfoList(QDir::Files)) {
        QFile file(f.filePath());
        if (file.open(QIODevice::ReadOnly))
            log += QString::fromUtf8(file.readAll());
    }
    return log;
}

// The example and the recorder loaded, in that order, and nothing else.
void ExpectTheSoundPlugins(TfrmMain &window)
{
    // In a void helper, ASSERT_NE returns only from the helper; the caller's later checks still
    // run and report their own failures.
    ASSERT_NE(window.Action(QStringLiteral("ac_Plugin0")), nullptr);
    EXPECT_EQ(window.Action(QStringLiteral("ac_Plugin0"))->text(), QStringLiteral("SQLite数据库"));
    ASSERT_NE(window.Action(QStringLiteral("ac_Plugin1")), nullptr);
    EXPECT_EQ(window.Action(QStringLiteral("ac_Plugin1"))->text(), QStringLiteral("recorder"));
    // With no third slot, exactly two plug-ins were loaded.
    EXPECT_EQ(window.Action(QStringLiteral("ac_Plugin2")), nullptr);
}

// The program's main window over a data folder, shown (which loads the plug-ins).
struct TShownProgram : test::TProgram {
    // The folder becomes the AppFolder of an otherwise default environment.
    explicit TShownProgram(const QString &folder) : TProgram(Folder(folder)) {}
    // Static, so it can run in the member-initialiser list before the base class exists.
    static TShellEnvironment Folder(const QString &folder)
    {
        TShellEnvironment env;
        env.AppFolder = folder;
        return env;
    }
};

} // namespace

// Copies the example plug-in and a two-row SQLite file into a temporary folder, then drives
// connect and fill through the real main window.
TEST(PluginView, TheExampleConnectsAndFillsTheListThroughTheMainWindow)
{
    QTemporaryDir dir;
    // QFile::copy creates no folders, so Data/Plugin must exist before the copy.
    QDir().mkpath(dir.filePath(QStringLiteral("Data/Plugin")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FW_EXAMPLE_PLUGIN), dir.filePath(QStringLiteral("Data/Plugin/b.so"))));
    const QString source = dir.filePath(QStringLiteral("school.db"));
    {
        // The scope closes the database before the program opens the same file.
        TSQLite3DB db(source, QString(), 1000);
        db.Open();
        db.ExecSQL(QStringLiteral("create table s_report_main(reportno integer, reportname text)"));
        db.ExecSQL(QStringLiteral("insert into s_report_main values(1, '期中质量分析')"));
        db.ExecSQL(QStringLiteral("insert into s_report_main values(2, '期末质量分析')"));
    }

    TShownProgram program(dir.path());
    ASSERT_TRUE(program.started);
    TfrmMain &window = program.window;

    QAction *action = window.Action(QStringLiteral("ac_Plugin0"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("SQLite数据库"));
    EXPECT_FALSE(action->icon().isNull());
    // Only one plug-in file was copied, so the second slot stays empty.
    EXPECT_EQ(window.Action(QStringLiteral("ac_Plugin1")), nullptr);
    auto *entry = window.findChild<QPushButton *>(QStringLiteral("bar_ac_Plugin0"));
    ASSERT_NE(entry, nullptr);
    // Walks up from the entry button to the side-bar group named BarPlugin; the entry exists, yet
    // its group is expected to stay hidden.
    QWidget *group = entry->parentWidget();
    while (group && group->objectName() != QLatin1String("BarPlugin"))
        group = group->parentWidget();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isHidden());

    // trigger runs synchronously, so the view is already created and shown when the next line
    // runs.
    action->trigger();
    auto *view = qobject_cast<TfrmPlugin *>(window.View(QStringLiteral("frmPlugin")));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral("SQLite数据库")));
    // Before any connection, only B1 is usable, and the list stays hidden.
    EXPECT_TRUE(view->B1->isEnabled());
    EXPECT_FALSE(view->B2->isEnabled());
    EXPECT_TRUE(view->selTest->isHidden());

    {   // A database file that is not there: not connected, the state stays.
        TModalScript script;
        script.Fill = [&](TfrmSetAccount &d) { d.txtDatabase->setText(dir.filePath(QStringLiteral("missing.db"))); };
        // The click blocks inside the dialog's exec until the script answers both the dialog and
        // the box that follows it.
        view->B1->click();
        EXPECT_EQ(script.Dialogs, 1);
        // Exactly one box is expected, and it carries the not-connected text.
        EXPECT_EQ(script.Messages, QStringList{QStringLiteral("没有连接上数据库")});
        EXPECT_TRUE(view->B1->isEnabled());
        EXPECT_FALSE(view->B2->isEnabled());
        EXPECT_TRUE(view->selTest->isHidden());
    }
    {
        TModalScript script;
        // Points the dialog at the real database file written above.
        script.Fill = [&](TfrmSetAccount &d) {
            d.txtDatabase->setText(source);
            if (qEnvironmentVariableIsSet("FW_SCREENSHOTS"))
                d.grab().save(QStringLiteral("/tmp/plugin_dialog.png"));
        };
        view->B1->click();
        // On failure, the texts of any unexpected boxes are printed.
        EXPECT_TRUE(script.Messages.isEmpty()) << script.Messages.join(' ').toStdString();
        EXPECT_FALSE(view->B1->isEnabled());
        EXPECT_TRUE(view->B2->isEnabled());
        EXPECT_FALSE(view->selTest->isHidden());

        // Filling the list keeps B2 enabled, so the list can be filled again.
        view->B2->click();
        // The two table rows plus one empty item make a count of 3.
        ASSERT_EQ(view->selTest->count(), 3);
        // Each item is the report number, a backtick, then the name, in row order.
        EXPECT_EQ(view->selTest->itemText(0), QStringLiteral("1`期中质量分析"));
        EXPECT_EQ(view->selTest->itemText(1), QStringLiteral("2`期末质量分析"));
        EXPECT_EQ(view->selTest->itemText(2), QString());
        EXPECT_EQ(view->selTest->currentIndex(), 0);
        EXPECT_TRUE(view->B2->isEnabled());
        if (qEnvironmentVariableIsSet("FW_SCREENSHOTS")) {
            window.grab().save(QStringLiteral("/tmp/plugin_view.png"));
            // The group is shown only to take the screenshot; the checks above do not depend on
            // it.
            group->show();
            if (auto *bar = qobject_cast<TXPBarGroup *>(group))
                bar->SetExpanded(true);
            QApplication::processEvents();
            window.grab().save(QStringLiteral("/tmp/plugin_entry.png"));
        }
    }
    // Closing the window unloads every plug-in, while the view object itself is still reachable
    // afterwards.
    window.close();
    EXPECT_TRUE(view->Host().Plugins().empty());
}

// Every bad file is named in the log with its reason and never loaded, while the two good plug-ins
// load beside them.
TEST(PluginView, DamagedAndForeignPluginFilesAreLeftOutAndNamedWhileTheGoodOnesLoad)
{
    QTemporaryDir dir;
    const QString plugins = dir.filePath(QStringLiteral("Data/Plugin/"));
    QDir().mkpath(plugins);
    QFile example(QStringLiteral(FW_EXAMPLE_PLUGIN));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    const QByteArray whole = example.readAll();
    // A copy of the example whose header is intact except for e_machine; reading it through
    // Elf64_Ehdr requires the example to be a 64-bit ELF file.
    QByteArray arm = whole;
    const quint16 machine = EM_AARCH64;
    std::memcpy(arm.data() + offsetof(Elf64_Ehdr, e_machine), &machine, sizeof machine);
    // Each reason is a leading part of the logged text, and log.contains matches a substring, so a
    // reason may end before the byte count that varies with the build.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } bad[] = {
        {"a_empty.so", {}, "文件只有 0 字节，不是完整的共享库"},
        {"b_cut1000.so", whole.left(1000), "共享库不完整：文件只有 1000 字节，应有 "},
        {"c_cut4096.so", whole.left(4096), "共享库不完整：文件只有 4096 字节，应有 "},
        {"d_half.so", whole.left(whole.size() / 2), "共享库不完整：文件只有 "},
        {"e_text.so", "This folder holds the data-source libraries.\nCopy them here and start again.\n" + QByteArray(80, '-'),
         "不是共享库（没有 ELF 文件头）"},
        {"f_arm.so", arm, "共享库是为其他处理器编译的（机器号 183"},
    };
    for (const auto &b : bad) {
        QFile f(plugins + QLatin1String(b.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An empty QByteArray leaves a zero-byte file.
        f.write(b.bytes);
    }
    // This file has a valid header but lacks the GetPlugin entry function, so it fails a later
    // stage than the damaged files do.
    ASSERT_TRUE(QFile::copy(QStringLiteral(FW_TEST_PLUGINS "/no_get.so"), plugins + QStringLiteral("g_noentry.so")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FW_EXAMPLE_PLUGIN), plugins + QStringLiteral("h_good.so")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FW_TEST_PLUGINS "/recorder.so"), plugins + QStringLiteral("i_recorder.so")));

    TShownProgram program(dir.path());
    ASSERT_TRUE(program.started);
    TfrmMain &window = program.window;
    // Of the nine files, only h_good.so and i_recorder.so may load.
    ExpectTheSoundPlugins(window);

    const QString log = FolderLog(dir.path());
    for (const auto &b : bad) {
        SCOPED_TRACE(b.name);
        const QString path = plugins + QLatin1String(b.name);
        // The multi-argument arg substitutes %1 and %2 in a single pass.
        EXPECT_TRUE(log.contains(QStringLiteral("插件 \"%1\" 被跳过：%2").arg(path, QString::fromUtf8(b.reason)))) << log.toStdString();
        // A load line must not appear for a skipped file.
        EXPECT_FALSE(log.contains(QStringLiteral("加载插件 \"%1\"").arg(path)));
    }
    for (const char *name : {"h_good.so", "i_recorder.so"})
        EXPECT_TRUE(log.contains(QStringLiteral("加载插件 \"%1%2\"").arg(plugins, QLatin1String(name)))) << name;
    EXPECT_TRUE(log.contains(QStringLiteral("插件 \"%1g_noentry.so\" 被跳过：没有入口函数 GetPlugin").arg(plugins)));
    EXPECT_FALSE(log.contains(QStringLiteral("加载插件 \"%1g_noentry.so\"").arg(plugins)));   // refused by its check

    window.close();
    // The view is looked up after close to check that close emptied the host.
    auto *view = qobject_cast<TfrmPlugin *>(window.View(QStringLiteral("frmPlugin")));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Host().Plugins().empty());
}

// Plug-ins whose headers are whole but that bring down, end or hang the process that loads them:
// the program starts with them, twice, and the sound ones beside them load each time; one that
// faults only inside the program ends one start and is left out from then on.
TEST(PluginView, TheProgramStartsAgainAndAgainWithBrokenPluginsInItsFolder)
{
    // Seven prebuilt faulty variants plus one fatal mutant of the recorder per kind, beside the
    // two sound plug-ins, across two starts, then a plug-in that faults only inside the program.
    QTemporaryDir dir;
    const QString plugins = dir.filePath(QStringLiteral("Data/Plugin/"));
    QDir().mkpath(plugins);
    QStringList broken;
    // Each variant is copied under its own name with .so appended, and broken keeps the names for
    // the log checks.
    for (const char *variant : {"ctor_segv", "ctor_exit", "ctor_hang", "data_get", "get_fault", "caption_fault", "init_abort"}) {
        broken << QString::fromLatin1(variant) + QStringLiteral(".so");
        ASSERT_TRUE(QFile::copy(QStringLiteral(FW_TEST_PLUGINS "/%1.so").arg(QLatin1String(variant)), plugins + broken.back()));
    }
    QFile sound(QStringLiteral(FW_TEST_PLUGINS "/recorder.so"));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    // A kind is the last two underscore-separated fields of a mutant name, so "x_y_z" counts as
    // kind "y_z".
    QSet<QString> kinds;   // one mutant of each kind found ending the program
    for (const test::TMutant &m : test::SingleFieldMutants(sound.readAll())) {
        const QString kind = m.Name.section(QLatin1Char('_'), -2);
        // Mutants that are not fatal, and repeats of a kind already taken, are skipped.
        if (!m.Fatal || kinds.contains(kind))
            continue;
        kinds.insert(kind);
        broken << QStringLiteral("m_%1.so").arg(m.Name);
        QFile f(plugins + broken.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(m.Bytes);
    }
    // Exactly four fatal kinds must turn up among the single-field mutants.
    EXPECT_EQ(kinds.size(), 4);
    ASSERT_TRUE(QFile::copy(QStringLiteral(FW_EXAMPLE_PLUGIN), plugins + QStringLiteral("s_example.so")));
    ASSERT_TRUE(QFile::copy(sound.fileName(), plugins + QStringLiteral("s_recorder.so")));

    // An ASSERT inside the lambda returns only from the lambda.
    auto startAndClose = [&] {
        TShownProgram program(dir.path());
        ASSERT_TRUE(program.started);
        TfrmMain &window = program.window;
        ExpectTheSoundPlugins(window);
        window.close();
    };
    // The log accumulates across starts in the same folder, so each broken name must have one skip
    // line after start 1 and two after start 2.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        startAndClose();
        const QString log = FolderLog(dir.path());
        for (const QString &name : std::as_const(broken)) {
            EXPECT_EQ(log.count(QStringLiteral("插件 \"%1%2\" 被跳过：").arg(plugins, name)), start) << name.toStdString();
            EXPECT_FALSE(log.contains(QStringLiteral("加载插件 \"%1%2\"").arg(plugins, name))) << name.toStdString();
        }
    }

    // The fast style forks the current process for each death test rather than re-running the
    // binary.
    GTEST_FLAG_SET(death_test_style, "fast");
    // p_fault.so is added only after the two clean starts.
    ASSERT_TRUE(QFile::copy(QStringLiteral(FW_TEST_PLUGINS "/program_fault.so"), plugins + QStringLiteral("p_fault.so")));
    // The first start with p_fault.so dies; the start after it must skip the file, citing signal
    // 11.
    EXPECT_DEATH(TShownProgram program(dir.path()), "");
    startAndClose();
    EXPECT_TRUE(FolderLog(dir.path()).contains(
        QStringLiteral("插件 \"%1p_fault.so\" 被跳过：上次运行时它在程序中引发异常（信号 11）").arg(plugins)));
}

TEST(PluginView, TheDialogHandsTheTypedTextsOverAndCancelWritesNothing)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("Data/Plugin")));
    // The upper-case name tests case handling; the plug-in's settings file is expected beside it
    // as R.ini.
    ASSERT_TRUE(QFile::copy(QStringLiteral(FW_TEST_PLUGINS "/recorder.so"), dir.filePath(QStringLiteral("Data/Plugin/R.SO"))));
    const QString record = dir.filePath(QStringLiteral("record.txt"));
    const QString ini = dir.filePath(QStringLiteral("Data/Plugin/R.ini"));
    // Tells the recorder plug-in where to record its calls; the variable is unset at the end of
    // the test.
    qputenv("FW_PLUGIN_RECORD", record.toLocal8Bit());

    TShownProgram program(dir.path());
    ASSERT_TRUE(program.started);
    TfrmMain &window = program.window;
    QAction *action = window.Action(QStringLiteral("ac_Plugin0"));
    ASSERT_NE(action, nullptr);
    // The recorder's icon bytes are not an image, so the action gets a null icon.
    EXPECT_TRUE(action->icon().isNull());   // its icon bytes are no image
    action->trigger();
    auto *view = qobject_cast<TfrmPlugin *>(window.View(QStringLiteral("frmPlugin")));
    ASSERT_NE(view, nullptr);

    {   // "取消": nothing written, nothing handed over.
        QTimer timer;
        QStringList messages;
        timer.setInterval(50);
        // A custom timer replaces TModalScript because this dialog must be cancelled, not
        // confirmed.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<TfrmSetAccount *>(QApplication::activeModalWidget())) {
                // An octet above 255 makes the address invalid, so OK must be disabled.
                d->txtTcpip->setText(QStringLiteral("300.1.1.1"));
                EXPECT_FALSE(d->btnOK->isEnabled());
                // Cancel leads to the not-connected box, which the else branch records.
                d->btnCancel->click();
            } else if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->objectName() == QLatin1String("msgDialogBox")) {
                bool isBox = false;
                messages << MessageBoxText(modal, isBox);
                qobject_cast<QDialog *>(modal)->accept();
            }
        });
        timer.start();
        view->B1->click();
        EXPECT_EQ(messages, QStringList{QStringLiteral("没有连接上数据库")});
        // Cancelling writes no settings file.
        EXPECT_FALSE(QFileInfo::exists(ini));
    }
    {   // "连接" without "保存配置".
        TModalScript script;
        // The host name with spaces around it checks trimming, since the record expects the name
        // without them.
        script.Fill = [](TfrmSetAccount &d) {
            d.txtTcpip->setText(QStringLiteral("10.1.2.3"));
            d.txtServerPort->setValue(2638);
            d.txtHostName->setText(QStringLiteral(" 服务器 "));
            d.txtDatabase->setText(QStringLiteral("考点"));
            d.txtUser->setText(QStringLiteral("dba"));
            d.txtPassword->setText(QStringLiteral("口令"));
        };
        view->B1->click();
        EXPECT_TRUE(script.Messages.isEmpty()) << script.Messages.join(' ').toStdString();
        EXPECT_TRUE(view->B2->isEnabled());
    }
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString calls = QString::fromUtf8(f.readAll());
    // The recorded SetConnection fields are joined by "|", and the link string is built from the
    // address and port; Connect must follow it directly.
    EXPECT_TRUE(calls.contains(QStringLiteral("R.SO:SetConnection 服务器|考点|dba|口令|CommLinks=10.1.2.3;LINKS=tcpip(PORT=2638)\n"
                                              "R.SO:Connect\n")))
        << calls.toStdString();
    QFile settings(ini);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // With chkSave left unchecked, the ini still holds every key, but all the typed values are
    // empty.
    EXPECT_EQ(QString::fromUtf8(settings.readAll()),
              QStringLiteral("[TfrmSetAccount]\nlblTcpip.Caption=\nlblServerPort.Caption=\ntxtHostName.Text=\n"
                             "txtDatabase.Text=\ntxtUser.Text=\ntxtPassword.Text=\nchkSave.Checked=False\n"));
    window.close();
    qunsetenv("FW_PLUGIN_RECORD");
}

namespace {

// The captions of the example and the recorder, in the order every sound start must load them.
const QStringList kSoundCaptions{QStringLiteral("SQLite数据库"), QStringLiteral("recorder")};

// The captions of the plug-ins the main window took, in load order.
QStringList PluginCaptions(TfrmMain &window)
{
    QStringList captions;
    // The loop stops at the first empty slot, because a null action pointer converts to false.
    for (int n = 0; QAction *action = window.Action(QStringLiteral("ac_Plugin%1").arg(n)); ++n)
        captions << action->text();
    return captions;
}

// One start of the program over folder: the captions of the plug-ins it loaded. port is typed into
// the port box and the window is closed; beforeClose runs just before.
QStringList StartAndClose(const QString &folder, int port, const std::function<void(const QStringList &)> &beforeClose = {})
{
    // Returns a marker caption instead of failing, so callers compare lists whether or not the
    // program started.
    TShownProgram program(folder);
    if (!program.started)
        return {QStringLiteral("(not started)")};
    const QStringList captions = PluginCaptions(program.window);
    // The typed port is written to Config.ini on close, so SavedPort returning it proves the close
    // got that far.
    program.window.findChild<QLineEdit *>(QStringLiteral("edtPort"))->setText(QString::number(port));
    if (beforeClose)
        beforeClose(captions);
    program.window.close();
    return captions;
}

int SavedPort(const QString &folder)
{
    // Reads Config.ini afresh each call, so it sees what the last close wrote.
    TIniFile ini(folder + QStringLiteral("/Config.ini"));
    ini.Load();
    return ReadServiceSettings(ini).Port;
}

// A plug-in folder holding the example and the recorder under their names, and the test plug-ins
// given as name and variant.
QString PluginFolder(const QTemporaryDir &dir, const QString &example, const QString &recorder,
                     const QList<std::pair<QString, const char *>> &others = {})
{
    // EXPECT is used instead of ASSERT because ASSERT can only be used in functions that return
    // void.
    const QString plugins = dir.filePath(QStringLiteral("Data/Plugin/"));
    QDir().mkpath(plugins);
    EXPECT_TRUE(QFile::copy(QStringLiteral(FW_EXAMPLE_PLUGIN), plugins + example));
    EXPECT_TRUE(QFile::copy(QStringLiteral(FW_TEST_PLUGINS "/recorder.so"), plugins + recorder));
    // Each extra plug-in is a prebuilt variant copied under the given name.
    for (const auto &[name, variant] : others)
        EXPECT_TRUE(QFile::copy(QStringLiteral(FW_TEST_PLUGINS "/%1.so").arg(QLatin1String(variant)), plugins + name));
    return plugins;
}

} // namespace

// A plug-in whose Finalize faults inside the program ends that close quietly, with exit code 0 and
// a line in the log, after the settings are written; the next start leaves it out.
TEST(PluginView, APluginThatFaultsAtTheCloseEndsItQuietlyOnce)
{
    // b.so sits between the two sound plug-ins, so its fault at close comes with both of them
    // loaded.
    QTemporaryDir dir;
    const QString plugins =
        PluginFolder(dir, QStringLiteral("a.so"), QStringLiteral("c.so"), {{QStringLiteral("b.so"), "finalize_fault"}});
    GTEST_FLAG_SET(death_test_style, "fast");
    // The marker on stderr is the only way a check inside the child reaches the parent: it is
    // printed only when the child saw all three captions in order.
    EXPECT_EXIT(StartAndClose(dir.path(), 8001,
                              [](const QStringList &captions) {
                                  if (captions == QStringList{"SQLite数据库", "finalize_fault", "recorder"})
                                      std::fputs("the sound plug-ins loaded\n", stderr);
                              }),
                testing::ExitedWithCode(0), "the sound plug-ins loaded");
    // Port 8001 is saved, so the settings were written before the fault ended the close.
    EXPECT_EQ(SavedPort(dir.path()), 8001);
    // Exactly one line records the fault at close.
    EXPECT_EQ(FolderLog(dir.path()).count(
                  QStringLiteral("插件 \"%1b.so\" 在关闭时引发异常（信号 11），程序就此结束").arg(plugins)),
              1);
    // Starts 2 and 3 leave b.so out and save ports 8002 and 8003.
    for (int start = 2; start <= 3; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(StartAndClose(dir.path(), 8000 + start), kSoundCaptions);
        EXPECT_EQ(SavedPort(dir.path()), 8000 + start);
    }
}

// With the record unwritable (for root too) no plug-in is loaded, each is named with the reason,
// and a plug-in that faults inside the program ends no start.
TEST(PluginView, WithoutAStoredMarkNoPluginIsLoadedAndEveryStartGoesOn)
{
    // A directory with the record's name, or its temporary's name, makes it impossible to write
    // there.
    for (const char *blocked : {".plugin-check", ".plugin-check.new"}) {
        SCOPED_TRACE(blocked);
        QTemporaryDir dir;
        const QString plugins = PluginFolder(dir, QStringLiteral("s_example.so"), QStringLiteral("s_recorder.so"),
                                             {{QStringLiteral("p_fault.so"), "program_fault"}});
        ASSERT_TRUE(QDir().mkdir(plugins + QLatin1String(blocked)));
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            // No plug-in at all may load, yet the start still saves its port.
            EXPECT_EQ(StartAndClose(dir.path(), 8000 + start), QStringList());
            EXPECT_EQ(SavedPort(dir.path()), 8000 + start);
            const QString log = FolderLog(dir.path());
            for (const char *name : {"p_fault.so", "s_example.so", "s_recorder.so"})
                EXPECT_EQ(log.count(QStringLiteral("插件 \"%1%2\" 被跳过：无法在插件检查记录中记下正在检查它，不予加载：")
                                        .arg(plugins, QLatin1String(name))),
                          start)
                    << name;
        }
        // Once the block and p_fault.so are removed, a third start loads both sound plug-ins
        // again.
        ASSERT_TRUE(QDir().rmdir(plugins + QLatin1String(blocked)));
        ASSERT_TRUE(QFile::remove(plugins + QStringLiteral("p_fault.so")));
        EXPECT_EQ(StartAndClose(dir.path(), 8003), kSoundCaptions);
    }
}

// Names with line breaks keep their marks and their passed checks.
TEST(PluginView, FileNamesWithLineBreaksKeepTheirMarks)
{
    QTemporaryDir dir;
    // Names holding one or two newlines must still match their entries in the record.
    const QString plugins = PluginFolder(dir, QStringLiteral("s\nexample.so"), QStringLiteral("t\n\nrecorder.so"),
                                         {{QStringLiteral("p\nfault.so"), "program_fault"}});
    GTEST_FLAG_SET(death_test_style, "fast");
    // The first start dies on the fault in p\nfault.so.
    EXPECT_DEATH(TShownProgram program(dir.path()), "");
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(StartAndClose(dir.path(), 8000 + start), kSoundCaptions);
        EXPECT_EQ(SavedPort(dir.path()), 8000 + start);
        // The log writes the newline in the name as a backslash and an n, which the doubled
        // backslash in the source matches.
        EXPECT_EQ(FolderLog(dir.path()).count(
                      QStringLiteral("插件 \"%1p\\nfault.so\" 被跳过：上次运行时它在程序中引发异常（信号 11）").arg(plugins)),
                  start);
    }
}

// A FIFO or a link in place of the record or its temporary: no start hangs, nothing is written
// through the link, and the record is a regular file again.
TEST(PluginView, ARecordThatIsNoRegularFileNeitherHangsAStartNorWritesThroughALink)
{
    // A FIFO in place of the record, a link in place of the record, and a link in place of its
    // temporary.
    const struct {
        const char *name;
        const char *link;   // else a FIFO
    } cases[] = {{".plugin-check", nullptr}, {".plugin-check", "victim"}, {".plugin-check.new", "victim"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.link ? " link" : " FIFO"));
        QTemporaryDir dir;
        const QString plugins = PluginFolder(dir, QStringLiteral("s_example.so"), QStringLiteral("s_recorder.so"));
        const QString victim = dir.filePath(QStringLiteral("victim"));
        QFile v(victim);
        // The link target holds five known bytes, checked after every start.
        ASSERT_TRUE(v.open(QIODevice::WriteOnly) && v.write("keep\n") == 5);
        v.close();
        const QString path = plugins + QLatin1String(c.name);
        ASSERT_TRUE(c.link ? QFile::link(victim, path) : ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            // Both sound plug-ins load even though the record was blocked by a FIFO or a link.
            EXPECT_EQ(StartAndClose(dir.path(), 8000 + start), kSoundCaptions);
            EXPECT_EQ(SavedPort(dir.path()), 8000 + start);
            ASSERT_TRUE(v.open(QIODevice::ReadOnly));
            EXPECT_EQ(v.readAll(), QByteArray("keep\n"));
            v.close();
            const QFileInfo record(plugins + QStringLiteral(".plugin-check"));
            // After each start the record is a regular file, not a link.
            EXPECT_TRUE(record.isFile() && !record.isSymLink());
        }
    }
}

// A start that ends while a plug-in is checked (here the check ends it) retires none of the ones
// loaded before.
TEST(PluginView, AStartKilledWhileAPluginIsCheckedRetiresNoSoundOne)
{
    QTemporaryDir dir;
    const QString plugins = PluginFolder(dir, QStringLiteral("a.so"), QStringLiteral("c.so"), {{QStringLiteral("b.so"), "kills_program"}});
    GTEST_FLAG_SET(death_test_style, "fast");
    // This first start ends while b.so is being checked.
    EXPECT_DEATH(TShownProgram program(dir.path()), "");
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(StartAndClose(dir.path(), 8000 + start), kSoundCaptions);
        EXPECT_EQ(SavedPort(dir.path()), 8000 + start);
        // Only the start right after the killed one skips b.so; the file is then removed so no
        // later skip can occur.
        if (start == 1) {   // the one checked when the start ended sits out the next one
            EXPECT_TRUE(FolderLog(dir.path()).contains(
                QStringLiteral("插件 \"%1b.so\" 被跳过：上次启动时程序在检查它时中止，这次不加载").arg(plugins)));
            ASSERT_TRUE(QFile::remove(plugins + QStringLiteral("b.so")));
        }
    }
    // Over all starts, exactly one skip line was logged.
    EXPECT_EQ(FolderLog(dir.path()).count(QStringLiteral("被跳过")), 1);
}

// A time limit says nothing of the plug-in: one that hangs its check is checked again at every start.
TEST(PluginView, AHangingPluginIsCheckedAgainAtEveryStart)
{
    QTemporaryDir dir;
    const QString plugins = PluginFolder(dir, QStringLiteral("s_example.so"), QStringLiteral("s_recorder.so"),
                                         {{QStringLiteral("h.so"), "ctor_hang"}});
    // The expected reason states the time limit kPluginCheckTimeoutMs in milliseconds.
    const QString refused = QStringLiteral("插件 \"%1h.so\" 被跳过：检查中加载时超过 %2 毫秒没有结束").arg(plugins).arg(kPluginCheckTimeoutMs);
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(StartAndClose(dir.path(), 8000 + start), kSoundCaptions);
        EXPECT_EQ(SavedPort(dir.path()), 8000 + start);
        const QString log = FolderLog(dir.path());
        // The plug-in is refused again at every start, so the count equals the start number.
        EXPECT_EQ(log.count(refused), start);
        // A timed-out check never reuses the result stored for an unchanged file.
        EXPECT_EQ(log.count(QStringLiteral("（文件未变，沿用上次的检查结果")), 0);
    }
}
