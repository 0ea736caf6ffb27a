/*
 * Wraps one SQLite/SQLCipher connection behind a recursive mutex. Open checks the database file
 * and its side files, creates the file private, keys it and tests the key. If a plain, unencrypted
 * file refuses the key, it is exported into an encrypted copy that replaces it. ExecSQL reuses
 * prepared statements from a small cache, while queries returning rows go through TSQLiteTable.
 * Nested transactions are counted, and the outermost one keeps the mutex locked from BEGIN to its
 * end. Backup writes page by page into a ".part" file, checks it and renames it over the target.
 */
#include "sqlite3/sqlite3_db.h"
#include "foundation/private_files.h"

#include "sqlite3/bind_params.h"
#include "sqlite3/chinese_collation.h"
#include "sqlite3/cipher_key.h"
#include "sqlite3/sqlite_table.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QFileInfo>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fw {

// ---------------------------------------------------------------------------------------------
// ESQLite3

ESQLite3::ESQLite3(const QString &text, int code, const QString &errorMessage)
    : std::runtime_error(text.toStdString()), FErrorCode(code), FErrorMessage(errorMessage)
{
}

// The three factories differ only in the what() text: code and message, code alone, or the message
// as given. The bare message is always stored alongside.
ESQLite3 ESQLite3::CreateCodeMessage(int code, const QString &message)
{
    return ESQLite3(QStringLiteral("SQLite3 Error %1 - %2").arg(code).arg(message), code, message);
}

ESQLite3 ESQLite3::CreateCode(int code)
{
    return ESQLite3(QStringLiteral("SQLite3 Error %1").arg(code), code, QString());
}

ESQLite3 ESQLite3::CreateMessage(const QString &message, int code)
{
    return ESQLite3(message, code, message);
}

// ---------------------------------------------------------------------------------------------
// Helpers

