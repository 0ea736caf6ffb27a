#include "shell/app_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

bool MakeAppFolders(const QString &appFolder)
{
    QDir root(appFolder);
    bool ok = root.mkpath(QStringLiteral("."));
    for (const char *sub : {"Data/Database", "Data/Plugin", "Data/Template", "Log", "Web"})
        ok = root.mkpath(QString::fromLatin1(sub)) && ok;
    return ok;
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
        if (!target.mkpath(QFileInfo(relative).path()) || !QFile::copy(source, dest)) {
            failed << dest;
            continue;
        }
        // Copies of read-only shipped files must stay writable for the user.
        QFile::setPermissions(dest, QFile::permissions(dest) | QFile::WriteOwner | QFile::ReadOwner);
    }
    return failed;
}

} // namespace fw
