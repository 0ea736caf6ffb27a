/*
 * Keeps one running instance per data folder with a non-blocking exclusive flock on a lock file,
 * held on an open descriptor until Release or destruction.
 */
#include "shell/instance_guard.h"

#include "foundation/private_files.h"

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
    FError.clear();
    const QString path = LockFileName(folder);
    // Open without creating first: when the file exists, a second instance must not touch it.
    int fd = OpenFileDescriptor(path, O_RDWR, &FError);
    // The file is created only when the plain open failed because it is absent.
    if (fd < 0 && errno == ENOENT)
        fd = OpenFileDescriptor(path, O_RDWR | O_CREAT, &FError);
    if (fd < 0)
        return false;
    // Clears the message left by the first failed open once the second one succeeded.
    FError.clear();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK counts as another instance; any other flock failure just returns false.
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
