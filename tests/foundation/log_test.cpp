/*
 * TLogFile writes each non-blank message as a timestamped CRLF line into a day file named
 * yyyyMMdd.txt in its folder. The folder is created only when the first such line is written. The
 * time comes from a Clock the tests inject, which decides both the stamp and which day file takes
 * the line. The tests also cover lines from two threads, deleting day files by the date in their
 * names, and the global WriteToLog when no log exists.
 */
#include "foundation/log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace fw;

namespace {

// A missing file reads as empty, so a file that was never written compares equal to an empty
// array.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A clock the test moves by hand.
struct FakeClock {
    QDateTime now;
    // The clock captures this, so the FakeClock must outlive the log. A change to now is seen at
    // the next write.
    TLogFile::Clock fn()
    {
        return [this] { return now; };
    }
};

} // namespace

TEST(Log, LineFormatAndFolderCreation)
{
    QTemporaryDir tmp;
    FakeClock clock{QDateTime(QDate(2024, 1, 5), QTime(9, 5, 3))};
    const QString folder = tmp.path() + QStringLiteral("/Log");
    TLogFile log(folder, clock.fn());
    // Constructing the log alone creates no folder.
    EXPECT_FALSE(QDir(folder).exists());

    log.WriteLog(QStringLiteral("   "));
    log.WriteLog(QStringLiteral("\t\r\n"));
    log.WriteLog(QString());
    EXPECT_FALSE(QDir(folder).exists());   // blank messages write nothing

    // Leading blanks and printf-like markers stay as typed. The stamp is followed by two spaces,
    // so the expected line has four spaces before the text.
    log.WriteLog(QStringLiteral("  打开数据库失败: %d %s"));
    const QString day = folder + QStringLiteral("/20240105.txt");
    EXPECT_EQ(log.DayFileName(QDate(2024, 1, 5)), day);
    EXPECT_EQ(QString::fromUtf8(ReadAll(day)), QStringLiteral("2024-01-05 09:05:03    打开数据库失败: %d %s\r\n"));
}

TEST(Log, MidnightStartsANewDayFile)
{
    QTemporaryDir tmp;
    FakeClock clock{QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59))};
    TLogFile log(tmp.path(), clock.fn());
    log.WriteLog(QStringLiteral("old year"));
    // The day is read from the clock at each write, so the first write after midnight goes to the
    // new day's file.
    clock.now = QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0));
    log.WriteLog(QStringLiteral("new year"));
    EXPECT_EQ(ReadAll(tmp.path() + QStringLiteral("/20231231.txt")), QByteArray("2023-12-31 23:59:59  old year\r\n"));
    EXPECT_EQ(ReadAll(tmp.path() + QStringLiteral("/20240101.txt")), QByteArray("2024-01-01 00:00:00  new year\r\n"));
}

TEST(Log, AppendsToAnExistingDayFileAndFlushesEachLine)
{
    QTemporaryDir tmp;
    FakeClock clock{QDateTime(QDate(2024, 3, 9), QTime(14, 0, 0))};
    const QString day = tmp.path() + QStringLiteral("/20240309.txt");
    {
        QFile f(day);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier\r\n");
    }
    TLogFile log(tmp.path(), clock.fn());
    log.WriteLog(QStringLiteral("a"));
    // Read while the log still holds the file open.
    EXPECT_EQ(ReadAll(day), QByteArray("earlier\r\n2024-03-09 14:00:00  a\r\n"));
}

TEST(Log, TwoThreadsNeverInterleaveLines)
{
    QTemporaryDir tmp;
    // A fixed clock gives every line the same 21-character prefix.
    TLogFile log(tmp.path(), [] { return QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0)); });
    const int perThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < perThread; ++i)
                log.WriteLog(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(40, QLatin1Char('x' + t)));
        });
    for (std::thread &t : threads)
        t.join();
    const QList<QByteArray> lines = ReadAll(tmp.path() + QStringLiteral("/20240501.txt")).split('\n');
    ASSERT_EQ(lines.size(), 2 * perThread + 1);   // last piece after the final LF is empty
    int seen[2] = {0, 0};
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        ASSERT_TRUE(line.startsWith("2024-05-01 08:00:00  thread ")) << line.constData();
        ASSERT_TRUE(line.endsWith('\r')) << line.constData();
        // The prefix "2024-05-01 08:00:00  thread " is 28 characters long, so the thread digit is
        // at index 28.
        const int t = line.at(28) - '0';
        ASSERT_TRUE(t == 0 || t == 1);
        // The fill directly followed by CR shows that the line ended right after its own text.
        EXPECT_TRUE(line.contains(QByteArray(40, char('x' + t)) + '\r')) << line.constData();
        ++seen[t];
    }
    EXPECT_EQ(seen[0], perThread);
    EXPECT_EQ(seen[1], perThread);
}

TEST(Log, UnwritableFolderDropsTheLineSilently)
{
    QTemporaryDir tmp;
    // A plain file standing where the folder's parent should be makes the folder impossible to
    // create.
    const QString blocker = tmp.path() + QStringLiteral("/file");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TLogFile log(blocker + QStringLiteral("/Log"), [] { return QDateTime(QDate(2024, 1, 1), QTime(1, 0)); });
    log.WriteLog(QStringLiteral("lost"));   // must not throw or crash
    SUCCEED();

    fw::LogFile = nullptr;
    WriteToLog(QStringLiteral("no log yet"));   // safe before the start-up creates the log
}

TEST(Log, PurgeRemovesDayFilesByTheDateInTheirName)
{
    QTemporaryDir tmp;
    // Ages are counted from the clock's date, 2024-04-01. Only names of a real yyyyMMdd date with
    // .txt count as day files.
    const QStringList names = {
        QStringLiteral("20240301.txt"),   // 31 days before 2024-04-01: goes
        QStringLiteral("20240302.txt"),   // 30 days: stays
        QStringLiteral("20231115.txt"),   // goes
        QStringLiteral("20240401.txt"),   // today: stays
        QStringLiteral("notes.txt"),      // not a day file: stays
        QStringLiteral("20231115.log"),   // stays
        QStringLiteral("20231340.txt"),   // no such date: stays
    };
    for (const QString &n : names) {
        QFile f(tmp.path() + QLatin1Char('/') + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TLogFile log(tmp.path(), [] { return QDateTime(QDate(2024, 4, 1), QTime(10, 0)); });
    // Day files 31 or more days old are deleted, and newer ones stay.
    EXPECT_EQ(log.KeepDays(), 31);
    log.PurgeOldLogs();
    // The list is sorted by name so it can be compared with a fixed list.
    QStringList left = QDir(tmp.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{QStringLiteral("20231115.log"), QStringLiteral("20231340.txt"),
                                 QStringLiteral("20240302.txt"), QStringLiteral("20240401.txt"),
                                 QStringLiteral("notes.txt")}));

    // The one-argument constructor uses the default clock.
    TLogFile missing(tmp.path() + QStringLiteral("/nowhere"));
    missing.PurgeOldLogs();   // a missing folder is fine
}
