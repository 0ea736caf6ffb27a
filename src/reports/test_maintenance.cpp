/*
 * Carries out compact, clear, backup and restore on the test database, each under the database
 * lock and connection held by TExclusive. Clear and Restore close the connection, with WAL turned
 * off first, copy or swap files, then reopen and turn WAL back on; any exception is logged and the
 * connection is reopened before returning. Restore first copies the chosen file to a staging name
 * and checks only that copy, using TRenamingPrompt so messages name the chosen file and are not
 * hidden by the progress window. BackUpLive guards the automatic backup from being replaced by a
 * database without tests. The progress window is finished at the end of Clear and Restore.
 */
#include "reports/test_maintenance.h"

#include "foundation/log.h"
#include "foundation/prompt.h"

#include <QFileInfo>

namespace fw {
namespace {

// Holds the per-database lock, then the connection, for one maintenance action.
class TExclusive {
public:
    // Takes the database lock before the connection guard; the destructor releases them in the
    // reverse order.
    explicit TExclusive(TSQLite3DB &db) : FDB(db)
    {
        FDB.Lock();
        FGuard = FDB.Guard();
    }
    ~TExclusive()
    {
        FGuard.unlock();
        FDB.Unlock();
    }
    TExclusive(const TExclusive &) = delete;
    TExclusive &operator=(const TExclusive &) = delete;

private:
    TSQLite3DB &FDB;
    std::unique_lock<std::recursive_mutex> FGuard;
};

// Turns WAL off for an action and back on at its end.
class TWalOff {
public:
    explicit TWalOff(TSQLite3DB &db) : FDB(db)
    {
        // Records whether WAL was on, so the destructor turns it back on only in that case.
        FWal = FDB.GetJournalMode() == QLatin1String("wal");
        if (FWal)
            FDB.SetWALMode(false);
    }
    ~TWalOff()
    {
        // Errors are logged rather than thrown, since an exception leaving a destructor during
        // unwinding would end the program.
        try {
            // Nothing is re-enabled when the connection failed to reopen.
            if (FWal && FDB.Connected())
                FDB.SetWALMode(true);
        } catch (const std::exception &e) {
            WriteToLog(QString::fromUtf8(e.what()));
        }
    }
    TWalOff(const TWalOff &) = delete;
    TWalOff &operator=(const TWalOff &) = delete;

private:
    TSQLite3DB &FDB;
    bool FWal = false;
};

// Closes the progress window, so that it never covers a message, and forwards to the user's
// prompt with the path of the checked copy shown as the chosen file's.
class TRenamingPrompt final : public IPrompt {
public:
    TRenamingPrompt(IPrompt &inner, IProgress &progress, const QString &from, const QString &to)
        : FInner(inner), FProgress(progress), FFrom(from), FTo(to)
    {
    }
    TMsgResult Show(TMsgKind kind, const QString &text, TMsgButtons buttons) override
    {
        // Closes the progress window before the message appears.
        FProgress.Finish();
        // Replaces the staging path with the chosen file's path in a copy of the text, since text
        // is const.
        return FInner.Show(kind, QString(text).replace(FFrom, FTo), buttons);
    }

private:
    IPrompt &FInner;
    IProgress &FProgress;
    QString FFrom, FTo;
};

} // namespace

TTestDataMaintenance::TTestDataMaintenance(TDBTestData &db, const QStringList &databaseFiles, IPrompt &prompt,
                                           IProgress &progress)
    : FDB(db), FDatabaseFiles(databaseFiles), FPrompt(prompt), FProgress(progress)
{
}

QString TTestDataMaintenance::AutomaticBackupFile() const
{
    return AutomaticBackupFileName(FDB.FileName());
}

void TTestDataMaintenance::Copy(const QString &source, const QString &destination)
{
    CopyDatabaseFile(source, destination, {&FProgress, FWrite});
}

void TTestDataMaintenance::BackUpLive(qint64 liveTests)
{
    const QString backup = AutomaticBackupFile();
    // A live database with 0 tests is not copied over a backup holding some: the backup is kept
    // and only a log line is written.
    if (liveTests == 0 && CountTests(backup, FDB.Password()) > 0) {
        WriteToLog(QStringLiteral("数据库中没有测验，保留原有的备份 \"%1\"").arg(backup));
        return;
    }
    FileStep("backup live");
    Copy(FDB.FileName(), backup);
}

void TTestDataMaintenance::ReopenLogged()
{
    try {
        // A failed open is logged, not thrown; callers go on to check Connected().
        FDB.DB().Open();
    } catch (const std::exception &e) {
        WriteToLog(QString::fromUtf8(e.what()));
    }
}

bool TTestDataMaintenance::Compact()
{
    TExclusive exclusive(FDB.DB());
    return FDB.Compact();
}

bool TTestDataMaintenance::Clear()
{
    TSQLite3DB &db = FDB.DB();
    TExclusive exclusive(db);
    // Without a key the action stops before anything is closed.
    if (!db.HasPassword()) {
        WriteToLog(QStringLiteral("清空数据库前无法备份：数据库没有密钥"));
        return false;
    }
    bool copied = false;
    try {
        // Counted while the connection is still open, because it closes below and BackUpLive needs
        // the number.
        const qint64 tests = FDB.GetInt64(QStringLiteral("Select Count(*) From Test"));
        // Turning WAL off moves the WAL contents into the main file before the file is copied; the
        // guard ends with this try block, after db.Open(), so WAL is re-enabled on the reopened
        // connection.
        TWalOff walOff(db);
        db.Close();
        try {
            BackUpLive(tests);
            // Counts as copied only when the backup file is not a plain, unencrypted database.
            copied = !IsPlainDatabaseFile(AutomaticBackupFile());
        } catch (const std::exception &e) {
            WriteToLog(QString::fromUtf8(e.what()));
        }
        db.Open();
    } catch (const std::exception &e) {
        WriteToLog(QString::fromUtf8(e.what()));
        // Failing to count, close or reopen leaves copied false, so the tables are not cleared.
        ReopenLogged();
        copied = false;
    }
    FProgress.Finish();
    FileStep("clear tables");
    // Short-circuit: ClearTables runs only after a good copy and on an open connection.
    return copied && db.Connected() && FDB.ClearTables();
}

TBackupResult TTestDataMaintenance::Backup(const QString &fileName)
{
    // Writing over any of the program's database files is refused before the lock is taken.
    for (const QString &file : FDatabaseFiles)
        if (SamePath(fileName, file))
            return TBackupResult::OntoDatabase;
    if (SamePath(fileName, FDB.FileName()))
        return TBackupResult::OntoDatabase;
    TExclusive exclusive(FDB.DB());
    if (!FDB.DB().HasPassword()) {
        WriteToLog(QStringLiteral("数据库没有密钥，不能备份"));
        return TBackupResult::Failed;
    }
    bool done = false;
    {
        // The pending file's lifetime ends at the closing brace, before the result is checked.
        TPendingFile pending(FDB.FileName(), PartFileName(fileName));
        FileStep("backup");
        done = FDB.Backup(fileName);
        FileStep("backed up");
    }
    if (!done)
        return TBackupResult::Failed;
    if (IsPlainDatabaseFile(fileName)) {   // never leave an unencrypted copy behind
        QFile::remove(fileName);
        return TBackupResult::Failed;
    }
    return TBackupResult::Done;
}

TRestoreResult TTestDataMaintenance::Restore(const QString &fileName)
{
    TRestoreResult result;
    const QString live = FDB.FileName();
    // Restoring the live file onto itself does nothing.
    if (SamePath(fileName, live)) {
        result.Outcome = TRestoreOutcome::Ignored;
        return result;
    }
    const QString staging = StagingFileName(live);
    const QString previous = PreviousFileName(live);
    try {
        // The chosen file is copied first; only the copy is checked and put in place.
        Copy(fileName, staging);
        TRenamingPrompt prompt(FPrompt, FProgress, staging, fileName);
        // A refused check returns the default Failed outcome with an empty ErrorText, after the
        // staging copy is removed.
        if (!FDB.CheckDatabaseFile(staging, QStringLiteral("TestData"), prompt)) {
            QFile::remove(staging);
            FProgress.Finish();
            return result;
        }
    } catch (const std::exception &e) {
        QFile::remove(staging);
        FProgress.Finish();
        result.ErrorText = QString::fromUtf8(e.what());
        WriteToLog(result.ErrorText);
        return result;
    }

    TSQLite3DB &db = FDB.DB();
    TExclusive exclusive(db);
    bool swapped = false;
    bool wal = false;
    try {
        // Read before closing; BackUpLive uses it to protect a backup that holds tests.
        const qint64 tests = FDB.GetInt64(QStringLiteral("Select Count(*) From Test"));
        wal = db.GetJournalMode() == QLatin1String("wal");
        if (wal)
            db.SetWALMode(false);
        db.Close();
        RemoveSideFiles(live);
        // Restoring from the automatic backup leaves that backup unchanged instead of writing the
        // live file over it.
        if (!SamePath(fileName, AutomaticBackupFile()))
            BackUpLive(tests);
        // The old file stays under a second name until the new one is in place and opens: there
        // is a whole live file at every moment.
        FileStep("keep previous");
        KeepFileAs(live, previous, {&FProgress, FWrite});
        FileStep("swap");
        // When the staging file cannot replace the live one, the kept copy is dropped and the
        // outcome is Locked.
        if (!ReplaceFile(staging, live)) {
            RemoveFileSynced(previous);
            result.Outcome = TRestoreOutcome::Locked;
        } else {
            swapped = true;
            FileStep("open");
            db.Open();
            // Reading the version also proves the new file opens; an exception here takes the
            // revert path below.
            result.Version = db.GetString(
                QStringLiteral("Select MainVersion||'.'||SubVersion From DBVersion Where Name='TestData'"));
            FileStep("drop previous");
            RemoveFileSynced(previous);
            result.Outcome = TRestoreOutcome::Done;
        }
    } catch (const std::exception &e) {
        result.Outcome = TRestoreOutcome::Failed;
        result.ErrorText = QString::fromUtf8(e.what());
        WriteToLog(result.ErrorText);
        if (swapped) {   // the new file would not open: the old one goes back
            try {
                db.Close();
            } catch (const std::exception &e2) {
                WriteToLog(QString::fromUtf8(e2.what()));
            }
            RemoveSideFiles(live);
            // Side files of the new file are removed first so they do not attach to the restored
            // old file.
            ReplaceFile(previous, live);
        } else {
            RemoveFileSynced(previous);
        }
    }
    // The staging copy is removed on every path past the check.
    QFile::remove(staging);
    // Reopens whichever file is now live when an earlier step left the connection closed.
    if (!db.Connected())
        ReopenLogged();
    try {
        // WAL comes back only if it was on before and the connection is open.
        if (wal && db.Connected())
            db.SetWALMode(true);
    } catch (const std::exception &e) {
        WriteToLog(QString::fromUtf8(e.what()));
    }
    FProgress.Finish();
    return result;
}

} // namespace fw
