#pragma once
// Maintenance of the test database: compact, clear after an automatic copy, encrypted backup and
// restore. Each takes the per-database lock and then the connection exclusively, so the web
// service's readers wait until it is over. A restore copies the chosen file, checks the copy and
// swaps it in; on any failure the old database is still in place and open.

#include "storage/test_data_db.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace fw {

class IPrompt;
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

// Copies source to destination through a temporary file beside it: every write and the close are
// checked, the copy is synced and its size compared, then renamed into place. Raises ECopyFailed;
// the destination is then as it was.
void CopyDatabaseFile(const QString &source, const QString &destination, const TCopyOptions &options = {});

// True when the file starts with the header of an unencrypted SQLite database.
bool IsPlainDatabaseFile(const QString &path);
// The same file by its absolute (and, when it exists, canonical) path.
bool SamePath(const QString &a, const QString &b);

enum class TBackupResult { Done, OntoDatabase, Failed };
enum class TRestoreOutcome { Ignored, Failed, Locked, Done };

struct TRestoreResult {
    TRestoreOutcome Outcome = TRestoreOutcome::Failed;
    QString ErrorText;   // empty for a refused file
    QString Version;     // "7.0" ... after a done restore
};

class TTestDataMaintenance {
public:
    // databaseFiles: the program's database files, which a backup must never overwrite.
    TTestDataMaintenance(TDBTestData &db, const QStringList &databaseFiles, IPrompt &prompt, IProgress &progress);

    // "Data/Database/TestData.bak" beside the database.
    QString AutomaticBackupFile() const;
    void SetWriteBlock(TWriteBlock write) { FWrite = std::move(write); }

    bool Compact();
    // Copies the database to the automatic backup, then empties it; nothing is emptied when the
    // copy failed.
    bool Clear();
    // An encrypted online copy into fileName (through a temporary file; an older file there stays
    // until the new copy is complete). Refused without a key.
    TBackupResult Backup(const QString &fileName);
    // Replaces the database by the chosen backup. The check's own message goes to the prompt.
    TRestoreResult Restore(const QString &fileName);

private:
    void Copy(const QString &source, const QString &destination);
    void ReopenLogged();

    TDBTestData &FDB;
    QStringList FDatabaseFiles;
    IPrompt &FPrompt;
    IProgress &FProgress;
    TWriteBlock FWrite;
};

} // namespace fw
