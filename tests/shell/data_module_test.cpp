/*
 * Tests of how TdmMain starts, halts and shuts down, driven through a TShellEnvironment that
 * carries a scripted prompt, fake service boxes, a temporary application folder and, where given,
 * a web-service factory. Each test arranges files in the folder (databases, side files, planted
 * links, a config, a recorded backup copy), runs Setup, and checks what the prompt showed, what
 * the boxes received, which files exist, their hashes and the day's log. The globals MiscDB,
 * TestDataDB and LogFile are read between Setup and Shutdown, and each module is shut down before
 * the next TdmMain starts in the same folder.
 */
#include "scripted_prompt.h"
#include "foundation/log.h"
#include "shell/app_folder.h"
#include "shell/data_module.h"
#include "shell/database_setup.h"
#include "sqlite3/sqlite3_db.h"
#include "storage/misc_db.h"
#include "storage/test_data_db.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace fw;
using fw::test::FreePort;
using fw::test::ReadAll;
using fw::test::TScriptedPrompt;

namespace {

// Plays the window's service controls: the fields start at port 80, timeout 60 and template
// Default, the module reads and writes them as plain strings, and SelectTemplate accepts only the
// name Default, so any other name leaves Template as it was.
class TFakeBoxes final : public IServiceBoxes {
public:
    QString Port = QStringLiteral("80"), Timeout = QStringLiteral("60"), Template = QStringLiteral("Default");
    // A start that ends with {true} showed the controls once as stopped, and one that ends with
    // {false} showed them once as running.
    std::vector<bool> Looks;   // every SetServiceUI(stopped)
    QString PortText() const override { return Port; }
    void SetPortText(const QString &text) override { Port = text; }
    QString SessionTimeoutText() const override { return Timeout; }
    void SetSessionTimeout(int minutes) override { Timeout = QString::number(minutes); }
    QString TemplateText() const override { return Template; }
    void SelectTemplate(const QString &name) override { if (name == QLatin1String("Default")) Template = name; }
    void SetServiceUI(bool stopped) override { Looks.push_back(stopped); }
    // The count is dropped; no test here checks it.
    void SetConnectionCount(int) override {}
};

// A service whose stop writes a log line, to see the order of the shut-down.
class TLoggingService final : public IWebService {
public:
    // Set by Start, cleared by Stop; because Stop logs only while Active, a second Stop adds no
    // line.
    bool Active = false;
    // Ignores port, timeout and template and always succeeds, returning true through the
    // assignment.
    bool Start(int &, int, const QString &) override { return Active = true; }
    bool Stop() override
    {
        if (Active)
            WriteToLog(QStringLiteral("service stopped"));
        Active = false;
        return true;
    }
    bool IsActive() const override { return Active; }
    QStringList Bindings() const override { return {}; }
};

// Hex digest of the whole file; a digest taken before a start and again after it shows the start
// left the file byte for byte as it was.
QByteArray Sha256(const QString &path)
{
    return QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex();
}

// A failed open ends only this helper, as a gtest ASSERT does in a void function, so the caller
// goes on and fails at its own checks.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class DataModuleTest : public ::testing::Test {
protected:
    // The folder ends in a slash because Db, Config and the tests join names to it by plain
    // concatenation.
    void SetUp() override { folder = dir.path() + QLatin1Char('/'); }

    // Builds a fresh environment on each call but points it at the fixture's prompt and boxes, so
    // messages and box changes pile up over every start in one test; the result is Setup's answer.
    bool Start(TdmMain &dm, TWebServiceFactory factory = {})
    {
        TShellEnvironment env;
        env.Prompt = &prompt;
        env.Boxes = &boxes;
        env.AppFolder = folder;
        env.WebFactory = std::move(factory);
        return dm.Setup(env);
    }
    // A saved test of that name in the open test database.
    static void SaveTest(const QString &name)
    {
        // Needs TestDataDB open, that is after a successful Start; only Name is bound, every other
        // column is fixed, so saved tests differ by name alone.
        ASSERT_TRUE(TestDataDB->ExecSQL(
            QStringLiteral("Insert Into Test(Name,StartYear,GradeID,ClassNames,ClassCount,StudentCount,SubjectID,"
                           "Subjects,SubjectCount,TotalScore,LowRatio,PassRatio,ExcellentRatio,TestDate) "
                           "values(?,2024,9,'1班',1,'40',0,'语文=150',1,150,0.2,0.6,0.8,2460000.5)"),
            {name}));
    }
    // A start that saves two tests and backs them up to out/TestData_20260101.bak.
    void BackUpTwoTests()
    {
        // The shutdown at the end closes the databases, so the caller may rename or delete them
        // afterwards.
        TdmMain dm;
        ASSERT_TRUE(Start(dm));
        for (const char *name : {"期中考试", "期末考试"})
            SaveTest(QString::fromUtf8(name));
        // The out folder is made here first, because the backup is written into it.
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("out")));
        ASSERT_TRUE(TestDataDB->Backup(folder + QStringLiteral("out/TestData_20260101.bak")));
        dm.Shutdown(true);
    }
    // Db("") gives the database folder itself, with its trailing slash, which the tests use to
    // list dated copies.
    QString Db(const char *name) const { return folder + QStringLiteral("Data/Database/") + QString::fromUtf8(name); }
    QString Config() const { return folder + QStringLiteral("Config.ini"); }

    QTemporaryDir dir;
    QString folder;
    TScriptedPrompt prompt;
    TFakeBoxes boxes;
};

} // namespace

