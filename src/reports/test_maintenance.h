#pragma once
// Maintenance of the test database: compact, clear after an automatic copy, encrypted backup and
// restore. Each takes the per-database lock and then the connection exclusively, so the web
// service's readers wait until it is over. A restore copies the chosen file, checks the copy and
// swaps it in with one rename while the old file is kept under a second name; a kill at any
// moment leaves a whole live file (the start-up recovery clears what is left). On any failure the
// old database is still in place and open. The automatic backup is never replaced by an archive
// without tests while it holds some.

#include "storage/database_files.h"
#include "storage/test_data_db.h"

#include <QString>
#include <QStringList>

namespace fw {

class IPrompt;
class IProgress;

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
    // copy failed. An empty database is not copied over a backup that holds tests.
    bool Clear();
    // An encrypted online copy into fileName (through a temporary file; an older file there stays
    // until the new copy is complete). Refused without a key.
    TBackupResult Backup(const QString &fileName);
    // Replaces the database by the chosen backup. The check's own message goes to the prompt.
    TRestoreResult Restore(const QString &fileName);

private:
    void Copy(const QString &source, const QString &destination);
    // Copies the closed live file to the automatic backup, unless the live file holds no test
    // (liveTests 0) while the backup holds some.
    void BackUpLive(qint64 liveTests);
    void ReopenLogged();

    TDBTestData &FDB;
    QStringList FDatabaseFiles;
    IPrompt &FPrompt;
    IProgress &FProgress;
    TWriteBlock FWrite;
};

} // namespace fw
