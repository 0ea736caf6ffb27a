#include "foundation/files.h"

#include <QDir>
#include <QFile>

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