// The first start must make all three files with no message; the second must open them, again with
// no message, and leave Misc.db byte for byte unchanged.
TEST_F(DataModuleTest, EmptyFolderGetsThreeEncryptedDatabasesAndASecondStartOpensThem)
{
    {
        TdmMain dm;
        ASSERT_TRUE(Start(dm));
        EXPECT_TRUE(prompt.Shown.empty()) << prompt.Last().toStdString();
        EXPECT_EQ(MiscDBFile, Db("Misc.db"));
        std::vector<QDateTime> made;
        for (const char *name : {"Misc.db", "TestPoint.db", "TestData.db"}) {
            const QFileInfo info(Db(name));
            ASSERT_TRUE(info.exists()) << name;
            // Encryption is judged only by the absence of the plain SQLite header at the start of
            // the file.
            EXPECT_FALSE(ReadAll(Db(name)).startsWith("SQLite format 3")) << name << " is not encrypted";
            // Where the file system gives no birth time, the modification time is compared
            // instead; the order checked is Misc, then TestPoint, then TestData.
            made.push_back(info.birthTime().isValid() ? info.birthTime() : info.lastModified());
        }
        EXPECT_LE(made[0], made[1]);
        EXPECT_LE(made[1], made[2]);
        // With no config asking for the server, the start sets the controls once, as stopped.
        EXPECT_EQ(boxes.Looks, std::vector<bool>{true});
        dm.Shutdown(true);
        EXPECT_EQ(MiscDB, nullptr);
    }
    const QByteArray misc = Sha256(Db("Misc.db"));
    TdmMain again;
    ASSERT_TRUE(Start(again));
    EXPECT_TRUE(prompt.Shown.empty()) << prompt.Last().toStdString();
    ASSERT_NE(MiscDB, nullptr);
    // Nine WebPage rows and DBVersion 7.0 are what the first start leaves in the databases it
    // made.
    EXPECT_EQ(MiscDB->GetInt64(QStringLiteral("select count(*) from WebPage")), 9);
    ASSERT_NE(TestDataDB, nullptr);
    EXPECT_EQ(TestDataDB->GetString(QStringLiteral("select MainVersion||'.'||SubVersion from DBVersion")),
              QStringLiteral("7.0"));
    EXPECT_EQ(Sha256(Db("Misc.db")), misc);
}

// Folders named like TestPoint.db's journal and write-ahead log block its creation: Misc.db, made
// before it, stays; TestData.db, due after it, is never made; one error is shown and the exit code
// is nonzero.
TEST_F(DataModuleTest, AFailedCreationEndsTheStartAndLeavesTheLaterFilesMissing)
{
    // TestPoint.db cannot get its side files, so its build fails.
    for (const char *side : {"TestPoint.db-journal", "TestPoint.db-wal"})
        ASSERT_TRUE(QDir().mkpath(Db(side)));
    TdmMain dm;
    EXPECT_FALSE(Start(dm));
    EXPECT_TRUE(dm.Halted());
    EXPECT_NE(dm.ExitCode(), 0);
    ASSERT_EQ(prompt.Shown.size(), 1u);
    EXPECT_EQ(prompt.Shown[0].Kind, TMsgKind::Error);
    EXPECT_TRUE(QFileInfo::exists(Db("Misc.db")));
    for (const char *name : {"TestPoint.db", "TestData.db", "TestData.db-journal", "TestData.db-wal"})
        EXPECT_FALSE(QFileInfo::exists(Db(name))) << name;
}

