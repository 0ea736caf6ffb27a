#include "foundation/child_process.h"

#include "foundation/error_text.h"

#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

extern char **environ;

#if defined(__SANITIZE_ADDRESS__)
#define FW_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FW_ADDRESS_SANITIZER 1
#endif
#endif

namespace fw {

namespace {

// All the child needs between its start and its exec, made ready before: there it shares the
// program's memory and makes system calls only.
struct TStart {
    const char *Path = nullptr;
    char *const *Argv = nullptr;
    char *const *Envp = nullptr;
    int OutFd = -1, ErrFd = -1;
    pid_t Parent = 0;
    rlim_t Memory = 0, CpuSeconds = 0, FileSize = 0;   // 0: not limited
    volatile int *Failure = nullptr;                    // the errno of the step that failed
};

// Lowers a limit (soft and hard) to value, never above the hard limit this process already has.
bool Limit(int resource, rlim_t soft, rlim_t hard)
{
    rlimit now{};
    if (::getrlimit(resource, &now) != 0)
        return false;
    const rlimit wanted{std::min(soft, now.rlim_max), std::min(hard, now.rlim_max)};
    return ::setrlimit(resource, &wanted) == 0;
}

void Reap(pid_t pid)
{
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void Fail(const TStart &s, int code)
{
    *s.Failure = code;
    ::_exit(127);
}

// The child, from its start until its exec. Signals are blocked until just before the exec, and
// no handler of the program can run here: each disposition goes back to the default first.
[[noreturn]] void StartChild(const TStart &s)
{
    // Through the system call itself: the C library's sigaction refuses the signals it keeps for
    // its own threads, and an ignored one of those would outlive the exec.
    struct {
        void (*Handler)(int);
        unsigned long Flags;
        void (*Restorer)();
        unsigned long Mask;
    } byDefault{SIG_DFL, 0, nullptr, 0};
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            ::syscall(SYS_rt_sigaction, sig, &byDefault, nullptr, sizeof byDefault.Mask);
    if (::setpgid(0, 0) != 0)
        Fail(s, errno);
    // Killed when the thread that started it ends, the program killed included; a program already
    // gone by now would never have sent it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        Fail(s, errno);
    if (::getppid() != s.Parent)
        Fail(s, ESRCH);
    // Every descriptor is first copied above 2, so that setting up 0, 1 and 2 overwrites none of them.
    const int nullIn = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int nullOut = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nullIn < 0 || nullOut < 0)
        Fail(s, errno);
    const int in = ::fcntl(nullIn, F_DUPFD_CLOEXEC, 3);
    const int out = ::fcntl(s.OutFd >= 0 ? s.OutFd : nullOut, F_DUPFD_CLOEXEC, 3);
    const int err = ::fcntl(s.ErrFd >= 0 ? s.ErrFd : nullOut, F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(err, STDERR_FILENO) < 0)
        Fail(s, errno);
    // Nothing else goes along; without close_range, close-on-exec (which all of ours have) does it.
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    if ((s.Memory > 0 && !Limit(RLIMIT_AS, s.Memory, s.Memory)) ||
        (s.CpuSeconds > 0 && !Limit(RLIMIT_CPU, s.CpuSeconds, s.CpuSeconds + 1)) ||
        (s.FileSize > 0 && !Limit(RLIMIT_FSIZE, s.FileSize, s.FileSize)) || !Limit(RLIMIT_CORE, 0, 0))
        Fail(s, errno);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(s.Path, s.Argv, s.Envp);
    Fail(s, errno);
}

// vfork: the program's memory is not copied (nor its commit charge doubled); this thread waits
// until the child has called exec or given up. Apart, so that no local of the caller lives across it.
__attribute__((noinline)) pid_t Fork(const TStart &start)
{
    const pid_t pid = ::vfork();
    if (pid == 0)
        StartChild(start);
    return pid;
}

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

    volatile int childFailure = 0;
    TStart start;
    start.Path = path.constData();
    start.Argv = argv.data();
    start.Envp = environ;
    start.OutFd = limits.OutFd;
    start.ErrFd = limits.ErrFd;
    start.Parent = ::getpid();
#if !defined(FW_ADDRESS_SANITIZER)   // the sanitizer reserves its shadow memory up front
    start.Memory = rlim_t(limits.MaxMemoryBytes);
#endif
    start.CpuSeconds = rlim_t(std::max(limits.TimeoutMs, 0) / 1000 + 2);
    start.FileSize = limits.MaxOutBytes > 0 ? rlim_t(limits.MaxOutBytes + 1) : 0;
    start.Failure = &childFailure;

    sigset_t all, mask;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &mask);
    const int savedErrno = errno;
    pid = Fork(start);
    const int forkErrno = errno;
    errno = savedErrno;
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    if (pid < 0) {
        failure = SystemErrorText(forkErrno);
        return false;
    }
    if (childFailure != 0) {
        Reap(pid);
        failure = SystemErrorText(childFailure);
        return false;
    }
    return true;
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
    // Its end is taken without reaping it, so that its group can't have been given to another
    // process yet when it is killed.
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR)
                continue;
            run.End = TChildRun::Lost;
            run.Failure = SystemErrorText(errno);
            break;
        }
        if (info.si_pid == pid) {
            run.End = info.si_code == CLD_EXITED ? TChildRun::Exited : TChildRun::Signalled;
            run.Code = info.si_status;
            break;
        }
        const qint64 left = limits.TimeoutMs - clock.elapsed();
        if (left <= 0) {
            run.End = TChildRun::TimedOut;
            break;
        }
        if (pidFd >= 0) {
            pollfd p{pidFd, POLLIN, 0};
            ::poll(&p, 1, int(std::min<qint64>(left, INT_MAX)));
        } else {
            ::usleep(useconds_t(std::min<qint64>(pauseUs, left * 1000)));
            pauseUs = std::min(pauseUs * 2, 10000);
        }
    }
    run.WaitedMs = clock.elapsed();
    ::killpg(pid, SIGKILL);
    if (run.End != TChildRun::Lost)
        Reap(pid);
    if (pidFd >= 0)
        ::close(pidFd);

    if (run.End == TChildRun::Signalled && run.Code == SIGXCPU)
        run.End = TChildRun::TimedOut;
    struct stat st;
    const auto tooLarge = [&](int fd) { return fd >= 0 && ::fstat(fd, &st) == 0 && quint64(st.st_size) > limits.MaxOutBytes; };
    if (run.End != TChildRun::Lost && limits.MaxOutBytes > 0 &&
        ((run.End == TChildRun::Signalled && run.Code == SIGXFSZ) || tooLarge(limits.OutFd) || tooLarge(limits.ErrFd)))
        run.End = TChildRun::OutTooLarge;
    if (run.End == TChildRun::TimedOut || run.End == TChildRun::OutTooLarge)
        run.Code = 0;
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
