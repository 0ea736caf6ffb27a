#pragma once
// One of the program's database files for the whole run: one keyed connection, and execute and
// query wrappers that never raise: every failure goes to the log and they return nullptr, false,
// "" or 0. Also clears, compacts and backs up its file and checks a file before a restore.

#include "sqlite3/sqlite3_db.h"
#include "sqlite3/sqlite_table.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace fw {

class IPrompt;

// "非法数据库 \"<full path>\" ": the start of the message for a database file that cannot be used.
QString InvalidDatabaseText(const QString &fileName);

class TSqliteDataBase {
public:
    // Opens (or creates empty) the file with the key; a plain file is encrypted in place.
    // Raises ESQLite3 when the file cannot be opened.
    TSqliteDataBase(const QString &fileName, const QString &password, const QString &lockName,
                    int busyTimeout = 1000);
    virtual ~TSqliteDataBase();
    TSqliteDataBase(const TSqliteDataBase &) = delete;
    TSqliteDataBase &operator=(const TSqliteDataBase &) = delete;

    TSQLite3DB &DB() { return FDB; }
    QString FileName() const { return FFileName; }
    QString LockName() const { return FLockName; }
    // The key the file is opened with (for checking copies of it).
    QString Password() const { return FPassword; }

    // One statement (only the first of the text runs) in its own transaction.
    bool ExecSQL(const QString &sql, const TSqlParams &params = {}, bool useLock = false);
    // One statement a line (blank lines skipped), all in one transaction; params[i] binds line i.
    bool ExecSQLList(const QStringList &lines, const std::vector<TSqlParams> &params = {}, bool useLock = false);
    // A new file's schema and its first rows (params go with rows), in one transaction.
    bool ExecSchemaAndRows(const QStringList &schema, const QStringList &rows, const std::vector<TSqlParams> &params);
    std::unique_ptr<TSQLiteTable> GetTable(const QString &sql, const TSqlParams &params = {}, bool useLock = false);
    QString GetString(const QString &sql, const TSqlParams &params = {}, bool useLock = false);
    std::int64_t GetInt64(const QString &sql, const TSqlParams &params = {}, bool useLock = false);
    double GetFloat(const QString &sql, const TSqlParams &params = {}, bool useLock = false);

    // Empties every table and restarts the AUTOINCREMENT counters.
    virtual bool ClearTables();
    // Reopens the connection and vacuums the file; refused while a transaction is open.
    bool Compact();
    // An encrypted online copy of the file.
    bool Backup(const QString &fileName);
    // Whether fileName is a database of this program whose version row is named expectedName.
    // Examines a copy, so the file itself never changes; tells the user when the answer is false.
    bool CheckDatabaseFile(const QString &fileName, const QString &expectedName, IPrompt &prompt);

    // The version table every database has, and the insert of its row (written now).
    static QString DBVersionTableSQL();
    static QString VersionRowSQL(const QString &name, int mainVersion, int subVersion);

    // Called by OpenOrCreate once the database file exists (made or found).
    using TFileMade = std::function<void()>;
    // Removes a database file with its journal and WAL side files.
    static void RemoveDatabaseFiles(const QString &fileName);

protected:
    // "CREATE TABLE [T]([TID] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,<columns>);"
    static QString CreateTableSQL(const char *table, const char *columns);
    // "drop table if exists [T];" before each CREATE text.
    static QStringList DropAndCreate(const std::vector<std::pair<const char *, QString>> &tables);
    static ESQLite3 CreateFailed(const QString &fileName);
    // Deletes every row of every table, then runs extraLines, in one transaction.
    bool ClearTablesAnd(const QStringList &extraLines);
    // ClearTablesAnd with the version row written again, under the per-database lock.
    bool ClearTablesKeepingVersion(const QString &name, int mainVersion, int subVersion);

    // Opens fileName as a TDb, building its schema and rows when the file was missing. A build
    // that fails or raises removes the file it made and raises ESQLite3. made runs once the file is on
    // disk, before the build: a missing file is made empty first, as SQLite makes it, so that made
    // runs before the connection's key is derived.
    template <class TDb, class... TArgs>
    static std::unique_ptr<TDb> OpenOrCreateAs(const TFileMade &made, const QString &fileName, const QString &password,
                                               TArgs &&...args)
    {
        const bool existed = PrepareFile(fileName);
        std::unique_ptr<TDb> db;
        try {
            const bool madeEmpty = !existed && MakeEmptyFile(fileName);
            if (madeEmpty && made)
                made();
            db = std::make_unique<TDb>(fileName, password, std::forward<TArgs>(args)...);
            if (!madeEmpty && made)
                made();
            if (!existed && !db->CreateDatabase())
                throw CreateFailed(fileName);
        } catch (...) {
            if (!existed) {
                db.reset();
                RemoveDatabaseFiles(fileName);
            }
            throw;
        }
        return db;
    }

private:
    // True when the file exists; otherwise makes its folder.
    static bool PrepareFile(const QString &fileName);
    // A new empty file with SQLite's own permissions; false when it cannot be made here.
    static bool MakeEmptyFile(const QString &fileName);
    // Closes and reopens the connection, and runs work with the journal mode switched to DELETE.
    void WithConnectionReopened(const std::function<void()> &work);

    TSQLite3DB FDB;
    QString FFileName;
    QString FPassword;
    QString FLockName;
};

} // namespace fw
