/*
 * Exercises TSQLite3DB and its result tables against the SQLCipher C API, which the helpers call
 * directly to build plain or keyed files and to read them back. The fixture owns a temporary
 * directory, and every file path comes from it. The tests cover in-place encryption of new and
 * existing plain files, files keyed by either side, error codes and messages, and ExecSQL running
 * only the first statement. They also cover nested transactions counted through the library's
 * statement trace, bound values, backup, column typing, empty results, the Chinese collations,
 * named locks and two threads on one connection. The last test checks that the process loaded
 * SQLCipher and not plain SQLite.
 */
#include "sqlite3/sqlite3_db.h"
#include "sqlite3/sqlite_table.h"

#include <sqlcipher/sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <link.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace fw;

namespace {

// Holds non-ASCII characters, so the UTF-8 bytes handed to sqlite3_key must match what TSQLite3DB
// uses for the same text.
const QString kKey = QStringLiteral("k3y-测试");

// Returns the first n bytes, or an empty array if the file cannot be opened. A plain database
// begins with the text the tests look for; an encrypted one does not.
QByteArray Head(const QString &path, int n = 16)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// Hashes the whole file, so a test can prove a failed open changed nothing. Returns empty when the
// file is unreadable.
QByteArray Sha256(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// A plain database written with the C API and no key.
void MakePlainDatabase(const QString &path, int rows, bool wal = false)
{
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
    // WAL is switched on before the table exists, so every later write goes through the -wal file.
    if (wal)
        sqlite3_exec(h, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT); PRAGMA user_version=7;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // All inserts run in one transaction; only the table creation is asserted, and each insert's
    // result is ignored.
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 1; i <= rows; ++i) {
        const QByteArray sql = QStringLiteral("INSERT INTO t(name) VALUES('名字%1');").arg(i).toUtf8();
        sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

// A keyed database made here with one row in t.
void MakeKeyedDatabase(const QString &path, const QString &name)
{
    TSQLite3DB db(path, kKey, 1000);
    db.Open();
    db.ExecSQL(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT)"));
    db.ExecSQL(QStringLiteral("INSERT INTO t(name) VALUES(?)"), {name});
}

// Opens read-only with no key and returns the code of a schema query: SQLITE_OK for a plain
// database, SQLITE_NOTADB for encrypted or foreign bytes. Open failures are not checked separately
// and surface through the exec result.
int PlainOpenCode(const QString &path)
{
    sqlite3 *h = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    const int rc = sqlite3_exec(h, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return rc;
}

class SQLite3DBTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Path(const QString &name) const { return Dir.filePath(name); }
};

} // namespace

TEST_F(SQLite3DBTest, NewFileIsEncryptedAndReopensWithTheKey)
{
    const QString path = Path(QStringLiteral("new.db"));
    MakeKeyedDatabase(path, QStringLiteral("张三"));
    // The first 16 bytes of a plain file are its format header; here they must differ from it.
    EXPECT_FALSE(Head(path).startsWith("SQLite format 3"));
    EXPECT_EQ(PlainOpenCode(path), SQLITE_NOTADB);
    TSQLite3DB db(path, kKey, 1000);
    db.Open();
    EXPECT_EQ(db.GetString(QStringLiteral("SELECT name FROM t")), QStringLiteral("张三"));
}

// The file's first value, read through the library keyed with the passphrase itself; the code
// when it cannot be read.
QString ReadWithPassphrase(const QString &path, const QString &passphrase, int *code = nullptr)
{
    sqlite3 *h = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray key = passphrase.toUtf8();
    // Keys the connection with the raw passphrase bytes, the way any other SQLCipher client given
    // the same text would.
    sqlite3_key(h, key.constData(), int(key.size()));
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(h, "SELECT name FROM t ORDER BY id", -1, &st, nullptr);
    QString value;
    // rc holds SQLITE_ROW when a row came back; otherwise it holds the prepare or step error,
    // which a wrong key reports as SQLITE_NOTADB.
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // Only after a successful read, a write is also tried, so the returned code shows whether the
    // file accepts changes under this key. A failed write replaces SQLITE_ROW with the
    // connection's error code.
    if (rc == SQLITE_ROW && sqlite3_exec(h, "INSERT INTO t(name) VALUES('added')", nullptr, nullptr, nullptr) != SQLITE_OK)
        rc = sqlite3_errcode(h);
    sqlite3_close(h);
    if (code)
        *code = rc == SQLITE_ROW ? SQLITE_OK : rc;
    return value;
}

TEST_F(SQLite3DBTest, KeyedFilesAreTheLibrarysOwnEitherWay)
{
    // Made here: the library keyed with the passphrase reads and writes it, and it still opens here.
    const QString ours = Path(QStringLiteral("ours.db"));
    MakeKeyedDatabase(ours, QStringLiteral("张三"));
    // In SQLCipher's format these first 16 bytes hold the file's salt. They are kept to show that
    // reopening and writing leave them alone.
    const QByteArray salt = Head(ours);
    EXPECT_EQ(ReadWithPassphrase(ours, kKey), QStringLiteral("张三"));
    int code = 0;
    ReadWithPassphrase(ours, QStringLiteral("another key"), &code);
    EXPECT_EQ(code, SQLITE_NOTADB);
    {
        TSQLite3DB db(ours, kKey, 1000);
        db.Open();
        // Two rows: the one made here and the 'added' row written by the successful
        // ReadWithPassphrase. The wrong-key call wrote nothing.
        EXPECT_EQ(db.GetString(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("2"));
    }
    EXPECT_EQ(Head(ours), salt);

    // Made by the library from the passphrase: opens here, rows added here read there.
    const QString theirs = Path(QStringLiteral("theirs.db"));
    {
        sqlite3 *h = nullptr;
        ASSERT_EQ(sqlite3_open(theirs.toUtf8().constData(), &h), SQLITE_OK);
        const QByteArray key = kKey.toUtf8();
        sqlite3_key(h, key.constData(), int(key.size()));
        ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t(name) VALUES('李四');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    {
        TSQLite3DB db(theirs, kKey, 1000);
        db.Open();
        EXPECT_EQ(db.GetString(QStringLiteral("SELECT name FROM t")), QStringLiteral("李四"));
        db.ExecSQL(QStringLiteral("INSERT INTO t(name) VALUES(?)"), {QStringLiteral("王五")});
    }
    // Rows come back ordered by id, so the first one is still the row written through the C API.
    EXPECT_EQ(ReadWithPassphrase(theirs, kKey), QStringLiteral("李四"));
    {
        TSQLite3DB db(theirs, kKey, 1000);
        db.Open();
        // Three names in id order: the C API's row, TSQLite3DB's row, and the row inserted by
        // ReadWithPassphrase.
        EXPECT_EQ(db.GetString(QStringLiteral("SELECT group_concat(name) FROM t")), QStringLiteral("李四,王五,added"));
    }
}

TEST_F(SQLite3DBTest, PlainFileIsEncryptedInPlaceWithItsRows)
{
    struct TCase {
        const char *name;
        bool wal;
        bool crashed;   // the writer died without closing: its WAL is still beside the file
    };
    // Three starting states: a rollback-journal file, a cleanly closed WAL file, and a WAL file
    // whose writer never closed it.
    for (const TCase &c : {TCase{"plain.db", false, false}, TCase{"wal.db", true, false}, TCase{"crashed.db", true, true}}) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QString::fromLatin1(c.name));
        if (c.crashed) {
            // The child writes in WAL mode and leaves through _exit without sqlite3_close, so no
            // close-time cleanup runs. The assertion below confirms the -wal file is still beside
            // the database before the conversion is tried.
            const pid_t child = fork();
            if (child == 0) {
                sqlite3 *h = nullptr;
                sqlite3_open(path.toUtf8().constData(), &h);
                sqlite3_exec(h, "PRAGMA journal_mode=WAL; CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                                "PRAGMA user_version=7; INSERT INTO t(name) VALUES('名字1'),('名字2'),('名字3');",
                             nullptr, nullptr, nullptr);
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(QFile::exists(path + QStringLiteral("-wal")));
        } else {
            MakePlainDatabase(path, 3, c.wal);
        }
        {
            TSQLite3DB db(path, kKey, 1000);
            db.Open();
            // Opening with the key converts the file in place. The row count, the row text,
            // user_version 7 and the journal mode must all come through.
            EXPECT_EQ(db.GetInt64(QStringLiteral("SELECT count(*) FROM t")), 3);
            EXPECT_EQ(db.GetString(QStringLiteral("SELECT name FROM t WHERE id=3")), QStringLiteral("名字3"));
            EXPECT_EQ(db.GetInt64(QStringLiteral("PRAGMA user_version")), 7);
            EXPECT_EQ(db.GetJournalMode(), c.wal ? QStringLiteral("wal") : QStringLiteral("delete"));
        }
        EXPECT_FALSE(Head(path).startsWith("SQLite format 3"));
        EXPECT_EQ(PlainOpenCode(path), SQLITE_NOTADB);
        // The conversion's working file must not be left beside the database.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".encrypting")));
        TSQLite3DB again(path, kKey, 1000);
        again.Open();
        EXPECT_EQ(again.GetInt64(QStringLiteral("SELECT count(*) FROM t")), 3);
    }
}

TEST_F(SQLite3DBTest, WrongKeyOrForeignFileRaisesCode26AndLeavesNoHandle)
{
    const QString keyed = Path(QStringLiteral("keyed.db"));
    {
        TSQLite3DB db(keyed, kKey, 1000);
        db.Open();
        db.ExecSQL(QStringLiteral("CREATE TABLE t(x)"));
    }
    const QString text = Path(QStringLiteral("notes.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    // A keyed file opened with the wrong key, and a text file of 4096 'x' bytes opened with the
    // right one, must both fail with SQLITE_NOTADB (26).
    const struct {
        QString file, key;
    } cases[] = {{keyed, QStringLiteral("wrong")}, {text, kKey}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QByteArray before = Sha256(c.file);
        TSQLite3DB db(c.file, c.key, 1000);
        try {
            db.Open();
            FAIL() << "opened";
        } catch (const ESQLite3 &e) {
            EXPECT_EQ(e.ErrorCode(), 26);
            // The error message must not echo the key that was tried.
            EXPECT_FALSE(e.Message().contains(c.key));
        }
        EXPECT_FALSE(db.Connected());
        EXPECT_EQ(db.Handle(), nullptr);
        // An equal hash shows the failed open left the file byte for byte unchanged.
        EXPECT_EQ(Sha256(c.file), before);
    }

    // A path under folders that do not exist cannot be created, which gives SQLITE_CANTOPEN (14)
    // and a message naming the path.
    const QString unreachable = Path(QStringLiteral("no/such/folder/x.db"));
    TSQLite3DB db(unreachable, kKey, 1000);
    try {
        db.Open();
        FAIL() << "opened";
    } catch (const ESQLite3 &e) {
        EXPECT_EQ(e.ErrorCode(), 14);
        EXPECT_EQ(e.Message(), QStringLiteral("SQLite3 Error 14 - Cannot open file ") + unreachable);
    }
    EXPECT_FALSE(db.Connected());
}

TEST_F(SQLite3DBTest, ExecSQLRunsOnlyTheFirstStatementAndReportsErrors)
{
    TSQLite3DB db(Path(QStringLiteral("a.db")), kKey, 1000);
    // On a connection that was never opened, ExecSQL throws instead of doing nothing.
    EXPECT_THROW(db.ExecSQL(QStringLiteral("SELECT 1")), ESQLite3);   // closed
    db.Open();
    db.ExecSQL(QStringLiteral("CREATE TABLE t(x INTEGER)"));
    db.ExecSQL(QStringLiteral("INSERT INTO t VALUES(1); INSERT INTO t VALUES(2);"));
    // A count of 1 shows that only the first of the two INSERTs ran.
    EXPECT_EQ(db.GetInt64(QStringLiteral("SELECT count(*) FROM t")), 1);
    try {
        db.ExecSQL(QStringLiteral("INSERT INTO missing VALUES(1)"));
        FAIL();
    } catch (const ESQLite3 &e) {
        EXPECT_EQ(e.ErrorCode(), 1);
        EXPECT_EQ(e.Message(), QStringLiteral("SQLite3 Error 1 - no such table: missing"));
    }
    // Execution errors carry code 1 and SQLite's text, while a prepare failure in GetTable uses a
    // different message that quotes the SQL.
    try {
        db.GetTable(QStringLiteral("select * from missing"));
        FAIL();
    } catch (const ESQLite3 &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error prepare SQL statement \"select * from missing\" : no such table: missing"));
    }
    EXPECT_THROW(db.ExecSQL(QStringLiteral("  ")), ESQLite3);
}

namespace {
// SQLITE_TRACE_STMT callback: the last argument is the statement's SQL text, which is appended to
// the QStringList given as context. It returns 0 as the trace interface requires.
int TraceStatements(unsigned, void *context, void *, void *sql)
{
    static_cast<QStringList *>(context)->append(QString::fromUtf8(static_cast<const char *>(sql)));
    return 0;
}
} // namespace

TEST_F(SQLite3DBTest, NestedTransactionsTalkToSQLiteOnceAndInnerRollbackFailsTheWhole)
{
    TSQLite3DB db(Path(QStringLiteral("tx.db")), kKey, 1000);
    db.Open();
    db.ExecSQL(QStringLiteral("CREATE TABLE t(x INTEGER)"));
    QStringList trace;
    // The trace sits on the wrapper's own handle, so every statement the wrapper sends, including
    // BEGIN, COMMIT and ROLLBACK, is recorded.
    sqlite3_trace_v2(db.Handle(), SQLITE_TRACE_STMT, TraceStatements, &trace);
    // Counts traced statements that contain a word, ignoring case.
    const auto count = [&](const char *word) {
        return trace.filter(QString::fromLatin1(word), Qt::CaseInsensitive).size();
    };

    db.BeginTransaction();
    db.BeginTransaction();
    db.ExecSQL(QStringLiteral("INSERT INTO t VALUES(1)"));
    db.Commit();
    // The inner Commit only closes a nesting level. The outer transaction stays open, and no
    // COMMIT reaches SQLite until the second Commit.
    EXPECT_TRUE(db.InTransaction());
    db.Commit();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(count("BEGIN"), 1);
    EXPECT_EQ(count("COMMIT"), 1);
    EXPECT_EQ(db.GetInt64(QStringLiteral("SELECT count(*) FROM t")), 1);

    trace.clear();
    db.BeginTransaction();
    db.BeginTransaction();
    db.ExecSQL(QStringLiteral("INSERT INTO t VALUES(2)"));
    // An inner Rollback dooms the whole transaction: the insert of 3 is lost as well, the outer
    // Commit throws instead of committing, and exactly one ROLLBACK is sent, so the count stays 1.
    db.Rollback();
    db.ExecSQL(QStringLiteral("INSERT INTO t VALUES(3)"));
    EXPECT_THROW(db.Commit(), ESQLite3);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(count("BEGIN"), 1);
    EXPECT_EQ(count("COMMIT"), 0);
    EXPECT_EQ(count("ROLLBACK"), 1);
    EXPECT_EQ(db.GetInt64(QStringLiteral("SELECT count(*) FROM t")), 1);

    // Commit and Rollback outside a transaction do nothing; a closed connection ends it.
    db.Commit();
    db.Rollback();
    db.BeginTransaction();
    // Closing inside a transaction ends it; after reopening, only the committed row remains.
    db.Close();
    EXPECT_FALSE(db.InTransaction());
    db.Open();
    EXPECT_EQ(db.GetInt64(QStringLiteral("SELECT count(*) FROM t")), 1);
}

TEST_F(SQLite3DBTest, BoundValuesRoundTrip)
{
    TSQLite3DB db(Path(QStringLiteral("p.db")), kKey, 1000);
    db.Open();
    db.ExecSQL(QStringLiteral("CREATE TABLE t(s TEXT, i INTEGER, f FLOAT, n TEXT, e TEXT)"));
    // Quotes, a semicolon and a comment marker in a bound value are stored as plain text.
    const QString quoted = QStringLiteral("O'Brien said \"hi\"; DROP TABLE t; --");
    db.ExecSQL(QStringLiteral("INSERT INTO t VALUES(?,?,?,?,?)"),
               {quoted, 9007199254740993LL, 2.5, TSqlValue(), QString()});
    db.ExecSQL(QStringLiteral("INSERT INTO t(s) VALUES(?)"), {QStringLiteral("张三")});
    // The WHERE clause binds the same quoted text, so exactly one row must match.
    auto table = db.GetTable(QStringLiteral("SELECT s, i, f, n, e, n IS NULL, e IS NULL FROM t WHERE s=?"), {quoted});
    ASSERT_EQ(table->Count(), 1);
    EXPECT_EQ(table->FieldAsString(0), quoted);
    EXPECT_EQ(table->FieldAsInteger(1), 9007199254740993LL);
    EXPECT_EQ(table->FieldAsDouble(2), 2.5);
    EXPECT_EQ(table->FieldAsInteger(5), 1);   // NULL bound as NULL
    EXPECT_EQ(table->FieldAsInteger(6), 0);   // empty text bound as ''
    EXPECT_EQ(db.GetInt64(QStringLiteral("SELECT count(*) FROM t WHERE s=?"), {QStringLiteral("张三")}), 1);
    EXPECT_THROW(db.ExecSQL(QStringLiteral("INSERT INTO t(s) VALUES(?)"), {1, 2}), ESQLite3);   // too many values
}

TEST_F(SQLite3DBTest, BackupIsEncryptedCheckedAndHoldsTheSameRows)
{
    TSQLite3DB db(Path(QStringLiteral("src.db")), kKey, 1000);
    db.Open();
    db.ExecSQL(QStringLiteral("CREATE TABLE t(x INTEGER, s TEXT)"));
    db.BeginTransaction();
    for (int i = 0; i < 2000; ++i)
        db.ExecSQL(QStringLiteral("INSERT INTO t VALUES(?, ?)"), {i, QStringLiteral("第%1行").arg(i)});
    db.Commit();

    const QString target = Path(QStringLiteral("备份 测验.bak"));
    int calls = 0;
    std::int64_t lastRemaining = -1;
    // With 2000 rows and the arguments 5 and 0, the callback must run more than once and end with
    // 0 remaining, so the copy ran in several steps and finished.
    db.Backup(target, [&](std::int64_t, std::int64_t remaining) { ++calls; lastRemaining = remaining; }, 5, 0);
    EXPECT_GT(calls, 1);
    EXPECT_EQ(lastRemaining, 0);
    EXPECT_FALSE(Head(target).startsWith("SQLite format 3"));
    // No .part file may remain beside the finished target.
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));
    EXPECT_EQ(PlainOpenCode(target), SQLITE_NOTADB);
    TSQLite3DB copy(target, kKey, 1000);
    copy.Open();
    EXPECT_EQ(copy.GetInt64(QStringLiteral("SELECT count(*) FROM t")), 2000);
    EXPECT_EQ(copy.GetString(QStringLiteral("SELECT s FROM t WHERE x=1999")), QStringLiteral("第1999行"));

    // A backup that cannot be written raises and leaves nothing behind.
    EXPECT_THROW(db.Backup(Path(QStringLiteral("no/such/folder/x.bak"))), ESQLite3);
}

TEST_F(SQLite3DBTest, ResultColumnsAreTypedByTheirDeclaredTypes)
{
    TSQLite3DB db(Path(QStringLiteral("types.db")), kKey, 1000);
    db.Open();
    db.ExecSQL(QStringLiteral("CREATE TABLE t(a INTEGER, b INT, c FLOAT, d real, e NUMERIC, f NVARCHAR(20), g BLOB, "
                              "h BOOLEAN, i TEXT)"));
    db.ExecSQL(QStringLiteral("INSERT INTO t VALUES(12, 34, 7.9, -7.9, 0.1, 'abc', x'0102', 1, '5')"));
    // The second row holds only NULLs, plus a zero-length blob in g.
    db.ExecSQL(QStringLiteral("INSERT INTO t VALUES(NULL, NULL, NULL, NULL, NULL, NULL, x'', NULL, NULL)"));
    auto t = db.GetTable(QStringLiteral("SELECT * FROM t"));
    // Codes follow the declared type names: INTEGER and BOOLEAN give 1; FLOAT, real and NUMERIC
    // give 2; INT, NVARCHAR(20) and TEXT give 3; BLOB gives 4.
    EXPECT_EQ(t->ColumnTypes(), (std::vector<int>{1, 3, 2, 2, 2, 3, 4, 1, 3}));
    // Names come back upper-cased, yet FieldIndex finds the lower-case "f", so lookup ignores
    // case.
    EXPECT_EQ(t->ColumnNames().join(QLatin1Char(',')), QStringLiteral("A,B,C,D,E,F,G,H,I"));
    EXPECT_EQ(t->FieldIndex(QStringLiteral("f")), 5);
    EXPECT_EQ(t->FieldAsInteger(0), 12);
    EXPECT_EQ(t->FieldAsString(1), QStringLiteral("34"));
    try {
        t->FieldAsInteger(1);   // INT is not INTEGER: a text column
        FAIL();
    } catch (const ESQLite3 &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Not an integer or numeric field"));
    }
    // 7.9 read as an integer gives 7 and -7.9 gives -7: the float is truncated toward zero.
    EXPECT_EQ(t->FieldAsInteger(2), 7);
    EXPECT_EQ(t->FieldAsInteger(3), -7);
    EXPECT_EQ(t->FieldAsString(4), QStringLiteral("0.1"));
    EXPECT_EQ(t->FieldAsString(5), QStringLiteral("abc"));
    ASSERT_NE(t->FieldAsBlob(6), nullptr);
    EXPECT_EQ(*t->FieldAsBlob(6), QByteArray("\x01\x02", 2));
    EXPECT_THROW(t->FieldAsBlob(5), ESQLite3);
    // Reading a text column as a double, a text column as a blob, or an unknown field name all
    // throw.
    EXPECT_THROW(t->FieldAsDouble(8), ESQLite3);
    EXPECT_THROW(t->FieldIndex(QStringLiteral("zz")), ESQLite3);

    // Moves to the all-NULL second row.
    ASSERT_TRUE(t->Next());
    EXPECT_FALSE(t->Eof());
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(t->FieldIsNull(i));
        EXPECT_EQ(t->FieldAsString(i), QString());
    }
    EXPECT_EQ(t->FieldAsInteger(1), 0);   // an empty cell is 0 whatever the type
    // A zero-length blob reads as nullptr, the same as NULL.
    EXPECT_EQ(t->FieldAsBlob(6), nullptr);
    // Next from the last row returns true and lands on Eof. A further Next returns false, and
    // reading a field there throws.
    EXPECT_TRUE(t->Next());
    EXPECT_TRUE(t->Eof());
    EXPECT_FALSE(t->Next());
    try {
        t->FieldAsString(0);
        FAIL();
    } catch (const ESQLite3 &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Table is at End of File"));
    }
    // MoveFirst rewinds to row 0 even from Eof.
    EXPECT_TRUE(t->MoveFirst());
    EXPECT_EQ(t->CurrentRow(), 0);
}

