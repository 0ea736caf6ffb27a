#pragma once
// Where a file dialog opens: the folder last used for that kind of file while the program runs,
// else the kind's own start folder, else the user's home folder.

#include <QString>

namespace fw {

enum class TFileKind { Backup, SheetFile, Excel, Csv, Picture };

// The folder last used for the kind when it still exists, else `fallback` when that is a folder,
// else the home folder.
QString StartFolder(TFileKind kind, const QString &fallback = QString());
// A file was chosen: its folder is where the next dialog of that kind opens.
void RememberFolder(TFileKind kind, const QString &chosenFile);

} // namespace fw
