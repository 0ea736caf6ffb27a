/*
 * Tests TDBTestData, the versioned test-data database. It covers a fresh file's schema, version
 * row and hashed default users, upgrades from versions 3 and 6, declining, regenerating a file
 * with no version row, a version that cannot be read, a failed upgrade, and clearing tables. Old
 * versions are made by creating a current file, stripping what the upgrade adds and rewriting the
 * version row. Each CheckVersion result is checked together with the prompts shown, the file's
 * hash or contents, and the backups left in Data/Database.
 */
#include "storage/test_data_db.h"
#include "storage/user_password.h"
#include "storage_fixture.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>

using namespace fw;
using namespace fw::test;

namespace {

// Default-user password given to OpenOrCreate. The decrypted pages must never contain it in clear
// text.
const QString kPassword = QStringLiteral("Pw-947-secret");

class TestDataTest : public StorageTest {
protected:
    QString File() const { return Path(QStringLiteral("Data/Database/TestData.db")); }
    // Every test uses this one file, so tests that need a fresh file remove the Data folder first.
    std::unique_ptr<TDBTestData> Create() { return TDBTestData::OpenOrCreate(File(), kTestKey, kPassword); }

    // A saved test with two raw rows and a teacher.
    static void SaveTest(TSqliteDataBase &db, const QString &name)
    {
        // The four statements run as one list. Only the Test insert gets the name parameter. The
        // first RawData row finds its TestID through last_insert_rowid(), and the later rows use
        // max(TestID), because that insert has already moved last_insert_rowid to the RawData row.
        ASSERT_TRUE(db.ExecSQLList(
            {QStringLiteral("insert into Test(Name,StartYear,GradeID,ClassNames,ClassCount,StudentCount,SubjectID,Subjects,"
                            "SubjectCount,TotalScore,LowRatio,PassRatio,ExcellentRatio,TestDate) "
                            "values(?,2024,9,'1班',1,'40',0,'语文',1,150,0.2,0.6,0.8,2460000.5)"),
             QStringLiteral("insert into RawData(TestID,RowData) values(last_insert_rowid(),'a`b')"),
             QStringLiteral("insert into RawData(TestID,RowData) values((select max(TestID) from Test),'c`d')"),
             QStringLiteral("insert into Teacher(TestID,SubjectID,ClassIndex,Name) values((select max(TestID) from Test),1,1,'王老师')")},
            {{name}}));
    }
    // A file of an older version: the 7.0 schema minus what the upgrade adds.
    void MakeOldVersion(const QString &version)
    {
        // Starts from a current 7.0 file with one saved test, then removes what the upgrade would
        // add.
        auto db = Create();
        SaveTest(*db, QStringLiteral("期中考试"));
        // Version 3 has neither User nor ExamGroup, so the upgrade must create both.
        if (version == QLatin1String("3.0")) {
            ASSERT_TRUE(db->ExecSQLList({QStringLiteral("drop table [User]"), QStringLiteral("drop table [ExamGroup]")}));
        } else {
            // Version 6 keeps User without ExamGroupList and holds one user, teacher1. The ASSERT
            // makes sure the removed column text really appears in the table SQL.
            QString user6 = TDBTestData::UserTableSQL();
            ASSERT_TRUE(user6.contains(QStringLiteral(",[ExamGroupList] TEXT NULL")));
            user6.remove(QStringLiteral(",[ExamGroupList] TEXT NULL"));
            ASSERT_TRUE(db->ExecSQLList({QStringLiteral("drop table [User]"), QStringLiteral("drop table [ExamGroup]"), user6,
                                         QStringLiteral("insert into [User](Username,Password,Name,CreateDate) "
                                                        "values('teacher1','x','张老师',2460000.5)")}));
        }
        // Only the first character becomes MainVersion: "3.0" writes 3 and "6.0" writes 6, with
        // SubVersion 0.
        ASSERT_TRUE(db->ExecSQL(QStringLiteral("update DBVersion set MainVersion=?, SubVersion=0"), {version.left(1).toInt()}));
    }
    QString Version(TSqliteDataBase &db)
    {
        // Joins the TestData row's two numbers; MainVersion 7 and SubVersion 0 give "7.0".
        return db.GetString(QStringLiteral("select MainVersion||'.'||SubVersion from DBVersion where Name='TestData'"));
    }
};

} // namespace

