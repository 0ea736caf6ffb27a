/*
 * Tests for TSqliteDataBase on encrypted files in the fixture's temporary folder. Each test opens
 * a database with a table t, then drives the execute and query wrappers, table clearing,
 * compaction, backup, the file check and the create-on-open path. Results are read back with count
 * queries, and failures are read from the day's log file or the scripted prompt. Together the
 * tests fix the behaviour callers rely on: a failing statement list is rolled back as a unit and
 * logs one line, query wrappers return empty values on error, and Compact and Backup refuse to run
 * while a transaction is open.
 */
#include "storage/sqlite_database.h"
#include "storage_fixture.h"

#include <sqlcipher/sqlite3.h>

using namespace fw;
using namespace fw::test;

namespace {

class SqliteDataBaseTest : public StorageTest {
protected:
    // Builds a fresh database with the shared test key and creates table t with an AUTOINCREMENT
    // id, so later tests can check counters. EXPECT_TRUE is used here because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    std::unique_ptr<TSqliteDataBase> Open(const QString &name = QStringLiteral("base.db"))
    {
        auto db = std::make_unique<TSqliteDataBase>(Path(name), kTestKey, QStringLiteral("MutexBase"));
        EXPECT_TRUE(db->ExecSQL(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, s TEXT)")));
        return db;
    }
};

// A database whose builder fails.
class TFailingBuild : public TSqliteDataBase {
public:
    TFailingBuild(const QString &fileName, const QString &password) : TSqliteDataBase(fileName, password, QString()) {}
    // Goes through OpenOrCreateAs with this subclass so that its CreateDatabase is the builder.
    // The last test expects a builder failure to come out as ESQLite3, with no file left behind.
    static std::unique_ptr<TFailingBuild> OpenOrCreate(const QString &fileName, const QString &password)
    {
        return OpenOrCreateAs<TFailingBuild>({}, fileName, password);
    }
    // Creates one table and then inserts into a table that does not exist. The build therefore
    // fails after leaving a partial schema on disk, which is the state the cleanup must remove.
    bool CreateDatabase()
    {
        ExecSQL(QStringLiteral("CREATE TABLE half(x)"));
        return ExecSQL(QStringLiteral("INSERT INTO missing VALUES(1)"));
    }
};

} // namespace

TEST_F(SqliteDataBaseTest, ExecuteWrappersRunInOneTransactionAndLogFailures)
{
    auto db = Open();
    // Two statements in one string, yet the count is 1: ExecSQL is expected to run only the first
    // statement of such a string.
    EXPECT_TRUE(db->ExecSQL(QStringLiteral("INSERT INTO t(s) VALUES('a'); INSERT INTO t(s) VALUES('b');")));
    EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from t")), 1);

    // Statements and parameter lists pair by index. The blank middle statement, with its empty
    // list, is expected to be skipped, and the padded third one still runs. That gives 1 + 2 = 3
    // rows.
    EXPECT_TRUE(db->ExecSQLList({QStringLiteral("INSERT INTO t(s) VALUES(?)"), QStringLiteral("   "),
                                 QStringLiteral(" INSERT INTO t(s) VALUES(?) ")},
                                {{QStringLiteral("张三")}, {}, {QStringLiteral("李四")}}));
    EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from t")), 3);

    const QStringList failing{QStringLiteral("INSERT INTO t(s) VALUES('x')"), QStringLiteral("INSERT INTO t(s) VALUES('y')"),
                              QStringLiteral("INSERT INTO tt(s) VALUES('z')")};
    // The third statement names the missing table tt. The count stays 3, so the x and y inserts
    // were rolled back with it, and no transaction is left open afterwards.
    EXPECT_FALSE(db->ExecSQLList(failing));
    EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from t")), 3);
    EXPECT_FALSE(db->DB().InTransaction());
    // A failed list writes exactly one log line, ending with the SQLite error code and message.
    ASSERT_EQ(LogLines().size(), 1);
    EXPECT_TRUE(LogLines()[0].endsWith(QStringLiteral("SQLite3 Error 1 - no such table: tt")));
}

TEST_F(SqliteDataBaseTest, QueryWrappersReturnEmptyValuesAndLogTheSQL)
{
    auto db = Open();
    const QString sql = QStringLiteral("select * from tabel");
    // Preparing a query on a missing table gives a null table and one log line that quotes the
    // SQL.
    EXPECT_EQ(db->GetTable(sql), nullptr);
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Error prepare SQL statement \"select * from tabel\" : no such table: tabel")));
    // The three scalar wrappers fail the same way and return an empty string, 0 and 0.0. Each adds
    // a log line, which brings the total to 4.
    EXPECT_EQ(db->GetString(sql), QString());
    EXPECT_EQ(db->GetInt64(sql, {}, true), 0);
    EXPECT_EQ(db->GetFloat(sql), 0.0);
    EXPECT_EQ(LogLines().size(), 4);

    ASSERT_TRUE(db->ExecSQL(QStringLiteral("INSERT INTO t(s) VALUES(?)"), {QStringLiteral("2.5")}));
    EXPECT_EQ(db->GetString(QStringLiteral("select s from t where id=?"), {1}, true), QStringLiteral("2.5"));
    auto table = db->GetTable(QStringLiteral("select s from t"), {}, true);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Count(), 1);
}