namespace detail {

// Values bind in vector order to parameters 1, 2, …; the first failure stops binding and returns
// its code, and extra values give SQLITE_RANGE. SQLITE_STATIC means SQLite keeps the pointer
// without copying, so params must outlive the statement's step.
int BindParams(sqlite3_stmt *statement, const TSqlParams &params)
{
    int index = 0;
    for (const TSqlValue &value : params) {
        ++index;
        int rc = SQLITE_OK;
        switch (value.Kind()) {
        case TSqlValue::TKind::Null: rc = sqlite3_bind_null(statement, index); break;
        case TSqlValue::TKind::Text:
            // constData() is never null, so an empty text binds as '' and not as NULL.
            rc = sqlite3_bind_text(statement, index, value.Text().constData(), static_cast<int>(value.Text().size()),
                                   SQLITE_STATIC);
            break;
        case TSqlValue::TKind::Integer: rc = sqlite3_bind_int64(statement, index, value.Integer()); break;
        case TSqlValue::TKind::Float: rc = sqlite3_bind_double(statement, index, value.Float()); break;
        }
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace detail

namespace {


// Extended codes keep the primary code in the low byte. For example, SQLITE_IOERR_READ is 266, and
// 266 & 0xff = 10 (SQLITE_IOERR), which is not a success.
bool IsSuccess(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_OK || primary == SQLITE_ROW || primary == SQLITE_DONE;
}

QString ErrorText(sqlite3 *handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

// Finalizes a statement when it goes out of scope.
struct TStatement {
    sqlite3_stmt *Handle = nullptr;
    // sqlite3_finalize on a null handle does nothing, so callers clear Handle once they have
    // finalized the statement or handed it on.
    ~TStatement() { sqlite3_finalize(Handle); }
};

// Steps the first statement of a text once on a raw handle; returns 0 or the SQLite code. With
// firstColumn, takes the first column of the first row as text (12, not found, without a row).
int RunOnce(sqlite3 *handle, const char *sql, const TSqlParams &params, QString *firstColumn = nullptr)
{
    TStatement st;
    int rc = sqlite3_prepare_v2(handle, sql, -1, &st.Handle, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    // Prepare succeeds with no statement when the text is empty or only whitespace or comments.
    if (!st.Handle)
        return SQLITE_MISUSE;
    rc = detail::BindParams(st.Handle, params);
    if (rc != SQLITE_OK)
        return rc;
    rc = sqlite3_step(st.Handle);
    // Only the first step runs; any further rows are ignored.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return rc;
    if (firstColumn) {
        if (rc == SQLITE_DONE)
            return SQLITE_NOTFOUND;
        *firstColumn = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.Handle, 0)));
    }
    // Finalize's own result is returned, and the handle is cleared so the destructor does not
    // finalize it a second time.
    rc = sqlite3_finalize(st.Handle);
    st.Handle = nullptr;
    return rc;
}

int ExecuteBound(sqlite3 *handle, const char *sql, const TSqlParams &params)
{
    return RunOnce(handle, sql, params);
}

int QueryText(sqlite3 *handle, const char *sql, QString &value)
{
    return RunOnce(handle, sql, {}, &value);
}

// SQLite creates a database file 0644 and gives its journal and log the mode of the database file:
// in the data folder the file is made first, empty and private, when it is to be created.
void MakePrivateDatabaseFile(const QString &fileName, int flags)
{
    // Names starting with ':' (such as ":memory:") and paths outside the private data folder are
    // left for SQLite to create.
    if ((flags & SQLITE_OPEN_CREATE) && !fileName.startsWith(u':') && IsPrivatePath(fileName))
        CreateEmptyFile(fileName);
}

} // namespace

int OpenDatabaseHandle(const QString &fileName, int flags, sqlite3 *&handle, QString &message)
{
    // The handle is null on every failure path, so callers never close a half-open handle.
    handle = nullptr;
    // The library has no way to refuse a link or a pipe: the files are looked at first.
    const QString file = (flags & SQLITE_OPEN_URI) && fileName.startsWith(QLatin1String("file:"))
                             ? QUrl(fileName).toLocalFile() : fileName;
    if (!file.startsWith(u':')) {
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            if (!CheckFileToOpen(file + QLatin1String(suffix), &message))
                return SQLITE_CANTOPEN;
    }
    MakePrivateDatabaseFile(fileName, flags);
    const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 often returns a handle even when it fails, and its error message is more
        // specific than the generic text for the code. sqlite3_close(nullptr) is harmless.
        message = handle ? ErrorText(handle) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(handle);
        handle = nullptr;
    }
    return rc;
}

namespace {

// Keys a handle and runs the key test; 0 or the SQLite code.
int KeyAndTest(sqlite3 *handle, const QByteArray &key)
{
    if (key.isEmpty())
        return ExecuteSimple(handle, QStringLiteral("PRAGMA SYNCHRONOUS=NORMAL;"));
    int rc = KeyDatabaseHandle(handle, key);
    if (rc == SQLITE_OK)
        rc = ExecuteSimple(handle, QStringLiteral("PRAGMA SYNCHRONOUS=NORMAL;"));
    return rc;
}

// Read-write, creating the file when it is missing, with the connection in serialized threading
// mode.
const int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;

void RemoveSideFiles(const QString &fileName)
{
    // Failed removals are ignored, since the side files are usually absent.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(fileName + QLatin1String(suffix));
}

// Moves from over to (replacing it) and makes the rename durable.
bool AtomicRename(const QString &from, const QString &to)
{
    // On POSIX, rename replaces the target in one step. The directory is then fsync'ed so the new
    // entry survives a crash; if the directory cannot be opened, the rename still counts as done.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    const int dir = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Opens a finished copy with the key and checks it against the source's table count.
void CheckCopy(const QString &fileName, const QByteArray &key, const QString &expectedTables)
{
    sqlite3 *copy = nullptr;
    QString message;
    // The copy is opened read-only, so the check never creates a file, and it goes through the
    // same link and pipe checks as any open.
    int rc = OpenDatabaseHandle(fileName, SQLITE_OPEN_READONLY, copy, message);
    if (rc != SQLITE_OK)
        throw ESQLite3::CreateCodeMessage(rc, message);
    QString check, tables;
    rc = KeyAndTest(copy, key);
    if (rc == SQLITE_OK)
        rc = QueryText(copy, "PRAGMA quick_check;", check);
    if (rc == SQLITE_OK)
        rc = QueryText(copy, "SELECT count(*) FROM sqlite_master;", tables);
    // The message is read before closing because the handle is gone afterwards.
    message = ErrorText(copy);
    sqlite3_close(copy);
    if (rc != SQLITE_OK)
        throw ESQLite3::CreateCodeMessage(rc, message);
    // quick_check's first row is "ok" only when it finds no damage. The table counts are compared
    // as text, for example "12" against "12".
    if (check != QLatin1String("ok") || tables != expectedTables)
        throw ESQLite3::CreateMessage(QStringLiteral("The copy %1 does not match its database").arg(fileName),
                                      SQLITE_CORRUPT);
    if (!key.isEmpty()) {
        QFile f(fileName);
        // A keyed SQLCipher file begins with its salt, so a copy starting with the plain SQLite
        // header was written without encryption.
        if (f.open(QIODevice::ReadOnly) && f.read(16).startsWith("SQLite format 3"))
            throw ESQLite3::CreateMessage(QStringLiteral("The copy %1 is not encrypted").arg(fileName), SQLITE_ERROR);
    }
}

} // namespace

int ExecuteSimple(sqlite3 *handle, const QString &sql)
{
    if (!handle)
        return SQLITE_MISUSE;
    // Through RunOnce, only the first statement of a text with several statements runs.
    return ExecuteBound(handle, sql.toUtf8().constData(), {});
}

int GetPragma(sqlite3 *handle, const QString &name, QString &value, const QString &schema)
{
    if (!handle)
        return SQLITE_MISUSE;
    QString prefix;
    QString bare = schema;
    if (bare.size() >= 2 && bare.startsWith(QLatin1Char('"')) && bare.endsWith(QLatin1Char('"')))
        bare = bare.mid(1, bare.size() - 2);
    if (!bare.isEmpty() && bare.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0)
        prefix = QLatin1Char('"') + QString(bare).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                 QLatin1String("\".");
    const QByteArray sql = (QLatin1String("PRAGMA ") + prefix + name + QLatin1Char(';')).toUtf8();
    return QueryText(handle, sql.constData(), value) == SQLITE_OK ? SQLITE_OK : SQLITE_NOTFOUND;
}

// ---------------------------------------------------------------------------------------------
// TSQLite3DB

TSQLite3DB::TSQLite3DB(const QString &databaseName, const QString &password, int busyTimeout)
    : FDatabaseName(databaseName), FPassword(password), FBusyTimeout(busyTimeout)
{
}

TSQLite3DB::~TSQLite3DB()
{
    try {
        // Close can throw, and a destructor must not let that escape.
        Close();
    } catch (...) {
    }
}

QString TSQLite3DB::SQLiteVersion()
{
    return QString::fromLatin1(sqlite3_libversion());
}

bool TSQLite3DB::Connected() const
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    return FHandle != nullptr;
}

void TSQLite3DB::RequireOpen() const
{
    // This takes no lock; every caller already holds FMutex.
    if (!FHandle)
        throw ESQLite3::CreateMessage(QStringLiteral("Cannot perform this operation on a closed database"));
}

void TSQLite3DB::SetDatabaseName(const QString &name)
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    // The name can only change while closed; the next Open uses it.
    if (FHandle)
        throw ESQLite3::CreateMessage(QStringLiteral("Cannot perform this operation on an open database"));
    FDatabaseName = name;
}

