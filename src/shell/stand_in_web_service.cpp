/*
 * Provides an IWebService whose Start only opens a TCP socket on every IPv4 address and listens on
 * it, recording the port it got. CreateListeningStandIn returns a new one whatever context it is
 * given. Start first drops any earlier socket, Stop closes the socket and may run repeatedly, and
 * the destructor stops. IsActive and Bindings both read the open descriptor.
 */
#include "shell/web_service.h"

#include "foundation/log.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fw {

namespace {

class TListeningStandIn final : public IWebService {
public:
    ~TListeningStandIn() override { Stop(); }

    bool Start(int &port, int, const QString &) override
    {
        Stop();
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        addr.sin_port = htons(quint16(port));
        // If either bind or listen fails, errno and its text are logged and the descriptor is
        // closed, so a failed Start leaves no socket open.
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 200) != 0) {
            WriteToLog(QStringLiteral("Socket Error # %1 %2").arg(errno).arg(QString::fromLocal8Bit(std::strerror(errno))));
            ::close(fd);
            return false;
        }
        // Reading the bound address back gives the real port. A requested port of 0 becomes the
        // one the system picked, and it is written back through port.
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
        FPort = ntohs(addr.sin_port);
        port = FPort;
        FFd = fd;
        return true;
    }

    bool Stop() override
    {
        if (FFd >= 0) {
            ::close(FFd);
            FFd = -1;
        }
        return true;
    }

    bool IsActive() const override { return FFd >= 0; }

    QStringList Bindings() const override
    {
        if (FFd < 0)
            return {};
        return {QStringLiteral("0.0.0.0:%1").arg(FPort)};
    }

private:
    int FFd = -1;
    int FPort = 0;
};

} // namespace

std::unique_ptr<IWebService> CreateListeningStandIn(const TWebServiceContext &)
{
    return std::make_unique<TListeningStandIn>();
}

} // namespace fw
