/*
 * Wraps one TSQLite3DB connection: the constructor opens it and optionally names a lock, and the
 * destructor clears the name and closes, logging instead of throwing. Writes go through
 * ExecSQLList, which runs a batch in one transaction and rolls back on any exception; the Get*
 * readers go through Logged, which turns exceptions into logged fallback values. Compact and
 * Backup reopen the connection and switch WAL off around their work. Static helpers build the
 * DROP, CREATE and version SQL that subclasses pass to ExecSchemaAndRows.
 */
#include "storage/sqlite_database.h"
#include "foundation/private_files.h"

#include "foundation/log.h"
#include "foundation/prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace fw {
namespace {

// Holds the per-database lock for one call when asked to.
class TUseLock {
public:
    // FDB stays null when use is false, so the destructor unlocks only what this constructor
    // locked.
    TUseLock(TSQLite3DB &db, bool use) : FDB(use ? &db : nullptr)
    {
        if (FDB)
            FDB->Lock();
    }
    ~TUseLock()
    {
        if (FDB)
            FDB->Unlock();
    }
    TUseLock(const TUseLock &) = delete;
    TUseLock &operator=(const TUseLock &) = delete;

private:
    TSQLite3DB *FDB;
};

void LogException(const std::exception &e)
{
    WriteToLog(QString::fromUtf8(e.what()));
}

// Runs a query wrapper: the value, or fallback with the failure logged.
template <class T, class F>
T Logged(T fallback, F &&query)
{
    // Any std::exception gives the fallback, so a real result equal to it, such as 0 from
    // GetInt64, looks the same as a failure.
    try {
        return query();
    } catch (const std::exception &e) {
        LogException(e);
        return fallback;
    }
}

} // namespace

QString InvalidDatabaseText(const QString &fileName)
{
    // The absolute path names the file however it was given, whatever the working folder.
    return QStringLiteral("非法数据库 \"%1\" ").arg(QFileInfo(fileName).absoluteFilePath());
}

TSqliteDataBase::TSqliteDataBase(const QString &fileName, const QString &password, const QString &lockName,
                                 int busyTimeout)
    : FDB(fileName, password, busyTimeout), FFileName(fileName), FPassword(password)
{
    FDB.Open();
    // An empty lockName leaves both FLockName and the connection's lock name unset.
    if (!lockName.isEmpty()) {
        FLockName = lockName;
        FDB.SetLockName(lockName);
    }
}

TSqliteDataBase::~TSqliteDataBase()
{
    // Destructors must not throw, so a failure to clear the lock or close is only logged.
    try {
        FDB.SetLockName(QString());
        FDB.Close();
    } catch (const std::exception &e) {
        LogException(e);
    }
}

bool TSqliteDataBase::ExecSQL(const QString &sql, const TSqlParams &params, bool useLock)
{
    return ExecSQLList({sql}, {params}, useLock);
}

bool TSqliteDataBase::ExecSQLList(const QStringList &lines, const std::vector<TSqlParams> &params, bool useLock)
{
    TUseLock lock(FDB, useLock);
    try {
        // All lines share one transaction: either every statement commits or the batch is rolled
        // back.
        FDB.BeginTransaction(0);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            // A skipped blank line still advances i, so parameters stay tied to original
            // positions; for lines {"", "insert ..."} the insert uses params[1].
            if (line.isEmpty())
                continue;
            // Lines past the end of params run with no parameters.
            FDB.ExecSQL(line, static_cast<size_t>(i) < params.size() ? params[static_cast<size_t>(i)] : TSqlParams());
        }
        FDB.Commit();
        return true;
    } catch (const std::exception &e) {
        LogException(e);
        // A failed rollback is logged and swallowed so the caller still sees only false.
        try {
            FDB.Rollback();
        } catch (const std::exception &e2) {
            LogException(e2);
        }
        return false;
    }
}

