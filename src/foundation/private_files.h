#pragma once
// The data folder is the user's alone: every folder the program makes in it is 0700 and every file
// it creates there 0600, whatever the umask, and MakePrivate takes from what is there the rights of
// others. Every file opened there is opened without following a link at its last name and without
// waiting on a pipe, and only when it is a regular file of the user's that has no other name.
// Elsewhere (a folder the user chose for an export) the umask decides and open(2) is as usual.
// Every routine of the program that makes a folder or opens a file in the data folder goes through these.

#include <QFileDevice>
#include <QString>
#include <QStringList>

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

// Takes group and other rights from the folder, the folders in it and the user's files there,
// without following links; the files of others are left alone. Returns one line for each item it
// changed: its old mode (octal) and its path.
QStringList MakePrivate(const QString &folder);

// open(2) with flags (O_CLOEXEC added). In the private folder the last name is not followed and
// a pipe is not waited for, and the file must be a regular file of the user's with a single
// link; O_TRUNC applies only then. O_NOFOLLOW asks for the same anywhere. Returns the descriptor, or -1 with errno set and error saying
// why, naming the file. Refusals are not reported: the callers below do that.
int OpenFileDescriptor(const QString &path, int flags, QString *error = nullptr);
// For a file another library opens by its name (SQLite): true when path is missing or may be
// opened as above. A refusal is reported.
bool CheckFileToOpen(const QString &path, QString *error = nullptr);
// Writes a refusal to standard error and the log.
void ReportRefusal(const QString &message);

// Open through OpenFileDescriptor; a file they create gets NewFileMode, an existing one keeps its
// mode. A refusal is reported; an error other than a missing file to read is in errorString().
bool OpenForReading(QFile &file);
bool OpenForWriting(QFile &file, QIODevice::OpenMode mode);
// Checks the file it replaces first.
bool OpenForWriting(QSaveFile &file);

// Creates an empty file with NewFileMode when none is there; true when it made one.
bool CreateEmptyFile(const QString &path);

} // namespace fw
