/*
 * Gives the first IPv4 address of an interface that is up and not loopback, in the order
 * getifaddrs lists them.
 */
#include "shell/local_ip.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace fw {

QString FindLocalIP()
{
    QString found;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return QStringLiteral("127.0.0.1");
    // The loop stops as soon as an address has been found.
    for (ifaddrs *a = list; a && found.isEmpty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *in = reinterpret_cast<const sockaddr_in *>(a->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            found = QString::fromLatin1(text);
    }
    ::freeifaddrs(list);
    return found.isEmpty() ? QStringLiteral("127.0.0.1") : found;
}

} // namespace fw
