/*
 * Checks the maintenance tools on the encrypted test database: backup, restore, clear, compact and
 * the block-wise file copy beneath them. Every test starts with two saved exams. The tools get the
 * three database files, which are refused as backup targets, and the fixture's prompt and progress
 * recorders. Several tests swap in a write callback that writes short at a chosen block, forcing a
 * copy to fail partway. They then check that the live file, the chosen file and the automatic
 * backup are unchanged, and that no .part, .restore or .previous file is left in the folder.
 */
#include "reports/test_maintenance.h"
#include "reports_fixture.h"

#include <sqlcipher/sqlite3.h>

#include <QFileInfo>

#include <atomic>
#include <thread>

using namespace fw;
using namespace fw::test;

namespace {

class TestMaintenanceTest : public ReportsTest {
protected:
    // Built in SetUp, after the base fixture has opened TestData, which it needs.
    std::unique_ptr<TTestDataMaintenance> Tools;

    void SetUp() override
    {
        ReportsTest::SetUp();
        // Misc.db is listed even though it is never created, so a path can be refused as a backup
        // target before the file exists.
        Tools = std::make_unique<TTestDataMaintenance>(
            *TestData, QStringList{Folder() + "/Misc.db", TestPointFile(), TestDataFile()}, Prompt, Progress);
        // TestNames returns these two names in save order.
        SaveNamed(QStringLiteral("期中"));
        SaveNamed(QStringLiteral("期末"));
    }
    void SaveNamed(const QString &name)
    {
        TSheetSpec spec;
        spec.ExamName = name;
        spec.Classes = {{QStringLiteral("1班"), 5}};
        TSheet sheet = MakeScoreSheet(spec);
        ASSERT_GT(Save(*ExamOf(sheet), sheet), 0);
    }
    QStringList TestNames(TSQLite3DB &db)
    {
        QStringList names;
        // Ordered by TestID, so names come back in the order the tests were saved.
        auto t = db.GetTable(QStringLiteral("Select Name From Test Order By TestID"));
        for (t->MoveFirst(); !t->Eof(); t->Next())
            names << t->FieldAsString(0);
        return names;
    }
    // Writes half of the third block and reports it.
    static TWriteBlock ShortWriteAt(int block)
    {
        // Each returned callback has its own counter n. On call number block it writes size / 2
        // bytes and returns that count, so the copier sees a short write. Every other call writes
        // the whole block.
        return [block, n = 0](QFile &f, const char *data, qint64 size) mutable {
            return ++n == block ? f.write(data, size / 2) : f.write(data, size);
        };
    }
    QStringList LeftOvers() const
    {
        // The temporary names a failed copy or restore could leave behind.
        return QDir(Folder()).entryList({"*.part", "*.restore", "*.previous"}, QDir::Files);
    }
};

// The file cannot be read without the key.
bool OpensWithoutKey(const QString &path)
{
    sqlite3 *h = nullptr;
    // Opens read-only with no key. On an encrypted file the first read of sqlite_master fails, so
    // false means the file cannot be read in plain form. The handle is closed even when opening
    // failed, because sqlite3_open_v2 may still hand one back.
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_exec(h, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(h);
    return ok;
}

TEST_F(TestMaintenanceTest, BackupIsEncryptedAndHoldsTheSameRows)
{
    const QString bak = Path("TestData_20260504.bak");
    ASSERT_EQ(Tools->Backup(bak), TBackupResult::Done);
    EXPECT_FALSE(IsPlainDatabaseFile(bak));
    EXPECT_FALSE(OpensWithoutKey(bak));
    // The backup opened again through Connect holds the same tests and the same RawData row count
    // as the live database.
    EXPECT_EQ(TestNames(*Connect(bak)), (QStringList{"期中", "期末"}));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From RawData")),
              Connect(bak)->GetInt64(QStringLiteral("Select Count(*) From RawData")));

    // Never onto a database file, whichever way its path is written.
    const QByteArray before = Sha256(TestPointFile());
    // Three spellings are all refused: the point file, the live data file reached through a ".."
    // path, and Misc.db, which does not exist yet.
    for (const QString &path : {TestPointFile(), Folder() + "/../Database/TestData.db", Folder() + "/Misc.db"})
        EXPECT_EQ(Tools->Backup(path), TBackupResult::OntoDatabase) << path.toStdString();
    // A refused backup writes nothing: the point file is unchanged and no Misc.db appears.
    EXPECT_EQ(Sha256(TestPointFile()), before);
    EXPECT_FALSE(QFileInfo::exists(Folder() + "/Misc.db"));
}

TEST_F(TestMaintenanceTest, BackupWithoutAKeyIsRefused)
{
    // An empty key gives an unencrypted database. A backup of it is refused, and Clear fails too
    // because Clear backs up first.
    auto plain = std::make_unique<TDBTestData>(Path("plain.db"), QString());
    ASSERT_TRUE(plain->CreateDatabase());
    TTestDataMaintenance tools(*plain, {}, Prompt, Progress);
    EXPECT_EQ(tools.Backup(Path("plain.bak")), TBackupResult::Failed);
    EXPECT_FALSE(QFileInfo::exists(Path("plain.bak")));
    EXPECT_FALSE(tools.Clear());
    EXPECT_FALSE(QFileInfo::exists(Path("TestData.bak")));
    // The refused Clear left the User rows in place.
    EXPECT_GT(plain->GetInt64(QStringLiteral("Select Count(*) From User")), 0);
}

TEST_F(TestMaintenanceTest, RestoreOfAnotherDatabaseIsRefusedAndChangesNothing)
{
    const QByteArray live = Sha256(TestDataFile()), chosen = Sha256(TestPointFile());
    // The point database is a valid file but the wrong one. Restore fails with no error text;
    // instead a prompt names the file and contains "非法". Nothing is replaced and no automatic
    // backup is made.
    const TRestoreResult r = Tools->Restore(TestPointFile());
    EXPECT_EQ(r.Outcome, TRestoreOutcome::Failed);
    EXPECT_TRUE(r.ErrorText.isEmpty());
    ASSERT_FALSE(Prompt.Shown.empty());
    EXPECT_TRUE(Prompt.Last().contains(QStringLiteral("非法"))) << Prompt.Last().toStdString();
    EXPECT_TRUE(Prompt.Last().contains(TestPointFile())) << Prompt.Last().toStdString();
    EXPECT_EQ(Sha256(TestDataFile()), live);
    EXPECT_EQ(Sha256(TestPointFile()), chosen);
    EXPECT_EQ(TestNames(TestData->DB()), (QStringList{"期中", "期末"}));
    EXPECT_FALSE(QFileInfo::exists(Tools->AutomaticBackupFile()));
    EXPECT_TRUE(LeftOvers().isEmpty()) << LeftOvers().join(' ').toStdString();

    // Choosing the live file itself does nothing, without a word.
    Prompt.Shown.clear();
    // Picking the live file is Ignored: no prompt is shown and no file is touched.
    EXPECT_EQ(Tools->Restore(TestDataFile()).Outcome, TRestoreOutcome::Ignored);
    EXPECT_TRUE(Prompt.Shown.empty());
}

TEST_F(TestMaintenanceTest, RestoreReplacesTheDatabaseAndKeepsTheOldOneAsTheAutomaticBackup)
{
    const QString bak = Path("saved.bak");
    ASSERT_EQ(Tools->Backup(bak), TBackupResult::Done);
    const QByteArray chosen = Sha256(bak);
    // 后来 exists only in the live database, not in the backup.
    SaveNamed(QStringLiteral("后来"));

    const TRestoreResult r = Tools->Restore(bak);
    // Restore reports the restored database's version. The live database becomes the backup's
    // contents, and the chosen file is left byte-for-byte the same. The previous live state,
    // including 后来, is moved into the encrypted automatic backup.
    ASSERT_EQ(r.Outcome, TRestoreOutcome::Done) << r.ErrorText.toStdString();
    EXPECT_EQ(r.Version, QStringLiteral("7.0"));
    EXPECT_EQ(TestNames(TestData->DB()), (QStringList{"期中", "期末"}));
    EXPECT_EQ(Sha256(bak), chosen);
    EXPECT_EQ(TestNames(*Connect(Tools->AutomaticBackupFile())), (QStringList{"期中", "期末", "后来"}));
    EXPECT_FALSE(OpensWithoutKey(Tools->AutomaticBackupFile()));
    EXPECT_TRUE(LeftOvers().isEmpty()) << LeftOvers().join(' ').toStdString();

    // Restoring the automatic backup itself brings "后来" back.
    ASSERT_EQ(Tools->Restore(Tools->AutomaticBackupFile()).Outcome, TRestoreOutcome::Done);
    EXPECT_EQ(TestNames(TestData->DB()), (QStringList{"期中", "期末", "后来"}));
    EXPECT_TRUE(QFileInfo::exists(Tools->AutomaticBackupFile()));
}

TEST_F(TestMaintenanceTest, ARestoreWhoseCopyFailsLeavesTheOldDatabaseWorking)
{
    const QString bak = Path("saved.bak");
    ASSERT_EQ(Tools->Backup(bak), TBackupResult::Done);
    // After this step the backup holds 期末 plus a 400000-character hex row. The live database keeps
    // only 期末, so a completed restore would be visible.
    ASSERT_TRUE(TestData->ExecSQL(QStringLiteral("Delete From Test Where Name='期中'")));
    // Large enough for several blocks.
    ASSERT_TRUE(TestData->ExecSQL(QStringLiteral("Insert Into RawData(TestID,RowData) "
                                                 "select 99, hex(randomblob(200000))")));
    ASSERT_EQ(Tools->Backup(bak), TBackupResult::Done);
    // More than three 64 KiB blocks, so the third write that run 0 cuts really happens.
    ASSERT_GT(QFileInfo(bak).size(), 3 * 64 * 1024);
    ASSERT_TRUE(TestData->ExecSQL(QStringLiteral("Delete From RawData Where TestID=99")));
    const QByteArray chosen = Sha256(bak);

    // Copy of the chosen file, then (second run) copy of the live file to the automatic backup.
    for (int run = 0; run < 2; ++run) {
        const QByteArray live = Sha256(TestDataFile());
        int blocks = 0;
        Tools->SetWriteBlock([&, run](QFile &f, const char *data, qint64 size) {
            ++blocks;
            // In run 1 the first size / 65536 + 1 blocks are written whole, which covers all of
            // the chosen file: a 450000-byte file needs 7 blocks, and 450000 / 65536 + 1 is also
            // 7. The cut therefore hits the next copy.
            const bool cut = run == 0 ? blocks == 3 : blocks > int(QFileInfo(bak).size() / (64 * 1024)) + 1;
            return f.write(data, cut ? size / 2 : size);
        });
        const TRestoreResult r = Tools->Restore(bak);
        EXPECT_EQ(r.Outcome, TRestoreOutcome::Failed) << run;
        EXPECT_FALSE(r.ErrorText.isEmpty()) << run;
        // After either failure the live file is unchanged, still connected and still writable, and
        // no automatic backup remains.
        EXPECT_EQ(Sha256(TestDataFile()), live) << run;
        EXPECT_EQ(Sha256(bak), chosen) << run;
        ASSERT_TRUE(TestData->DB().Connected()) << run;
        EXPECT_EQ(TestNames(TestData->DB()), QStringList{"期末"}) << run;
        EXPECT_TRUE(TestData->ExecSQL(QStringLiteral("Update Test Set StartYear=StartYear")));
        EXPECT_FALSE(QFileInfo::exists(Tools->AutomaticBackupFile())) << run;
        EXPECT_TRUE(LeftOvers().isEmpty()) << LeftOvers().join(' ').toStdString();
    }
}

TEST_F(TestMaintenanceTest, ClearBacksUpFirstAndDoesNotClearWhenTheBackupFails)
{
    // A short first write fails the backup that Clear makes first, so Clear returns false and
    // deletes nothing.
    Tools->SetWriteBlock(ShortWriteAt(1));
    EXPECT_FALSE(Tools->Clear());
    EXPECT_EQ(TestNames(TestData->DB()), (QStringList{"期中", "期末"}));
    EXPECT_FALSE(QFileInfo::exists(Tools->AutomaticBackupFile()));

    // An empty callback puts back the normal write.
    Tools->SetWriteBlock({});
    ASSERT_TRUE(Tools->Clear());
    // Clear empties Test and User but keeps DBVersion at 7.0, and the encrypted automatic backup
    // holds the cleared tests.
    EXPECT_TRUE(TestNames(TestData->DB()).isEmpty());
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From User")), 0);
    EXPECT_EQ(TestData->GetString(QStringLiteral("Select MainVersion||'.'||SubVersion From DBVersion")), "7.0");
    EXPECT_FALSE(OpensWithoutKey(Tools->AutomaticBackupFile()));
    EXPECT_EQ(TestNames(*Connect(Tools->AutomaticBackupFile())), (QStringList{"期中", "期末"}));
    EXPECT_TRUE(Tools->Compact());
}

// An automatic backup that holds tests is not overwritten by the state of an empty archive. This
// holds for a second Clear and for a restore over the empty archive; in the restore case the log
// mentions "保留".
TEST_F(TestMaintenanceTest, AnEmptyArchiveNeverReplacesABackupThatHoldsTests)
{
    const QString saved = Path("saved.bak");
    ASSERT_EQ(Tools->Backup(saved), TBackupResult::Done);
    ASSERT_TRUE(Tools->Clear());
    const QByteArray kept = Sha256(Tools->AutomaticBackupFile());
    ASSERT_EQ(TestNames(*Connect(Tools->AutomaticBackupFile())), (QStringList{"期中", "期末"}));

    // Clearing the empty archive, then restoring over it: the backup stays as it was.
    ASSERT_TRUE(Tools->Clear());
    EXPECT_EQ(Sha256(Tools->AutomaticBackupFile()), kept);
    ASSERT_EQ(Tools->Restore(saved).Outcome, TRestoreOutcome::Done);
    EXPECT_EQ(TestNames(TestData->DB()), (QStringList{"期中", "期末"}));
    EXPECT_EQ(Sha256(Tools->AutomaticBackupFile()), kept);
    EXPECT_TRUE(LogLines().join('\n').contains(QStringLiteral("保留"))) << LogLines().join('\n').toStdString();
    EXPECT_TRUE(LeftOvers().isEmpty()) << LeftOvers().join(' ').toStdString();

    // An archive with tests still replaces it.
    SaveNamed(QStringLiteral("后来"));
    ASSERT_EQ(Tools->Restore(saved).Outcome, TRestoreOutcome::Done);
    EXPECT_EQ(TestNames(*Connect(Tools->AutomaticBackupFile())), (QStringList{"期中", "期末", "后来"}));
}

TEST_F(TestMaintenanceTest, ReadersOnOtherThreadsWaitThroughARestore)
{
    const QString bak = Path("saved.bak");
    ASSERT_EQ(Tools->Backup(bak), TBackupResult::Done);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, bad{0};
    // Reads Count(*) from Test until stopped, while the main thread alternates a save (3 tests)
    // with a restore (2 tests).
    std::thread reader([&] {
        while (!stop) {
            const auto n = TestData->GetInt64(QStringLiteral("Select Count(*) From Test"));
            // Any value other than 2 or 3 counts as a bad read, which would show a reader seeing
            // the database mid-swap.
            if (n != 2 && n != 3)
                ++bad;
            ++reads;
        }
    });
    for (int i = 0; i < 4; ++i) {
        SaveNamed(QStringLiteral("后来"));
        EXPECT_EQ(Tools->Restore(bak).Outcome, TRestoreOutcome::Done);
        EXPECT_TRUE(Tools->Compact());
    }
    stop = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(TestMaintenanceTest, CopyChecksEveryWriteAndLeavesTheDestinationOnFailure)
{
    const QString source = Path("source.bin"), dest = Path("dest.bin");
    // CopyDatabaseFile is given its write callback through the second field of the options
    // argument. ShortWriteAt(2) cuts its second write.
    WriteFile(source, QByteArray(200000, 'x'));
    WriteFile(dest, "old");
    EXPECT_THROW(CopyDatabaseFile(source, dest, {nullptr, ShortWriteAt(2)}), ECopyFailed);
    // A failed copy throws ECopyFailed, keeps the old destination content and removes the .part
    // file. A missing source throws the same way.
    EXPECT_EQ(Bytes(dest), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(dest + ".part"));
    EXPECT_THROW(CopyDatabaseFile(Path("missing.bin"), dest), ECopyFailed);
    EXPECT_EQ(Bytes(dest), QByteArray("old"));
    CopyDatabaseFile(source, dest);
    EXPECT_EQ(Bytes(dest), Bytes(source));
}

} // namespace
