#include "shell/app_folder.h"

#include "foundation/private_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {

namespace {

QString WithSlash(const QString &folder)
{
    QString f = QDir::cleanPath(folder);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

} // namespace

QString ResolveAppFolder()
{
    const QString home = qEnvironmentVariable("FENWICK_HOME");
    if (!home.isEmpty())
        return WithSlash(QDir(home).absolutePath());
    return WithSlash(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

bool MakeAppFolders(const QString &appFolder, QString *reason)
{
    SetPrivateFolder(appFolder);
    if (!MakeFolders(appFolder, reason))
        return false;
    const QByteArray path = QFile::encodeName(appFolder);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && st.st_uid != ::geteuid()) {
        if (reason)
            *reason = QStringLiteral("属于其他用户（用户 ID %1）").arg(st.st_uid);
        return false;
    }
    if (::access(path.constData(), W_OK | X_OK) != 0) {
        if (reason)
            *reason = QStringLiteral("无法写入：%1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    for (const char *sub : {"Data/Database", "Data/Plugin", "Data/Template", "Log", "Web"}) {
        const QString folder = QDir::cleanPath(QDir(appFolder).filePath(QString::fromLatin1(sub)));
        QString why;
        if (!MakeFolders(folder, &why)) {
            if (reason)
                *reason = QStringLiteral("“%1”%2").arg(folder, why);
            return false;
        }
    }
    return true;
}

QString DataFolderErrorText(const QString &appFolder, const QString &reason)
{
    return QStringLiteral("无法使用数据文件夹“%1”：%2").arg(QDir::toNativeSeparators(QDir::cleanPath(appFolder)), reason);
}

QString DatabaseFolder(const QString &appFolder)
{
    return appFolder.isEmpty() ? QString() : WithSlash(appFolder) + QStringLiteral("Data/Database/");
}

QString ResolveShareFolder(const QString &programFolder, const QString &buildShareFolder)
{
    const QString env = qEnvironmentVariable("FENWICK_SHARE");
    if (!env.isEmpty())
        return env;
    const QString installed = QDir(programFolder).filePath(QStringLiteral("../share/fenwick"));
    if (QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    if (!buildShareFolder.isEmpty() && QFileInfo(buildShareFolder).isDir())
        return buildShareFolder;
    return QString();
}

QStringList CopyShippedFiles(const QString &shareFolder, const QString &appFolder)
{
    QStringList failed;
    if (shareFolder.isEmpty() || !QFileInfo(shareFolder).isDir())
        return failed;
    const QDir share(shareFolder);
    const QDir target(appFolder);
    QDirIterator it(shareFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = share.relativeFilePath(source);
        const QString dest = target.filePath(relative);
        if (QFileInfo::exists(dest))
            continue;
        if (!MakeFolders(QFileInfo(dest).path()) || !QFile::copy(source, dest)) {
            failed << dest;
            continue;
        }
        // A copy takes the mode of a new file there, also of a read-only shipped one.
        QFile::setPermissions(dest, NewFilePermissions(dest) & (QFile::permissions(source) | QFile::WriteOwner |
                                                                 QFile::ReadOwner | QFile::WriteUser | QFile::ReadUser));
    }
    return failed;
}

} // namespace fw
