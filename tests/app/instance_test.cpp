// The program as a process: one instance at a time, no stale lock after a crash.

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
#include <sys/stat.h>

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
        env.insert(QStringLiteral("FENWICK_HOME"), dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    void TearDown() override
    {
        for (QProcess *p : {&first, &third})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }
    void Launch(QProcess &p)
    {
        p.setProcessEnvironment(env);
        p.setProgram(QStringLiteral(FW_APP));
        p.start();
        ASSERT_TRUE(p.waitForStarted(5000));
    }
    // Waits until the process holds the lock, its databases exist and its folder has stopped
    // changing (the start-up has finished writing).
    bool WaitUntilRunning(QProcess &p)
    {
        const QString lock = dir.filePath(QStringLiteral("fenwick.lock"));
        const QString testData = dir.filePath(QStringLiteral("Data/Database/TestData.db"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000 && p.state() == QProcess::Running) {
            if (HoldsLock(p.processId(), lock) && QFileInfo::exists(testData)) {
                auto seen = Snapshot(dir.path());
                for (;;) {
                    QThread::msleep(800);
                    auto now = Snapshot(dir.path());
                    if (now == seen || t.elapsed() >= 30000)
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
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(Snapshot(dir.path()), before);
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(5000));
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
