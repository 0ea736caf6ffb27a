/*
 * Turns errno values into fixed Chinese phrases, whatever the system locale, and finds an
 * account's name for a user id with the reentrant password lookup.
 */
#include "foundation/error_text.h"

#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace fw {

QString SystemErrorText(int errnum)
{
    // Several codes share one phrase, for example EACCES and EPERM; a code not listed is given by
    // number, so 999 becomes "系统错误 999".
    switch (errnum) {
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("路径中有一项不是文件夹");
    case EISDIR:
        return QStringLiteral("这是一个文件夹，不是文件");
    case EROFS:
        return QStringLiteral("所在磁盘是只读的");
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case EDQUOT:
        return QStringLiteral("超出了磁盘配额");
    case EEXIST:
        return QStringLiteral("同名的文件已存在");
    case ELOOP:
        return QStringLiteral("这是一个符号链接（或链接太多层）");
    case ENAMETOOLONG:
        return QStringLiteral("路径太长");
    case EFBIG:
        return QStringLiteral("文件太大");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case EIO:
        return QStringLiteral("读写磁盘出错");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被使用");
    case ENXIO:
    case EWOULDBLOCK:
        return QStringLiteral("这不是一个普通文件（例如管道或设备）");
    case EXDEV:
        return QStringLiteral("不能跨磁盘移动");
    case ENOTEMPTY:
        return QStringLiteral("文件夹不是空的");
    case ECHILD:
        return QStringLiteral("子进程已由别处收回");
    case ESRCH:
        return QStringLiteral("进程已不存在");
    case EINVAL:
        return QStringLiteral("参数无效");
    case ERANGE:
    case EOVERFLOW:
        return QStringLiteral("数值超出范围");
    default:
        return QStringLiteral("系统错误 %1").arg(errnum);
    }
}

QString FileErrorText(const QString &path, int errnum)
{
    // A path that is a folder always gets the folder wording, whatever errnum says.
    return SystemErrorText(QFileInfo(path).isDir() ? EISDIR : errnum);
}

QString AccountName(uid_t uid)
{
    // When the system gives no size (-1), the buffer falls back to 16384 bytes.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd *found = nullptr;
    // Needs a successful lookup, a found entry and a non-empty name; any other outcome, a buffer
    // too small included, gives the id text, such as "用户 ID 1234".
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("用户 ID %1").arg(uid);
}

} // namespace fw