TEST_F(TestDataTest, AFreshFileHasTheSchemaTheVersionAndHashedDefaultUsers)
{
    auto db = Create();
    EXPECT_EQ(db->DefaultUserPassword(), kPassword);
    // Built directly without a password, the database falls back to 947.
    EXPECT_EQ(TDBTestData(Path(QStringLiteral("x.db")), kTestKey).DefaultUserPassword(), QStringLiteral("947"));

    // Leaving out sqlite_sequence and ordering by rowid fixes the expected table creation order.
    auto tables = db->GetTable(QStringLiteral("select name from sqlite_master where type='table' and name<>'sqlite_sequence' order by rowid"));
    QStringList names;
    for (tables->MoveFirst(); !tables->Eof(); tables->Next())
        names << tables->FieldAsString(0);
    EXPECT_EQ(names.join(QLatin1Char(',')),
              QStringLiteral("DBVersion,Test,RawData,Student,Teacher,GradeStats,StudentStats,User,ExamGroup"));
    EXPECT_EQ(Version(*db), QStringLiteral("7.0"));
    EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from DBVersion")), 1);
    EXPECT_EQ(db->CheckVersion(Prompt, Progress), TVersionCheck::Current);
    EXPECT_TRUE(Prompt.Shown.empty());

    auto users = db->GetTable(QStringLiteral("select UserType, Username, Name, Password, Sex, Status, "
                                             "CreateDate > 2450000, LoginDate = CreateDate from [User] order by UserID"));
    ASSERT_EQ(users->Count(), 3);
    const char *expected[][3] = {{"0", "guest", "学生"}, {"1", "user", "教师"}, {"2", "super", "管理员"}};
    for (const auto &e : expected) {
        EXPECT_EQ(users->FieldAsString(0), QString::fromUtf8(e[0]));
        EXPECT_EQ(users->FieldAsString(1), QString::fromUtf8(e[1]));
        EXPECT_EQ(users->FieldAsString(2), QString::fromUtf8(e[2]));
        // The stored password is a hash that verifies with kPassword and rejects 948.
        EXPECT_TRUE(VerifyUserPassword(kPassword, users->FieldAsString(3)));
        EXPECT_FALSE(VerifyUserPassword(QStringLiteral("948"), users->FieldAsString(3)));
        EXPECT_EQ(users->FieldAsString(4), QStringLiteral("男"));
        EXPECT_EQ(users->FieldAsInteger(5), 0);
        EXPECT_EQ(users->FieldAsString(6), QStringLiteral("1"));
        EXPECT_EQ(users->FieldAsString(7), QStringLiteral("1"));
        users->Next();
    }

    // The decrypted pages hold no clear-text password.
    const QString plain = Path(QStringLiteral("decrypted.db"));
    // sqlcipher_export into a database attached with an empty key writes a plaintext copy, so its
    // raw bytes can be searched. The user names show up there, but kPassword must not.
    ASSERT_EQ(sqlite3_exec(db->DB().Handle(),
                           QStringLiteral("ATTACH DATABASE '%1' AS plain KEY ''; SELECT sqlcipher_export('plain'); DETACH DATABASE plain;")
                               .arg(plain)
                               .toUtf8()
                               .constData(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QByteArray pages = Bytes(plain);
    ASSERT_TRUE(pages.startsWith("SQLite format 3"));
    EXPECT_TRUE(pages.contains("管理员"));
    EXPECT_FALSE(pages.contains(kPassword.toUtf8()));
}

TEST_F(TestDataTest, OldVersionsUpgradeAfterYesKeepingEveryRow)
{
    for (const QString &version : {QStringLiteral("3.0"), QStringLiteral("6.0")}) {
        SCOPED_TRACE(version.toStdString());
        // Each version starts from an empty Data folder, so the previous iteration's file cannot
        // leak in.
        QDir(Path(QStringLiteral("Data"))).removeRecursively();
        MakeOldVersion(version);
        Prompt.Shown.clear();
        {
            auto db = Create();
            EXPECT_EQ(db->CheckVersion(Prompt, Progress), TVersionCheck::Upgraded);
        }
        // Two prompts: the upgrade question as a warning, then the success notice.
        ASSERT_EQ(Prompt.Shown.size(), 2u);
        EXPECT_EQ(Prompt.Shown[0].Kind, TMsgKind::Warning);
        EXPECT_EQ(Prompt.Shown[0].Text, QStringLiteral("数据库需要升级，是否继续？"));
        EXPECT_EQ(Prompt.Shown[1].Text, QStringLiteral("数据库升级成功，请重新启动程序。"));

        auto db = Create();
        EXPECT_EQ(Version(*db), QStringLiteral("7.0"));
        EXPECT_EQ(db->CheckVersion(Prompt, Progress), TVersionCheck::Current);
        EXPECT_EQ(db->GetString(QStringLiteral("select Name from Test")), QStringLiteral("期中考试"));
        EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from RawData")), 2);
        EXPECT_EQ(db->GetString(QStringLiteral("select Name from Teacher")), QStringLiteral("王老师"));
        EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from ExamGroup")), 0);
        EXPECT_NE(db->GetTable(QStringLiteral("select ExamGroupList from [User]")), nullptr);
        const QString users = db->GetString(QStringLiteral("select group_concat(Username) from [User]"));
        // Version 3 had no User table, so the upgrade adds the three defaults. Version 6's own
        // teacher1 is kept, and no defaults are added.
        EXPECT_EQ(users, version == QLatin1String("3.0") ? QStringLiteral("guest,user,super") : QStringLiteral("teacher1"));
    }
}

TEST_F(TestDataTest, AnsweringNoEndsTheProgramWithTheFileUnchanged)
{
    const struct {
        QString version;
        QString question;
    } cases[] = {{QStringLiteral("3.0"), QStringLiteral("数据库需要升级，是否继续？")},
                 {QStringLiteral("6.0"), QStringLiteral("数据库需要升级，是否继续？")},
                 {QStringLiteral("5.0"), QStringLiteral("数据库需要重新生成，是否继续？")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        QDir(Path(QStringLiteral("Data"))).removeRecursively();
        // A 5.0 file is made by building 6.0 and setting MainVersion to 5. That version gets the
        // regenerate question instead of the upgrade one.
        MakeOldVersion(c.version == QLatin1String("5.0") ? QStringLiteral("6.0") : c.version);
        if (c.version == QLatin1String("5.0")) {
            ASSERT_TRUE(Create()->ExecSQL(QStringLiteral("update DBVersion set MainVersion=5")));
        }
        const QByteArray before = Sha256(File());
        Prompt.Shown.clear();
        // The single scripted answer declines the question.
        Prompt.Answers = {TMsgResult::No};
        {
            auto db = Create();
            const TVersionCheck r = db->CheckVersion(Prompt, Progress);
            EXPECT_EQ(r, TVersionCheck::Declined);
            EXPECT_TRUE(EndsProgram(r));
        }
        ASSERT_EQ(Prompt.Shown.size(), 1u);
        EXPECT_EQ(Prompt.Shown[0].Text, c.question);
        // Declining leaves the file byte for byte unchanged and writes no backup.
        EXPECT_EQ(Sha256(File()), before);
        EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Data/Database/TestData.bak"))));
    }
}

TEST_F(TestDataTest, UnknownVersionRegeneratesKeepingTheOldContentAndTheEarlierBackup)
{
    {
        auto db = Create();
        SaveTest(*db, QStringLiteral("旧的考试"));
        db->DB().SetWALMode(true);
        // Dropping DBVersion leaves a file of no known version, which must be regenerated.
        ASSERT_TRUE(db->ExecSQL(QStringLiteral("drop table DBVersion")));   // a file of no known version
    }
    const QString backup = Path(QStringLiteral("Data/Database/TestData.bak"));
    // A backup already in place must survive. The test later finds its bytes in a TestData-*.bak
    // file, while TestData.bak holds the old content with the saved test.
    WriteFile(backup, "an earlier backup");
    {
        auto db = Create();
        EXPECT_EQ(db->CheckVersion(Prompt, Progress), TVersionCheck::Regenerated);
        EXPECT_EQ(Version(*db), QStringLiteral("7.0"));
        EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from Test")), 0);
        // The regenerated file keeps the WAL journal mode the old file had.
        EXPECT_EQ(db->DB().GetJournalMode(), QStringLiteral("wal"));
    }
    ASSERT_EQ(Prompt.Shown.size(), 2u);
    EXPECT_EQ(Prompt.Shown[0].Text, QStringLiteral("数据库需要重新生成，是否继续？"));
    EXPECT_EQ(Prompt.Shown[1].Text, QStringLiteral("数据库重新生成成功，请重新启动程序。"));

    EXPECT_EQ(Connect(backup)->GetString(QStringLiteral("select Name from Test")), QStringLiteral("旧的考试"));
    const QStringList kept = QDir(Path(QStringLiteral("Data/Database"))).entryList({QStringLiteral("TestData-*.bak")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(Bytes(Path(QStringLiteral("Data/Database/")) + kept[0]), QByteArray("an earlier backup"));
}

TEST_F(TestDataTest, AnUnreadableVersionIsShownAndNothingIsRegenerated)
{
    auto db = Create();
    SaveTest(*db, QStringLiteral("期末考试"));
    auto other = Connect(File());
    other->BeginTransaction(2);   // EXCLUSIVE: readers get SQLITE_BUSY after the time-out
    // The version cannot be read under the other connection's lock. CheckVersion reports Failed
    // with one error prompt, writes no backup, and leaves the saved test readable.
    EXPECT_EQ(db->CheckVersion(Prompt, Progress), TVersionCheck::Failed);
    other->Rollback();
    ASSERT_EQ(Prompt.Shown.size(), 1u);
    EXPECT_EQ(Prompt.Shown[0].Kind, TMsgKind::Error);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Data/Database/TestData.bak"))));
    EXPECT_EQ(db->GetString(QStringLiteral("select Name from Test")), QStringLiteral("期末考试"));
}

TEST_F(TestDataTest, AFailedUpgradeRollsBackAndGoesOn)
{
    MakeOldVersion(QStringLiteral("6.0"));
    {
        auto db = Create();
        ASSERT_TRUE(db->ExecSQL(TDBTestData::ExamGroupTableSQL()));   // the upgrade's CREATE now fails
        const TVersionCheck r = db->CheckVersion(Prompt, Progress);
        EXPECT_EQ(r, TVersionCheck::UpgradeFailed);
        // Unlike Declined, UpgradeFailed lets the program go on, and the upgrade's transaction is
        // closed.
        EXPECT_FALSE(EndsProgram(r));
        EXPECT_FALSE(db->DB().InTransaction());
    }
    ASSERT_EQ(Prompt.Shown.size(), 2u);
    EXPECT_EQ(Prompt.Shown[1].Kind, TMsgKind::Warning);
    // The second prompt is a warning that carries SQLite's "already exists" text.
    EXPECT_TRUE(Prompt.Shown[1].Text.contains(QStringLiteral("already exists")));
    auto db = Create();
    // The version stays 6.0: the version update was rolled back together with the rest of the
    // upgrade.
    EXPECT_EQ(Version(*db), QStringLiteral("6.0"));
    EXPECT_EQ(db->GetTable(QStringLiteral("select ExamGroupList from [User]")), nullptr);   // the ALTER was undone
}

TEST_F(TestDataTest, ClearTablesLeavesOneVersionRowAndRestartsTheIds)
{
    auto db = Create();
    SaveTest(*db, QStringLiteral("一"));
    SaveTest(*db, QStringLiteral("二"));
    // Clearing empties the data tables and User without refilling the default users, but keeps
    // exactly one 7.0 version row.
    ASSERT_TRUE(db->ClearTables());
    for (const char *table : {"Test", "RawData", "Teacher", "User"})
        EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from [%1]").arg(QLatin1String(table))), 0) << table;
    EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from DBVersion")), 1);
    EXPECT_EQ(Version(*db), QStringLiteral("7.0"));
    SaveTest(*db, QStringLiteral("三"));
    // TestID is 1 after two earlier saves, so the counters were reset as well.
    EXPECT_EQ(db->GetInt64(QStringLiteral("select TestID from Test")), 1);
}