TEST_F(DataModuleTest, GarbageTestPointDatabaseEndsTheStartAndTouchesNothingElse)
{
    {
        TdmMain dm;
        ASSERT_TRUE(Start(dm));
        dm.Shutdown(true);
    }
    // 4096 bytes of 'x' stand where the second start expects TestPoint.db.
    WriteFile(Db("TestPoint.db"), QByteArray(4096, 'x'));
    // Config.ini is hashed too: a close would rewrite it with port 1234, so an unchanged hash
    // shows the start halted without closing.
    const QString files[] = {Db("Misc.db"), Db("TestData.db"), Db("TestPoint.db"), Config()};
    std::vector<QByteArray> before;
    for (const QString &f : files)
        before.push_back(Sha256(f));

    TdmMain dm;
    boxes.Port = QStringLiteral("1234");   // a close would write it; a halt must not
    EXPECT_FALSE(Start(dm));
    EXPECT_TRUE(dm.Halted());
    EXPECT_NE(dm.ExitCode(), 0);
    ASSERT_EQ(prompt.Shown.size(), 1u);
    EXPECT_EQ(prompt.Shown[0].Kind, TMsgKind::Error);
    EXPECT_TRUE(prompt.Shown[0].Text.startsWith(QStringLiteral("非法数据库 \"%1\" \n").arg(Db("TestPoint.db"))))
        << prompt.Shown[0].Text.toStdString();
    EXPECT_EQ(dm.WebServer(), nullptr);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(Sha256(files[i]), before[i]) << files[i].toStdString();
}

TEST_F(DataModuleTest, ADamagedTestDatabaseIsNamedWithItsReasonInTheBoxAndTheLog)
{
    {
        TdmMain dm;
        ASSERT_TRUE(Start(dm));
        // About 40000 hex characters spread the database over many pages, so keeping only its
        // first 1024 bytes cuts it short.
        ASSERT_TRUE(TestDataDB->ExecSQL(QStringLiteral("Insert Into RawData(TestID,RowData) Select 1, hex(randomblob(20000))")));
        dm.Shutdown(true);
    }
    const QByteArray whole = ReadAll(Db("TestData.db"));
    // Each case pairs the bytes put in place of TestData.db with the reason text expected in both
    // the box and the log.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"not a database", QByteArray(4096, 'x'), "file is encrypted or is not a database"},
        {"cut short", whole.left(1024), "malformed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Db("TestData.db"), c.bytes);
        // The restore file is hashed with the others, so the check shows it survives beside a
        // damaged database.
        WriteFile(Db("TestData.db.restore"), "left by a restore");   // never removed beside a damaged file
        const QString files[] = {Db("Misc.db"), Db("TestPoint.db"), Db("TestData.db"), Db("TestData.db.restore"), Config()};
        std::vector<QByteArray> before;
        for (const QString &f : files)
            before.push_back(Sha256(f));
        // The prompt is shared by every start in the fixture, so each case clears what the last
        // one showed.
        prompt.Shown.clear();

        TdmMain dm;
        EXPECT_FALSE(Start(dm));
        EXPECT_TRUE(dm.Halted());
        ASSERT_EQ(prompt.Shown.size(), 1u);
        EXPECT_EQ(prompt.Shown[0].Kind, TMsgKind::Error);
        const QString text = prompt.Shown[0].Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("非法数据库 \"%1\" \n").arg(Db("TestData.db")))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << text.toStdString();
        QString log;
        // Every file in Log is read and joined, so the check does not depend on the day file's
        // name.
        for (const QString &f : QDir(folder + QStringLiteral("Log")).entryList(QDir::Files))
            log += QString::fromUtf8(ReadAll(folder + QStringLiteral("Log/") + f));
        EXPECT_TRUE(log.contains(Db("TestData.db")) && log.contains(QLatin1String(c.reason))) << log.toStdString();
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(Sha256(files[i]), before[i]) << files[i].toStdString();
    }
}

