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

QStringList ShareFolderCandidates(const QString &programFolder, const QString &buildShareFolder)
{
    const QString env = qEnvironmentVariable("FENWICK_SHARE");
    if (!env.isEmpty())
        return {env};
    QStringList folders{QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral("../share/fenwick")))};
    if (!buildShareFolder.isEmpty() && !folders.contains(QDir::cleanPath(buildShareFolder)))
        folders << QDir::cleanPath(buildShareFolder);
    return folders;
}

QString ResolveShareFolder(const QString &programFolder, const QString &buildShareFolder)
{
    const QStringList folders = ShareFolderCandidates(programFolder, buildShareFolder);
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