void TSQLite3DB::SetPassword(const QString &password)
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    // When open, the live file is rekeyed first; FPassword only changes if the rekey succeeds,
    // because Check throws otherwise. When closed, the password is only stored for the next Open.
    if (FHandle) {
        const QByteArray key = password.toUtf8();
        Check(sqlite3_rekey(FHandle, key.constData(), static_cast<int>(key.size())));
    }
    FPassword = password;
}

void TSQLite3DB::SetBusyTimeout(int milliseconds)
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    // An unchanged value returns even when closed. Any other value requires an open handle and
    // throws on a closed database.
    if (milliseconds == FBusyTimeout)
        return;
    RequireOpen();
    Check(sqlite3_busy_timeout(FHandle, milliseconds));
    FBusyTimeout = milliseconds;
}

void TSQLite3DB::Check(int resultCode)
{
    if (resultCode == SQLITE_OK)
        return;
    std::lock_guard<std::recursive_mutex> g(FMutex);
    // With a handle, the message comes from the connection's last error; without one, only the
    // code is given.
    if (FHandle)
        throw ESQLite3::CreateCodeMessage(resultCode, ErrorText(FHandle));
    throw ESQLite3::CreateCode(resultCode);
}

void TSQLite3DB::RaiseError(const QString &text, const QString &sql)
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    // Closed, or no error recorded: code 0 and "No message". The text reads, for example, `Could
    // not prepare SQL statement "sql" : message`.
    const int code = FHandle ? sqlite3_errcode(FHandle) : 0;
    const QString message = code != 0 ? ErrorText(FHandle) : QStringLiteral("No message");
    throw ESQLite3::CreateMessage(text + QLatin1String(" \"") + sql + QLatin1String("\" : ") + message, code);
}