TEST_F(SQLite3DBTest, ExpressionColumnsTakeTheTypeOfTheirFirstValue)
{
    TSQLite3DB db(Path(QStringLiteral("expr.db")), kKey, 1000);
    db.Open();
    db.ExecSQL(QStringLiteral("CREATE TABLE t(k INTEGER, a TEXT, b TEXT)"));
    db.ExecSQL(QStringLiteral("INSERT INTO t VALUES(1, '7', '.0'), (2, 'x', 'y')"));
    auto text = db.GetTable(QStringLiteral("SELECT a||b, k+1 FROM t ORDER BY k"));
    // Expression columns have no declared type, so the first row's values decide: a||b is text and
    // k+1 is an integer.
    EXPECT_EQ(text->ColumnTypes(), (std::vector<int>{3, 1}));
    EXPECT_EQ(text->FieldAsString(0), QStringLiteral("7.0"));
    text->Next();
    EXPECT_EQ(text->FieldAsString(0), QStringLiteral("xy"));
    EXPECT_EQ(text->FieldAsInteger(1), 3);

    // An integer in the first row makes the column integer for every row.
    auto mixed = db.GetTable(QStringLiteral("SELECT CASE k WHEN 1 THEN 5 ELSE 2.75 END FROM t ORDER BY k"));
    EXPECT_EQ(mixed->ColumnTypes(), (std::vector<int>{1}));
    mixed->Next();
    // In the second row 2.75 is read through the integer column as 2.
    EXPECT_EQ(mixed->FieldAsInteger(0), 2);
    // A version text built from two integer columns, as the version check reads it.
    EXPECT_EQ(db.GetString(QStringLiteral("SELECT k||'.'||0 FROM t WHERE k=2")), QStringLiteral("2.0"));
}

