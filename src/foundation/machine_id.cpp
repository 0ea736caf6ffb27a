/*
 * Lists the non-loopback network interfaces that have a hardware address and derives a machine
 * identity from them or from a file. GetAdapters walks the getifaddrs list twice. The first pass
 * creates one entry per link-layer address. The second pass fills the first IPv4 address and mask
 * by matching interface names. Default gateways come from the kernel routing table in
 * /proc/net/route. GetMachineId prefers the trimmed file text and otherwise falls back to the
 * first adapter's MAC text.
 */
#include "foundation/machine_id.h"

#include <QFile>
#include <QHash>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

namespace fw {

namespace {

// Returns empty for a null or non-IPv4 address, and dotted decimal otherwise.
QString Ipv4Text(const sockaddr *sa)
{
    if (!sa || sa->sa_family != AF_INET)
        return QString();
    char buf[INET_ADDRSTRLEN] = {};
    const auto *in = reinterpret_cast<const sockaddr_in *>(sa);
    if (!inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf))
        return QString();
    return QString::fromLatin1(buf);
}

// Default gateways by interface name, from the kernel's routing table.
QHash<QString, QString> DefaultGateways()
{
    // Each row after the header lists interface, destination and gateway in hex. Destination
    // 00000000 is a default route, and only the first such row per interface is kept.
    QHash<QString, QString> result;
    QFile f(QStringLiteral("/proc/net/route"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    f.readLine();   // header
    while (!f.atEnd()) {
        const QList<QByteArray> cols = f.readLine().simplified().split(' ');
        if (cols.size() < 3 || cols[1] != "00000000" || result.contains(QString::fromLatin1(cols[0])))
            continue;
        bool ok = false;
        // The parsed integer is stored into s_addr unswapped. On a little-endian host, "0101A8C0"
        // becomes 192.168.1.1.
        const quint32 gw = cols[2].toUInt(&ok, 16);   // network byte order as the kernel holds it
        // A zero gateway is skipped, so that interface gets no gateway entry.
        if (!ok || gw == 0)
            continue;
        in_addr addr{};
        addr.s_addr = gw;
        char buf[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &addr, buf, sizeof buf))
            result.insert(QString::fromLatin1(cols[0]), QString::fromLatin1(buf));
    }
    return result;
}

} // namespace

// Bytes {0x00, 0x1A} give "00-1A", and a count of 0 gives an empty string.
QString MacToText(const unsigned char *bytes, int count)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += QLatin1Char('-');
        out += QLatin1Char(hex[bytes[i] >> 4]);
        out += QLatin1Char(hex[bytes[i] & 0xF]);
    }
    return out;
}

QList<TAdapterInfo> GetAdapters()
{
    QList<TAdapterInfo> adapters;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return adapters;
    // First pass: the hardware addresses, in the order the system lists them.
    for (const ifaddrs *a = list; a; a = a->ifa_next) {
        // Only AF_PACKET entries carry link-layer addresses, and loopback is excluded here.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto *ll = reinterpret_cast<const sockaddr_ll *>(a->ifa_addr);
        bool allZero = true;
        // An address of zero length or all zero bytes does not count as a hardware address.
        for (int i = 0; i < ll->sll_halen; ++i)
            allZero = allZero && ll->sll_addr[i] == 0;
        if (ll->sll_halen == 0 || allZero)
            continue;
        TAdapterInfo info;
        // Index counts kept adapters only, starting at 1.
        info.Index = int(adapters.size()) + 1;
        info.Description = QString::fromLocal8Bit(a->ifa_name);
        info.MacText = MacToText(ll->sll_addr, ll->sll_halen);
        adapters.append(info);
    }
    // Second pass: the first IPv4 address and mask of each.
    for (const ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        const QString name = QString::fromLocal8Bit(a->ifa_name);
        for (TAdapterInfo &info : adapters)
            if (info.Description == name && info.IpAddress.isEmpty()) {
                info.IpAddress = Ipv4Text(a->ifa_addr);
                info.SubnetMask = Ipv4Text(a->ifa_netmask);
            }
    }
    // Every value needed has been copied into QStrings, so the list can be freed before the
    // gateway lookup.
    freeifaddrs(list);
    const QHash<QString, QString> gateways = DefaultGateways();
    for (TAdapterInfo &info : adapters)
        info.Gateway = gateways.value(info.Description);
    return adapters;
}

QString GetMachineId(const QString &machineIdFile)
{
    QFile f(machineIdFile);
    if (f.open(QIODevice::ReadOnly)) {
        // At most 256 bytes are read, and trimming drops the trailing newline. An empty or
        // unreadable file falls through to the adapters.
        const QString id = QString::fromUtf8(f.read(256)).trimmed();
        if (!id.isEmpty())
            return id;
    }
    const QList<TAdapterInfo> adapters = GetAdapters();
    return adapters.isEmpty() ? QString() : adapters.first().MacText.trimmed();
}

} // namespace fw