TEST_F(DataModuleTest, AStartWithOnlyTheKeptCopyOfTheTestDatabaseGetsItsTestsBack)
{
    {
        TdmMain dm;
        ASSERT_TRUE(Start(dm));
        SaveTest(QStringLiteral("期中考试"));
        dm.Shutdown(true);
    }
    // Only the .previous copy remains; the start must open its test silently, drop the .previous
    // name and log a line naming that path.
    ASSERT_TRUE(QFile::rename(Db("TestData.db"), Db("TestData.db.previous")));

    TdmMain dm;
    ASSERT_TRUE(Start(dm));
    EXPECT_TRUE(prompt.Shown.empty()) << prompt.Last().toStdString();
    EXPECT_EQ(TestDataDB->GetString(QStringLiteral("Select Name From Test")), QStringLiteral("期中考试"));
    EXPECT_FALSE(QFileInfo::exists(Db("TestData.db.previous")));
    const QString log = QString::fromUtf8(ReadAll(LogFile->DayFileName(QDate::currentDate())));
    EXPECT_TRUE(log.contains(QStringLiteral("缺失")) && log.contains(Db("TestData.db.previous"))) << log.toStdString();
}

TEST_F(DataModuleTest, AFolderWithOnlyAStagedTestDatabaseStartsTwiceWithItsTests)
{
    {
        TdmMain dm;
        ASSERT_TRUE(Start(dm));
        for (const char *name : {"期中考试", "期末考试"})
            SaveTest(QString::fromUtf8(name));
        dm.Shutdown(true);
    }
    // Only the staged .restore file is left: Misc.db, TestPoint.db, Config.ini and the log folder
    // are all removed.
    ASSERT_TRUE(QFile::rename(Db("TestData.db"), Db("TestData.db.restore")));
    for (const QString &f : {Db("Misc.db"), Db("TestPoint.db"), Config()})
        ASSERT_TRUE(QFile::remove(f));
    QDir(folder + QStringLiteral("Log")).removeRecursively();

    // The first start must show one Information message naming both paths and the count 2, and log
    // the same text; the second must show nothing, which shows the staged file was used once and
    // not again.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        prompt.Shown.clear();
        TdmMain dm;
        ASSERT_TRUE(Start(dm));
        EXPECT_EQ(TestDataDB->GetInt64(QStringLiteral("Select Count(*) From Test")), 2);
        EXPECT_FALSE(QFileInfo::exists(Db("TestData.db.restore")));
        if (start == 1) {
            const QString told = QStringLiteral("数据库文件 \"%1\" 缺失，已由 \"%2\" 恢复，其中有 2 个测验")
                                     .arg(Db("TestData.db"), Db("TestData.db.restore"));
            ASSERT_EQ(prompt.Shown.size(), 1u);
            EXPECT_EQ(prompt.Shown[0].Kind, TMsgKind::Information);
            EXPECT_EQ(prompt.Shown[0].Text, told);
            EXPECT_TRUE(QString::fromUtf8(ReadAll(LogFile->DayFileName(QDate::currentDate()))).contains(told));
        } else {
            EXPECT_TRUE(prompt.Shown.empty()) << prompt.Last().toStdString();
        }
        dm.Shutdown(true);
    }
}

// A backup killed at its end leaves its whole copy under the name its record gives; the live file
// then goes missing. The tests are there at both of the next starts, and the copy is not left behind.
TEST_F(DataModuleTest, ABackupsRecordedCopyIsTheArchiveAtTwoStartsWithoutTheLiveFile)
{
    // The copy's name ends in .part; the pending record written below holds that path.
    const QString copy = folder + QStringLiteral("out/TestData_20260101.bak.part");
    BackUpTwoTests();
    ASSERT_TRUE(QFile::rename(folder + QStringLiteral("out/TestData_20260101.bak"), copy));
    // The record is one UTF-8 line, the copy's path followed by a newline.
    WriteFile(Db("TestData.db.pending"), copy.toUtf8() + '\n');
    ASSERT_TRUE(QFile::remove(Db("TestData.db")));

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        prompt.Shown.clear();
        TdmMain dm;
        ASSERT_TRUE(Start(dm));
        QStringList names;
        auto t = TestDataDB->GetTable(QStringLiteral("Select Name From Test Order By TestID"));
        for (t->MoveFirst(); !t->Eof(); t->Next())
            names << t->FieldAsString(0);
        EXPECT_EQ(names, (QStringList{QStringLiteral("期中考试"), QStringLiteral("期末考试")}));
        // At both starts the copy and the record must be gone, and the two tests read back in
        // TestID order.
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_FALSE(QFileInfo::exists(Db("TestData.db.pending")));
        if (start == 1) {
            ASSERT_EQ(prompt.Shown.size(), 1u);
            EXPECT_EQ(prompt.Shown[0].Text, QStringLiteral("数据库文件 \"%1\" 缺失，已由 \"%2\" 恢复，其中有 2 个测验")
                                                .arg(Db("TestData.db"), copy));
        } else {
            EXPECT_TRUE(prompt.Shown.empty()) << prompt.Last().toStdString();
        }
        dm.Shutdown(true);
    }
}

