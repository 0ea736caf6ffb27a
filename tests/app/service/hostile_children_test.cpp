// Stand-ins for both helpers (the .xls reader and the plug-in check) that misbehave in every way a
// child can: each is stopped at its limit, leaves no process and no descriptor behind, gets a
// message that says what happened, and the real helpers work right after.

#include "foundation/error_text.h"
#include "plugins/plugin_check.h"
#include "sheet/excel_import.h"
#include "sheet/xls_file.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <set>

extern char **environ;

using namespace fw;

namespace {

constexpr int kShort = 1000;    // for the cases that run into the time limit
constexpr int kLong = 120000;   // for the others: never reached on a loaded machine

// What each stand-in answers when it answers well: a sheet of one cell, or a passed check.
constexpr const char *kPrologue =
    "answer() { case \"$1\" in\n"
    "  *.xls) printf 'FWXLS01\\n\\0\\0\\0\\0\\1\\0\\0\\0\\1\\0\\0\\0\\3\\0\\0\\0\\0\\0\\0\\0\\0\\2\\0\\0\\0ab\\377\\1\\0\\0\\0' ;;\n"
    "  *) echo 'step load'; echo ok ;;\n"
    "esac; }\n";

const QString kDamaged = QStringLiteral("文件“a.xls”已损坏或不是有效的 Excel 97-2003 工作簿（.xls）。");
const QString kSlow = QStringLiteral("读取文件“a.xls”超过了 1 秒，已停止：文件不一定损坏，可能是太大或电脑太忙，可以稍后再试。");
const QString kStopped = QStringLiteral("读取文件“a.xls”时辅助程序被系统或其他程序终止，没有读完：文件不一定损坏，可以再试一次。");
const QString kTooLarge = QStringLiteral("工作簿“a.xls”太大，内存不足，无法导入。");
const QString kLost = QStringLiteral("读取文件“a.xls”时无法得知辅助程序是否读完：文件不一定损坏，可以再试一次。");
// The check's verdict: a time-out or a kill says nothing of the plug-in, what it does itself is held against it.
QString Undecided(const QString &reason) { return QStringLiteral("undecided: ") + reason + QStringLiteral("，下次启动时重新检查"); }
const QString kCheckSlow = Undecided(QStringLiteral("检查中加载时超过 1000 毫秒没有结束"));
const QString kCheckFlood = QStringLiteral("refused: 检查中加载时输出超过 1048576 字节，已停止");
const QString kCheckEarly = QStringLiteral("refused: 检查中加载时提前结束");

struct TCase {
    QString What;
    QString Script;
    int TimeoutMs;
    QString Xls;     // the import's message ("read": the cells came)
    QString Check;   // the check's reason ("passed")
    bool ReapedElsewhere = false;
};

std::set<QString> OwnDescriptors()
{
    std::set<QString> fds;
    for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        fds.insert(fd + QLatin1Char(' ') + QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd));
    return fds;
}

// The processes (not this one, no zombie) whose environment holds mark.
QStringList Marked(const QByteArray &mark)
{
    QStringList found;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (pid.toLongLong() != qint64(::getpid()) && environment.open(QIODevice::ReadOnly) &&
            environment.readAll().split('\0').contains(mark)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            found << pid + QLatin1Char(' ') + QString::fromUtf8(cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll().replace('\0', ' ') : "");
        }
    }
    return found;
}

// Waits until no process holds mark; what is left after a limit fit for a loaded machine.
QStringList LeftAfterWaiting(const QByteArray &mark)
{
    const QDeadlineTimer deadline(120000);
    QStringList left;
    while (!(left = Marked(mark)).isEmpty() && !deadline.hasExpired())
        QThread::msleep(20);
    return left;
}