void TSQLite3DB::Open()
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    if (FHandle)
        return;
    // Rejects names made only of spaces and control characters (all at most U+0020). An empty name
    // passes, and SQLite then opens a private temporary database.
    if (!FDatabaseName.isEmpty() &&
        std::all_of(FDatabaseName.cbegin(), FDatabaseName.cend(), [](QChar c) { return c.unicode() <= 32; }))
        throw ESQLite3::CreateMessage(QStringLiteral("Invalid DatabaseName"));
    // true allows one attempt to encrypt a plain file that the key does not open.
    OpenKeyed(true);
}

void TSQLite3DB::OpenKeyed(bool allowEncrypt)
{
    sqlite3 *h = nullptr;
    QString message;
    int rc = OpenDatabaseHandle(FDatabaseName, kOpenFlags, h, message);
    if (rc != SQLITE_OK) {
        // Any SQLITE_CANTOPEN, extended codes included, is reported with the absolute path.
        if ((rc & 0xff) == SQLITE_CANTOPEN)
            throw ESQLite3::CreateCodeMessage(
                rc, QStringLiteral("Cannot open file %1").arg(QFileInfo(FDatabaseName).absoluteFilePath()));
        throw ESQLite3::CreateCodeMessage(rc, message);
    }
    // The busy timeout is set before keying so that the key test waits on locks instead of failing
    // at once.
    if (FBusyTimeout != 0)
        sqlite3_busy_timeout(h, FBusyTimeout);
    if (!FPassword.isEmpty()) {
        rc = KeyAndTest(h, FPassword.toUtf8());
        if (rc != SQLITE_OK) {
            message = ErrorText(h);
            sqlite3_close(h);
            // The failed handle is already closed here. Only SQLITE_NOTADB leads to trying the
            // file as a plain database. The nested OpenKeyed gets false, so a second refusal
            // throws instead of recursing again.
            if (rc == SQLITE_NOTADB && allowEncrypt) {
                QString journalMode;
                if (EncryptPlainFile(journalMode)) {
                    OpenKeyed(false);
                    // EncryptPlainFile reports the plain file's journal mode, and WAL is set again
                    // on the encrypted file through the newly stored FHandle.
                    if (journalMode == QLatin1String("wal"))
                        Check(ExecuteSimple(FHandle, QStringLiteral("PRAGMA journal_mode=WAL;")));
                    return;
                }
            }
            throw ESQLite3::CreateCodeMessage(rc, message);
        }
    }
    // Every connection gets in-memory temp storage and both Chinese collations; if either fails,
    // the handle is closed and nothing is published.
    rc = ExecuteSimple(h, QStringLiteral("PRAGMA temp_store = MEMORY;"));
    if (rc == SQLITE_OK)
        rc = RegisterChineseCollations(h);
    if (rc != SQLITE_OK) {
        message = ErrorText(h);
        sqlite3_close(h);
        throw ESQLite3::CreateCodeMessage(rc, message);
    }
    // FHandle is only set after every step has succeeded, and the transaction state starts clean.
    FHandle = h;
    FTransactionCount = 0;
    FTransactionFailed = false;
}

