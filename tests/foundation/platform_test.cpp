/*
 * Checks the platform helpers: deleting files by wildcard in one folder, finding the per-user
 * output folder and keeping it private, locating helper programs, reading a machine id with a
 * network-adapter fallback, fixed date and time formats, and the clipboard lock. Each test builds
 * its own files under a QTemporaryDir, which removes them when it goes out of scope. The tests
 * share no state except the TMPDIR variable, which the output-folder test sets and puts back at
 * its end.
 */
#include "foundation/clipboard_lock.h"
#include "foundation/date_formats.h"
#include "foundation/files.h"
#include "foundation/machine_id.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace fw;

namespace {
// Creates an empty file, truncating one that exists; a failed open is a fatal failure of this
// helper only, so the calling test records it and goes on.
void Touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

TEST(Platform, DeleteFilesByMask)
{
    QTemporaryDir tmp;
    // A trailing slash is kept so file names can be appended directly, and DeleteFiles is given
    // the folder in that form.
    const QString dir = tmp.path() + QLatin1Char('/');
    for (const char *name : {"a.csv", "b.csv", "c.xlsx", "noext", ".hidden.csv"})
        Touch(dir + QLatin1String(name));
    // A folder whose name matches the mask, with a matching file inside, checks that folders are
    // neither deleted nor entered.
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("sub.csv")));
    Touch(dir + QStringLiteral("sub.csv/inner.csv"));

    // Three: a.csv, b.csv and the hidden .hidden.csv; the folder sub.csv is skipped, and c.xlsx
    // and noext do not match.
    EXPECT_EQ(DeleteFiles(dir, QStringLiteral("*.csv")), 3);
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"c.xlsx", "noext", "sub.csv"}));
    // Two: c.xlsx and noext, which shows that *.* also matches a name with no dot.
    EXPECT_EQ(DeleteFiles(dir, QStringLiteral("*.*")), 2);   // every file, folders passed over
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("sub.csv/inner.csv")));
    // A folder that does not exist yields a count of zero rather than an error.
    EXPECT_EQ(DeleteFiles(dir + QStringLiteral("missing/"), QStringLiteral("*.*")), 0);
}

TEST(Platform, DeleteFilesRemovesLinksWithoutFollowingThem)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/in/");
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("sub")));
    Touch(tmp.path() + QStringLiteral("/outside.csv"));
    // One link points at a file outside the folder and the other at a subfolder inside it; each
    // link must be removed itself and its target left alone.
    ASSERT_TRUE(QFile::link(tmp.path() + QStringLiteral("/outside.csv"), dir + QStringLiteral("file-link")));
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("sub"), dir + QStringLiteral("folder-link")));
    Touch(dir + QStringLiteral("sub/inner.csv"));
    // Two removed: both links count as files whatever they point to, and the real folder sub is
    // passed over.
    EXPECT_EQ(DeleteFiles(dir, QStringLiteral("*.*")), 2);
    // QDir::System is included so that any link left behind, broken or not, would be listed.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList{"sub"});
    EXPECT_TRUE(QFile::exists(tmp.path() + QStringLiteral("/outside.csv")));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("sub/inner.csv")));
}