class HostileChildren : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Xls, Plugin;
    int Runs = 0;

    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Xls = Dir.filePath(QStringLiteral("a.xls"));
        Plugin = Dir.filePath(QStringLiteral("a.so"));
        for (const QString &path : {Xls, Plugin}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
        }
    }

    QString StandIn(const QString &script)
    {
        const QString path = Dir.filePath(QStringLiteral("helper%1.sh").arg(++Runs));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + QByteArray(kPrologue) + script.toUtf8() + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QString Import(const QString &helper, int timeoutMs)
    {
        TImportedRows rows;
        QString error;
        if (!ReadXlsWith(helper, Xls, rows, &error, timeoutMs))
            return error;
        return rows.Rows == std::vector<QStringList>{{QStringLiteral("ab")}} ? QStringLiteral("read") : QStringLiteral("wrong cells");
    }

    QString Check(const QString &helper, int timeoutMs)
    {
        const TPluginVerdict verdict = CheckPluginApart(helper, Plugin, timeoutMs);
        switch (verdict.Kind) {
        case TPluginVerdict::Passed:
            return QStringLiteral("passed") + verdict.Reason;
        case TPluginVerdict::Refused:
            return QStringLiteral("refused: ") + verdict.Reason;
        case TPluginVerdict::Undecided:
            break;
        }
        return QStringLiteral("undecided: ") + verdict.Reason;
    }

    // Each case against both helpers, each run marked in its environment, so that whatever it
    // started can be found afterwards.
    void Run(const std::vector<TCase> &cases)
    {
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.What.toStdString());
            const QString helper = StandIn(c.Script);
            for (const bool xls : {true, false}) {
                SCOPED_TRACE(xls ? "the import" : "the check");
                QString want = xls ? c.Xls : c.Check;
                if (want.isNull())
                    continue;   // not a case for this helper
                want.replace(QStringLiteral("{helper}"), helper);
                const QByteArray mark = "FW_HOSTILE_RUN=" + QByteArray::number(::getpid()) + "-" + QByteArray::number(++Runs);
                qputenv("FW_HOSTILE_RUN", mark.mid(mark.indexOf('=') + 1));
                const auto descriptors = OwnDescriptors();
                struct sigaction reaping{}, before{};
                reaping.sa_handler = SIG_IGN;   // children reaped by the kernel, behind the runner's back
                if (c.ReapedElsewhere)
                    ::sigaction(SIGCHLD, &reaping, &before);
                const QString got = xls ? Import(helper, c.TimeoutMs) : Check(helper, c.TimeoutMs);
                if (c.ReapedElsewhere)
                    ::sigaction(SIGCHLD, &before, nullptr);
                qunsetenv("FW_HOSTILE_RUN");
                EXPECT_EQ(got.toStdString(), want.toStdString());
                EXPECT_EQ(LeftAfterWaiting(mark).join(QLatin1Char('\n')).toStdString(), "");
                EXPECT_EQ(OwnDescriptors(), descriptors);
            }
        }
        // The real helpers right after.
        const QString xls = Dir.filePath(QStringLiteral("scores.xls"));
        QFile f(xls);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(test::XlsWorkbook({{0, 0, QStringLiteral("张三"), 0}}, 1, 1));
        f.close();
        TImportedRows rows;
        QString error;
        ASSERT_TRUE(ReadXlsWith(XlsHelperProgram(), xls, rows, &error, kLong)) << error.toStdString();
        EXPECT_EQ(rows.Rows, std::vector<QStringList>{{QStringLiteral("张三")}});
        EXPECT_EQ(CheckPluginApart(PluginCheckProgram(), QStringLiteral(FW_EXAMPLE_PLUGIN), kLong).Kind, TPluginVerdict::Passed);
    }
};

} // namespace

TEST_F(HostileChildren, EachIsHeldToItsLimitAndLeavesNothing)
{
    const QString head = QStringLiteral("printf 'FWXLS01\\n\\0\\0\\0\\0\\1\\0\\0\\0\\1\\0\\0\\0'");
    // 4 MB written from where each helper's cap is 1 MB away (the import's cap is 1 GB).
    const QString kFlood = QStringLiteral("case \"$1\" in *.xls) at=1023 ;; *) at=0 ;; esac; "
                                          "%1 if=/dev/zero of=/dev/stdout bs=1M seek=$at count=4 conv=notrunc status=none");
    Run({
        {"answers well", "answer \"$1\"", kLong, "read", "passed"},
        {"hangs", "exec sleep 600", kShort, kSlow, kCheckSlow},
        {"writes garbage", "echo garbage", kLong, kDamaged, kCheckEarly},
        {"floods its answer", kFlood.arg("exec dd"), kLong, kTooLarge, kCheckFlood},
        {"floods its errors", "exec yes >&2", kShort, kSlow, kCheckFlood},
        {"makes its answer sparse past the cap", "exec truncate -s 2G /dev/stdout", kLong, kTooLarge, kCheckFlood},
        {"gives a huge sparse answer with a fitting end mark",
         head + "; truncate -s 1000M /dev/stdout; printf '\\377\\0\\0\\0\\0' >> /dev/stdout", kLong, kDamaged, kCheckEarly},
        {"leaves a child behind", "sleep 600 & answer \"$1\"", kLong, "read", "passed"},
        {"leaves a child behind at its time limit", "sleep 600 & exec sleep 600", kShort, kSlow, kCheckSlow},
        {"has a child out of its group flood", kFlood.arg("setsid dd") + " & wait", kLong, kTooLarge, kCheckFlood},
        // Out of the group it outlives the helper, cutting the answer while it is read, until its
        // CPU time runs out (the time limit and two seconds).
        {"has a child out of its group cut the answer", head + "; truncate -s 100M /dev/stdout; printf '\\377\\0\\0\\0\\0' >> /dev/stdout; "
                                                                "setsid sh -c 'while :; do : >/dev/stdout; done' & exit 0",
         3000, kDamaged, kCheckEarly},
        {"is reaped elsewhere", "answer \"$1\"", kLong, kLost, Undecided(QStringLiteral("无法得知插件检查程序“{helper}”如何结束：") + SystemErrorText(ECHILD)), true},
    });
}

