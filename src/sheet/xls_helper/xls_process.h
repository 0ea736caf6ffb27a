#pragma once
// The processes of an .xls read, shared by the program (which runs the helper) and the helper's
// server (which runs a reader for each file): waiting for a reader, and messages that carry the
// file the answer goes to.

#include "sheet/xls_helper/xls_frames.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace fw::xls_frames {

// How a reader's run ended; the values travel in the server's replies.
enum class TRun : std::uint32_t { Exited = 0, Crashed = 1, TimedOut = 2, TooLarge = 3 };

// The server's request: the u32 number of the request, the u32 time limit in milliseconds, the
// file's path; the answer's file attached. Its reply: the request's number, TRun, the exit code.
struct TReply {
    std::uint32_t Request = 0;
    std::uint32_t Run = 0;
    std::int32_t ExitCode = 0;
};

// Sends a datagram with fd attached (fd < 0: none).
inline bool SendWithFd(int socket, const void *data, std::size_t size, int fd)
{
    iovec io{const_cast<void *>(data), size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    if (fd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr *c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    ssize_t sent;
    do
        sent = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == ssize_t(size);
}

// Receives a datagram of at most size bytes and the one fd attached to it (-1 when none came):
// its size, 0 at the end of the connection, -1 on an error (EMSGSIZE: a datagram cut short).
inline ssize_t ReceiveWithFd(int socket, void *data, std::size_t size, int &fd)
{
    fd = -1;
    iovec io{data, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do
        n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    const cmsghdr *c = n > 0 ? CMSG_FIRSTHDR(&msg) : nullptr;
    if (c && c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int)))
        std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    if (n > 0 && (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        errno = EMSGSIZE;
        return -1;
    }
    return n;
}

inline std::int64_t MonotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits for the child pid at most timeoutMs, watching the size of the answer in answerFd; kills it
// on a timeout or an answer past kMaxAnswerBytes, and reaps it in every case. exitCode is set for
// TRun::Exited.
inline TRun WaitForChild(pid_t pid, int answerFd, int timeoutMs, int &exitCode)
{
    const std::int64_t deadline = MonotonicMs() + timeoutMs;
    const int pidFd = int(::syscall(SYS_pidfd_open, pid, 0));
    int pauseUs = 100;   // without a pidfd: polled, at first often
    TRun run = TRun::Exited;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            if (pidFd >= 0)
                ::close(pidFd);
            if (done == pid && WIFEXITED(status)) {
                exitCode = WEXITSTATUS(status);
                return TRun::Exited;
            }
            return TRun::Crashed;
        }
        struct stat st;
        const std::int64_t left = deadline - MonotonicMs();
        if (::fstat(answerFd, &st) == 0 && std::uint64_t(st.st_size) > kMaxAnswerBytes)
            run = TRun::TooLarge;
        else if (left <= 0)
            run = TRun::TimedOut;
        if (run != TRun::Exited)
            break;
        const int slice = int(std::min<std::int64_t>(left, 50));
        if (pidFd >= 0) {
            pollfd p{pidFd, POLLIN, 0};
            ::poll(&p, 1, slice);
        } else {
            ::usleep(useconds_t(std::min(pauseUs, slice * 1000)));
            pauseUs = std::min(pauseUs * 2, 10000);
        }
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (pidFd >= 0)
        ::close(pidFd);
    return run;
}

} // namespace fw::xls_frames
