/*
 * Reads whole files and writes them atomically for the sheet's readers and writers, turning each
 * failure into a message through SetError.
 */
#include "sheet/file_util.h"
#include "foundation/error_text.h"
#include "foundation/private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace fw {

bool SetError(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool ReadWholeFile(const QString &path, QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (!OpenForReading(file))
        return SetError(error, QStringLiteral("无法打开文件“%1”：%2").arg(path, FileErrorText(path, errno)));
    // The size is checked before reading, so an oversized file is never loaded.
    if (file.size() > kMaxInputBytes)
        return SetError(error, QStringLiteral("文件“%1”太大（超过 256 MB），不予读取。").arg(QFileInfo(path).fileName()));
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return SetError(error, QStringLiteral("读取文件“%1”出错：%2").arg(path, FileErrorText(path, errno)));
    return true;
}

bool WriteFileAtomic(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!OpenForWriting(file))
        return SetError(error, QStringLiteral("无法写入文件“%1”：%2").arg(path, FileErrorText(path, errno)));
    // A short write and a failed commit both fail. An uncommitted QSaveFile discards its temporary
    // file, leaving the target untouched.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return SetError(error, QStringLiteral("写入文件“%1”失败：%2").arg(path, FileErrorText(path, errno)));
    return true;
}

} // namespace fw
