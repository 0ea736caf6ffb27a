#pragma once
// File steps on database files that a kill at any moment cannot turn into a lost database: a
// checked copy through a temporary file, a durable rename, a second name kept for a file while it
// is replaced, and the start-up recovery of the test database, which puts back a database that a
// kill left only under its kept name and removes what unfinished operations left behind.

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace fw {

class IProgress;

// A failed file copy; the message says what failed.
class ECopyFailed : public std::runtime_error {
public:
    explicit ECopyFailed(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

// Writes one block; returns the bytes written (or -1). Tests put short writes in its place.
using TWriteBlock = std::function<qint64(QFile &file, const char *data, qint64 size)>;

struct TCopyOptions {
    IProgress *Progress = nullptr;   // stepped once a block, wrapping at its maximum
    TWriteBlock Write;               // empty: QFile::write
};

// Copies source to destination through PartFileName(destination): every write and the close are
// checked, the copy is synced and its size compared, then renamed into place. Raises ECopyFailed;
// the destination is then as it was.
void CopyDatabaseFile(const QString &source, const QString &destination, const TCopyOptions &options = {});

// True when the file starts with the header of an unencrypted SQLite database.
bool IsPlainDatabaseFile(const QString &path);
// The same file by its absolute (and, when it exists, canonical) path.
bool SamePath(const QString &a, const QString &b);

// fsync of the folder that holds path, so that a rename or a removal in it survives a crash.
void SyncFolder(const QString &path);
// rename(2), then SyncFolder: to is replaced in one step, never missing. False when it failed.
bool ReplaceFile(const QString &from, const QString &to);
// Removes a file, then SyncFolder. True when it is gone.
bool RemoveFileSynced(const QString &path);
// Removes the journal and WAL files of a database file.
void RemoveSideFiles(const QString &path);
// Gives file the second name keep (an older keep is replaced): a hard link, or where the file
// system has none a checked copy. Raises ECopyFailed.
void KeepFileAs(const QString &file, const QString &keep, const TCopyOptions &options = {});

// The names used beside a file while it is replaced.
QString PartFileName(const QString &path);       // a copy being written: path + ".part"
QString PreviousFileName(const QString &live);   // the old file kept during a swap
QString StagingFileName(const QString &live);    // the checked file that replaces the live one
QString PendingFileName(const QString &live);    // the record of a temporary file elsewhere
QString AutomaticBackupFileName(const QString &live);   // "TestData.bak" beside it
QString DatedBackupFileName(const QString &live);       // "TestData-<date and time>.bak" beside it

// Whether a database file opens (with the key, or without one when it is plain) and passes
// "PRAGMA quick_check". reason gets the error text otherwise.
bool IsWholeDatabase(const QString &path, const QString &key, QString *reason = nullptr);
// The rows of table Test of a database file opened read-only; -1 when they cannot be read.
qint64 CountTests(const QString &path, const QString &key);

// While it lives, a record beside the live database names a temporary file that an operation
// writes somewhere else (a backup's copy beside the user's file), so that the next start can
// remove it when the program was killed in between.
class TPendingFile {
public:
    TPendingFile(const QString &live, const QString &temporary);
    ~TPendingFile();
    TPendingFile(const TPendingFile &) = delete;
    TPendingFile &operator=(const TPendingFile &) = delete;

private:
    QString FRecord;
};

// A point between two file steps. A test program installs a hook to stop the process there.
using TFileStepHook = void (*)(const char *step);
void SetFileStepHook(TFileStepHook hook);
void FileStep(const char *step);

// Runs at start, before the test database is opened. A missing live file gets back its kept copy
// (PreviousFileName), or else the first whole copy holding tests that an unfinished operation
// left: beside it (staging or partial copies) or under a name the backup's record gives (its own
// copy, one whose first page opens with the key). When the live file is whole, what unfinished
// operations left behind is removed: staging and partial copies, what a killed backup left under
// a recorded name (checked without writing to it; a file that is not its own stays, with the files
// beside it), a journal that is no longer hot, and a kept copy that the live file or the automatic
// backup also holds (the same bytes or the same rows), or that holds no test. A whole copy holding
// tests found nowhere else is never removed: it stays as a dated backup beside the automatic one.
// Every action is written to the log and returned; those the user must be told of (a copy put
// back or kept under a dated name) are added to notices as well.
QStringList RecoverTestDatabase(const QString &live, const QString &key, QStringList *notices = nullptr);

} // namespace fw
