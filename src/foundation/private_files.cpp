/*
 * Holds one process-wide private folder and decides whether a path lies in it, by its cleaned
 * spelling or, once the folder exists, through its link-resolved form. That answer picks the
 * creation modes and whether an open takes the guarded route in OpenFileDescriptor. On that route
 * the file is opened without following the last name and without blocking on a pipe. The
 * descriptor is then checked with fstat, and anything but a single-link regular file of the
 * effective user is refused; only after that is blocking restored and the file truncated. The
 * QFile and QSaveFile openers and CheckFileToOpen go through that route and report refusals with
 * ReportRefusal.
 */
#include "foundation/private_files.h"

#include "foundation/error_text.h"
#include "foundation/log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {
namespace {

// Guards gFolder and gCanonical; readers copy both under it and do all file system work after
// releasing it.
std::mutex gLock;
QString gFolder;      // cleaned absolute path
// SetPrivateFolder leaves this empty and IsPrivatePath fills it on first use, because
// canonicalFilePath gives an empty string until the folder exists; while it is empty only the
// cleaned comparison applies.
QString gCanonical;   // the same with its links resolved, once it exists

QString Cleaned(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Prefix test on whole path components: with folder "/a/b", both "/a/b" and "/a/b/c" are within
// but "/a/bc" is not. A folder ending in '/' (after cleaning, only "/") contains every absolute
// path, and an empty folder contains nothing.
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
    if (path.isEmpty() || path.startsWith(u':'))   // ":/..." names a resource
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
    // A path spelled under the folder counts whether or not it exists yet.
    if (Within(cleaned, folder))
        return true;
    if (canonical.isEmpty())
        return false;
    // Reached by another name: compare the nearest existing folder above it.
    QString above = cleaned;
    QString rest;
    // Climbs to the deepest existing ancestor and gathers the missing names in rest. For
    // "/link/x/y" where only "/link" exists, above ends as "/link" and rest as "x/y", so the
    // resolved "/link" plus "/x/y" is compared with the canonical folder.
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
    // The mode is chosen once, from the target, and is used for every missing folder above it too.
    const mode_t mode = IsPrivatePath(target) ? 0700 : 0777;
    QStringList missing;   // the deepest last
    struct stat st {};
    // Walks up with stat until an existing entry or the root is met, so missing lists the absent
    // folders from the shallowest down to the target.
    for (QString p = target; ::stat(QFile::encodeName(p).constData(), &st) != 0;) {
        missing.prepend(p);
        const QString up = QFileInfo(p).path();
        if (up == p)
            break;
        p = up;
    }
    for (const QString &p : std::as_const(missing)) {
        // EEXIST is accepted so that a folder made by another process in between does not fail the
        // call.
        if (::mkdir(QFile::encodeName(p).constData(), mode) == 0 || errno == EEXIST)
            continue;
        if (error) {
            const QString why = SystemErrorText(errno);
            *error = p == target ? QStringLiteral("无法创建：%1").arg(why)
                                 : QStringLiteral("无法创建文件夹“%1”：%2").arg(p, why);
        }
        return false;
    }
    // Also catches a target that already existed as a file: nothing was missing, but it is not a
    // directory.
    if (::stat(QFile::encodeName(target).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    if (error)
        *error = QStringLiteral("不是文件夹");
    return false;
}

QStringList MakePrivate(const QString &folder)
{
    QStringList changed;
    // Only entries owned by the effective user are touched. lstat describes a link itself, so
    // neither links nor their targets are changed.
    const uid_t user = ::geteuid();
    auto tighten = [&](const QString &path) {
        const QByteArray name = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || st.st_uid != user)
            return;
        // A file with a second name is not the program's: its mode is the other name's as well.
        if (!(S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink == 1)) || (st.st_mode & 077) == 0)
            return;
        // Keeps the owner bits and the setuid, setgid and sticky bits: 0644 becomes 0600 and is
        // listed as "644 path", and 0755 becomes 0700.
        if (::chmod(name.constData(), st.st_mode & 07700) == 0)
            changed << QStringLiteral("%1 %2").arg(st.st_mode & 07777, 3, 8, QLatin1Char('0')).arg(path);
    };
    // The folder first: once it is the user's alone, nothing in it changes under the walk.
    tighten(QDir::cleanPath(folder));
    // Without QDirIterator::FollowSymlinks the walk does not descend into linked folders; hidden
    // and system entries are included.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        tighten(it.next());
    return changed;
}

namespace {

// Why the file open at fd may not be used; empty when it may.
QString RefusalOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return SystemErrorText(errno);
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("这是一个文件夹，不是文件");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("这不是一个普通文件（例如管道或设备）");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("文件属于其他用户（%1）").arg(AccountName(st.st_uid));
    if (st.st_nlink != 1)
        return QStringLiteral("文件还有别的名称（硬链接）");
    return QString();
}

QString RefusalText(const QString &path, const QString &reason)
{
    return QStringLiteral("不能打开文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

int OpenFileDescriptor(const QString &path, int flags, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    const mode_t mode = NewFileMode(path);
    if (!(flags & O_NOFOLLOW) && !IsPrivatePath(path)) {
        const int fd = ::open(name.constData(), flags | O_CLOEXEC, mode);
        if (fd < 0 && error)
            *error = RefusalText(path, SystemErrorText(errno));
        return fd;
    }
    // Not truncated before it is known to be the user's own file.
    const int fd = ::open(name.constData(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        // Saved because building the message may change errno, then restored for the caller.
        const int saved = errno;
        if (error)
            *error = RefusalText(path, saved == ELOOP ? QStringLiteral("这是一个符号链接") : SystemErrorText(saved));
        errno = saved;
        return -1;
    }
    QString reason = RefusalOf(fd);
    // Only a file that passed has blocking restored and, if O_TRUNC was asked for, its content cut
    // to zero through the same descriptor.
    if (reason.isEmpty() && (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
                             ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0)))
        reason = SystemErrorText(errno);
    if (reason.isEmpty())
        return fd;
    ::close(fd);
    if (error)
        *error = RefusalText(path, reason);
    // A refused file reports EPERM whatever the check that failed, so callers that word their
    // message from errno see a permission error.
    errno = EPERM;
    return -1;
}

bool CheckFileToOpen(const QString &path, QString *error)
{
    if (!IsPrivatePath(path))
        return true;
    struct stat st {};
    // A missing name is no refusal, because the library creates it. Any other lstat failure falls
    // through to the open, which words the reason.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT)
        return true;
    QString why;
    // The descriptor is only a probe and is closed at once; the library opens the file by name
    // later.
    const int fd = OpenFileDescriptor(path, O_RDONLY | O_NOFOLLOW, &why);   // known private
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    ReportRefusal(why);
    if (error)
        *error = why;
    return false;
}

void ReportRefusal(const QString &message)
{
    std::fprintf(stderr, "fenwick: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    WriteToLog(message);
}

namespace {

bool OpenThrough(QFile &file, QIODevice::OpenMode mode, int flags)
{
    // Outside the folder Qt opens the file itself, and the permissions are used if it creates one.
    if (!IsPrivatePath(file.fileName()))
        return file.open(mode, NewFilePermissions(file.fileName()));
    QString why;
    const int fd = OpenFileDescriptor(file.fileName(), flags | O_NOFOLLOW, &why);   // known private
    if (fd < 0) {
        // A file to read that is not there is no refusal.
        // The caller words its own message from errno.
        const int refused = errno;
        if (!(refused == ENOENT && !(flags & O_CREAT)))
            ReportRefusal(why);
        errno = refused;
        return false;
    }
    // With AutoCloseHandle the QFile owns the descriptor only after a successful open; on failure
    // it is closed here.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

bool OpenForReading(QFile &file)
{
    return OpenThrough(file, QIODevice::ReadOnly, O_RDONLY);
}

bool OpenForWriting(QFile &file, QIODevice::OpenMode mode)
{
    // Example: WriteOnly gives O_WRONLY|O_CREAT|O_TRUNC, ReadWrite gives O_RDWR|O_CREAT and keeps
    // the content, and WriteOnly|Append gives O_WRONLY|O_CREAT|O_APPEND.
    int flags = (mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
    if (!(mode & QIODevice::ExistingOnly))
        flags |= O_CREAT;
    if (mode & QIODevice::NewOnly)
        flags |= O_EXCL;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    else if ((mode & QIODevice::Truncate) || !(mode & (QIODevice::ReadOnly | QIODevice::NewOnly)))
        flags |= O_TRUNC;   // as QFile: writing alone replaces the content
    return OpenThrough(file, mode, flags);
}

bool OpenForWriting(QSaveFile &file)
{
    // Taken before open, which may make the temporary file. Only a file that was not there before
    // gets the owner-only mode below.
    const bool existed = QFileInfo::exists(file.fileName());
    // The file it replaces: no link is followed, no other account's file taken over.
    if (!CheckFileToOpen(file.fileName()))
        return false;
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The temporary file becomes the file: give it the mode before anything is written to it.
    if (!existed && IsPrivatePath(file.fileName()) &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // Marks the save as cancelled so the target is not replaced.
        file.cancelWriting();
        return false;
    }
    return true;
}

bool CreateEmptyFile(const QString &path)
{
    // Because of O_EXCL, any name already present gives false and nothing there is touched.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode(path));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace fw
