/*
 * File-system helpers: deleting matching files in a folder, making and checking the per-user
 * output folder and other private folders, reading the account's full name and finding helper
 * programs. Paths go to the POSIX calls encoded with QFile::encodeName, and folder checks are made
 * on the object itself (fstat through a descriptor, or lstat) so that a link is refused rather
 * than followed.
 */
#include "foundation/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {

int DeleteFiles(const QString &folder, const QString &mask)
{
    QDir dir(folder);
    // An empty folder name would make QDir use the current folder, so nothing is deleted.
    if (folder.isEmpty() || !dir.exists())
        return 0;
    // "*.*" matches names without a dot too, as it always did for this routine's callers.
    const QString pattern = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    int deleted = 0;
    // Hidden and system entries are matched too, so the mask alone decides which files go.
    const QStringList names = dir.entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        // Only real folders are skipped; a link to a folder is not a folder here and falls through
        // to unlink, which removes the link.
        if (info.isDir() && !info.isSymLink())
            continue;
        // A file that cannot be unlinked is not counted and is not reported.
        if (::unlink(QFile::encodeName(path).constData()) == 0)
            ++deleted;
    }
    return deleted;
}

QString UserOutputFolder(QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    // With TMPDIR unset and user id 1000 this is "/tmp/fenwick-1000".
    const QString folder = QDir::tempPath() + QStringLiteral("/fenwick-") + QString::number(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    // An existing entry is accepted here and checked below through a descriptor.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("无法创建文件夹“%1”：%2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    // Opened without following a link, then checked and changed through the open descriptor, so
    // nothing can be swapped in between.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("“%1”不是可用的文件夹：%2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    // The first check that fails decides the reason: not a folder, then another owner, then a mode
    // that cannot be set.
    struct stat st {};
    QString why;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        why = QStringLiteral("“%1”不是文件夹").arg(folder);
    else if (st.st_uid != ::getuid())
        why = QStringLiteral("文件夹“%1”属于其他用户").arg(folder);
    else if ((st.st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0)
        why = QStringLiteral("无法设置文件夹“%1”的权限：%2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    if (!why.isEmpty())
        return fail(why);
    // Callers append file names directly, hence the trailing slash.
    return folder + QLatin1Char('/');
}

} // namespace fw

namespace fw {

// Unlike UserOutputFolder this never repairs a mode: an existing folder with mode 0750 is refused
// rather than narrowed.
bool EnsurePrivateFolder(const QString &folder, QString *error)
{
    const QByteArray name = QFile::encodeName(folder);
    const QString unsafe = QStringLiteral("报告文件夹 %1 不安全，报告未写入。").arg(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("无法建立报告文件夹 %1：%2").arg(folder, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct stat st {};
    // lstat does not follow a link, so a link to a good folder is still refused.
    if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0) {
        if (error)
            *error = unsafe;
        return false;
    }
    return true;
}


QString AccountFullName()
{
    const passwd *pw = ::getpwuid(::getuid());
    if (!pw || !pw->pw_gecos)
        return {};
    const QString gecos = QString::fromLocal8Bit(pw->pw_gecos);
    // Only the first comma-separated field: "Full Name,Room,," gives "Full Name".
    return gecos.section(QLatin1Char(','), 0, 0).trimmed();
}

QString HelperProgramIn(const QString &programFolder, const QString &name, const QString &built)
{
    // Looks beside the binary first, then in the installed libexec folder; the first executable
    // file found wins.
    for (const QString &folder : {programFolder, programFolder + QStringLiteral("/../libexec/fenwick")}) {
        const QFileInfo candidate(folder + QLatin1Char('/') + name);
        if (candidate.isFile() && candidate.isExecutable())
            return QDir::cleanPath(candidate.filePath());
    }
    return built;
}

QString HelperProgram(const QString &name, const QString &built)
{
    // Without an application object there is no program folder to search, so built is returned.
    if (!QCoreApplication::instance())
        return built;
    return HelperProgramIn(QCoreApplication::applicationDirPath(), name, built);
}

} // namespace fw
