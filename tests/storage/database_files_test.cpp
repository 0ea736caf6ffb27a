/*
 * Exercises the startup recovery of the keyed test database. Each test lays out files in the
 * fixture's folders: the live file, a kept copy, staging and partial copies, and a pending record
 * naming a backup's own partial file. It then calls RecoverTestDatabase and checks which files
 * remain, what the live file holds, and which notices and log lines come back. The RecoveryTest
 * helpers build databases holding named tests, read names back in TestID order and list the
 * database folder. They also snapshot file contents and run work in a forked child that is killed
 * mid-write, so the interrupted state on disk is real.
 */
#include "storage/database_files.h"
#include "storage/test_data_db.h"
#include "storage_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace fw;
using namespace fw::test;

namespace {

// The first bytes of a rollback journal of a database that had `pages` pages.
QByteArray JournalHeader(quint32 pages)
{
    // Sixteen fixed leading bytes come first; the page count follows as four bytes, most
    // significant first.
    QByteArray h = QByteArray::fromHex("d9d505f920a163d7") + QByteArray::fromHex("ffffffff") + QByteArray::fromHex("12345678");
    // Shifts 24, 16, 8, 0 emit the high byte first, so pages = 3 yields 00 00 00 03.
    for (int shift = 24; shift >= 0; shift -= 8)
        h += char((pages >> shift) & 0xff);
    // Two more fixed four-byte fields bring the header to 28 bytes.
    h += QByteArray::fromHex("00000200") + QByteArray::fromHex("00000400");
    // Zero padding fills the header out to 512 bytes (484 zeros after the 28), so callers can
    // append records after a full-sized header.
    return h + QByteArray(512 - h.size(), '\0');
}

// Paths are built through StorageTest's Path, so every file lives under the fixture's own
// directory.
class RecoveryTest : public StorageTest {
protected:
    // The live database that RecoverTestDatabase is asked to recover in every test.
    QString Live() const { return Path(QStringLiteral("Data/Database/TestData.db")); }
    // The automatic backup; a kept copy that is byte-identical to it counts as held elsewhere.
    QString Backup() const { return Path(QStringLiteral("Data/Database/TestData.bak")); }