TEST_F(SqliteDataBaseTest, ClearTablesRestartsTheCounters)
{
    auto db = Open();
    // The bracketed name with a space checks that clearing copes with table names that need
    // quoting.
    ASSERT_TRUE(db->ExecSQL(QStringLiteral("CREATE TABLE [u v](id INTEGER PRIMARY KEY AUTOINCREMENT, x)")));
    for (int i = 0; i < 3; ++i) {
        db->ExecSQL(QStringLiteral("INSERT INTO t(s) VALUES('a')"));
        db->ExecSQL(QStringLiteral("INSERT INTO [u v](x) VALUES(1)"));
    }
    ASSERT_TRUE(db->ClearTables());
    EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from t")), 0);
    db->ExecSQL(QStringLiteral("INSERT INTO t(s) VALUES('b')"));
    db->ExecSQL(QStringLiteral("INSERT INTO [u v](x) VALUES(2)"));
    // A max(id) of 1 shows that the AUTOINCREMENT counters were reset as well as the rows. Without
    // the reset, both new ids would be 4.
    EXPECT_EQ(db->GetInt64(QStringLiteral("select max(id) from t")), 1);
    EXPECT_EQ(db->GetInt64(QStringLiteral("select max(id) from [u v]")), 1);
}

TEST_F(SqliteDataBaseTest, CompactAndBackupKeepJournalModeAndRefuseInsideATransaction)
{
    auto db = Open();
    // WAL is set first so the test can check that Backup and Compact leave the journal mode as
    // they found it.
    db->DB().SetWALMode(true);
    QStringList lines;
    // 500 rows of 400 hex characters each fill enough pages that deleting most of them lets
    // Compact lower page_count.
    for (int i = 0; i < 500; ++i)
        lines << QStringLiteral("INSERT INTO t(s) VALUES(hex(randomblob(200)))");
    ASSERT_TRUE(db->ExecSQLList(lines));

    const QString backup = Path(QStringLiteral("备份.bak"));
    ASSERT_TRUE(db->Backup(backup));
    EXPECT_EQ(db->DB().GetJournalMode(), QStringLiteral("wal"));
    EXPECT_EQ(Connect(backup)->GetInt64(QStringLiteral("select count(*) from t")), 500);
    // The backup lacks the plain SQLite header, so it was written encrypted, and Connect can read
    // it with the test key.
    EXPECT_FALSE(Bytes(backup).startsWith("SQLite format 3"));

    ASSERT_TRUE(db->ExecSQL(QStringLiteral("DELETE FROM t WHERE id > 10")));
    const auto pages = db->GetInt64(QStringLiteral("PRAGMA page_count"));
    ASSERT_TRUE(db->Compact());
    EXPECT_LT(db->GetInt64(QStringLiteral("PRAGMA page_count")), pages);
    EXPECT_EQ(db->DB().GetJournalMode(), QStringLiteral("wal"));
    EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from t")), 10);

    // While this transaction is open, both calls must return false without ending it. The commit
    // then keeps the 11th row, and no x.bak appears.
    db->DB().BeginTransaction();
    db->DB().ExecSQL(QStringLiteral("INSERT INTO t(s) VALUES('open')"));
    EXPECT_FALSE(db->Compact());
    EXPECT_FALSE(db->Backup(Path(QStringLiteral("x.bak"))));
    EXPECT_TRUE(db->DB().InTransaction());   // the open work was not thrown away
    db->DB().Commit();
    EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from t")), 11);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x.bak"))));
}

