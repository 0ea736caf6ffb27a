// The plug-in "SQLite数据库": the database name is an SQLite (or SQLCipher) file, opened read-only,
// keyed with the password when there is one. Query runs one read-only statement and joins its rows;
// the answer is kept, so that the repeat with a larger buffer does not run the statement again.

#include "plugins/fenwick_plugin.h"

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <string>

extern const unsigned char kSqliteSourceIcon[];
extern const int kSqliteSourceIconSize;

namespace {

// The state of the one data source this library serves. LastSql, LastFieldSep and LastRowSep key
// the cached LastAnswer, which is valid only while HasAnswer is set.
struct TSource {
    std::string Database;
    std::string Password;
    sqlite3 *Db = nullptr;
    std::string LastSql, LastFieldSep, LastRowSep, LastAnswer;
    bool HasAnswer = false;

    void Close()
    {
        // sqlite3_close accepts a null handle, so Close is also used on a source that never
        // connected.
        sqlite3_close(Db);
        Db = nullptr;
        // The cached answer belongs to the closed connection and must not be served after a
        // reconnect.
        HasAnswer = false;
    }
};

// The single instance passed back as self through the interface table.
TSource gSource;

TSource &Of(void *self)
{
    return *static_cast<TSource *>(self);
}

const char *GetCaption(void *)
{
    return "SQLite数据库";
}

void Initialize(void *) {}

// Only the database path and password are kept; a null text becomes empty.
void SetConnection(void *self, const char *, const char *database, const char *, const char *password, const char *)
{
    Of(self).Database = database ? database : "";
    Of(self).Password = password ? password : "";
}

void Connect(void *self)
{
    TSource &s = Of(self);
    // Any earlier connection is closed first, so a failed Connect leaves the source disconnected
    // rather than on the old database.
    s.Close();
    if (s.Database.empty())
        return;
    sqlite3 *db = nullptr;
    // The file is opened read-only and never created.
    int rc = sqlite3_open_v2(s.Database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK && !s.Password.empty())
        rc = sqlite3_key(db, s.Password.data(), int(s.Password.size()));
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand out a handle even when it fails, so it is closed on every
        // failure path.
        sqlite3_close(db);
        return;
    }
    s.Db = db;
}

void Finalize(void *self)
{
    Of(self).Close();
}

// The rows of one read-only statement; false when it is not one or fails.
bool Run(sqlite3 *db, const char *sql, const char *fieldSep, const char *rowSep, std::string &answer)
{
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    // Text that holds no statement, such as only a comment or spaces, prepares with a null
    // statement and is refused.
    if (sqlite3_prepare_v2(db, sql, -1, &st, &tail) != SQLITE_OK || !st)
        return false;
    // Only statements that do not write are run. The loop below then allows only spaces,
    // semicolons and line breaks after the first statement.
    bool ok = sqlite3_stmt_readonly(st) != 0;
    for (const char *t = tail; ok && t && *t; ++t)   // one statement only
        ok = *t == ' ' || *t == ';' || *t == '\n' || *t == '\r' || *t == '\t';
    answer.clear();
    int rc = SQLITE_ROW;
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int n = sqlite3_column_count(st);
        // Rows (1,"a") and (2,"b") with "," and "|" give "1,a|2,b|": fields are joined, and a row
        // separator follows every row, including the last.
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                answer += fieldSep;
            // A NULL column gives no text and leaves an empty field.
            if (const unsigned char *text = sqlite3_column_text(st, i))
                answer.append(reinterpret_cast<const char *>(text), size_t(sqlite3_column_bytes(st, i)));
        }
        answer += rowSep;
    }
    // Success requires the steps to end at SQLITE_DONE; an error mid-way discards the answer.
    ok = ok && rc == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
}

int32_t Query(void *self, const char *sql, const char *fieldSep, const char *rowSep, char *buffer, int32_t bufferSize)
{
    TSource &s = Of(self);
    if (!s.Db || !sql || !fieldSep || !rowSep || !buffer || bufferSize <= 0)
        return 0;
    // The statement runs again only when the SQL or either separator differs from the cached call.
    // The repeat with a larger buffer is therefore served from the cache.
    if (!s.HasAnswer || s.LastSql != sql || s.LastFieldSep != fieldSep || s.LastRowSep != rowSep) {
        s.HasAnswer = false;
        if (!Run(s.Db, sql, fieldSep, rowSep, s.LastAnswer))
            return 0;
        s.LastSql = sql;
        s.LastFieldSep = fieldSep;
        s.LastRowSep = rowSep;
        s.HasAnswer = true;
    }
    // The size counts the terminating zero byte.
    const size_t needed = s.LastAnswer.size() + 1;
    if (needed > size_t(INT32_MAX))
        return 0;
    // When the buffer is too small, the marker is copied, cut to the buffer and zero-terminated,
    // and the needed size is returned. An answer of 2,000,000 bytes in a 1,048,576-byte buffer
    // returns 2,000,001, and the next call with that size copies from the cache.
    if (needed > size_t(bufferSize)) {
        static const char marker[] = FW_PLUGIN_BUFFER_TOO_SMALL;
        const size_t n = sizeof marker <= size_t(bufferSize) ? sizeof marker : size_t(bufferSize);
        std::memcpy(buffer, marker, n);
        buffer[n - 1] = '\0';
        return int32_t(needed);
    }
    std::memcpy(buffer, s.LastAnswer.c_str(), needed);
    return int32_t(needed);
}

uint8_t IsConnected(void *self)
{
    return Of(self).Db != nullptr;
}

int32_t GetIcon(void *, const unsigned char **data)
{
    *data = kSqliteSourceIcon;
    return kSqliteSourceIconSize;
}

void Release(void *) {}

// The field order must follow FwDataSource; the library's one TSource is the self pointer passed
// back to each function.
const FwDataSource kTable = {FW_PLUGIN_ABI_VERSION, sizeof(FwDataSource), &gSource, GetCaption, Initialize,
                             SetConnection, Connect, Finalize, Query, IsConnected, GetIcon, Release};

} // namespace

// Exported with default visibility so the host can find it by name after loading the library.
extern "C" __attribute__((visibility("default"))) const FwDataSource *GetPlugin(void)
{
    return &kTable;
}
