#pragma once
// The data folder is the user's alone: every folder the program makes in it is 0700 and every file
// it creates there 0600, whatever the umask. Elsewhere (a folder the user chose for an export) the
// umask decides, as for any program. Existing files and folders keep their modes. Every routine of
// the program that makes a folder or a new file goes through these.

#include <QFileDevice>
#include <QString>

#include <sys/types.h>

class QFile;
class QSaveFile;

namespace fw {

// The folder whose new files and folders are private; empty for none. Set at start.
void SetPrivateFolder(const QString &folder);
QString PrivateFolder();
// Whether path is the private folder or lies in it (also through a link to either).
bool IsPrivatePath(const QString &path);

// The mode to create a file at path with: 0600 in the private folder, else 0666 (less the umask).
mode_t NewFileMode(const QString &path);
QFileDevice::Permissions NewFilePermissions(const QString &path);

// Makes path and the missing folders above it: 0700 each when path is private, else 0777 less the
// umask. False when path is not a folder afterwards; error then says why, naming the folder
// above path that could not be made, if it was one of those.
bool MakeFolders(const QString &path, QString *error = nullptr);

// Open for writing; a file they create gets NewFilePermissions, an existing one keeps its mode.
bool OpenForWriting(QFile &file, QIODevice::OpenMode mode);
bool OpenForWriting(QSaveFile &file);

// Creates an empty file with NewFileMode when none is there; true when it made one.
bool CreateEmptyFile(const QString &path);

} // namespace fw