// A live archive that holds no test (emptied to zero bytes by a crash, a database without tables,
// one that does not open) never outranks a recorded whole copy: the start puts the copy back and
// keeps the other file aside under a dated name.
TEST_F(DataModuleTest, AnArchiveWithoutTestsGivesWayToTheRecordedCopyAtStart)
{
    const QString copy = folder + QStringLiteral("out/TestData_20260101.bak.part");
    BackUpTwoTests();
    const QByteArray whole = ReadAll(folder + QStringLiteral("out/TestData_20260101.bak"));
    QByteArray noTables;
    {
        const QString path = dir.path() + QStringLiteral("/no tables.db");
        TSQLite3DB db(path, DBPassword, 1000);
        db.Open();
        // Creating and dropping a table leaves a valid encrypted database with the same password
        // but with no tables, hence no Test table.
        db.ExecSQL(QStringLiteral("create table Gone(x)"));
        db.ExecSQL(QStringLiteral("drop table Gone"));
        db.Close();
        noTables = ReadAll(path);
    }
    const struct {
        const char *name;
        QByteArray live;
    } cases[] = {{"zero bytes", QByteArray()}, {"no tables", noTables}, {"unreadable", QByteArray(8192, 'x')}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Dated copies from the previous case are removed, so after this start exactly one is
        // found.
        for (const QFileInfo &f : QDir(Db("")).entryInfoList({QStringLiteral("TestData-*.bak")}, QDir::Files))
            QFile::remove(f.filePath());
        // Each case rewrites the copy and the record, because the previous start used them up.
        WriteFile(copy, whole);
        WriteFile(Db("TestData.db.pending"), copy.toUtf8() + '\n');
        WriteFile(Db("TestData.db"), c.live);
        prompt.Shown.clear();
        TdmMain dm;
        ASSERT_TRUE(Start(dm)) << prompt.Last().toStdString();
        QStringList names;
        auto t = TestDataDB->GetTable(QStringLiteral("Select Name From Test Order By TestID"));
        for (t->MoveFirst(); !t->Eof(); t->Next())
            names << t->FieldAsString(0);
        EXPECT_EQ(names, (QStringList{QStringLiteral("期中考试"), QStringLiteral("期末考试")}));
        const QStringList dated = QDir(Db("")).entryList({QStringLiteral("TestData-*.bak")}, QDir::Files);
        ASSERT_EQ(dated.size(), 1);
        // The dated copy must hold exactly the live bytes the case put in place, empty file
        // included.
        EXPECT_EQ(ReadAll(Db("") + dated[0]), c.live);
        ASSERT_EQ(prompt.Shown.size(), 1u);
        // One message of two lines: first that the live file held no test and was kept under the
        // dated name, then that it was restored from the copy with 2 tests.
        EXPECT_EQ(prompt.Shown[0].Text,
                  QStringLiteral("数据库文件 \"%1\" 中没有测验，已保存为 \"%2\"\n数据库文件 \"%1\" 缺失，已由 \"%3\" 恢复，其中有 2 个测验")
                      .arg(Db("TestData.db"), Db("") + dated[0], copy));
        dm.Shutdown(true);
    }
}