// The per-user output folder under a temporary folder of the test's own ($TMPDIR).
TEST(Platform, UserOutputFolderIsTheUsersOwnAndPrivate)
{
    QTemporaryDir tmp;
    // The old value is kept, null when unset, so the end of the test can either restore or remove
    // the variable.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    // Expected: the temporary folder, then a name ending in the real uid, with a trailing slash.
    const QString expected = tmp.path() + QStringLiteral("/fenwick-") + QString::number(::getuid()) + u'/';
    QString error;
    EXPECT_EQ(UserOutputFolder(&error), expected) << error.toStdString();
    // Owner-only access, 0700; Qt also reports the User flags because the current user owns the
    // folder.
    EXPECT_EQ(QFile::permissions(expected), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                                | QFile::WriteUser | QFile::ExeUser);
    // Loosened modes are put back; a link or a file in its place is refused.
    QFile::setPermissions(expected, QFile::permissions(expected) | QFile::ReadOther | QFile::ExeOther);
    EXPECT_EQ(UserOutputFolder(&error), expected);
    EXPECT_FALSE(QFile::permissions(expected) & QFile::ReadOther);
    ASSERT_TRUE(QDir(expected).removeRecursively());
    // chopped(1) drops the trailing slash so the symbolic link takes the folder's own name.
    ASSERT_TRUE(QFile::link(tmp.path(), expected.chopped(1)));
    // An empty path together with a non-empty error text is how a refusal is reported.
    EXPECT_EQ(UserOutputFolder(&error), QString());
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(QFile::remove(expected.chopped(1)));
    // A plain file at the same name must be refused as well.
    Touch(expected.chopped(1));
    EXPECT_EQ(UserOutputFolder(&error), QString());
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

// A helper is found beside the program (the build), else in libexec/fenwick/ of the install; a
// file that is not an executable program is passed over. When neither is there, the installed
// layout's path: nowhere else, whatever was built where.
TEST(Platform, HelperProgramBesideTheProgramElseInstalled)
{
    QTemporaryDir tmp;
    const QString bin = tmp.path() + QStringLiteral("/bin");
    const QString libexec = tmp.path() + QStringLiteral("/libexec/fenwick");
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(libexec));
    // Makes an empty file with owner read and write and, when asked, owner execute.
    const auto program = [](const QString &path, bool executable) {
        Touch(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | (executable ? QFile::ExeOwner : QFile::Permissions()));
    };
    const QString xls = QStringLiteral("fenwick-xls");
    const QString check = QStringLiteral("fenwick-plugin-check");
    // Nothing exists in either place yet, and the installed path is still returned.
    EXPECT_EQ(HelperProgramIn(bin, xls), libexec + QStringLiteral("/fenwick-xls"));
    program(libexec + QStringLiteral("/fenwick-xls"), false);
    // A non-executable file in libexec changes nothing, since the installed path is the fallback
    // anyway.
    EXPECT_EQ(HelperProgramIn(bin, xls), libexec + QStringLiteral("/fenwick-xls"));
    program(bin + QStringLiteral("/fenwick-xls"), false);
    program(libexec + QStringLiteral("/fenwick-xls"), true);
    // The copy beside the program is not executable, so it loses to the installed one.
    EXPECT_EQ(HelperProgramIn(bin, xls), libexec + QStringLiteral("/fenwick-xls"));
    ASSERT_TRUE(QDir(bin).mkdir(check));   // a folder, not a program
    // A folder with the program's name beside the program is not taken for the program.
    EXPECT_EQ(HelperProgramIn(bin, check), libexec + QStringLiteral("/fenwick-plugin-check"));
    program(bin + QStringLiteral("/fenwick-xls"), true);
    // Only once the copy beside the program is executable does it win.
    EXPECT_EQ(HelperProgramIn(bin, xls), bin + QStringLiteral("/fenwick-xls"));
}

TEST(Platform, MachineIdFromFileElseFirstAdapter)
{
    QTemporaryDir tmp;
    const QString idFile = tmp.path() + QStringLiteral("/machine-id");
    {
        QFile f(idFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Leading spaces and the newline must be trimmed from the id that is read.
        f.write("  0123456789abcdef0123456789abcdef\n");
    }
    EXPECT_EQ(GetMachineId(idFile), QStringLiteral("0123456789abcdef0123456789abcdef"));

    const QList<TAdapterInfo> adapters = GetAdapters();
    // A file that does not exist makes GetMachineId fall back to the adapters, or to an empty
    // string when there are none.
    const QString fallback = GetMachineId(tmp.path() + QStringLiteral("/none"));
    if (adapters.isEmpty()) {
        EXPECT_EQ(fallback, QString());
    } else {
        EXPECT_EQ(fallback, adapters.first().MacText);
        for (qsizetype i = 0; i < adapters.size(); ++i) {
            // Adapters are numbered from one in list order, and the loopback device is left out.
            EXPECT_EQ(adapters[i].Index, i + 1);
            EXPECT_NE(adapters[i].Description, QStringLiteral("lo"));
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{2}(-[0-9A-F]{2})*$")).match(adapters[i].MacText).hasMatch())
                << adapters[i].MacText.toStdString();
        }
    }
    const unsigned char mac[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // Each byte becomes two uppercase hex digits, and the pairs are joined by hyphens.
    EXPECT_EQ(MacToText(mac, 6), QStringLiteral("00-1A-2B-3C-4D-5E"));
}

TEST(Platform, FixedDateFormatsAndClipboardGuard)
{
    // The separators expected below are the ones this call sets.
    SetFixedDateFormats();
    EXPECT_EQ(FormatSettings().DateSeparator, QLatin1Char('-'));
    EXPECT_EQ(FormatSettings().TimeSeparator, QLatin1Char(':'));
    const QDateTime moment(QDate(2024, 1, 5), QTime(9, 5, 3));
    // Single-digit month, day, hour, minute and second are padded with a zero: 1 and 5 become 01
    // and 05.
    EXPECT_EQ(DateToText(moment.date()), QStringLiteral("2024-01-05"));
    EXPECT_EQ(TimeToText(moment.time()), QStringLiteral("09:05:03"));
    EXPECT_EQ(DateTimeToText(moment), QStringLiteral("2024-01-05 09:05:03"));
    {
        TClipboardGuard guard;   // returns at once, nothing to wait for
    }
    // Lock and unlock are called as a pair; the test checks only that both return.
    LockClipboard(10000);
    UnlockClipboard();
}
