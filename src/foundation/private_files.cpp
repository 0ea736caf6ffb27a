#include "foundation/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {
namespace {

std::mutex gLock;
QString gFolder;      // cleaned absolute path
QString gCanonical;   // the same with its links resolved, once it exists

QString Cleaned(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool Within(const QString &path, const QString &folder)
{
    return !folder.isEmpty() &&
           (path == folder || (path.startsWith(folder) && (folder.endsWith(u'/') || path.at(folder.size()) == u'/')));
}

} // namespace

void SetPrivateFolder(const QString &folder)
{
    const std::lock_guard<std::mutex> held(gLock);
    gFolder = folder.isEmpty() ? QString() : Cleaned(folder);
    gCanonical.clear();
}

QString PrivateFolder()
{
    const std::lock_guard<std::mutex> held(gLock);
    return gFolder;
}

bool IsPrivatePath(const QString &path)
{
    if (path.isEmpty())
        return false;
    QString folder, canonical;
    {
        const std::lock_guard<std::mutex> held(gLock);
        if (gCanonical.isEmpty() && !gFolder.isEmpty())
            gCanonical = QFileInfo(gFolder).canonicalFilePath();
        folder = gFolder;
        canonical = gCanonical;
    }
    const QString cleaned = Cleaned(path);
    if (Within(cleaned, folder))
        return true;
    if (canonical.isEmpty())
        return false;
    // Reached by another name: compare the nearest existing folder above it.
    QString above = cleaned;
    QString rest;
    while (!QFileInfo::exists(above) && above != QLatin1String("/")) {
        rest = QFileInfo(above).fileName() + (rest.isEmpty() ? QString() : u'/' + rest);
        above = QFileInfo(above).path();
    }
    const QString real = QFileInfo(above).canonicalFilePath();
    return !real.isEmpty() && Within(rest.isEmpty() ? real : real + u'/' + rest, canonical);
}

mode_t NewFileMode(const QString &path)
{
    return IsPrivatePath(path) ? 0600 : 0666;
}

QFileDevice::Permissions NewFilePermissions(const QString &path)
{
    QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                     QFileDevice::WriteUser;
    if (IsPrivatePath(path))
        return owner;
    return owner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
}

bool MakeFolders(const QString &path, QString *error)
{
    const QString target = Cleaned(path);
    const mode_t mode = IsPrivatePath(target) ? 0700 : 0777;
    QStringList missing;   // the deepest last
    struct stat st {};
    for (QString p = target; ::stat(QFile::encodeName(p).constData(), &st) != 0;) {
        missing.prepend(p);
        const QString up = QFileInfo(p).path();
        if (up == p)
            break;
        p = up;
    }
    for (const QString &p : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(p).constData(), mode) == 0 || errno == EEXIST)
            continue;
        if (error) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            *error = p == target ? QStringLiteral("无法创建：%1").arg(why)
                                 : QStringLiteral("无法创建文件夹“%1”：%2").arg(p, why);
        }
        return false;
    }
    if (::stat(QFile::encodeName(target).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    if (error)
        *error = QStringLiteral("不是文件夹");
    return false;
}

bool OpenForWriting(QFile &file, QIODevice::OpenMode mode)
{
    return file.open(mode, NewFilePermissions(file.fileName()));
}

bool OpenForWriting(QSaveFile &file)
{
    const bool existed = QFileInfo::exists(file.fileName());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The temporary file becomes the file: give it the mode before anything is written to it.
    if (!existed && IsPrivatePath(file.fileName()) &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    return true;
}

bool CreateEmptyFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode(path));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace fw