// What another account planted in the data folder under the name of a file the start opens is
// refused: the start neither hangs on a pipe nor writes through a link, a second name or into
// another's file, and the log names what it refused.
TEST_F(DataModuleTest, APlantedFileIsRefusedAndNamedAndNothingIsWrittenThroughIt)
{
    // The Others case needs chown to another account, which only root may do, so without root that
    // case is skipped.
    const bool root = ::geteuid() == 0;
    const QTemporaryDir elsewhere;   // outside the data folder
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    const QByteArray content = "[Web]\nActiveServer=1\n";
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // Every file the start opens, plus TestData's journal, write-ahead log and pending record.
    const char *const names[] = {"Config.ini", "Data/Database/Misc.db", "Data/Database/TestPoint.db",
                                 "Data/Database/TestData.db", "Data/Database/TestData.db-journal",
                                 "Data/Database/TestData.db-wal", "Data/Database/TestData.db.pending"};
    // Link is a symbolic link to the victim, Fifo a named pipe that would block an open, Folder a
    // directory, Others a regular file owned by another account, HardLink a second name of the
    // victim.
    enum Kind { Link, Fifo, Folder, Others, HardLink };
    for (const Kind kind : {Link, Fifo, Folder, Others, HardLink}) {
        if (kind == Others && !root)
            continue;
        for (const char *name : names) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << ", " << name);
            // Each round starts from an empty folder, so only this one planted name is present.
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("Data/Database")));
            const QString planted = folder + QString::fromUtf8(name);
            QFile::remove(victim);
            WriteFile(victim, content);
            // The victim is set to 0666 so that a later mode of anything else shows a chmod that
            // went through the planted name.
            ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0666), 0);
            const QByteArray p = QFile::encodeName(planted), v = QFile::encodeName(victim);
            switch (kind) {
            case Link: ASSERT_EQ(::symlink(v.constData(), p.constData()), 0); break;
            case Fifo: ASSERT_EQ(::mkfifo(p.constData(), 0666), 0); break;
            case Folder: ASSERT_TRUE(QDir().mkpath(planted)); break;
            case Others:
                WriteFile(planted, content);
                ASSERT_EQ(::chown(p.constData(), 65534, 65534), 0);
                ASSERT_EQ(::chmod(p.constData(), 0666), 0);
                break;
            case HardLink: ASSERT_EQ(::link(v.constData(), p.constData()), 0); break;
            }
            {
                TdmMain dm;
                // The answer is not checked: a refused database ends the start while the other
                // names only go without their file, and in both cases the victim must stay
                // untouched.
                Start(dm);   // a refused database ends the start; the others go on without the file
                dm.Shutdown(true);
            }
            EXPECT_EQ(ReadAll(victim), content);
            struct stat st {};
            EXPECT_EQ(::stat(v.constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0666u);
            // The start may remove a foreign file's name, but if it is still there its bytes must
            // be unchanged.
            if (kind == Others && QFileInfo::exists(planted)) {   // removing the name writes nothing into it
                EXPECT_EQ(ReadAll(planted), content);
            }
            // The log is read from Log/ under today's date in yyyyMMdd form with .txt, and must
            // quote the planted path in the refusal line.
            const QString log = QString::fromUtf8(ReadAll(folder + QStringLiteral("Log/") + today + QStringLiteral(".txt")));
            EXPECT_TRUE(log.contains(QStringLiteral("不能打开文件“%1”").arg(planted))) << log.toStdString();
        }
    }
}

// Under the umask of most accounts (022), a start, a saved test, a backup beside the archive, the
// shipped files copied in and a close leave a data folder for its user alone: every folder 0700,
// every file 0600, also while the databases are open with their journals and logs.
TEST_F(DataModuleTest, ANewDataFolderIsTheUsersAlone)
{
    // Under 022 a file or folder made with default modes would come out 0644 or 0755 and fail the
    // check below; the old umask is put back at the end.
    const mode_t old = ::umask(022);
    folder = dir.path() + QStringLiteral("/home/");
    // The shipped folder lies outside the home folder, and one of its files is read-only, so the
    // copy must give 0600 whatever mode the source has.
    const QString share = dir.path() + QStringLiteral("/share");
    ASSERT_TRUE(QDir().mkpath(share + QStringLiteral("/Web/Public")));
    ASSERT_TRUE(QDir().mkpath(share + QStringLiteral("/Data/Template")));
    WriteFile(share + QStringLiteral("/Web/Public/page.html"), "<p>");
    WriteFile(share + QStringLiteral("/Data/Template/report.docx"), "docx");
    ASSERT_TRUE(QFile::setPermissions(share + QStringLiteral("/Web/Public/page.html"),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Walks the home folder itself and then every entry under it, hidden ones included, using
    // lstat so a link is judged on its own mode; any folder that is not 0700 and anything else
    // that is not 0600 is listed in octal with its path.
    auto otherModes = [&] {
        QStringList other;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        // The walk starts with the folder, takes each entry the iterator yields and stops at the
        // empty string given once none are left.
        for (QString path = folder; !path.isEmpty(); path = it.hasNext() ? it.next() : QString()) {
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            if ((st.st_mode & 07777) != (S_ISDIR(st.st_mode) ? 0700u : 0600u))
                other << QString::number(st.st_mode & 07777, 8) + QLatin1Char(' ') + path;
        }
        EXPECT_TRUE(other.isEmpty()) << other.join(QLatin1Char('\n')).toStdString();
    };
    {
        TdmMain dm;
        ASSERT_TRUE(Start(dm));
        // An empty list is the answer expected when the shipped files were all copied in.
        EXPECT_TRUE(CopyShippedFiles(share, folder).isEmpty());
        SaveTest(QStringLiteral("期中考试"));
        ASSERT_TRUE(TestDataDB->Backup(Db("TestData_20260101.bak")));
        ASSERT_TRUE(QFileInfo::exists(Db("TestData_20260101.bak")));
        // With a write-ahead log, its log and index are there while it is open.
        TestDataDB->DB().SetWALMode(true);
        ASSERT_TRUE(TestDataDB->ExecSQL(QStringLiteral("Update Test Set Name='期末考试'")));
        ASSERT_TRUE(QFileInfo::exists(Db("TestData.db-wal")) && QFileInfo::exists(Db("TestData.db-shm")));
        WriteToLog(QStringLiteral("a line"));
        ASSERT_FALSE(QDir(folder + QStringLiteral("Log")).isEmpty());
        ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("Data/Template/report.docx")));
        // Checked once while the databases, journals and log are open, and again after the close,
        // which also writes Config.ini.
        otherModes();
        dm.Shutdown(true);
    }
    ASSERT_TRUE(QFileInfo::exists(Config()));
    otherModes();
    ::umask(old);
}

