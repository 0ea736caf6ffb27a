#pragma once
// What went wrong with a file or folder, said in Chinese whatever the system's locale.

#include <QString>

#include <sys/types.h>

namespace fw {

// The reason behind a failed system call (an errno value), e.g. "没有权限" for EACCES; an errno it
// has no words for is named by its number.
QString SystemErrorText(int errnum);

// Why a file at path could not be opened, read or written, errno being what the failed call left:
// a folder where a file is wanted is said as such (Qt finds that itself and leaves errno as it was).
QString FileErrorText(const QString &path, int errnum);

// The name of the account with the given user id ("root"), else "用户 ID <uid>".
QString AccountName(uid_t uid);

} // namespace fw
