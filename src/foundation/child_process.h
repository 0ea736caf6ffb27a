#pragma once
// Runs a helper program of ours under a time limit: its standard input from /dev/null, its output
// into descriptors the caller gives (or /dev/null), waited for and always reaped.

#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <unistd.h>

namespace fw {

struct TChildLimits {
    int TimeoutMs = 10000;
    int OutFd = -1;                // standard output; -1: /dev/null
    int ErrFd = -1;                // standard error; -1: /dev/null
    quint64 MaxOutBytes = 0;       // the child is stopped when OutFd or ErrFd grows past this (0: no limit)
};

struct TChildRun {
    enum TEnd {
        NotStarted,   // Failure says why
        Exited,       // Code is the exit code
        Signalled,    // Code is the signal that ended it (not sent by us)
        TimedOut,     // stopped by us at the time limit
        OutTooLarge,  // stopped by us: its output or its errors passed MaxOutBytes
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
// it from outside (a kill, the system out of memory).
bool IsFaultSignal(int signal);

} // namespace fw
