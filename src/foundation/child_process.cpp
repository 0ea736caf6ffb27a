#include "foundation/child_process.h"
#include "foundation/error_text.h"

#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

extern char **environ;

namespace fw {

namespace {

bool Spawn(const QString &program, const QStringList &arguments, const TChildLimits &limits, pid_t &pid, QString &failure)
{
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> args{path};
    for (const QString &a : arguments)
        args.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const auto output = [&actions](int fd, int target) {
        if (fd >= 0)
            posix_spawn_file_actions_adddup2(&actions, fd, target);
        else
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
    };
    output(limits.OutFd, STDOUT_FILENO);
    output(limits.ErrFd, STDERR_FILENO);
    // The child starts with no signal blocked or ignored, whatever this thread has.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int started = ::posix_spawn(&pid, path.constData(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        failure = SystemErrorText(started);
    return started == 0;
}

void Reap(pid_t pid)
{
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

bool IsFaultSignal(int signal)
{
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
    case SIGABRT:
    case SIGFPE:
    case SIGILL:
    case SIGSYS:
    case SIGTRAP:
    case SIGXFSZ:
    case SIGXCPU:
        return true;
    default:
        return false;
    }
}

TChildRun RunChild(const QString &program, const QStringList &arguments, const TChildLimits &limits)
{
    TChildRun run;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (!Spawn(program, arguments, limits, pid, run.Failure))
        return run;
    // A pidfd tells the moment the child ends; without one (old kernels) it is polled, at first often.
    const int pidFd = int(::syscall(SYS_pidfd_open, pid, 0));
    int pauseUs = 100;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0) {
            run.WaitedMs = clock.elapsed();
            run.End = TChildRun::Lost;
            run.Failure = SystemErrorText(errno);
            break;
        }
        if (done == pid) {
            run.WaitedMs = clock.elapsed();
            if (WIFEXITED(status)) {
                run.End = TChildRun::Exited;
                run.Code = WEXITSTATUS(status);
            } else {
                run.End = TChildRun::Signalled;
                run.Code = WTERMSIG(status);
            }
            break;
        }
        struct stat st;
        const qint64 left = limits.TimeoutMs - clock.elapsed();
        const auto tooLarge = [&](int fd) {
            return fd >= 0 && ::fstat(fd, &st) == 0 && quint64(st.st_size) > limits.MaxOutBytes;
        };
        if (limits.MaxOutBytes > 0 && (tooLarge(limits.OutFd) || tooLarge(limits.ErrFd)))
            run.End = TChildRun::OutTooLarge;
        else if (left <= 0)
            run.End = TChildRun::TimedOut;
        if (run.End != TChildRun::NotStarted) {
            ::kill(pid, SIGKILL);
            Reap(pid);
            run.WaitedMs = clock.elapsed();
            break;
        }
        const int slice = int(std::min<qint64>(left, 50));
        if (pidFd >= 0) {
            pollfd p{pidFd, POLLIN, 0};
            ::poll(&p, 1, slice);
        } else {
            ::usleep(useconds_t(std::min(pauseUs, slice * 1000)));
            pauseUs = std::min(pauseUs * 2, 10000);
        }
    }
    if (pidFd >= 0)
        ::close(pidFd);
    return run;
}

bool ReadAt(int fd, char *to, size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, to, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        to += n;
        at += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace fw
