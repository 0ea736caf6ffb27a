#include "foundation/files.h"

#include <QDir>
#include <QFile>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace fw {

int DeleteFiles(const QString &folder, const QString &mask)
{
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return 0;
    // "*.*" matches names without a dot too, as it always did for this routine's callers.
    const QString pattern = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    int deleted = 0;
    const QStringList names = dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        if (QFile::remove(dir.filePath(name)))
            ++deleted;
    return deleted;
}

} // namespace fw

namespace fw {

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
    if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0) {
        if (error)
            *error = unsafe;
        return false;
    }
    return true;
}

QString UserOutputFolder(QString *error)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/fenwick-") + QString::number(::getuid());
    return EnsurePrivateFolder(folder, error) ? folder : QString();
}

QString AccountFullName()
{
    const passwd *pw = ::getpwuid(::getuid());
    if (!pw || !pw->pw_gecos)
        return {};
    const QString gecos = QString::fromLocal8Bit(pw->pw_gecos);
    return gecos.section(QLatin1Char(','), 0, 0).trimmed();
}

} // namespace fw
