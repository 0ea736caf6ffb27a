// The child runner: what a child starts with, and how far its output gets before the kernel stops it.

#include "foundation/child_process.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>

using namespace fw;

namespace {

QByteArray ReadAll(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    QByteArray bytes(qsizetype(st.st_size), '\0');
    return ReadAt(fd, bytes.data(), size_t(bytes.size()), 0) ? bytes : QByteArray();
}

quint64 SizeOf(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? quint64(st.st_size) : ~quint64(0);
}

// The lines of text that start with one of the keys, blanks folded.
QStringList LinesOf(const QByteArray &text, const QStringList &keys)
{
    QStringList lines;
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n')))
        for (const QString &key : keys)
            if (line.startsWith(key))
                lines << line.simplified();
    return lines;
}

void IgnoreSignal(int) {}

} // namespace

// Whatever the starting thread blocks, ignores, handles or holds open, the child starts with the
// default signals, its own process group, its limits and descriptors 0, 1 and 2 alone.
TEST(ChildProcess, TheChildStartsWithItsLimitsAndNothingOfTheProgram)
{
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGTERM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    const auto pipeBefore = ::signal(SIGPIPE, SIG_IGN);
    const auto usr2Before = ::signal(SIGUSR2, IgnoreSignal);
    const int leaked = ::open("/dev/null", O_RDONLY);   // not close-on-exec
    ASSERT_GE(leaked, 0);

    TChildLimits limits;
    limits.TimeoutMs = 30000;
    limits.MaxOutBytes = 1000000;
    limits.MaxMemoryBytes = quint64(512) << 20;
    const TFd out(::memfd_create("status", MFD_CLOEXEC)), listing(::memfd_create("fds", MFD_CLOEXEC));
    limits.OutFd = out.Get();
    const TChildRun status = RunChild(QStringLiteral("/bin/cat"), {"/proc/self/status", "/proc/self/limits", "/proc/self/stat"}, limits);
    limits.OutFd = listing.Get();
    const TChildRun fds = RunChild(QStringLiteral("/bin/ls"), {"/proc/self/fd"}, limits);

    ::close(leaked);
    ::signal(SIGUSR2, usr2Before);
    ::signal(SIGPIPE, pipeBefore);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);

    ASSERT_TRUE(status.Succeeded()) << status.End << " " << status.Code << " " << status.Failure.toStdString();
    ASSERT_TRUE(fds.Succeeded()) << fds.End << " " << fds.Code << " " << fds.Failure.toStdString();
    const QByteArray text = ReadAll(out.Get());
    EXPECT_EQ(LinesOf(text, {"SigBlk:", "SigIgn:", "SigCgt:"}),
              (QStringList{"SigBlk: 0000000000000000", "SigIgn: 0000000000000000", "SigCgt: 0000000000000000"}));
    QString memory = QStringLiteral("Max address space 536870912 536870912 bytes");
#if defined(__SANITIZE_ADDRESS__)
    memory = QStringLiteral("Max address space unlimited unlimited bytes");   // the sanitizer's shadow wants it all
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    memory = QStringLiteral("Max address space unlimited unlimited bytes");
#endif
#endif
    EXPECT_EQ(LinesOf(text, {"Max cpu time", "Max file size", "Max core file size", "Max address space"}),
              (QStringList{"Max cpu time 32 33 seconds", "Max file size 1000001 1000001 bytes", "Max core file size 0 0 bytes", memory}));
    // "pid (cat) state ppid pgrp ...": a group of its own.
    const QByteArray statLine = text.trimmed().mid(text.trimmed().lastIndexOf('\n') + 1);
    const QList<QByteArray> afterName = statLine.mid(statLine.lastIndexOf(") ") + 2).split(' ');
    ASSERT_GE(afterName.size(), 3) << statLine.toStdString();
    EXPECT_EQ(afterName[2], statLine.left(statLine.indexOf(' '))) << statLine.toStdString();
    EXPECT_EQ(ReadAll(listing.Get()), QByteArray("0\n1\n2\n3\n"));   // 3: ls's own listing
}

// Output past the cap fails in the kernel whoever writes it and however: the run ends as too large,
// with no more than the cap and one byte written.
TEST(ChildProcess, OutputStopsInTheKernelAtItsCap)
{
    constexpr quint64 kCap = 65536;
    const struct {
        const char *what;
        const char *script;
        TChildRun::TEnd end;
        quint64 out, err;
    } cases[] = {
        {"floods its output", "exec yes", TChildRun::OutTooLarge, kCap + 1, 0},
        {"floods its errors", "exec yes >&2", TChildRun::OutTooLarge, 0, kCap + 1},
        {"has a child out of its group flood", "setsid yes & wait", TChildRun::OutTooLarge, kCap + 1, 0},
        {"ignores the signal and writes on", "trap '' XFSZ; yes 2>/dev/null; exit 0", TChildRun::OutTooLarge, kCap + 1, 0},
        {"makes its output huge and sparse", "exec truncate -s 1G /dev/stdout", TChildRun::OutTooLarge, 0, 0},
        {"writes up to the cap", "exec head -c 65536 /dev/zero", TChildRun::Exited, kCap, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TFd out(::memfd_create("out", MFD_CLOEXEC)), err(::memfd_create("err", MFD_CLOEXEC));
        TChildLimits limits;
        limits.TimeoutMs = 120000;
        limits.OutFd = out.Get();
        limits.ErrFd = err.Get();
        limits.MaxOutBytes = kCap;
        const TChildRun run = RunChild(QStringLiteral("/bin/sh"), {"-c", c.script}, limits);
        EXPECT_EQ(run.End, c.end) << run.Code;
        EXPECT_EQ(SizeOf(out.Get()), c.out);
        EXPECT_EQ(SizeOf(err.Get()), c.err);
    }
}
