// Kills a program that restores, clears, backs up or regenerates the test database (SIGKILL, at
// every file step and at random moments) and checks what the next start finds: a whole live
// database holding all of the old or all of the new tests, and nothing left behind but, after a
// restore, a dated copy of the file it had checked.

#include "child_wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

const QString kOld = QStringLiteral("甲1,甲2,甲3");
const QString kNew = QStringLiteral("乙1,乙2");

// The helper program with a pipe to its stdin and one from its stdout.
class THelper {
public:
    explicit THelper(const QStringList &args)
    {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<QByteArray> bytes{QByteArray(FW_CRASH_HELPER)};
        for (const QString &a : args)
            bytes.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        if (posix_spawn(&FPid, FW_CRASH_HELPER, &actions, nullptr, argv.data(), environ) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        FIn = in[1];
        FOut = out[0];
    }
    ~THelper()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        ::close(FIn);
        ::close(FOut);
    }
    THelper(const THelper &) = delete;
    THelper &operator=(const THelper &) = delete;

    bool Started() const { return FPid > 0; }
    // The next line, or false at the end of the output or after the time-out.
    bool ReadLine(QString &line, int timeoutMs = fw::test::kStartLimitMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            if (FBuffer.Next(line))
                return true;
            const int left = timeoutMs - int(timer.elapsed());
            pollfd p{FOut, POLLIN, 0};
            if (left < 0 || ::poll(&p, 1, left) <= 0)
                return false;
            char chunk[4096];
            const ssize_t n = ::read(FOut, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            FBuffer.Append(QByteArray(chunk, n));
        }
    }
    void Go() { [[maybe_unused]] auto n = ::write(FIn, "go\n", 3); }
    void Kill() { ::kill(FPid, SIGKILL); }
    // How the program ended: the exit code, or 128 + the signal.
    int Wait()
    {
        int status = 0;
        ::waitpid(FPid, &status, 0);
        FPid = -1;
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }

private:
    pid_t FPid = -1;
    int FIn = -1, FOut = -1;
    fw::test::TLineBuffer FBuffer;
};

// What a start found, from the lines up to "ready".
struct TReport {
    QString Live, Backup, Target;
    QStringList Recovered;
    QMap<QString, QString> Dated;   // file name: what it holds
    bool Ready = false;
};

TReport ReadReport(THelper &helper)
{
    TReport r;
    QString line;
    while (helper.ReadLine(line)) {
        if (line == QLatin1String("ready")) {
            r.Ready = true;
            break;
        }
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (line.startsWith(QLatin1String("live ")))
            r.Live = rest;
        else if (line.startsWith(QLatin1String("bak ")))
            r.Backup = rest;
        else if (line.startsWith(QLatin1String("target ")))
            r.Target = rest;
        else if (line.startsWith(QLatin1String("recovered ")))
            r.Recovered << rest;
        else if (line.startsWith(QLatin1String("dated ")))
            r.Dated[rest.section(QLatin1Char(' '), 0, 0)] = rest.section(QLatin1Char(' '), 1);
    }
    return r;
}

QString Ok(const QString &names)
{
    return QStringLiteral("ok ") + names;
}

class MaintenanceCrashTest : public ::testing::TestWithParam<const char *> {
protected:
    QTemporaryDir Dir;
    QString Work() const { return Dir.filePath(QStringLiteral("work")); }
    QString Op() const { return QString::fromLatin1(GetParam()); }

    // A fresh work folder: the live database with the old tests, two backups (old and new).
    void Init()
    {
        const QString fixture = Dir.filePath(QStringLiteral("fixture"));
        if (!QDir(fixture).exists()) {
            THelper init({QStringLiteral("init"), fixture, Op()});
            ASSERT_TRUE(init.Started());
            ASSERT_EQ(init.Wait(), 0);
        }
        QDir(Work()).removeRecursively();
        for (const char *sub : {"Data/Database", "out"}) {
            const QString from = fixture + QLatin1Char('/') + QLatin1String(sub);
            QDir().mkpath(Work() + QLatin1Char('/') + QLatin1String(sub));
            for (const QString &f : QDir(from).entryList(QDir::Files))
                ASSERT_TRUE(QFile::copy(from + QLatin1Char('/') + f, Work() + QLatin1Char('/') + QLatin1String(sub) +
                                                                          QLatin1Char('/') + f));
        }
    }

