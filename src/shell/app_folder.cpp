/*
 * Locates and prepares the data folder and the folder of shipped files, then fills the data folder
 * from the shipped files. ResolveAppFolder picks the data folder. MakeAppFolders creates it and
 * its fixed sub-folders, and refuses a folder owned by another account or one that cannot be
 * written. ResolveShareFolder picks the shipped-files folder from ShareFolderCandidates.
 * MissingShippedFiles checks a few sample files in both folders. CopyShippedFiles copies only
 * files that have nothing at their destination, so it never replaces anything the data folder
 * already holds.
 */
#include "shell/app_folder.h"

#include "foundation/error_text.h"
#include "foundation/log.h"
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
    // cleanPath drops a trailing slash, so the check below adds exactly one: "a/b/" and "a/b" both
    // become "a/b/", and "/" stays "/".
    QString f = QDir::cleanPath(folder);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// Copies source to dest, which must not exist, as a new file with the mode of a new file there.
bool CopyNewFile(const QString &source, const QString &dest)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFile out(dest);
    // NewOnly asks for the open to fail when dest already exists, so nothing that appeared there
    // after the caller's check is written over.
    if (!OpenForWriting(out, QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    bool ok = true;
    while (ok && !in.atEnd()) {
        // The file is read in 64 KiB blocks. The loop stops on an empty block before the end,
        // which means a read error, or on a write shorter than the block.
        const QByteArray block = in.read(1 << 16);
        ok = !block.isEmpty() && out.write(block) == block.size();
    }
    out.close();
    if (!ok || out.error() != QFileDevice::NoError) {
        // A partial copy is removed, so a later CopyShippedFiles sees dest as missing and tries
        // again.
        QFile::remove(dest);
        return false;
    }
    return true;
}

} // namespace

QString ResolveAppFolder()
{
    const QString home = qEnvironmentVariable("FENWICK_HOME");
    // A relative FENWICK_HOME is made absolute against the current directory.
    if (!home.isEmpty())
        return WithSlash(QDir(home).absolutePath());
    return WithSlash(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

bool MakeAppFolders(const QString &appFolder, QString *reason)
{
    // This runs before any folder below is made.
    SetPrivateFolder(appFolder);
    if (!MakeFolders(appFolder, reason))
        return false;
    const QByteArray path = QFile::encodeName(appFolder);
    struct stat st {};
    // If stat itself fails, the ownership check is skipped and the access check below decides.
    if (::stat(path.constData(), &st) == 0 && st.st_uid != ::geteuid()) {
        if (reason)
            *reason = QStringLiteral("属于其他用户（%1）").arg(AccountName(st.st_uid));
        return false;
    }
    // Write access lets entries be created; search access (X_OK) lets the folder be entered.
    if (::access(path.constData(), W_OK | X_OK) != 0) {
        if (reason)
            *reason = QStringLiteral("无法写入：%1").arg(SystemErrorText(errno));
        return false;
    }
    // At the first sub-folder that cannot be made, reason names that folder followed by
    // MakeFolders's reason, and the remaining sub-folders are not tried.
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

void MakeAppFolderPrivate(const QString &appFolder)
{
    const QStringList changed = MakePrivate(appFolder);
    if (!changed.isEmpty())
        WriteToLog(QStringLiteral("数据文件夹中的以下文件夹和文件已改为只有本用户可以使用（原权限 路径）：%1")
                       .arg(changed.join(QStringLiteral("；"))));
}

QString DataFolderErrorText(const QString &appFolder, const QString &reason)
{
    return QStringLiteral("无法使用数据文件夹“%1”：%2").arg(QDir::toNativeSeparators(QDir::cleanPath(appFolder)), reason);
}

QString DatabaseFolder(const QString &appFolder)
{
    // An empty appFolder gives an empty result. Without this check, WithSlash would turn it into
    // "/", giving "/Data/Database/".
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
    // A set FENWICK_SHARE is returned even when no such folder exists; otherwise only an existing
    // folder is returned.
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
        // An empty root counts as absent, because QDir("") would resolve the name against the
        // current directory.
        return !root.isEmpty() && QFileInfo(QDir(root).filePath(name)).isFile();
    };
    QStringList missing;
    for (const char16_t *item : needed) {
        const QString name = QString::fromUtf16(item);
        // A file counts as present if either folder has it, so a data folder filled by an earlier
        // copy passes without the shipped folder.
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
    // With no shipped folder there is nothing to copy, and no failures are reported.
    if (shareFolder.isEmpty() || !QFileInfo(shareFolder).isDir())
        return failed;
    const QDir share(shareFolder);
    const QDir target(appFolder);
    // Hidden includes dot files. Subdirectories walks the whole tree, and the relative path keeps
    // the layout: <share>/Web/Public/x.gif goes to <app>/Web/Public/x.gif.
    QDirIterator it(shareFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = share.relativeFilePath(source);
        const QString dest = target.filePath(relative);
        // Whatever is there already stays, also a link: it is checked when it is opened.
        struct stat st {};
        // lstat does not follow links, so even a dangling link counts as present. Any lstat error
        // other than ENOENT also skips the file without listing it as failed.
        if (::lstat(QFile::encodeName(dest).constData(), &st) == 0 || errno != ENOENT)
            continue;
        // A file whose folder cannot be made, or whose copy fails, is listed, and the walk goes on
        // with the next file.
        if (!MakeFolders(QFileInfo(dest).path()) || !CopyNewFile(source, dest))
            failed << dest;
    }
    return failed;
}

} // namespace fw