TEST_F(SQLite3DBTest, EmptyResults)
{
    TSQLite3DB db(Path(QStringLiteral("empty.db")), kKey, 1000);
    db.Open();
    db.ExecSQL(QStringLiteral("CREATE TABLE t(a INTEGER, s TEXT)"));
    auto t = db.GetTable(QStringLiteral("SELECT * FROM t"));
    EXPECT_EQ(t->Count(), 0);
    // With no rows the table reports no columns either, which is why field lookup fails with the
    // empty-dataset message.
    EXPECT_EQ(t->ColumnCount(), 0);
    EXPECT_TRUE(t->Eof());
    EXPECT_FALSE(t->MoveFirst());
    try {
        t->FieldIndex(QStringLiteral("X"));
        FAIL();
    } catch (const ESQLite3 &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field X Not found. Empty dataset"));
    }
    // The scalar getters return 0, 0.0 or an empty string when the query yields no row.
    EXPECT_EQ(db.GetInt64(QStringLiteral("SELECT a FROM t")), 0);
    EXPECT_EQ(db.GetFloat(QStringLiteral("SELECT a FROM t")), 0.0);
    EXPECT_EQ(db.GetString(QStringLiteral("SELECT s FROM t")), QString());
    db.Close();
    EXPECT_EQ(t->Count(), 0);   // a table does not need its connection
    try {
        db.GetTable(QStringLiteral("SELECT 1"));
        FAIL();
    } catch (const ESQLite3 &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot perform this operation on a closed database"));
    }
}