TEST_F(DataModuleTest, ActiveServerStartsTheServiceOrEndsTheStartWhenThePortIsTaken)
{
    const int free = FreePort();
    // The config names a port FreePort just found free and asks for the server at start.
    WriteFile(Config(), QStringLiteral("[Global]\nPort=%1\nActiveServer=1\n").arg(free).toUtf8());
    {
        TdmMain dm;
        ASSERT_TRUE(Start(dm));
        ASSERT_NE(dm.WebServer(), nullptr);
        EXPECT_TRUE(dm.WebServer()->IsActive());
        // The port box takes the port from the config, and the controls are shown once as running.
        EXPECT_EQ(boxes.Port, QString::number(free));
        EXPECT_EQ(boxes.Looks, std::vector<bool>{false});
        dm.Shutdown(true);   // still listening when the settings are written
    }
    // The close appends SessionTimeout and Template in that order after the two keys read; the
    // whole text is compared.
    EXPECT_EQ(QString::fromUtf8(ReadAll(Config())),
              QStringLiteral("[Global]\nPort=%1\nActiveServer=1\nSessionTimeout=60\nTemplate=Default\n").arg(free));

    // Someone else listens on the port now.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // A zeroed address binds on every interface, so the service can no longer bind this port once
    // the socket is listening.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(free));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    const QByteArray config = Sha256(Config());
    TdmMain dm;
    // The start must halt, show the server failure text last and leave the config unchanged, which
    // shows no close wrote it.
    EXPECT_FALSE(Start(dm));
    ::close(fd);
    EXPECT_EQ(prompt.Last(), QStringLiteral("服务器启动失败"));
    EXPECT_TRUE(dm.Halted());
    EXPECT_EQ(Sha256(Config()), config);
}

TEST_F(DataModuleTest, ShutdownWritesSettingsBeforeTheServiceStopsAndTheLogLast)
{
    // The factory fills this pointer when it makes the service, so the test can read Active
    // afterwards.
    TLoggingService *service = nullptr;
    TdmMain dm;
    ASSERT_TRUE(Start(dm, [&service](const TWebServiceContext &) {
        auto s = std::make_unique<TLoggingService>();
        service = s.get();
        return s;
    }));
    boxes.Port = QStringLiteral("8080");
    // ToggleService starts the fake service, which always succeeds.
    ASSERT_TRUE(dm.ToggleService());
    ASSERT_TRUE(service->Active);
    // The day file's name is taken before Shutdown, because LogFile is null after it.
    const QString logFile = LogFile->DayFileName(QDate::currentDate());
    dm.Shutdown(true);
    EXPECT_EQ(LogFile, nullptr);
    // ActiveServer=1 in the config shows the settings were written while the service was still
    // active; the log's last line shows the stop was logged before the log closed.
    EXPECT_TRUE(QString::fromUtf8(ReadAll(Config())).contains(QStringLiteral("ActiveServer=1")));
    const QStringList lines = QString::fromUtf8(ReadAll(logFile)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("service stopped"))) << lines.last().toStdString();
}

TEST_F(DataModuleTest, ShutdownAndHaltTolerateObjectsNeverCreated)
{
    TdmMain dm;
    // Shutdown and HaltProgram run on a module whose Setup never ran; the exit code keeps the last
    // value given, 3, and no config is written.
    dm.Shutdown(true);
    dm.HaltProgram();
    dm.HaltProgram(3);
    EXPECT_EQ(dm.ExitCode(), 3);
    EXPECT_FALSE(QFileInfo::exists(Config()));
}