// A file that the key does not open may be a plain database: copy it into a keyed file with
// sqlcipher_export, check the copy and put it in place of the plain file. False when the file is
// not a plain database either.
bool TSQLite3DB::EncryptPlainFile(QString &journalMode)
{
    sqlite3 *plain = nullptr;
    QString message, tables;
    if (OpenDatabaseHandle(FDatabaseName, kOpenFlags, plain, message) != SQLITE_OK)   // CREATE lets ATTACH make the copy
        return false;
    if (FBusyTimeout != 0)
        sqlite3_busy_timeout(plain, FBusyTimeout);
    // The table count fails when the file is not a plain database either, and false then lets
    // OpenKeyed throw the original error. The count is kept to check the copy.
    if (QueryText(plain, "SELECT count(*) FROM sqlite_master;", tables) != SQLITE_OK) {
        sqlite3_close(plain);
        return false;
    }

    const QString temp = FDatabaseName + QLatin1String(".encrypting");
    // Leftovers of an earlier attempt are removed so ATTACH starts from no file.
    QFile::remove(temp);
    RemoveSideFiles(temp);
    QString userVersion;
    journalMode.clear();
    int rc = SQLITE_OK;
    bool attached = false;
    if (GetPragma(plain, QStringLiteral("journal_mode"), journalMode) == SQLITE_OK &&
        journalMode == QLatin1String("wal"))
        rc = ExecuteSimple(plain, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
    if (rc == SQLITE_OK)
        rc = QueryText(plain, "PRAGMA user_version;", userVersion);
    if (rc == SQLITE_OK) {
        MakePrivateDatabaseFile(temp, kOpenFlags);
        // The path and the key are bound as parameters, so neither needs quoting. Utf8 binds the
        // password bytes unchanged.
        rc = ExecuteBound(plain, "ATTACH DATABASE ?1 AS fw_encrypted KEY ?2;",
                          {TSqlValue(QFileInfo(temp).absoluteFilePath()), TSqlValue::Utf8(FPassword.toUtf8())});
        attached = rc == SQLITE_OK;
    }
    if (rc == SQLITE_OK)
        rc = ExecuteSimple(plain, QStringLiteral("SELECT sqlcipher_export('fw_encrypted');"));
    if (rc == SQLITE_OK)
        rc = ExecuteSimple(plain, QStringLiteral("PRAGMA fw_encrypted.user_version = %1;").arg(userVersion.toLongLong()));
    if (rc != SQLITE_OK)
        message = ErrorText(plain);
    if (attached) {
        // Detach runs even after a failure so the plain connection can close. Its own failure is
        // only reported when nothing failed before it.
        const int detach = ExecuteSimple(plain, QStringLiteral("DETACH DATABASE fw_encrypted;"));
        if (rc == SQLITE_OK && detach != SQLITE_OK) {
            rc = detach;
            message = ErrorText(plain);
        }
    }
    // The plain file must be fully closed before it is replaced; a busy close means something
    // still holds it.
    if (rc == SQLITE_OK && sqlite3_close(plain) != SQLITE_OK) {
        rc = SQLITE_BUSY;
        message = QStringLiteral("the plain database is still in use");
    }
    if (rc != SQLITE_OK) {
        // close_v2 lets SQLite close the handle once any outstanding statements are finished,
        // instead of leaving it open.
        sqlite3_close_v2(plain);
        QFile::remove(temp);
        RemoveSideFiles(temp);
        throw ESQLite3::CreateCodeMessage(rc, QStringLiteral("Encrypting %1 failed: %2").arg(FDatabaseName, message));
    }
    try {
        CheckCopy(temp, FPassword.toUtf8(), tables);
    } catch (...) {
        QFile::remove(temp);
        RemoveSideFiles(temp);
        throw;
    }
    // The plain connection is closed and its WAL folded in: old side files must not be applied to
    // the encrypted file.
    RemoveSideFiles(FDatabaseName);
    // The original file has no side files left at this point, and a failed rename leaves it as it
    // was.
    if (!AtomicRename(temp, FDatabaseName)) {
        QFile::remove(temp);
        throw ESQLite3::CreateMessage(QStringLiteral("Cannot replace %1 by its encrypted copy").arg(FDatabaseName),
                                      SQLITE_CANTOPEN);
    }
    return true;
}

void TSQLite3DB::Close()
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    if (!FHandle)
        return;
    // Cached statements are finalized first because sqlite3_close refuses a connection with
    // unfinalized statements.
    FinalizeCached();
    sqlite3 *h = FHandle;
    // The handle is cleared before closing, so the object counts as closed even when closing
    // throws.
    FHandle = nullptr;
    if (FTransactionCount > 0) {
        FTransactionCount = 0;
        FMutex.unlock();   // the lock the open transaction held
    }
    FTransactionFailed = false;
    const int rc = sqlite3_close(h);
    if (rc != SQLITE_OK) {
        const QString message = ErrorText(h);
        // close_v2 leaves the handle to SQLite to close later; the error from the first close is
        // still thrown.
        sqlite3_close_v2(h);
        throw ESQLite3::CreateCodeMessage(rc, message);
    }
}