bool TSqliteDataBase::ExecSchemaAndRows(const QStringList &schema, const QStringList &rows,
                                        const std::vector<TSqlParams> &params)
{
    // One empty set per schema line comes first, so row parameters start at index schema.size();
    // Misc's two tables give four schema lines, putting the version row at 4 and the pages at 5 to
    // 13.
    std::vector<TSqlParams> all(static_cast<size_t>(schema.size()));
    all.insert(all.end(), params.begin(), params.end());
    return ExecSQLList(schema + rows, all);
}

std::unique_ptr<TSQLiteTable> TSqliteDataBase::GetTable(const QString &sql, const TSqlParams &params, bool useLock)
{
    return Logged(std::unique_ptr<TSQLiteTable>(),
                  [&] { return useLock ? FDB.GetTableLocked(sql, params) : FDB.GetTable(sql, params); });
}

QString TSqliteDataBase::GetString(const QString &sql, const TSqlParams &params, bool useLock)
{
    return Logged(QString(), [&] { return useLock ? FDB.GetStringLocked(sql, params) : FDB.GetString(sql, params); });
}

std::int64_t TSqliteDataBase::GetInt64(const QString &sql, const TSqlParams &params, bool useLock)
{
    return Logged(std::int64_t(0),
                  [&] { return useLock ? FDB.GetInt64Locked(sql, params) : FDB.GetInt64(sql, params); });
}

double TSqliteDataBase::GetFloat(const QString &sql, const TSqlParams &params, bool useLock)
{
    return Logged(0.0, [&] { return useLock ? FDB.GetFloatLocked(sql, params) : FDB.GetFloat(sql, params); });
}

bool TSqliteDataBase::ClearTables()
{
    return ClearTablesAnd({});
}