// The program begins the set-up before its windows exist (Prepare, then Setup): each start ends as
// a plain Setup ends it, with the same answer, messages, database files and log lines.
TEST_F(DataModuleTest, APreparedStartEndsAsAPlainOne)
{
    struct TCase {
        const char *Name;
        std::function<void(const QString &home)> Arrange;
    };
    auto db = [](const QString &home, const char *name) { return home + QStringLiteral("Data/Database/") + QString::fromUtf8(name); };
    // Each case arranges one home folder; every case runs twice, plain and prepared, each time in
    // its own fresh temporary folder.
    const TCase cases[] = {
        {"empty folder", [](const QString &) {}},
        {"second start",
         [this](const QString &home) {
             TdmMain first;
             TShellEnvironment env;
             env.Prompt = &prompt;
             env.Boxes = &boxes;
             env.AppFolder = home;
             // A complete first start and close, so the measured start finds a folder already set
             // up.
             ASSERT_TRUE(first.Setup(env));
             first.Shutdown(true);
         }},
        {"garbage TestPoint.db",
         [&](const QString &home) {
             ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("Data/Database")));
             WriteFile(db(home, "TestPoint.db"), QByteArray(4096, 'x'));
         }},
        {"TestPoint.db cannot be made",
         [&](const QString &home) {
             for (const char *side : {"TestPoint.db-journal", "TestPoint.db-wal"})
                 ASSERT_TRUE(QDir().mkpath(db(home, side)));
         }},
        {"a key in Config.ini that is no key",
         [](const QString &home) { WriteFile(home + QStringLiteral("Config.ini"), "[Global]\nDatabaseKey=zz\n"); }},
    };
    struct TOutcome {
        bool Ok = false;
        bool Halted = false;
        int ExitCode = 0;
        QStringList Shown;   // kind and text, the folder written as "~/"
        QStringList Files;   // of Data/Database
        qint64 Users = -1;   // of the open test database
        QStringList Log;     // without the times
    };
    // Runs one case in its own folder and records the outcome after the module is shut down, so
    // the files and the log are complete.
    auto start = [&](const TCase &c, bool prepared) {
        QTemporaryDir dir;
        const QString home = dir.path() + QLatin1Char('/');
        c.Arrange(home);
        TScriptedPrompt shown;
        TFakeBoxes fake;
        TOutcome o;
        {
            TdmMain dm;
            if (prepared)
                dm.Prepare(home);
            TShellEnvironment env;
            env.Prompt = &shown;
            env.Boxes = &fake;
            env.AppFolder = home;
            o.Ok = dm.Setup(env);
            o.Halted = dm.Halted();
            o.ExitCode = dm.ExitCode();
            if (o.Ok)
                o.Users = TestDataDB->GetInt64(QStringLiteral("select count(*) from [User]"));
            dm.Shutdown(false);
        }
        for (const auto &s : shown.Shown)
            o.Shown << QString::number(int(s.Kind)) + QLatin1Char(' ') + QString(s.Text).replace(home, QStringLiteral("~/"));
        // The database folder's files are listed sorted by name, so both runs list them in the
        // same order.
        o.Files = QDir(home + QStringLiteral("Data/Database")).entryList(QDir::Files, QDir::Name);
        for (const QFileInfo &f : QDir(home + QStringLiteral("Log")).entryInfoList(QDir::Files))
            for (const QString &line : QString::fromUtf8(ReadAll(f.filePath())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                o.Log << line.mid(21).replace(home, QStringLiteral("~/"));
        return o;
    };
    // Lists are joined into one text per field, so a failure prints both outcomes in full.
    auto Lines = [](const QStringList &list) { return list.join(QLatin1Char('\n')).toStdString(); };
    for (const TCase &c : cases) {
        const TOutcome plain = start(c, false);
        const TOutcome prepared = start(c, true);
        EXPECT_EQ(prepared.Ok, plain.Ok) << c.Name;
        EXPECT_EQ(prepared.Halted, plain.Halted) << c.Name;
        EXPECT_EQ(prepared.ExitCode, plain.ExitCode) << c.Name;
        EXPECT_EQ(Lines(prepared.Shown), Lines(plain.Shown)) << c.Name;
        EXPECT_EQ(Lines(prepared.Files), Lines(plain.Files)) << c.Name;
        EXPECT_EQ(prepared.Users, plain.Users) << c.Name;
        EXPECT_EQ(Lines(prepared.Log), Lines(plain.Log)) << c.Name;
    }
}