// ---------------------------------------------------------------------------------------------
// Transactions

void TSQLite3DB::BeginTransaction(int kind)
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    // Only the outermost Begin issues BEGIN. Kinds 0, 1 and 2 give DEFERRED, IMMEDIATE and
    // EXCLUSIVE, and any other value gives DEFERRED; for example, kind 5 gives DEFERRED.
    if (FTransactionCount == 0) {
        RequireOpen();
        static const char *const kinds[] = {"DEFERRED", "IMMEDIATE", "EXCLUSIVE"};
        const char *word = kinds[kind >= 0 && kind <= 2 ? kind : 0];
        Check(ExecuteSimple(FHandle, QStringLiteral("BEGIN %1 TRANSACTION;").arg(QLatin1String(word))));
        // This lock is only taken after BEGIN succeeds. If Check throws, there is no extra lock
        // and the count stays 0.
        FMutex.lock();   // held by this thread until the outermost Commit or Rollback
        FTransactionFailed = false;
    }
    ++FTransactionCount;
}

void TSQLite3DB::EndTransaction(bool commit)
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    if (FTransactionCount == 0)
        return;
    // Inner ends only count down. An inner Rollback marks the whole transaction, so Begin, Begin,
    // Rollback, Commit issues ROLLBACK at the Commit, releases the lock and then throws
    // SQLITE_ABORT.
    if (FTransactionCount > 1) {
        --FTransactionCount;
        if (!commit)
            FTransactionFailed = true;
        return;
    }
    RequireOpen();
    const bool rollBack = !commit || FTransactionFailed;
    int rc = SQLITE_OK;
    if (!rollBack)
        rc = ExecuteSimple(FHandle, QStringLiteral("COMMIT TRANSACTION;"));
    else if (!sqlite3_get_autocommit(FHandle))   // SQLite may have rolled back already
        rc = ExecuteSimple(FHandle, QStringLiteral("ROLLBACK TRANSACTION;"));
    Check(rc);   // a failing end leaves the transaction open for the caller's Rollback
    FTransactionCount = 0;
    // This pairs with the lock taken in BeginTransaction; the guard releases its own lock on
    // return.
    FMutex.unlock();
    if (commit && FTransactionFailed) {
        FTransactionFailed = false;
        throw ESQLite3::CreateMessage(QStringLiteral("Transaction rolled back: an inner transaction failed"),
                                      SQLITE_ABORT);
    }
    FTransactionFailed = false;
}

void TSQLite3DB::Commit()
{
    EndTransaction(true);
}

void TSQLite3DB::Rollback()
{
    EndTransaction(false);
}

bool TSQLite3DB::InTransaction() const
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    return FTransactionCount > 0;
}

int TSQLite3DB::TransactionCount() const
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    return FTransactionCount;
}

// ---------------------------------------------------------------------------------------------
// Per-database lock

void TSQLite3DB::SetLockName(const QString &name)
{
    if (name == FLockName)
        return;
    FLockName = name;
    // An empty name drops the lock section, which makes Lock and Unlock do nothing. A change from
    // one non-empty name to another keeps the existing mutex. This method does not take FMutex.
    if (name.isEmpty())
        FLockSection.reset();
    else if (!FLockSection)
        FLockSection = std::make_unique<std::recursive_mutex>();
}

void TSQLite3DB::Lock()
{
    // Lock and Unlock must pair on the same thread; with no lock name, both do nothing.
    if (FLockSection)
        FLockSection->lock();
}

void TSQLite3DB::Unlock()
{
    if (FLockSection)
        FLockSection->unlock();
}

// ---------------------------------------------------------------------------------------------
// Statements and queries