bool TSqliteDataBase::ClearTablesAnd(const QStringList &extraLines)
{
    auto guard = FDB.Guard();   // the table list and the deletes see the same schema
    const auto tables = GetTable(QStringLiteral("select name from sqlite_master where type='table';"));
    // A failed query or a database with no tables returns false without deleting anything.
    if (!tables || tables->Count() == 0)
        return false;
    QStringList lines;
    for (tables->MoveFirst(); !tables->Eof(); tables->Next()) {
        const QString name = tables->FieldAsString(0);
        // Table names have their double quotes doubled for the quoted identifier; sqlite_sequence
        // is left out here and cleared once after the loop, which resets the AUTOINCREMENT
        // counters.
        if (name != QLatin1String("sqlite_sequence"))
            lines << QStringLiteral("Delete From \"%1\";").arg(QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")));
    }
    lines << QStringLiteral("Delete From sqlite_sequence;");
    // Extra lines join the same transaction after the deletes, so a version row is written only
    // when the clearing commits.
    lines << extraLines;
    return ExecSQLList(lines);
}

bool TSqliteDataBase::ClearTablesKeepingVersion(const QString &name, int mainVersion, int subVersion)
{
    FDB.Lock();
    const bool ok = ClearTablesAnd({VersionRowSQL(name, mainVersion, subVersion)});
    FDB.Unlock();
    return ok;
}

void TSqliteDataBase::WithConnectionReopened(const std::function<void()> &work)
{
    auto guard = FDB.Guard();
    // Closing with an open transaction would lose it, so the call refuses instead.
    if (FDB.InTransaction())
        throw ESQLite3::CreateMessage(QStringLiteral("Cannot compact or back up %1 while a transaction is open").arg(FFileName));
    // A fresh connection is opened, and WAL mode is turned off for the work and turned back on
    // after it.
    FDB.Close();
    FDB.Open();
    const bool wal = FDB.GetJournalMode() == QLatin1String("wal");
    if (wal)
        FDB.SetWALMode(false);
    work();
    if (wal)
        FDB.SetWALMode(true);
}

bool TSqliteDataBase::Compact()
{
    return Logged(false, [&] {
        WithConnectionReopened([&] { FDB.Vacuum(); });
        return true;
    });
}

bool TSqliteDataBase::Backup(const QString &fileName)
{
    // Exceptions from reopening, vacuuming or backing up are logged and turn into false.
    return Logged(false, [&] {
        WithConnectionReopened([&] { FDB.Backup(fileName, {}, 50, 50); });
        return true;
    });
}

bool TSqliteDataBase::CheckDatabaseFile(const QString &fileName, const QString &expectedName, IPrompt &prompt)
{
    const QString quoted = QLatin1Char('"') + fileName + QLatin1Char('"');
    try {
        // Opening may encrypt a plain file in place: open a copy so the user's file stays as it is.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("check.db"));
        // Each way of failing to get a copy raises the same message, which the catch below logs
        // and shows to the user.
        if (!dir.isValid() || !QFileInfo(fileName).isFile() || !CheckFileToOpen(fileName) ||
            !QFile::copy(fileName, copy))
            throw ESQLite3::CreateMessage(QStringLiteral("Cannot open file %1").arg(QFileInfo(fileName).absoluteFilePath()), 14);
        // The WAL file is copied too so the copy sees committed pages not yet checkpointed; a
        // failed WAL copy is not checked.
        if (QFileInfo::exists(fileName + QLatin1String("-wal")))
            QFile::copy(fileName + QLatin1String("-wal"), copy + QLatin1String("-wal"));
        TSQLite3DB db(copy, FPassword, 1000);
        db.Open();
        // The name of the newest DBVersion row by UpdateDate decides whether the file is the
        // expected kind of database.
        const QString name = db.GetString(QStringLiteral("Select Name From DBVersion Order By UpdateDate Desc Limit 1"));
        db.Close();
        if (name == expectedName)
            return true;
        prompt.Error(QStringLiteral("数据库文件 ") + quoted + QStringLiteral(" 非法。"));
        return false;
    } catch (const std::exception &e) {
        LogException(e);
        prompt.Error(QStringLiteral("数据库文件 ") + quoted + QStringLiteral(" 非法：\r\n") + QString::fromUtf8(e.what()));
        return false;
    }
}

QString TSqliteDataBase::CreateTableSQL(const char *table, const char *columns)
{
    // The table name also names the key column: CreateTableSQL("WebPage", ...) gives column
    // WebPageID.
    return QStringLiteral("CREATE TABLE [%1]([%1ID] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,%2);")
        .arg(QLatin1String(table), QString::fromUtf8(columns));
}

QStringList TSqliteDataBase::DropAndCreate(const std::vector<std::pair<const char *, QString>> &tables)
{
    QStringList lines;
    for (const auto &[name, create] : tables)
        lines << QStringLiteral("drop table if exists [%1];").arg(QLatin1String(name)) << create;
    return lines;
}

QString TSqliteDataBase::DBVersionTableSQL()
{
    return CreateTableSQL("DBVersion", "[Name] VARCHAR(20) NOT NULL,[MainVersion] INTEGER NOT NULL,"
                                       "[SubVersion] INTEGER NOT NULL,[UpdateDate] REAL NOT NULL");
}

QString TSqliteDataBase::VersionRowSQL(const QString &name, int mainVersion, int subVersion)
{
    // UpdateDate is the local time as a Julian day, which CheckDatabaseFile's ordering relies on
    // to find the newest row.
    return QStringLiteral("Insert Into [DBVersion]([Name],[MainVersion],[SubVersion],[UpdateDate]) "
                          "values('%1',%2,%3,julianday(datetime('now','localtime')));")
        .arg(name)
        .arg(mainVersion)
        .arg(subVersion);
}

void TSqliteDataBase::RemoveDatabaseFiles(const QString &fileName)
{
    // The database and its journal, WAL and shared-memory files are removed; results are ignored,
    // so absent files are not an error.
    QFile::remove(fileName);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(fileName + QLatin1String(suffix));
}

bool TSqliteDataBase::PrepareFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    // True means the file is already there; false means its folders now exist and the caller must
    // create it.
    if (info.exists())
        return true;
    MakeFolders(info.absolutePath());
    return false;
}

bool TSqliteDataBase::MakeEmptyFile(const QString &fileName)
{
    return CreateEmptyFile(fileName);
}

ESQLite3 TSqliteDataBase::CreateFailed(const QString &fileName)
{
    return ESQLite3::CreateMessage(QStringLiteral("数据库文件 \"%1\" 创建失败。").arg(fileName), 1);
}

} // namespace fw