    // A database file holding tests of these names.
    void MakeDatabase(const QString &path, const QStringList &tests)
    {
        // The file is created under kTestKey. An empty list leaves a database with its schema but
        // no tests, which recovery treats differently from one holding tests.
        auto db = TDBTestData::OpenOrCreate(path, kTestKey);
        for (const QString &name : tests)
            ASSERT_TRUE(db->ExecSQL(QStringLiteral("Insert Into Test(Name,StartYear,GradeID,ClassNames,ClassCount,"
                                                   "StudentCount,SubjectID,Subjects,SubjectCount,TotalScore,LowRatio,"
                                                   "PassRatio,ExcellentRatio,TestDate) "
                                                   "values(?,2024,9,'1班',1,'40',0,'语文=150',1,150,0.2,0.6,0.8,2460000.5)"),
                                    {name}));
    }
    // Reading by TestID returns names in insertion order, so lists compare directly with what
    // MakeDatabase was given.
    QStringList Names(const QString &path)
    {
        QStringList names;
        auto t = Connect(path)->GetTable(QStringLiteral("Select Name From Test Order By TestID"));
        for (t->MoveFirst(); !t->Eof(); t->Next())
            names << t->FieldAsString(0);
        return names;
    }
    // Only plain files are listed, sorted by name, so an expected {"TestData.db"} means nothing
    // else was left in the folder.
    QStringList Files() const
    {
        return QDir(Path(QStringLiteral("Data/Database"))).entryList(QDir::Files, QDir::Name);
    }
    // Runs work in a child process, which work kills (SIGKILL) in the middle of a write.
    template <typename Work>
    static void KilledIn(Work work)
    {
        // The child runs work and, if work returns without killing itself, exits with status 1.
        // That exit makes the parent's SIGKILL check fail. _exit skips the child's atexit handlers
        // and stdio flushing.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            work();
            ::_exit(1);
        }
        int status = 0;
        // The parent blocks until this exact child ends before checking how it ended.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Death by SIGKILL specifically proves the write was cut off rather than finished or
        // aborted cleanly.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    // Each file and its bytes.
    static QMap<QString, QByteArray> Contents(const QStringList &files)
    {
        // Missing files are left out of the map rather than stored as empty, so comparing two
        // snapshots also catches a file being created or removed.
        QMap<QString, QByteArray> contents;
        for (const QString &f : files)
            if (QFileInfo::exists(f))
                contents[f] = Bytes(f);
        return contents;
    }
};

// The live file exists only under the kept-copy name, and the staging file holds text that is not
// a database. Recovery must put the kept copy back, drop the staging file, return two lines and
// log the first.
TEST_F(RecoveryTest, AMissingLiveFileGetsItsKeptCopyBack)
{
    MakeDatabase(Live(), {QStringLiteral("期中")});
    ASSERT_TRUE(QFile::rename(Live(), PreviousFileName(Live())));
    // Staging content that cannot open as a database cannot be chosen as the source of the
    // restore.
    WriteFile(StagingFileName(Live()), "half a restore");

    const QStringList done = RecoverTestDatabase(Live(), kTestKey);
    EXPECT_EQ(Names(Live()), QStringList{QStringLiteral("期中")});
    EXPECT_EQ(Files(), QStringList{QStringLiteral("TestData.db")});
    ASSERT_EQ(done.size(), 2) << done.join('\n').toStdString();
    // The first line must mark the file as missing and name the kept copy it came from.
    EXPECT_TRUE(done[0].contains(QStringLiteral("缺失")) && done[0].contains(PreviousFileName(Live())));
    EXPECT_TRUE(LogLines().join('\n').contains(done[0]));
}

// Stray files from unfinished restores and backups are removed only when the live file is whole.
// Beside a damaged live file with no copy holding tests, every file is left alone.
TEST_F(RecoveryTest, WhatUnfinishedActionsLeftIsRemovedOnlyBesideAWholeLiveFile)
{
    MakeDatabase(Live(), {QStringLiteral("期中"), QStringLiteral("期末")});
    QDir().mkpath(Path(QStringLiteral("out")));
    const QString userPart = Path(QStringLiteral("out/mine.bak.part"));
    // The strays are the staging file, partial staging, partial backup and staging journal. They
    // also include a user-chosen partial file outside the database folder, together with its
    // journal.
    const QStringList strays{StagingFileName(Live()), PartFileName(StagingFileName(Live())),
                             PartFileName(Backup()), StagingFileName(Live()) + "-journal", userPart,
                             userPart + "-journal"};
    // The user partial file is written empty, and its journal is a header for zero pages. The kept
    // copy is hard-linked to the live file, and the pending record names the user partial file by
    // absolute path, ending with a line feed.
    auto leaveStrays = [&] {
        // A backup cut before its first page leaves an empty copy and a journal that began from no pages.
        for (const QString &f : strays)
            WriteFile(f, f == userPart ? QByteArray() : f == userPart + "-journal" ? JournalHeader(0) : QByteArray("left"));
        // link gives the live file a second name, so the kept copy is byte-identical to it without
        // a copy being made.
        ASSERT_EQ(::link(QFile::encodeName(Live()).constData(), QFile::encodeName(PreviousFileName(Live())).constData()), 0);
        WriteFile(PendingFileName(Live()), QFileInfo(userPart).absoluteFilePath().toUtf8() + '\n');
    };
    leaveStrays();
    // The hash is taken after the strays exist, to prove later that recovery never rewrites the
    // live file.
    const QByteArray live = Sha256(Live());

    // A damaged live file and no copy that holds tests: every file stays as it is.
    const QByteArray whole = Bytes(Live());
    // The first third of the file is written under a temporary name, to become the damaged live
    // file.
    WriteFile(Live() + ".tmp", whole.left(whole.size() / 3));
    // Unlinking the kept copy removes the only other name holding the tests, so no copy with tests
    // remains.
    ASSERT_EQ(::unlink(QFile::encodeName(PreviousFileName(Live())).constData()), 0);
    // The whole file is parked outside the database folder so that Files() does not see it.
    ASSERT_TRUE(QFile::rename(Live(), Path(QStringLiteral("whole.db"))));
    ASSERT_TRUE(QFile::rename(Live() + ".tmp", Live()));
    const QStringList before = Files();
    RecoverTestDatabase(Live(), kTestKey);
    // Recovery changed nothing, and the log carries the "不完整" marker for the damaged live file.
    EXPECT_EQ(Files(), before);
    for (const QString &f : strays)
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(LogLines().join('\n').contains(QStringLiteral("不完整"))) << LogLines().join('\n').toStdString();

    // A whole one: all of it goes, and the live file is untouched.
    ASSERT_TRUE(QFile::remove(Live()));
    ASSERT_TRUE(QFile::rename(Path(QStringLiteral("whole.db")), Live()));
    // The whole live file is back; the strays are laid out again for the second call.
    leaveStrays();
    RecoverTestDatabase(Live(), kTestKey);
    // Everything but the live file is gone, including the user partial file outside the folder,
    // because the record names it and it has the shape of a backup cut before its first page.
    EXPECT_EQ(Files(), QStringList{QStringLiteral("TestData.db")});
    for (const QString &f : strays)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_EQ(Sha256(Live()), live);

    // Nothing to do: nothing is written.
    const int lines = int(LogLines().size());
    EXPECT_TRUE(RecoverTestDatabase(Live(), kTestKey).isEmpty());
    EXPECT_EQ(int(LogLines().size()), lines);
}

// Beside a live file holding tests, a kept copy is deleted outright only if the automatic backup
// is identical to it or it holds no test. Otherwise it is renamed to a dated TestData-*.bak with
// unchanged bytes.
TEST_F(RecoveryTest, AKeptCopyIsDroppedOnlyWhenItsTestsAreElsewhere)
{
    MakeDatabase(Live(), {QStringLiteral("新")});
    struct Case {
        const char *name;
        QStringList previous;
        bool backupHoldsIt;
        bool dropped;
    } cases[] = {
        {"also the automatic backup", {QStringLiteral("旧")}, true, true},
        {"no test in it", {}, false, true},
        {"found nowhere else", {QStringLiteral("旧")}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the backup and any dated files keeps one case's leftovers from satisfying the
        // next.
        QFile::remove(Backup());
        for (const QString &f : QDir(Path(QStringLiteral("Data/Database"))).entryList({QStringLiteral("TestData-*.bak")}))
            QFile::remove(Path(QStringLiteral("Data/Database/")) + f);
        // The copy is built outside the folder and renamed in, so it is whole before recovery sees
        // it.
        MakeDatabase(Path(QStringLiteral("kept.db")), c.previous);
        ASSERT_TRUE(QFile::rename(Path(QStringLiteral("kept.db")), PreviousFileName(Live())));
        const QByteArray kept = Sha256(PreviousFileName(Live()));
        if (c.backupHoldsIt) {
            ASSERT_TRUE(QFile::copy(PreviousFileName(Live()), Backup()));
        }

        RecoverTestDatabase(Live(), kTestKey);
        // In every case the kept-copy name itself is gone afterwards.
        EXPECT_FALSE(QFileInfo::exists(PreviousFileName(Live())));
        const QStringList dated = QDir(Path(QStringLiteral("Data/Database"))).entryList({QStringLiteral("TestData-*.bak")});
        if (c.dropped) {
            EXPECT_TRUE(dated.isEmpty());
        } else {
            ASSERT_EQ(dated.size(), 1);
            // The dated file must hash the same as the kept copy, so it was renamed, not
            // rewritten.
            EXPECT_EQ(Sha256(Path(QStringLiteral("Data/Database/")) + dated[0]), kept);
        }
        // The live file still holds only its own test in all three cases.
        EXPECT_EQ(Names(Live()), QStringList{QStringLiteral("新")});
    }
}

// With the live file missing, a whole copy holding tests under a staging or partial name is moved
// into its place. Exactly one notice names the copy and its count of two tests.
TEST_F(RecoveryTest, AWholeCopyHoldingTestsBecomesTheMissingLiveFile)
{
    const struct {
        const char *name;
        QString copy;
    } cases[] = {
        {"staging", StagingFileName(Live())},
        {"partial kept copy", PartFileName(PreviousFileName(Live()))},
        {"partial staging", PartFileName(StagingFileName(Live()))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so only the one copy is a candidate.
        QDir(Path(QStringLiteral("Data/Database"))).removeRecursively();
        QDir().mkpath(Path(QStringLiteral("Data/Database")));
        MakeDatabase(c.copy, {QStringLiteral("期中"), QStringLiteral("期末")});
        const QByteArray bytes = Sha256(c.copy);

        QStringList notices;
        RecoverTestDatabase(Live(), kTestKey, &notices);
        EXPECT_EQ(Files(), QStringList{QStringLiteral("TestData.db")});
        // Equal hashes show that the copy's bytes became the live file unchanged.
        EXPECT_EQ(Sha256(Live()), bytes);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].contains(QStringLiteral("缺失")) && notices[0].contains(c.copy) &&
                    notices[0].contains(QStringLiteral("2 个测验")))
            << notices[0].toStdString();
        EXPECT_TRUE(LogLines().join(QLatin1Char('\n')).contains(notices[0]));

        // The next start has nothing to do.
        notices.clear();
        // A second call finds a whole live file and nothing beside it, so it returns nothing and
        // adds no notice.
        EXPECT_TRUE(RecoverTestDatabase(Live(), kTestKey, &notices).isEmpty());
        EXPECT_TRUE(notices.isEmpty());
        EXPECT_EQ(Names(Live()), (QStringList{QStringLiteral("期中"), QStringLiteral("期末")}));
    }
}

// With the live file missing, neither a staging copy without tests nor half of a partial kept copy
// may be restored. Recovery leaves every file, adds no notice and returns one line saying the live
// file does not exist and its neighbours stay unchanged.
TEST_F(RecoveryTest, ACopyWithoutTestsOrNotWholeIsNotPutBack)
{
    MakeDatabase(StagingFileName(Live()), {});
    const QByteArray whole = Bytes(StagingFileName(Live()));
    // Half the bytes of a whole database make a copy that is not whole.
    WriteFile(PartFileName(PreviousFileName(Live())), whole.left(whole.size() / 2));
    const QStringList before = Files();
    QStringList notices;
    const QStringList done = RecoverTestDatabase(Live(), kTestKey, &notices);
    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(notices.isEmpty());
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0], QStringLiteral("数据库文件 \"%1\" 不存在，其旁的文件保持不变").arg(Live()));
}

