#pragma once
// A machine identity text (the key of the plug-in settings) and the network adapter list it
// falls back on.

#include <QList>
#include <QString>

namespace fw {

struct TAdapterInfo {
    int Index = 0;            // running number from 1
    QString Description;      // the interface name
    QString IpAddress;        // first IPv4 address, empty when none
    QString SubnetMask;
    QString Gateway;          // default gateway, empty when none
    QString MacText;          // "00-1A-2B-3C-4D-5E"
    bool DhcpEnabled = false; // not known on this platform
    QString DhcpServer;
};

// Hardware address bytes as two uppercase hex digits each, joined by "-".
QString MacToText(const unsigned char *bytes, int count);

// The non-loopback adapters that have a hardware address, in the system's order; empty when
// there are none.
QList<TAdapterInfo> GetAdapters();

// The machine id from machineIdFile (trimmed), else the first adapter's MAC text, else empty.
QString GetMachineId(const QString &machineIdFile = QStringLiteral("/etc/machine-id"));

} // namespace fw
