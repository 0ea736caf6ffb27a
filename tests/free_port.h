#pragma once
// A listening port for a test server.

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fwtest {

// A port that nothing uses right now, below the range the system hands out to client sockets, so
// that the many client connections of parallel tests do not take it meanwhile.
inline int FreePort()
{
    static std::atomic<unsigned> next{unsigned(::getpid()) * 7919u};
    for (int attempt = 0; attempt < 2000; ++attempt) {
        const int port = 20000 + int(next++ % 12000u);
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<unsigned short>(port));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        const bool free = ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        ::close(s);
        if (free)
            return port;
    }
    return 0;
}

} // namespace fwtest