TEST_F(SqliteDataBaseTest, CheckDatabaseFileNeverChangesTheFileItChecks)
{
    auto db = Open();
    // A plain database made by another program, with the right version row.
    const QString plain = Path(QStringLiteral("plain.bak"));
    {
        // Opened through the raw API with no key, so this file is plain. It has a TestData row and
        // is expected to pass.
        sqlite3 *h = nullptr;
        sqlite3_open(plain.toUtf8().constData(), &h);
        sqlite3_exec(h, "CREATE TABLE DBVersion(Name TEXT, UpdateDate REAL); INSERT INTO DBVersion VALUES('Old', 1);"
                        "INSERT INTO DBVersion VALUES('TestData', 2);", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    const QString keyed = Path(QStringLiteral("keyed.bak"));
    {
        // Encrypted with the test key but holding only a TestPoint row. The expected message has
        // no SQLite error text after it.
        auto other = Connect(keyed);
        other->ExecSQL(QStringLiteral("CREATE TABLE DBVersion(Name TEXT, UpdateDate REAL)"));
        other->ExecSQL(QStringLiteral("INSERT INTO DBVersion VALUES('TestPoint', 1)"));
    }
    const QString text = Path(QStringLiteral("notes.bak"));
    // Plain text that SQLite rejects with error 26. The missing none.bak below gives the message
    // with an empty error part.
    WriteFile(text, QByteArray(3000, 'n'));

    const struct {
        QString file;
        bool ok;
        QString message;
    } cases[] = {
        {plain, true, QString()},
        {keyed, false, QStringLiteral("数据库文件 \"%1\" 非法。").arg(keyed)},
        {text, false, QStringLiteral("数据库文件 \"%1\" 非法：\r\nSQLite3 Error 26 - file is encrypted or is not a database").arg(text)},
        {Path(QStringLiteral("none.bak")), false, QStringLiteral("数据库文件 \"%1\" 非法：\r\n").arg(Path(QStringLiteral("none.bak")))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Hashing before and after each check shows the file is never written. For none.bak both
        // hashes are empty, so the file was not created.
        const QByteArray before = Sha256(c.file);
        Prompt.Shown.clear();
        EXPECT_EQ(db->CheckDatabaseFile(c.file, QStringLiteral("TestData"), Prompt), c.ok);
        EXPECT_EQ(Sha256(c.file), before);
        if (c.ok) {
            EXPECT_TRUE(Prompt.Shown.empty());
        } else {
            ASSERT_EQ(Prompt.Shown.size(), 1u);
            EXPECT_EQ(Prompt.Shown[0].Kind, TMsgKind::Error);
            EXPECT_TRUE(Prompt.Shown[0].Text.startsWith(c.message)) << Prompt.Shown[0].Text.toStdString();
        }
    }
    // The plain file still has its clear header, so the check did not encrypt it in place.
    EXPECT_TRUE(Bytes(plain).startsWith("SQLite format 3"));
}

TEST_F(SqliteDataBaseTest, AFailedBuildRemovesTheHalfBuiltFile)
{
    const QString path = Path(QStringLiteral("Data/Database/Half.db"));
    // The builder fails, the call throws ESQLite3, and the half-built file must not remain.
    EXPECT_THROW(TFailingBuild::OpenOrCreate(path, kTestKey), ESQLite3);
    EXPECT_FALSE(QFile::exists(path));
    // An existing file is only opened.
    auto created = Connect(path);
    created->ExecSQL(QStringLiteral("CREATE TABLE kept(x)"));
    created.reset();
    // The file exists now, so OpenOrCreate does not throw, and table kept survives. This shows the
    // builder did not run over it.
    auto db = TFailingBuild::OpenOrCreate(path, kTestKey);
    EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from sqlite_master where name='kept'")), 1);
}