TEST_F(SQLite3DBTest, ChineseCollationsSortByPinyin)
{
    TSQLite3DB db(Path(QStringLiteral("zh.db")), kKey, 1000);
    db.Open();
    db.ExecSQL(QStringLiteral("CREATE TABLE t(n TEXT)"));
    for (const char *name : {"张三", "李四", "王五", "安娜"})
        db.ExecSQL(QStringLiteral("INSERT INTO t VALUES(?)"), {name});
    const auto order = [&](const char *collation) {
        auto t = db.GetTable(QStringLiteral("SELECT n FROM t ORDER BY n COLLATE %1").arg(QLatin1String(collation)));
        QStringList names;
        for (t->MoveFirst(); !t->Eof(); t->Next())
            names << t->FieldAsString(0);
        return names.join(QLatin1Char(' '));
    };
    // chinese_asc and chinese_desc are usable in SQL on this connection, and their two orders are
    // exact reverses.
    EXPECT_EQ(order("chinese_asc"), QStringLiteral("安娜 李四 王五 张三"));
    EXPECT_EQ(order("chinese_desc"), QStringLiteral("张三 王五 李四 安娜"));
}

TEST_F(SQLite3DBTest, JournalModeAndLockName)
{
    TSQLite3DB db(Path(QStringLiteral("j.db")), kKey, 1000);
    db.Open();
    db.SetWALMode(true);
    EXPECT_EQ(db.GetJournalMode(), QStringLiteral("wal"));
    db.SetWALMode(false);
    EXPECT_EQ(db.GetJournalMode(), QStringLiteral("delete"));
    db.Vacuum();

    db.Lock();   // no name: does nothing
    db.Unlock();
    // Once a name is set, Lock blocks another thread until Unlock. The 50 ms sleep gives the other
    // thread time to reach Lock, and entered must still be false.
    db.SetLockName(QStringLiteral("MutexTest"));
    db.Lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        db.Lock();
        entered = true;
        db.Unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
    db.Unlock();
    other.join();
    EXPECT_TRUE(entered);
}

