#pragma once

#include <QString>

namespace fw {

// The first IPv4 address of an interface that is up and not a loopback, else "127.0.0.1".
QString FindLocalIP();

} // namespace fw