void TSQLite3DB::ExecSQL(const QString &sql, const TSqlParams &params)
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    RequireOpen();
    const QByteArray text = sql.toUtf8();
    TStatement st;
    // The statement is taken out of the cache, so only one caller holds it. If anything below
    // throws, TStatement finalizes it, so a failing statement never goes back into the cache.
    st.Handle = TakeCached(text);
    if (!st.Handle) {
        const int rc = sqlite3_prepare_v2(FHandle, text.constData(), -1, &st.Handle, nullptr);
        if (!IsSuccess(rc))
            throw ESQLite3::CreateCodeMessage(rc, ErrorText(FHandle));
        // Empty or comment-only text prepares to no statement.
        if (!st.Handle)
            RaiseError(QStringLiteral("Could not prepare SQL statement"), sql);
    }
    Check(detail::BindParams(st.Handle, params));
    // Exactly one step runs: rows are ignored, and only the first statement of the text is
    // executed.
    const int rc = sqlite3_step(st.Handle);
    if (!IsSuccess(rc))
        throw ESQLite3::CreateCodeMessage(rc, ErrorText(FHandle));
    sqlite3_reset(st.Handle);
    // The statement is reset and its bindings cleared before caching, so the next use starts
    // fresh. That use must bind all its parameters again, because the cleared ones read as NULL.
    sqlite3_clear_bindings(st.Handle);
    PutCached(text, st.Handle);
    st.Handle = nullptr;
}

sqlite3_stmt *TSQLite3DB::TakeCached(const QByteArray &sql)
{
    // Entries are matched on the exact UTF-8 text, so texts differing only in spacing are cached
    // separately.
    for (auto it = FCache.begin(); it != FCache.end(); ++it) {
        if (it->first == sql) {
            sqlite3_stmt *statement = it->second;
            FCache.erase(it);
            return statement;
        }
    }
    return nullptr;
}

void TSQLite3DB::PutCached(const QByteArray &sql, sqlite3_stmt *statement)
{
    constexpr size_t kCacheSize = 16;
    // The cache keeps at most 16 statements, newest first. Putting a 17th finalizes the one at the
    // back, which is the one put longest ago.
    if (FCache.size() >= kCacheSize) {
        sqlite3_finalize(FCache.back().second);
        FCache.pop_back();
    }
    FCache.insert(FCache.begin(), {sql, statement});
}

void TSQLite3DB::FinalizeCached()
{
    for (auto &entry : FCache)
        sqlite3_finalize(entry.second);
    FCache.clear();
}

std::int64_t TSQLite3DB::Changes()
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    RequireOpen();
    // This is the number of rows changed by the most recent finished INSERT, UPDATE or DELETE on
    // this connection.
    return sqlite3_changes(FHandle);
}

std::int64_t TSQLite3DB::LastInsertRowId()
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    RequireOpen();
    return sqlite3_last_insert_rowid(FHandle);
}

std::unique_ptr<TSQLiteTable> TSQLite3DB::GetTable(const QString &sql, const TSqlParams &params)
{
    return std::make_unique<TSQLiteTable>(*this, sql, params);
}

std::unique_ptr<TSQLiteTable> TSQLite3DB::GetTableLocked(const QString &sql, const TSqlParams &params)
{
    // The per-database lock is released both on success and when GetTable throws. The table is
    // returned after the lock is released.
    Lock();
    try {
        auto table = GetTable(sql, params);
        Unlock();
        return table;
    } catch (...) {
        Unlock();
        throw;
    }
}

namespace {
// The first column of the first row, or 0 / 0.0 / "" when no row came back.
std::int64_t FirstInteger(const TSQLiteTable &t) { return t.Count() > 0 ? t.FieldAsInteger(0) : 0; }
double FirstFloat(const TSQLiteTable &t) { return t.Count() > 0 ? t.FieldAsDouble(0) : 0.0; }
QString FirstString(const TSQLiteTable &t) { return t.Count() > 0 ? t.FieldAsString(0) : QString(); }
} // namespace

