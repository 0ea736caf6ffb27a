/*
 * Test helpers: FreePort forwards to the shared port helper, and ReadAll returns a file's bytes,
 * or a null array when the file cannot be opened.
 */
#include "scripted_prompt.h"

#include "free_port.h"

#include <QFile>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fw::test {

int FreePort()
{
    return fwtest::FreePort();
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = f.readAll();
    // An empty file thus reads as non-null, so null means only a failed open.
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

} // namespace fw::test
