#pragma once
// Runs a helper program of ours under limits the kernel holds it to: its standard input from
// /dev/null, its output into descriptors the caller gives (or /dev/null), nothing else of ours
// inherited. It starts in a process group of its own, which is killed whole when it ends, at its time
// limit or at its output cap, so that nothing it started lives on in the group; it is killed with the
// thread that started it; it is reaped.
//
// Left to the kernel: no file it (or a child of it) writes, the output included, grows past
// MaxOutBytes + 1 bytes (a write past it fails and raises SIGXFSZ); its address space stays within
// MaxMemoryBytes; its CPU time within the time limit and two seconds more. A child of the child that
// leaves the group (setsid) is not killed with it, but stays under these limits.

#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <unistd.h>

namespace fw {

struct TChildLimits {
    int TimeoutMs = 10000;
    int OutFd = -1;                // standard output; -1: /dev/null
    int ErrFd = -1;                // standard error; -1: /dev/null
    quint64 MaxOutBytes = 0;       // the child is stopped when it writes past this (0: no limit)
    quint64 MaxMemoryBytes = quint64(2) << 30;   // its address space (0: no limit; none in sanitizer builds)
};

struct TChildRun {
    enum TEnd {
        NotStarted,   // Failure says why
        Exited,       // Code is the exit code
        Signalled,    // Code is the signal that ended it (neither sent by us nor raised by a limit)
        TimedOut,     // stopped at the time limit, or at its CPU time limit
        OutTooLarge,  // stopped at MaxOutBytes: a write past it, or its output or errors larger
        Lost,         // we could not learn how it ended (reaped elsewhere, the wait failed): says
                      // nothing of the child itself; Failure says why
    };
    TEnd End = NotStarted;
    int Code = 0;
    qint64 WaitedMs = 0;   // from its start until it ended or was stopped
    QString Failure;
    bool Succeeded() const { return End == Exited && Code == 0; }
};

TChildRun RunChild(const QString &program, const QStringList &arguments, const TChildLimits &limits);

// An open file descriptor, closed at the end of its scope.
class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    ~TFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

// Reads size bytes at offset at of fd (what a child wrote there); false when they are not all there.
bool ReadAt(int fd, char *to, size_t size, off_t at);

// A signal a program raises on itself when it breaks (a fault, an abort), as opposed to one sent to
// it from outside (a kill, the system out of memory). The signals of the limits (SIGXFSZ, SIGXCPU)
// never reach a caller as Signalled.
bool IsFaultSignal(int signal);

} // namespace fw