// Every signal the stand-in can get, raised on itself: a fault makes the workbook damaged, a
// signal from outside leaves it open, a limit's signal reads as that limit, a stop runs into the
// time limit and one that does nothing by default lets the stand-in end without an answer.
TEST_F(HostileChildren, EverySignalEndsAsItSays)
{
    const std::set<int> faults{SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
    const std::set<int> stops{SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU}, harmless{SIGCHLD, SIGCONT, SIGURG, SIGWINCH};
    std::vector<TCase> cases;
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        TCase c{QStringLiteral("signal %1").arg(sig), QStringLiteral("kill -%1 $$; exit 0").arg(sig), kLong, kStopped,
                Undecided(QStringLiteral("检查中加载时异常结束（信号 %1）").arg(sig))};
        if (faults.count(sig)) {
            c.Xls = kDamaged;
            c.Check = QStringLiteral("refused: 检查中加载时异常结束（信号 %1）").arg(sig);
        } else if (sig == SIGXFSZ) {
            c = {c.What, c.Script, kLong, kTooLarge, kCheckFlood};
        } else if (sig == SIGXCPU) {
            c = {c.What, c.Script, kLong, kSlow, Undecided(QStringLiteral("检查中加载时超过 %1 毫秒没有结束").arg(kLong))};
        } else if (stops.count(sig)) {
            c = {c.What, c.Script, kShort, kSlow, kCheckSlow};
        } else if (harmless.count(sig)) {
            c = {c.What, c.Script, kLong, kDamaged, kCheckEarly};
        }
        cases.push_back(c);
    }
    Run(cases);
}

// The program itself (a child of this test running one import or one check) killed while its
// helper hangs: the helper dies with it.
TEST_F(HostileChildren, AHelperDiesWithTheProgram)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("never.xls"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char *what, *kind;
        QString helper, argument;
    } cases[] = {
        {"a stand-in of the reader that hangs", "xls", StandIn("exec sleep 600"), Xls},
        {"a stand-in of the check that hangs", "check", StandIn("exec sleep 600"), Plugin},
        {"the reader held by a file that never comes", "xls", XlsHelperProgram(), fifo},
        {"the check of a plug-in that hangs", "check", PluginCheckProgram(), QStringLiteral(FW_HANGING_PLUGIN)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray mark = "FW_HOSTILE_RUN=killed-" + QByteArray::number(::getpid()) + "-" + QByteArray::number(++Runs);
        qputenv("FW_HOSTILE_RUN", mark.mid(mark.indexOf('=') + 1));
        qputenv("FW_KILLED_KIND", c.kind);
        qputenv("FW_KILLED_HELPER", QFile::encodeName(c.helper));
        qputenv("FW_KILLED_ARGUMENT", QFile::encodeName(c.argument));
        char self[] = "/proc/self/exe", filter[] = "--gtest_filter=HostileChildren.DISABLED_TheProgramThatIsKilled",
             disabled[] = "--gtest_also_run_disabled_tests";
        char *argv[] = {self, filter, disabled, nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t program = 0;
        const int started = ::posix_spawn(&program, self, &quiet, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&quiet);
        for (const char *name : {"FW_HOSTILE_RUN", "FW_KILLED_KIND", "FW_KILLED_HELPER", "FW_KILLED_ARGUMENT"})
            qunsetenv(name);
        ASSERT_EQ(started, 0);
        // The program and its helper, both marked.
        const QDeadlineTimer deadline(120000);
        while (Marked(mark).size() < 2 && !deadline.hasExpired())
            QThread::msleep(5);
        EXPECT_EQ(Marked(mark).size(), 2) << Marked(mark).join(QLatin1Char('\n')).toStdString();
        ::kill(program, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(program, &status, 0), program);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(LeftAfterWaiting(mark).join(QLatin1Char('\n')).toStdString(), "");
    }
}

// Run by the test above, as the program that is killed.
TEST_F(HostileChildren, DISABLED_TheProgramThatIsKilled)
{
    const QByteArray kind = qgetenv("FW_KILLED_KIND");
    const QString helper = QFile::decodeName(qgetenv("FW_KILLED_HELPER")), argument = QFile::decodeName(qgetenv("FW_KILLED_ARGUMENT"));
    if (kind == "xls") {
        TImportedRows rows;
        QString error;
        ReadXlsWith(helper, argument, rows, &error, kLong);
    } else if (kind == "check") {
        CheckPluginApart(helper, argument, kLong);
    }
}