// Beside a whole live file, a staging or partial copy holding tests is kept as a dated file and
// reported in one notice. If the automatic backup already holds the same file, it is dropped
// silently.
TEST_F(RecoveryTest, BesideAWholeLiveFileACopyWithTestsFoundNowhereElseIsKeptDated)
{
    MakeDatabase(Live(), {QStringLiteral("新")});
    MakeDatabase(Path(QStringLiteral("old.db")), {QStringLiteral("旧")});
    const struct {
        const char *name;
        QString copy;
        bool asBackup;   // the automatic backup holds the same file
        bool kept;
    } cases[] = {
        {"staging of a restore", StagingFileName(Live()), false, true},
        {"partial kept copy", PartFileName(PreviousFileName(Live())), false, true},
        {"also the automatic backup", StagingFileName(Live()), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removing everything but the live file keeps each case to its single copy.
        for (const QString &f : Files())
            if (f != QLatin1String("TestData.db"))
                QFile::remove(Path(QStringLiteral("Data/Database/")) + f);
        ASSERT_TRUE(QFile::copy(Path(QStringLiteral("old.db")), c.copy));
        if (c.asBackup) {
            ASSERT_TRUE(QFile::copy(Path(QStringLiteral("old.db")), Backup()));
        }

        QStringList notices;
        RecoverTestDatabase(Live(), kTestKey, &notices);
        // The copy's own name never survives, whether its tests were kept dated or dropped.
        EXPECT_FALSE(QFileInfo::exists(c.copy));
        const QStringList dated = QDir(Path(QStringLiteral("Data/Database"))).entryList({QStringLiteral("TestData-*.bak")});
        if (c.kept) {
            ASSERT_EQ(dated.size(), 1);
            const QString kept = Path(QStringLiteral("Data/Database/")) + dated[0];
            EXPECT_EQ(Sha256(kept), Sha256(Path(QStringLiteral("old.db"))));
            ASSERT_EQ(notices.size(), 1);
            // The notice must name both the copy and the dated file it became.
            EXPECT_TRUE(notices[0].contains(c.copy) && notices[0].contains(kept)) << notices[0].toStdString();
        } else {
            EXPECT_TRUE(dated.isEmpty());
            EXPECT_TRUE(notices.isEmpty());
        }
        EXPECT_EQ(Names(Live()), QStringList{QStringLiteral("新")});
    }
}

// A pending record deletes the named file and its journal only if the file looks like the backup's
// own partial copy: empty, or a full or half copy under the key. Text, an unkeyed database, a
// symlink or a path with ".." are kept. The record itself always goes.
TEST_F(RecoveryTest, TheRecordRemovesOnlyABackupsOwnCopy)
{
    MakeDatabase(Live(), {QStringLiteral("一")});
    QDir().mkpath(Path(QStringLiteral("out")));
    QDir().mkpath(Path(QStringLiteral("out/sub")));
    const QString keyed = Path(QStringLiteral("out/keyed.bak.part"));
    ASSERT_TRUE(QFile::copy(Live(), keyed));
    {
        // The database is opened with an empty key, so it is a plain database and not a copy under
        // kTestKey.
        TSQLite3DB plain(Path(QStringLiteral("out/plain.part")), QString(), 1000);
        plain.Open();
        plain.ExecSQL(QStringLiteral("create table t(x)"));
    }
    const QString half = Path(QStringLiteral("out/half.bak.part"));
    const QString link = Path(QStringLiteral("out/link.part"));
    // The link points at the keyed copy, so following it would reach a file recovery would
    // otherwise remove.
    ASSERT_EQ(::symlink(QFile::encodeName(keyed).constData(), QFile::encodeName(link).constData()), 0);
    const struct {
        const char *name;
        QString recorded;   // as the record names it
        QString file;       // the file it names
        // An empty value leaves the file as the setup made it, so "-" is needed to ask for a
        // zero-length file.
        QByteArray bytes;   // written when not empty; "-" for an empty file
        bool removed;
    } cases[] = {
        {"cut before its first page", Path(QStringLiteral("out/empty.part")), Path(QStringLiteral("out/empty.part")), "-", true},
        {"a copy under the key", keyed, keyed, {}, true},
        {"a copy under the key cut in its commit", half, half, Bytes(keyed).left(int(QFileInfo(keyed).size() / 2)), true},
        {"a user's text", Path(QStringLiteral("out/notes.part")), Path(QStringLiteral("out/notes.part")), "my notes", false},
        {"a plain database", Path(QStringLiteral("out/plain.part")), Path(QStringLiteral("out/plain.part")), {}, false},
        {"a link", link, link, {}, false},
        {"a path that climbs", Path(QStringLiteral("out/sub/../empty2.part")), Path(QStringLiteral("out/empty2.part")), "-", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes == "-")
            WriteFile(c.file, {});
        else if (!c.bytes.isEmpty())
            WriteFile(c.file, c.bytes);
        // Every case gets a journal, so the journal's removal can be checked to follow the file's.
        WriteFile(c.file + "-journal", "");
        WriteFile(PendingFileName(Live()), c.recorded.toUtf8() + '\n');
        RecoverTestDatabase(Live(), kTestKey);
        // exists() follows links, and the keyed target is gone by the link case, so a dangling
        // link reads as absent. isSymLink still reports that it is there.
        EXPECT_EQ(QFileInfo(c.file).exists() || QFileInfo(c.file).isSymLink(), !c.removed);
        EXPECT_EQ(QFileInfo::exists(c.file + "-journal"), !c.removed);
        EXPECT_FALSE(QFileInfo::exists(PendingFileName(Live())));
    }
    EXPECT_EQ(Names(Live()), QStringList{QStringLiteral("一")});
}

// When the record names a user's file, none of that file, -journal, -wal or -shm may change, even
// if they look like leftovers. Recovery removes the record and logs that the file is not one left
// by an unfinished backup.
TEST_F(RecoveryTest, TheRecordLeavesAUsersFileAndItsSideFilesAsTheyAre)
{
    MakeDatabase(Live(), {QStringLiteral("一")});
    QDir().mkpath(Path(QStringLiteral("out")));
    const QString notes = Path(QStringLiteral("out/notes.part"));
    const struct {
        const char *name;
        std::function<void()> make;   // writes notes and what lies beside it
    } cases[] = {
        {"a text with a journal",
         [&] {
             WriteFile(notes, "my notes");
             WriteFile(notes + "-journal", "the journal of my notes");
         }},
        {"a plain database killed in a transaction",
         [&] {
             {
                 // The committed plain database holds one row before the child reopens it.
                 TSQLite3DB plain(notes, QString(), 1000);
                 plain.Open();
                 plain.ExecSQL(QStringLiteral("create table t(x)"));
                 plain.ExecSQL(QStringLiteral("insert into t values('kept')"));
             }
             KilledIn([&] {
                 TSQLite3DB plain(notes, QString(), 1000);
                 plain.Open();
                 // A two-page cache forces pages out to the file before the commit. Forty inserts
                 // of 3000-byte blobs, about 120 KB, then leave a journal that still holds the
                 // original pages when the child dies.
                 plain.ExecSQL(QStringLiteral("PRAGMA cache_size=2"));
                 plain.BeginTransaction();
                 for (int i = 0; i < 40; ++i)
                     plain.ExecSQL(QStringLiteral("insert into t values(randomblob(3000))"));
                 std::raise(SIGKILL);
             });
         }},
        {"an empty file beside side files that hold something",
         [&] {
             // An empty main file alone might look like a backup cut early, but its side files
             // hold content.
             WriteFile(notes, {});
             WriteFile(notes + "-journal", "not a journal");
             WriteFile(notes + "-wal", "a log");
             WriteFile(notes + "-shm", "an index");
         }},
        {"an empty file beside a journal of its pages", [&] {
             WriteFile(notes, {});
             // A header claiming three pages, plus page records, marks a journal of a file that
             // once had pages. That differs from the zero-page journal used for a backup cut
             // before its first page.
             WriteFile(notes + "-journal", JournalHeader(3) + QByteArray(3 * 1028, 'p'));
         }},
    };
    const QStringList files{notes, notes + "-journal", notes + "-wal", notes + "-shm"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &f : files)
            QFile::remove(f);
        c.make();
        const auto before = Contents(files);
        // Guards that the setup produced more than one file and a non-empty journal, so every case
        // tests leaving real side files alone.
        ASSERT_GT(before.size(), 1);
        ASSERT_GT(before.value(notes + "-journal").size(), 0);
        WriteFile(PendingFileName(Live()), notes.toUtf8() + '\n');

        RecoverTestDatabase(Live(), kTestKey);
        EXPECT_EQ(Contents(files), before);
        EXPECT_FALSE(QFileInfo::exists(PendingFileName(Live())));
        EXPECT_TRUE(LogLines().join('\n').contains(QStringLiteral("文件 \"%1\" 不是备份未完成时留下的文件，保持不变").arg(notes)));
    }
    EXPECT_EQ(Names(Live()), QStringList{QStringLiteral("一")});
}

