/*
 * Keeps the folder of each file kind's last chosen file in a process-wide map that is never saved.
 * StartFolder falls back in turn when that folder is gone.
 */
#include "foundation/ui/file_folders.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace fw {

namespace {

std::map<TFileKind, QString> &Folders()
{
    static std::map<TFileKind, QString> folders;
    return folders;
}

} // namespace

QString StartFolder(TFileKind kind, const QString &fallback)
{
    const auto it = Folders().find(kind);
    if (it != Folders().end() && QFileInfo(it->second).isDir())
        return it->second;
    if (!fallback.isEmpty() && QFileInfo(fallback).isDir())
        return QDir(fallback).absolutePath();
    return QDir::homePath();
}

void RememberFolder(TFileKind kind, const QString &chosenFile)
{
    // An empty path leaves the remembered folder unchanged.
    if (!chosenFile.isEmpty())
        Folders()[kind] = QFileInfo(chosenFile).absolutePath();
}

} // namespace fw
