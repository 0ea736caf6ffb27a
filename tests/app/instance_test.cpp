// The program as a process: one instance at a time, no stale lock after a crash.

#include "child_wait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <map>
#include <signal.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using fw::test::kStartLimitMs;
using fw::test::kWaitLimitMs;

namespace {

// Whether process pid holds an flock on the file, as /proc/locks tells.
bool HoldsLock(qint64 pid, const QString &file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ":" + QByteArray::number(quint64(st.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 6 && f[1] == "FLOCK" && f[4] == QByteArray::number(pid) && f[5].endsWith(inode))
            return true;
    }
    return false;
}

std::map<QString, QByteArray> Snapshot(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files[path] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex() + ' ' +
                      QByteArray::number(it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    return files;
}

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        env = QProcessEnvironment::systemEnvironment();
        UseHome(dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    void TearDown() override
    {
        for (QProcess *p : {&first, &third})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(kWaitLimitMs);
            }
    }
    void UseHome(const QString &folder)
    {
        home = folder;
        env.insert(QStringLiteral("FENWICK_HOME"), home);
    }
    void Launch(QProcess &p)
    {
        p.setProcessEnvironment(env);
        p.setProgram(QStringLiteral(FW_APP));
        p.start();
        ASSERT_TRUE(p.waitForStarted(kStartLimitMs));
    }
    // Waits until the process holds the lock, its databases exist and its folder has stopped
    // changing (the start-up has finished writing).
    bool WaitUntilRunning(QProcess &p)
    {
        const QString lock = QDir(home).filePath(QStringLiteral("fenwick.lock"));
        const QString testData = QDir(home).filePath(QStringLiteral("Data/Database/TestData.db"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kStartLimitMs && p.state() == QProcess::Running) {
            if (HoldsLock(p.processId(), lock) && QFileInfo::exists(testData)) {
                auto seen = Snapshot(home);
                for (;;) {
                    QThread::msleep(800);
                    auto now = Snapshot(home);
                    if (now == seen || t.elapsed() >= kStartLimitMs)
                        break;
                    seen = std::move(now);
                }
                return p.state() == QProcess::Running;
            }
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir dir;
    QString home;   // the data folder
    QProcessEnvironment env;
    QProcess first;
    QProcess third;
};

} // namespace

TEST_F(InstanceTest, SecondInstanceEndsAtOnceChangingNothingAndACrashLeavesNoStaleLock)
{
    Launch(first);
    ASSERT_TRUE(WaitUntilRunning(first)) << first.readAllStandardError().toStdString();
    // The start-up has finished writing when the folder stops changing (a loaded machine is slow).
    auto before = Snapshot(dir.path());
    for (int i = 0; i < 30; ++i) {
        QThread::msleep(300);
        const auto now = Snapshot(dir.path());
        if (now == before)
            break;
        before = now;
    }

    // The second instance ends by itself, before any window or database work.
    QProcess second;
    Launch(second);
    ASSERT_TRUE(second.waitForFinished(kStartLimitMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(Snapshot(dir.path()), before);
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(kWaitLimitMs));
    Launch(third);
    EXPECT_TRUE(WaitUntilRunning(third)) << third.readAllStandardError().toStdString();
}

// The shipped web files reach the data folder when the program starts, with the service stopped;
// a file the user changed stays as it is.
TEST_F(InstanceTest, WebFilesAreCopiedAtStartWithoutOverwriting)
{
    const QString css = dir.filePath(QStringLiteral("Web/Template/Default/style.css"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(css).path()));
    QFile own(css);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("body{}");
    own.close();

    Launch(first);
    ASSERT_TRUE(WaitUntilRunning(first)) << first.readAllStandardError().toStdString();
    for (const char *name : {"Web/Template/Default/Top.png", "Web/Template/Default/loading.gif",
                             "Web/Public/Images/Other/lineBg.gif"}) {
        QFile shipped(QStringLiteral(FW_SOURCE_DIR "/resources/web/") + QString::fromLatin1(name));
        QFile copied(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << name;
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(copied.readAll(), shipped.readAll()) << name;
    }
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("body{}"));
}

namespace {

// Each folder and file under root (root too) whose mode is not the one wanted, as "mode path".
QStringList OtherModes(const QString &root, mode_t folders, mode_t files)
{
    QStringList other;
    auto check = [&](const QString &path) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return;
        const mode_t wanted = S_ISDIR(st.st_mode) ? folders : files;
        if ((st.st_mode & 07777) != wanted)
            other << QString::number(st.st_mode & 07777, 8) + QLatin1Char(' ') + path;
    };
    check(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        check(it.next());
    return other;
}

// The umask of the test, for the programs it starts, while it lives.
struct TUmask {
    mode_t Old;
    explicit TUmask(mode_t mask) : Old(::umask(mask)) {}
    ~TUmask() { ::umask(Old); }
};

} // namespace

// Under the umask of most accounts (022), what the program makes in its data folder is for its
// user alone: a folder it makes is 0700 and each file 0600. A data folder an earlier version laid
// out 0755/0644 is 0700/0600 after one start, and the log says what was changed.
TEST_F(InstanceTest, WhatTheProgramMakesInItsDataFolderIsTheUsersAlone)
{
    const TUmask mask(022);
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "an existing 0755 folder" : "a new folder");
        UseHome(dir.filePath(existed ? QStringLiteral("existing") : QStringLiteral("new/home")));
        if (existed) {
            // As an earlier version left it: folders 0755, files 0644.
            ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Data/Database")));
            ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Log")));
            for (const char *name : {"Config.ini", "Log/20200101.txt", "Data/Database/notes.txt"}) {
                QFile f(QDir(home).filePath(QString::fromLatin1(name)));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("[x]\n");
            }
            QDirIterator all(home, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            for (QString path = home; !path.isEmpty(); path = all.hasNext() ? all.next() : QString())
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644), 0);
        }
        QProcess p;
        Launch(p);
        ASSERT_TRUE(WaitUntilRunning(p)) << p.readAllStandardError().toStdString();
        p.kill();
        p.waitForFinished(kWaitLimitMs);
        ASSERT_TRUE(QFileInfo::exists(QDir(home).filePath(QStringLiteral("Web/Template/Default/Top.png"))));
        // A new data folder is made with the folder above it; an existing one is looked at alone.
        const QStringList other = OtherModes(existed ? home : dir.filePath(QStringLiteral("new")), 0700, 0600);
        EXPECT_TRUE(other.isEmpty()) << other.join(QLatin1Char('\n')).toStdString();
        if (existed) {
            QByteArray log;
            QDirIterator days(home + QStringLiteral("/Log"), {QStringLiteral("2*.txt")}, QDir::Files);
            while (days.hasNext()) {
                QFile f(days.next());
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                log += f.readAll();
            }
            const QString text = QString::fromUtf8(log);
            EXPECT_TRUE(text.contains(QStringLiteral("755 ") + QDir::cleanPath(home) + QStringLiteral("；")) &&
                        text.contains(QStringLiteral("644 ") + home + QStringLiteral("/Config.ini")))
                << text.toStdString();
        }
    }
}

// A data folder the program cannot use: it says which and why on standard error and in its error
// box (where it waits) and makes nothing.
TEST_F(InstanceTest, AnUnusableDataFolderIsNamedWithTheReason)
{
    const bool root = ::geteuid() == 0;
    const QString file = dir.filePath(QStringLiteral("a file"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a folder");
    f.close();
    const QString others = dir.filePath(QStringLiteral("others"));
    ASSERT_TRUE(QDir().mkpath(others));
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
    }
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    QFile data(blocked + QStringLiteral("/Data"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.close();
    const QString readOnly = dir.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    const QString notADirectory = QStringLiteral("路径中有一项不是文件夹");
    const struct {
        const char *name;
        QString home;
        QString reason;
        bool asRoot;   // root passes by permission bits
    } cases[] = {
        {"below a file", file + QStringLiteral("/home"), QStringLiteral("无法创建：%1").arg(notADirectory), true},
        {"below a file, with a folder to make on the way", file + QStringLiteral("/more/home"),
         QStringLiteral("无法创建文件夹“%1/more”：%2").arg(file, notADirectory), true},
        {"a file", file, QStringLiteral("不是文件夹"), true},
        {"another account's", root ? others : QStringLiteral("/"),
         root ? QStringLiteral("属于其他用户（nobody）") : QStringLiteral("属于其他用户（root）"), true},
        {"a sub-folder that cannot be made", blocked,
         QStringLiteral("“%1/Data/Database”无法创建：%2").arg(blocked, notADirectory), true},
        {"read-only", readOnly, QStringLiteral("无法写入：没有权限"), false},
    };
    for (const auto &c : cases) {
        if (root && !c.asRoot)
            continue;
        SCOPED_TRACE(c.name);
        UseHome(c.home);
        const auto before = Snapshot(dir.path());
        QProcess p;
        Launch(p);
        // Its line names the folder; Qt may write lines of its own around it.
        fw::test::TChildLines err(p, QProcess::StandardError);
        const QString folder = QDir::cleanPath(c.home);
        err.WaitForLine([&](const QString &line) { return line.contains(folder); });
        // It shows its box rather than ending without a word.
        EXPECT_FALSE(p.waitForFinished(1000));
        p.kill();
        ASSERT_TRUE(err.ReadToEnd()) << err.Text();
        EXPECT_EQ(err.Lines().filter(folder),
                  QStringList{QStringLiteral("无法使用数据文件夹“%1”：%2").arg(QDir::cleanPath(c.home), c.reason)});
        EXPECT_EQ(Snapshot(dir.path()), before);
    }
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