// A real backup is killed at three points: after its first step, partway through, and after every
// page was committed. Each time recovery must remove everything it left in the target folder,
// along with the pending record.
TEST_F(RecoveryTest, ABackupKilledOnItsWayIsRemoved)
{
    MakeDatabase(Live(), {QStringLiteral("一"), QStringLiteral("二")});
    // Larger than the copy's page cache, so that pages reach its file before the kill.
    Connect(Live())->ExecSQL(QStringLiteral("Insert Into RawData(TestID,RowData) "
                                            "Select 1,hex(randomblob(20000)) From (With r(i) As (Select 1 Union All "
                                            "Select i+1 From r Where i<200) Select i From r)"));
    // A space, non-ASCII letters and a percent sign in the folder name make the backup's URI need
    // escaping.
    const QString folder = Path(QStringLiteral("我的 备份%"));   // a name that must be escaped in a URI
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/mine.bak");
    const QString part = PartFileName(target);
    const struct {
        const char *name;
        double left;    // the share of pages still to copy at the kill
        bool written;   // the copy holds pages then
        bool journal;   // and has its journal beside it
    } cases[] = {
        {"after its first step", 0.999, false, true},
        {"with pages written", 0.3, true, true},
        {"with every page committed", 0.0, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KilledIn([&] {
            // Recovery finds the pending record after the kill, so it exists on disk before the
            // copy starts and survives the kill.
            TPendingFile pending(Live(), part);
            TSQLite3DB source(Live(), kTestKey, 1000);
            source.Open();
            // The kill fires once remaining ≤ total × left. With 2000 pages and left 0.999 the
            // bound is 1998, so the first step already passes it; with left 0.0 it fires only when
            // nothing remains.
            source.Backup(target, [&](std::int64_t total, std::int64_t remaining) {
                if (remaining <= total * c.left)
                    std::raise(SIGKILL);
            }, 50, 0);
        });
        // These assertions pin the interrupted state each case needs before recovery is tried.
        ASSERT_TRUE(QFileInfo::exists(PendingFileName(Live())));
        ASSERT_EQ(QFileInfo::exists(part + "-journal"), c.journal);
        EXPECT_EQ(QFileInfo(part).size() > 0, c.written) << QFileInfo(part).size();

        RecoverTestDatabase(Live(), kTestKey);
        // Neither the partial file, its journal nor the target may remain in the folder.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
        EXPECT_FALSE(QFileInfo::exists(PendingFileName(Live())));
    }
    // Recovery never touched the source database across the three kills.
    EXPECT_EQ(Names(Live()), (QStringList{QStringLiteral("一"), QStringLiteral("二")}));
}

// What a backup left under the name its record gives, through two starts (each one the recovery,
// then the program's opening, which makes a missing live file anew): no test of a whole copy of
// its own is lost, what is not its own stays as it was, and a half-written one goes.
TEST_F(RecoveryTest, ARecordedCopyKeepsItsTestsThroughTwoStarts)
{
    // This matrix crosses whether a record exists, what the partial file holds and what the live
    // file holds. It runs two starts for each combination.
    const QStringList saved{QStringLiteral("期中"), QStringLiteral("期末")};
    const QStringList current{QStringLiteral("新")};
    MakeDatabase(Path(QStringLiteral("saved.db")), saved);
    QDir().mkpath(Path(QStringLiteral("out")));
    // A copy whose backup was killed before its rename: what the backup writes, under its own name.
    const QString whole = Path(QStringLiteral("whole.db"));
    {
        auto db = Connect(Path(QStringLiteral("saved.db")));
        // Backing up with no progress callback writes a complete keyed copy, which the matrix
        // reuses as the whole backup.
        db->Backup(whole, {}, 50, 0);
    }
    {
        // The foreign database has a Test table with a row but no key, so it holds a test that is
        // not the program's own.
        TSQLite3DB plain(Path(QStringLiteral("foreign.db")), QString(), 1000);
        plain.Open();
        plain.ExecSQL(QStringLiteral("create table Test(Name)"));
        plain.ExecSQL(QStringLiteral("insert into Test values('mine')"));
    }
    enum class Copy { Whole, Half, Foreign, NoTables };
    const QString part = Path(QStringLiteral("out/mine.bak.part"));
    auto datedFiles = [&] {
        return QDir(Path(QStringLiteral("Data/Database"))).entryList({QStringLiteral("TestData-*.bak")}, QDir::Files);
    };
    // A live file that holds no test: empty, a database without tables, or one that does not open.
    enum class LiveFile { Present, Missing, ZeroBytes, NoTables, Unreadable };
    const QString noTables = Path(QStringLiteral("no tables.db"));
    {
        // Creating and dropping a table leaves a valid keyed file with no tables at all.
        TSQLite3DB db(noTables, kTestKey, 1000);
        db.Open();
        db.ExecSQL(QStringLiteral("create table Gone(x)"));
        db.ExecSQL(QStringLiteral("drop table Gone"));
    }
    const QByteArray noTablesBytes = Bytes(noTables);
    // Two record states × four copies × five live files give 40 combinations, each starting from
    // an empty folder.
    for (const bool recorded : {true, false})
        for (const Copy copy : {Copy::Whole, Copy::Half, Copy::Foreign, Copy::NoTables})
            for (const LiveFile live : {LiveFile::Present, LiveFile::Missing, LiveFile::ZeroBytes, LiveFile::NoTables, LiveFile::Unreadable}) {
                SCOPED_TRACE(testing::Message() << "recorded " << recorded << ", copy " << int(copy) << ", live "
                                                << int(live));
                QDir(Path(QStringLiteral("Data/Database"))).removeRecursively();
                QDir().mkpath(Path(QStringLiteral("Data/Database")));
                QFile::remove(part);
                if (live == LiveFile::Present)
                    MakeDatabase(Live(), current);
                else if (live != LiveFile::Missing)
                    WriteFile(Live(), live == LiveFile::ZeroBytes  ? QByteArray()
                                      : live == LiveFile::NoTables ? noTablesBytes
                                                               : QByteArray(4096, 'x'));
                const QByteArray liveBytes = live == LiveFile::Missing ? QByteArray() : Bytes(Live());
                // ZeroBytes, NoTables and Unreadable live files hold no test; Missing is handled
                // apart, since the first start's opening creates it.
                const bool holdsNone = live != LiveFile::Present && live != LiveFile::Missing;
                const QByteArray wholeBytes = Bytes(whole);
                WriteFile(part, copy == Copy::Whole  ? wholeBytes
                                : copy == Copy::Half ? wholeBytes.left(wholeBytes.size() / 2)
                                : copy == Copy::NoTables ? noTablesBytes
                                                     : Bytes(Path(QStringLiteral("foreign.db"))));
                const QByteArray partBytes = Bytes(part);
                if (recorded)
                    WriteFile(PendingFileName(Live()), part.toUtf8() + '\n');

                QStringList notices;
                // Notices accumulate over both starts. The second must not undo or repeat the
                // first, and the opening between them recreates a missing live file.
                for (int start = 1; start <= 2; ++start) {
                    RecoverTestDatabase(Live(), kTestKey, &notices);
                    try {
                        // Opening may throw; the catch asserts that only the unreadable live file
                        // makes it fail.
                        TDBTestData::OpenOrCreate(Live(), kTestKey);
                    } catch (const std::exception &) {
                        EXPECT_EQ(live, LiveFile::Unreadable);   // the start ends there, naming the file
                    }
                }
                // A copy with no tests is not called a restore; no count is made up.
                for (const QString &n : std::as_const(notices)) {
                    // -1 is what CountTests returns for a file it cannot read, as the last tests
                    // show, so it must never appear as a count.
                    EXPECT_FALSE(n.contains(QStringLiteral("-1"))) << n.toStdString();
                    // The restore wording may appear only when the copy was a whole keyed backup.
                    EXPECT_TRUE(copy == Copy::Whole || !n.contains(QStringLiteral("恢复"))) << n.toStdString();
                }

                // A recorded whole copy beside a live file holding nothing replaces that live
                // file. The old bytes are kept in one dated file, and two notices come in order:
                // the set-aside, then the restore.
                if (recorded && copy == Copy::Whole && holdsNone) {
                    // The copy is the archive; the file that held nothing is kept aside.
                    EXPECT_FALSE(QFileInfo::exists(part));
                    EXPECT_EQ(Names(Live()), saved);
                    const QStringList dated = datedFiles();
                    ASSERT_EQ(dated.size(), 1);
                    EXPECT_EQ(Bytes(Path(QStringLiteral("Data/Database/")) + dated[0]), liveBytes);
                    ASSERT_EQ(notices.size(), 2) << notices.join('\n').toStdString();
                    EXPECT_EQ(notices[0], QStringLiteral("数据库文件 \"%1\" 中没有测验，已保存为 \"%2\"")
                                              .arg(Live(), Path(QStringLiteral("Data/Database/")) + dated[0]));
                    EXPECT_EQ(notices[1], QStringLiteral("数据库文件 \"%1\" 缺失，已由 \"%2\" 恢复，其中有 2 个测验")
                                              .arg(Live(), part));
                    continue;
                }
                // Otherwise a live file holding nothing leaves no dated file. An unrecorded or
                // foreign copy and an unreadable live file keep their bytes.
                if (holdsNone) {
                    EXPECT_TRUE(datedFiles().isEmpty());
                    if (!recorded || copy == Copy::Foreign) {
                        EXPECT_EQ(Bytes(part), partBytes);
                    }
                    if (live == LiveFile::Unreadable) {
                        EXPECT_EQ(Bytes(Live()), liveBytes);
                    }
                    continue;
                }
                const bool livePresent = live == LiveFile::Present;
                QStringList inLive = Names(Live()), inDated;
                for (const QString &f : datedFiles())
                    inDated << Names(Path(QStringLiteral("Data/Database/")) + f);
                EXPECT_EQ(QFileInfo::exists(PendingFileName(Live())), false);
                // Without a record, or for a foreign file, recovery leaves the part file alone and
                // the live file keeps what it had.
                if (!recorded || copy == Copy::Foreign) {
                    EXPECT_EQ(Bytes(part), partBytes) << "a file the recovery does not know of stays as it was";
                    EXPECT_EQ(inLive, livePresent ? current : QStringList());
                    EXPECT_TRUE(inDated.isEmpty());
                } else if (copy == Copy::Half || copy == Copy::NoTables) {
                    EXPECT_FALSE(QFileInfo::exists(part));
                    EXPECT_EQ(inLive, livePresent ? current : QStringList());
                    EXPECT_TRUE(inDated.isEmpty());
                } else {
                    EXPECT_FALSE(QFileInfo::exists(part));
                    // The missing live file is the copy; beside a live file the copy is kept dated.
                    EXPECT_EQ(inLive, livePresent ? current : saved);
                    EXPECT_EQ(inDated, livePresent ? saved : QStringList());
                }
            }
}

// A record without its final line feed counts as unfinished, so the file it names is kept, but the
// record is still removed.
TEST_F(RecoveryTest, AnUnfinishedRecordRemovesNothingElse)
{
    MakeDatabase(Live(), {});
    const QString other = Path(QStringLiteral("mine.bak.part"));
    WriteFile(other, "the user's");
    WriteFile(PendingFileName(Live()), QFileInfo(other).absoluteFilePath().toUtf8());   // cut before its line feed
    RecoverTestDatabase(Live(), kTestKey);
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_FALSE(QFileInfo::exists(PendingFileName(Live())));
}

// CountTests returns -1 for a wrong key or a missing file, and checking a missing file must not
// create it.
TEST_F(RecoveryTest, WholeAndCountedFiles)
{
    MakeDatabase(Live(), {QStringLiteral("一"), QStringLiteral("二")});
    EXPECT_TRUE(IsWholeDatabase(Live(), kTestKey));
    EXPECT_EQ(CountTests(Live(), kTestKey), 2);
    QString reason;
    EXPECT_FALSE(IsWholeDatabase(Live(), QStringLiteral("wrong key"), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(CountTests(Live(), QStringLiteral("wrong key")), -1);
    EXPECT_EQ(CountTests(Path(QStringLiteral("none.db")), kTestKey), -1);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("none.db"))));
}

// KeepFileAs overwrites b's stale bytes with a's. Moving b to c with ReplaceFile leaves a intact,
// showing b was a second name and not a move of a.
TEST_F(RecoveryTest, KeepFileAsGivesASecondNameToTheSameFile)
{
    WriteFile(Path(QStringLiteral("a")), "one");
    WriteFile(Path(QStringLiteral("b")), "stale");
    KeepFileAs(Path(QStringLiteral("a")), Path(QStringLiteral("b")));
    EXPECT_EQ(Bytes(Path(QStringLiteral("b"))), QByteArray("one"));
    ASSERT_TRUE(ReplaceFile(Path(QStringLiteral("b")), Path(QStringLiteral("c"))));
    EXPECT_EQ(Bytes(Path(QStringLiteral("c"))), QByteArray("one"));
    EXPECT_EQ(Bytes(Path(QStringLiteral("a"))), QByteArray("one"));
}

} // namespace
