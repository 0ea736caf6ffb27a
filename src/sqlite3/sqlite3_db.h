#pragma once
// One keyed SQLite connection on SQLCipher: open with the key (a plain file is encrypted in place),
// nested transactions, statements with bound parameters, queries into TSQLiteTable, journal mode,
// vacuum and an encrypted online backup. Every failure raises ESQLite3.
//
// Threads: the connection is guarded by its own recursive mutex, held for a whole statement
// (including reading its error message) and, by the thread that began a transaction, until the
// transaction ends. Close, open, vacuum and backup hold it exclusively.

#include "sqlite3/sql_value.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace fw {

class TSQLiteTable;

class ESQLite3 : public std::runtime_error {
public:
    // "SQLite3 Error %d - %s"
    static ESQLite3 CreateCodeMessage(int code, const QString &message);
    // "SQLite3 Error %d"
    static ESQLite3 CreateCode(int code);
    // The message alone; ErrorCode 0 unless given.
    static ESQLite3 CreateMessage(const QString &message, int code = 0);

    int ErrorCode() const { return FErrorCode; }
    QString ErrorMessage() const { return FErrorMessage; }
    QString Message() const { return QString::fromUtf8(what()); }

private:
    ESQLite3(const QString &text, int code, const QString &errorMessage);
    int FErrorCode = 0;
    QString FErrorMessage;
};

// Runs the first statement of the UTF-8 text once on a raw handle; returns 0 or the SQLite code
// (21 for a null handle). No locking: callers hold the connection's mutex.
int ExecuteSimple(sqlite3 *handle, const QString &sql);
// The first column of the first row of "PRAGMA [schema.]name;": 0 with value set, or 12 (not found).
int GetPragma(sqlite3 *handle, const QString &name, QString &value, const QString &schema = QString());

// sqlite3_open_v2 (a file: name with SQLITE_OPEN_URI) once the file and its journal, log and
// index are found fit to open (CheckFileToOpen); 0 or the code with message, the handle then null.
int OpenDatabaseHandle(const QString &fileName, int flags, sqlite3 *&handle, QString &message);

class TSQLite3DB {
public:
    using TBackupProgress = std::function<void(std::int64_t total, std::int64_t remaining)>;

    TSQLite3DB() = default;
    TSQLite3DB(const QString &databaseName, const QString &password, int busyTimeout);
    ~TSQLite3DB();
    TSQLite3DB(const TSQLite3DB &) = delete;
    TSQLite3DB &operator=(const TSQLite3DB &) = delete;

    // Connection
    void Open();
    void Close();
    bool Connected() const;
    sqlite3 *Handle() const { return FHandle; }
    QString DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &name);   // refused while open
    void SetPassword(const QString &password);   // while open, rekeys the file first
    bool HasPassword() const { return !FPassword.isEmpty(); }
    int BusyTimeout() const { return FBusyTimeout; }
    void SetBusyTimeout(int milliseconds);
    static QString SQLiteVersion();

    // The connection's mutex: hold the guard to keep other threads off for several calls.
    std::unique_lock<std::recursive_mutex> Guard() { return std::unique_lock<std::recursive_mutex>(FMutex); }

    // Transactions nest by a counter; only the outermost level talks to SQLite. An inner Rollback
    // marks the transaction failed: the outermost Commit then rolls back and raises.
    void BeginTransaction(int kind = 0);   // 0 DEFERRED, 1 IMMEDIATE, 2 EXCLUSIVE
    void Commit();
    void Rollback();
    bool InTransaction() const;
    int TransactionCount() const;

    // The per-database lock: a recursive lock that exists while the name is not empty. Take it
    // before BeginTransaction (never inside a transaction), so that no two threads wait on each other.
    void SetLockName(const QString &name);
    QString LockName() const { return FLockName; }
    void Lock();
    void Unlock();

    // Statements: only the first statement of the text runs.
    void ExecSQL(const QString &sql, const TSqlParams &params = {});
    // Rows changed by the last statement on this connection.
    std::int64_t Changes();
    std::int64_t LastInsertRowId();

    // Queries (TSQLiteTable holds the whole result).
    std::unique_ptr<TSQLiteTable> GetTable(const QString &sql, const TSqlParams &params = {});
    std::unique_ptr<TSQLiteTable> GetTableLocked(const QString &sql, const TSqlParams &params = {});
    std::int64_t GetInt64(const QString &sql, const TSqlParams &params = {});
    double GetFloat(const QString &sql, const TSqlParams &params = {});
    QString GetString(const QString &sql, const TSqlParams &params = {});
    std::int64_t GetInt64Locked(const QString &sql, const TSqlParams &params = {});
    double GetFloatLocked(const QString &sql, const TSqlParams &params = {});
    QString GetStringLocked(const QString &sql, const TSqlParams &params = {});

    // Maintenance
    void SetWALMode(bool on);
    QString GetJournalMode();
    void Vacuum();
    // Copies the open database into fileName, encrypted with the connection's key, through a
    // temporary file that is checked and then renamed into place.
    void Backup(const QString &fileName, const TBackupProgress &progress = {}, int pagesPerStep = 50,
                int sleepMilliseconds = 50);

    // Raises ESQLite3 for a non-zero code, with this connection's last error message.
    void Check(int resultCode);
    // Raises "Text \"SQL\" : errmsg" (or "No message"), with the connection's error code.
    [[noreturn]] void RaiseError(const QString &text, const QString &sql);

private:
    friend class TSQLiteTable;
    void RequireOpen() const;
    void OpenKeyed(bool allowEncrypt);
    bool EncryptPlainFile(QString &journalMode);
    void CloseHandle();
    void EndTransaction(bool commit);
    sqlite3_stmt *TakeCached(const QByteArray &sql);
    void PutCached(const QByteArray &sql, sqlite3_stmt *statement);
    void FinalizeCached();

    mutable std::recursive_mutex FMutex;
    sqlite3 *FHandle = nullptr;
    QString FDatabaseName;
    QString FPassword;
    int FBusyTimeout = 0;
    int FTransactionCount = 0;
    bool FTransactionFailed = false;
    QString FLockName;
    std::unique_ptr<std::recursive_mutex> FLockSection;
    // Prepared statements of ExecSQL kept for reuse, most recent first.
    std::vector<std::pair<QByteArray, sqlite3_stmt *>> FCache;
};

} // namespace fw