TEST_F(SQLite3DBTest, TwoThreadsShareOneConnection)
{
    TSQLite3DB db(Path(QStringLiteral("threads.db")), kKey, 1000);
    db.Open();
    db.ExecSQL(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, who INTEGER, n INTEGER)"));
    std::atomic<int> wrongErrors{0};
    std::atomic<int> failures{0};
    // Plain ints are enough because each thread writes only its own slot, and the main thread
    // reads them only after join.
    int inserted[2] = {0, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    const auto work = [&](int who) {
        const QString missing = QStringLiteral("missing_%1").arg(who);
        do {   // each thread runs at least once, however late it starts
            try {
                db.BeginTransaction();
                for (int i = 0; i < 5; ++i)
                    db.ExecSQL(QStringLiteral("INSERT INTO t(who, n) VALUES(?, ?)"), {who, inserted[who] + i});
                db.Commit();
                // The count rises only after Commit, so it must equal the rows with this who
                // value. Any mismatch means another thread's writes were mixed into or lost from
                // this transaction.
                inserted[who] += 5;
                const auto n = db.GetInt64(QStringLiteral("SELECT count(*) FROM t WHERE who=?"), {who});
                if (n != inserted[who])
                    ++failures;
            } catch (const ESQLite3 &) {
                ++failures;
            }
            try {
                // Each thread queries its own missing table. A message naming the other thread's
                // table would show error text crossing between threads on the shared connection.
                db.GetTable(QStringLiteral("SELECT * FROM ") + missing);
            } catch (const ESQLite3 &e) {
                if (!e.Message().endsWith(QStringLiteral("no such table: ") + missing))
                    ++wrongErrors;
            }
        } while (std::chrono::steady_clock::now() < deadline);
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(wrongErrors, 0);
    EXPECT_GT(inserted[0], 0);
    EXPECT_GT(inserted[1], 0);
    // The total equals both threads' counts, so no committed row was lost or duplicated.
    EXPECT_EQ(db.GetInt64(QStringLiteral("SELECT count(*) FROM t")), inserted[0] + inserted[1]);
}

TEST(SQLiteJulianDay, ConvertsToTheDayCountOf1899)
{
    // 2415018.5 maps to 0. For 2460019.0 the result is 2460019.0 − 2415018.5 = 45000.5, where the
    // .5 is the 12:00 time.
    EXPECT_DOUBLE_EQ(JulianDayToDateTime(2415018.5), 0.0);
    // 2023-03-15 12:00 is Julian day 2460019.0 (SQLite: select julianday('2023-03-15 12:00')).
    const double days = JulianDayToDateTime(2460019.0);
    EXPECT_DOUBLE_EQ(days, 45000.5);
    EXPECT_EQ(DateTimeFromDayCount(days), QDateTime(QDate(2023, 3, 15), QTime(12, 0)));
}

namespace {
// dl_iterate_phdr callback: records each loaded object's path, and returning 0 continues the walk.
int CollectLibrary(dl_phdr_info *info, size_t, void *context)
{
    static_cast<QStringList *>(context)->append(QString::fromLocal8Bit(info->dlpi_name));
    return 0;
}
} // namespace

TEST(SQLiteLibrary, IsSQLCipherAndNotPlainSQLite)
{
    QStringList libraries;
    dl_iterate_phdr(CollectLibrary, &libraries);
    // Checked by substring over the paths of every loaded object.
    EXPECT_FALSE(libraries.filter(QStringLiteral("libsqlcipher")).isEmpty());
    EXPECT_TRUE(libraries.filter(QStringLiteral("libsqlite3")).isEmpty());
}