    // The state a start found must be one a finished or an unstarted action leaves.
    void CheckReport(const TReport &r, const std::string &where)
    {
        SCOPED_TRACE(where);
        ASSERT_TRUE(r.Ready);
        const QString missing = QStringLiteral("missing");
        const QString op = Op();
        if (op == QLatin1String("restore")) {
            EXPECT_TRUE(r.Live == Ok(kOld) || r.Live == Ok(kNew)) << r.Live.toStdString();
            EXPECT_TRUE(r.Backup == missing || r.Backup == Ok(kOld) || r.Backup == Ok(kNew)) << r.Backup.toStdString();
        } else if (op == QLatin1String("clear")) {
            EXPECT_TRUE(r.Live == Ok(kOld) || r.Live == Ok(QString())) << r.Live.toStdString();
            EXPECT_TRUE(r.Backup == missing || r.Backup == Ok(kOld)) << r.Backup.toStdString();
        } else if (op == QLatin1String("backup")) {
            EXPECT_TRUE(r.Live == Ok(kOld) || r.Live == Ok(kNew)) << r.Live.toStdString();
            EXPECT_TRUE(r.Target == missing || r.Target == Ok(kOld) || r.Target == Ok(kNew)) << r.Target.toStdString();
        } else {   // regenerate: the old file is live, or it is the backup beside a new empty one
            EXPECT_TRUE(r.Live == Ok(kOld) || (r.Live == Ok(QString()) && r.Backup == Ok(kOld)))
                << r.Live.toStdString() << " / " << r.Backup.toStdString();
        }
        const QSet<QString> allowed{QStringLiteral("TestData.db"), QStringLiteral("TestData.bak")};
        for (const QString &f : QDir(QDir(Work()).filePath(QStringLiteral("Data/Database"))).entryList(QDir::Files)) {
            // A restore killed before its swap leaves the checked copy of the chosen file, kept dated.
            if (op == QLatin1String("restore") && r.Dated.contains(f)) {
                EXPECT_TRUE(r.Dated[f] == Ok(kOld) || r.Dated[f] == Ok(kNew)) << f.toStdString() << " " << r.Dated[f].toStdString();
                continue;
            }
            EXPECT_TRUE(allowed.contains(f)) << "left behind: " << f.toStdString();
        }
        const QSet<QString> ours{QStringLiteral("old.bak"), QStringLiteral("new.bak"), QStringLiteral("copy.bak")};
        for (const QString &f : QDir(QDir(Work()).filePath(QStringLiteral("out"))).entryList(QDir::Files))
            EXPECT_TRUE(ours.contains(f)) << "left behind: " << f.toStdString();
    }

    void CheckNextStart(const std::string &where)
    {
        THelper next({QStringLiteral("report"), Work()});
        ASSERT_TRUE(next.Started());
        CheckReport(ReadReport(next), where);
        EXPECT_EQ(next.Wait(), 0);
    }

    // Runs the action without a kill until it has finished `actions` times: the file steps on
    // the way and the time one action takes.
    void Calibrate(int actions, int &steps, std::chrono::microseconds &perAction)
    {
        THelper helper({Op(), Work()});
        ASSERT_TRUE(helper.Started());
        ASSERT_TRUE(ReadReport(helper).Ready);
        const auto start = std::chrono::steady_clock::now();
        helper.Go();
        steps = 0;
        QString line;
        for (int done = 0; done < actions && helper.ReadLine(line);) {
            ASSERT_NE(line, QLatin1String("failed"));
            if (line.startsWith(QLatin1String("step ")))
                ++steps;
            else if (line == QLatin1String("done"))
                ++done;
        }
        perAction = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / actions;
        helper.Kill();
        helper.Wait();
    }
};

TEST_P(MaintenanceCrashTest, KilledAtEveryFileStep)
{
    Init();
    const bool once = Op() == QLatin1String("regenerate");
    int steps = 0;
    std::chrono::microseconds perAction{};
    Calibrate(once ? 1 : 2, steps, perAction);
    ASSERT_GT(steps, 0);
    for (int k = 1; k <= steps; ++k) {
        Init();
        THelper helper({Op(), Work(), QString::number(k)});
        ASSERT_TRUE(helper.Started());
        ASSERT_TRUE(ReadReport(helper).Ready);
        helper.Go();
        EXPECT_EQ(helper.Wait(), 128 + SIGKILL) << "step " << k;
        CheckNextStart("killed at step " + std::to_string(k));
    }
}

// Regeneration runs once at a start, so only its file steps are tried.
class MaintenanceLoopCrashTest : public MaintenanceCrashTest {};

TEST_P(MaintenanceLoopCrashTest, KilledAtRandomMoments)
{
    Init();
    int steps = 0;
    std::chrono::microseconds perAction{};
    Calibrate(2, steps, perAction);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(0, 2 * perAction.count());
    int beforeAStep = 0, inTheFirst = 0, later = 0;
    for (int kill = 0; kill < 50; ++kill) {
        THelper helper({Op(), Work()});
        ASSERT_TRUE(helper.Started());
        CheckReport(ReadReport(helper), "start after kill " + std::to_string(kill));
        if (HasFatalFailure())
            return;
        helper.Go();
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        helper.Kill();
        helper.Wait();
        QString line;
        int stepsSeen = 0, actionsDone = 0;
        while (helper.ReadLine(line, 0))
            line == QLatin1String("done") ? ++actionsDone : line.startsWith(QLatin1String("step ")) ? ++stepsSeen : 0;
        ++(actionsDone == 0 ? (stepsSeen == 0 ? beforeAStep : inTheFirst) : later);
    }
    std::cout << "[          ] " << Op().toStdString() << ": " << perAction.count() / 1000 << " ms an action; killed "
              << beforeAStep << " before its first file step, " << inTheFirst << " later in the first action, " << later
              << " in a later one\n";
    CheckNextStart("after the last kill");
}

const auto kName = [](const auto &info) { return std::string(info.param); };
INSTANTIATE_TEST_SUITE_P(Actions, MaintenanceCrashTest, ::testing::Values("restore", "clear", "backup", "regenerate"), kName);
INSTANTIATE_TEST_SUITE_P(Actions, MaintenanceLoopCrashTest, ::testing::Values("restore", "clear", "backup"), kName);

} // namespace
