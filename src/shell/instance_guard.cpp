#include "shell/instance_guard.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fw {

TInstanceGuard::~TInstanceGuard() { Release(); }

QString TInstanceGuard::LockFileName(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("fenwick.lock"));
}

bool TInstanceGuard::Acquire(const QString &folder)
{
    Release();
    FAnotherInstance = false;
    const QByteArray path = QFile::encodeName(LockFileName(folder));
    // Open without creating first: when the file exists, a second instance must not touch it.
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        FAnotherInstance = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    FFd = fd;
    return true;
}

void TInstanceGuard::Release()
{
    if (FFd >= 0) {
        ::flock(FFd, LOCK_UN);
        ::close(FFd);
        FFd = -1;
    }
}

} // namespace fw
