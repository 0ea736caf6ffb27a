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

QStringList ShareFolderCandidates(const QString &programFolder)
{
    const QString env = qEnvironmentVariable("FENWICK_SHARE");
    if (!env.isEmpty())
        return {env};
    return {QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral("../share/fenwick")))};
}

QString ResolveShareFolder(const QString &programFolder)
{
    const QStringList folders = ShareFolderCandidates(programFolder);
    if (!qEnvironmentVariableIsEmpty("FENWICK_SHARE"))
        return folders.first();
    for (const QString &folder : folders)
        if (QFileInfo(folder).isDir())
            return folder;
    return QString();
}

QStringList MissingShippedFiles(const QString &shareFolder, const QString &appFolder)
{
    // One file stands for each kind: the web files' pictures, each report template, the manual.
    static const char16_t *const needed[] = {u"Web/Template/Default/Logo.gif", u"Web/Public/Images/Other/lineBg.gif",
                                             u"Data/Template/UnitTestReport.docx", u"Data/Template/TermTestReport.docx",
                                             u"Data/Template/StudentTestReport.docx", ManualFileName};
    const auto present = [](const QString &root, const QString &name) {
        return !root.isEmpty() && QFileInfo(QDir(root).filePath(name)).isFile();
    };
    QStringList missing;
    for (const char16_t *item : needed) {
        const QString name = QString::fromUtf16(item);
        if (!present(shareFolder, name) && !present(appFolder, name))
            missing << name;
    }
    return missing;
}

QString MissingShippedFilesMessage(const QStringList &searched, const QStringList &missing)
{
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("找不到程序自带的文件，网页服务、试卷分析报告或使用手册可能无法使用。\n缺少：%1\n查找过的文件夹：\n%2")
        .arg(missing.join(QStringLiteral("、")), searched.join(QLatin1Char('\n')));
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