std::int64_t TSQLite3DB::GetInt64(const QString &sql, const TSqlParams &params) { return FirstInteger(*GetTable(sql, params)); }
double TSQLite3DB::GetFloat(const QString &sql, const TSqlParams &params) { return FirstFloat(*GetTable(sql, params)); }
QString TSQLite3DB::GetString(const QString &sql, const TSqlParams &params) { return FirstString(*GetTable(sql, params)); }
std::int64_t TSQLite3DB::GetInt64Locked(const QString &sql, const TSqlParams &params)
{
    return FirstInteger(*GetTableLocked(sql, params));
}
double TSQLite3DB::GetFloatLocked(const QString &sql, const TSqlParams &params) { return FirstFloat(*GetTableLocked(sql, params)); }
QString TSQLite3DB::GetStringLocked(const QString &sql, const TSqlParams &params)
{
    return FirstString(*GetTableLocked(sql, params));
}

// ---------------------------------------------------------------------------------------------
// Maintenance

void TSQLite3DB::SetWALMode(bool on)
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    RequireOpen();
    Check(ExecuteSimple(FHandle, on ? QStringLiteral("PRAGMA journal_mode=WAL;") : QStringLiteral("PRAGMA journal_mode=DELETE;")));
}

QString TSQLite3DB::GetJournalMode()
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    RequireOpen();
    QString mode;
    // GetPragma turns every failure into SQLITE_NOTFOUND, so this throws with code 12.
    Check(GetPragma(FHandle, QStringLiteral("journal_mode"), mode));
    return mode;
}

void TSQLite3DB::Vacuum()
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    RequireOpen();
    Check(ExecuteSimple(FHandle, QStringLiteral("VACUUM;")));
}

// The connection's mutex is held for the whole backup. The target file is only touched by the
// final rename of the checked ".part" copy.
void TSQLite3DB::Backup(const QString &fileName, const TBackupProgress &progress, int pagesPerStep,
                        int sleepMilliseconds)
{
    std::lock_guard<std::recursive_mutex> g(FMutex);
    RequireOpen();
    QString tables;
    Check(QueryText(FHandle, "SELECT count(*) FROM sqlite_master;", tables));

    const QString temp = fileName + QLatin1String(".part");
    QFile::remove(temp);
    RemoveSideFiles(temp);
    sqlite3 *dest = nullptr;
    QString message;
    int rc = OpenDatabaseHandle(temp, kOpenFlags, dest, message);
    if (rc != SQLITE_OK)
        throw ESQLite3::CreateCodeMessage(rc, message);

    const QByteArray key = FPassword.toUtf8();
    if (!key.isEmpty())
        rc = KeyDatabaseHandle(dest, key);   // before any page is written
    if (rc == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(dest, "main", FHandle, "main");
        if (!backup) {
            rc = sqlite3_errcode(dest);
        } else {
            for (;;) {
                // Busy and locked steps are retried after the sleep, and so is each successful
                // step. For example, 1000 pages at 100 per step report (1000, 900) after the first
                // step and end with SQLITE_DONE. A negative pagesPerStep copies everything in one
                // step.
                rc = sqlite3_backup_step(backup, pagesPerStep);
                if (progress)
                    progress(sqlite3_backup_pagecount(backup), sqlite3_backup_remaining(backup));
                if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                    break;
                sqlite3_sleep(sleepMilliseconds);
            }
            const int finish = sqlite3_backup_finish(backup);
            // The finish result counts only when the steps reached SQLITE_DONE; otherwise the
            // step's error is kept.
            rc = rc == SQLITE_DONE ? finish : rc;
        }
    }
    if (rc != SQLITE_OK)
        message = ErrorText(dest);
    // A failed close is only reported when nothing failed before it; close_v2 then leaves the
    // handle to SQLite to close later.
    if (sqlite3_close(dest) != SQLITE_OK && rc == SQLITE_OK) {
        rc = SQLITE_BUSY;
        message = QStringLiteral("the copy is still in use");
        sqlite3_close_v2(dest);
    }
    try {
        if (rc != SQLITE_OK)
            throw ESQLite3::CreateCodeMessage(rc, message);
        CheckCopy(temp, key, tables);
        if (!AtomicRename(temp, fileName))
            throw ESQLite3::CreateMessage(QStringLiteral("Cannot create file %1").arg(QFileInfo(fileName).absoluteFilePath()),
                                          SQLITE_CANTOPEN);
    } catch (...) {
        // Any failure removes the partial copy and its side files, leaving fileName as it was.
        QFile::remove(temp);
        RemoveSideFiles(temp);
        throw;
    }
}

} // namespace fw
