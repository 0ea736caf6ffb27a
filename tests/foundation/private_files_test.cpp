/*
 * Tests the private-file rules: one folder, set by SetPrivateFolder, is the user's data folder.
 * Paths inside it get owner-only modes, the openers refuse anything there that is not the user's
 * own regular file, and MakePrivate tightens what an older layout left readable. The fixture makes
 * that folder inside a QTemporaryDir and sets the umask to 022, so modes outside the folder come
 * out as 0755 for folders and 0644 for files. After each test it clears the folder setting and
 * restores the umask. Modes are read with lstat, so a link is judged by itself and not by its
 * target.
 */
#include "foundation/private_files.h"
#include "foundation/error_text.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fw;

namespace {

// Returns only the permission, setuid, setgid and sticky bits, or 0 when the path cannot be
// stat'ed.
mode_t ModeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class PrivateFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous mask is kept so TearDown can put it back.
        OldMask = ::umask(022);
        Home = Dir.filePath(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(Home));
        // Every later IsPrivatePath, MakeFolders and opener call in the tests is judged against
        // this folder.
        SetPrivateFolder(Home);
    }
    void TearDown() override
    {
        // An empty path clears the setting, so no later test inherits this temporary folder.
        SetPrivateFolder(QString());
        ::umask(OldMask);
    }
    // Removed with all its contents when the fixture is destroyed, which happens after TearDown.
    QTemporaryDir Dir;
    QString Home;
    mode_t OldMask = 022;
};

} // namespace

TEST_F(PrivateFilesTest, OnlyWhatLiesInTheFolderIsPrivate)
{
    // A symbolic link to the folder lets one case reach it by another name.
    ASSERT_EQ(::symlink(QFile::encodeName(Home).constData(), QFile::encodeName(Dir.filePath("link")).constData()), 0);
    const struct {
        QString path;
        bool inside;
    } cases[] = {
        {Home, true},
        {Home + QStringLiteral("/"), true},
        {Home + QStringLiteral("/Data/Database/TestData.db"), true},
        {Dir.filePath(QStringLiteral("link/Log/20260101.log")), true},   // the folder by another name
        {Home + QStringLiteral("/../home/Config.ini"), true},
        {Dir.filePath(QStringLiteral("home2/Config.ini")), false},       // a sibling whose name begins the same
        {Home + QStringLiteral("/../out.csv"), false},
        {Dir.path(), false},
        {QString(), false},
    };
    // A trailing slash, a path through the link and a .. that comes back are all inside. A sibling
    // named home2, a .. that leaves, the parent itself and an empty path are not.
    for (const auto &c : cases)
        EXPECT_EQ(IsPrivatePath(c.path), c.inside) << c.path.toStdString();
}

// Folders and files made in the data folder are 0700 and 0600; elsewhere (an export) the umask decides.
TEST_F(PrivateFilesTest, NewFoldersAndFilesTakeTheirModeFromWhereTheyAre)
{
    // The same steps run inside the data folder and outside it, so the two expected modes can be
    // compared side by side.
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "inside" : "outside");
        const QString base = inside ? Home : Dir.filePath(QStringLiteral("out"));
        const QString folder = base + QStringLiteral("/a/b");
        QString error;
        // MakeFolders creates missing parents too, so both a and a/b are checked.
        ASSERT_TRUE(MakeFolders(folder, &error)) << error.toStdString();
        EXPECT_EQ(ModeOf(base + QStringLiteral("/a")), inside ? 0700u : 0755u);
        EXPECT_EQ(ModeOf(folder), inside ? 0700u : 0755u);

        QFile plain(folder + QStringLiteral("/plain.txt"));
        // QFile, QSaveFile and CreateEmptyFile are three ways a file is made here, and each must
        // get the same mode.
        ASSERT_TRUE(OpenForWriting(plain, QIODevice::WriteOnly));
        plain.close();
        QSaveFile saved(folder + QStringLiteral("/saved.txt"));
        ASSERT_TRUE(OpenForWriting(saved));
        saved.write("x");
        ASSERT_TRUE(saved.commit());
        ASSERT_TRUE(CreateEmptyFile(folder + QStringLiteral("/empty.db")));
        // CreateEmptyFile refuses a file that already exists.
        EXPECT_FALSE(CreateEmptyFile(folder + QStringLiteral("/empty.db")));
        for (const char *name : {"plain.txt", "saved.txt", "empty.db"})
            EXPECT_EQ(ModeOf(folder + QLatin1Char('/') + QLatin1String(name)), inside ? 0600u : 0644u) << name;

        // A file that is there keeps its mode when it is written again.
        ASSERT_TRUE(QFile::setPermissions(folder + QStringLiteral("/saved.txt"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // QSaveFile writes a new file and renames it over the old one, so 0640 surviving shows
        // that the existing mode was carried over rather than the default for new files.
        QSaveFile again(folder + QStringLiteral("/saved.txt"));
        ASSERT_TRUE(OpenForWriting(again));
        again.write("y");
        ASSERT_TRUE(again.commit());
        EXPECT_EQ(ModeOf(folder + QStringLiteral("/saved.txt")), 0640u);
    }
}

TEST_F(PrivateFilesTest, AFolderThatCannotBeMadeIsNamed)
{
    // A regular file stands where a folder is asked for.
    QFile file(Dir.filePath(QStringLiteral("a file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString error;
    const QString notADirectory = QStringLiteral("路径中有一项不是文件夹");
    // Two levels below a file, the message names the first folder that could not be made and gives
    // the reason.
    EXPECT_FALSE(MakeFolders(file.fileName() + QStringLiteral("/sub/deeper"), &error));
    EXPECT_EQ(error, QStringLiteral("无法创建文件夹“%1/sub”：%2").arg(file.fileName(), notADirectory));
    // One level below, the message gives only the reason, without the path.
    EXPECT_FALSE(MakeFolders(file.fileName() + QStringLiteral("/sub"), &error));
    EXPECT_EQ(error, QStringLiteral("无法创建：%1").arg(notADirectory));
    // When the path itself is the file, a shorter message of its own is given, with no path in it.
    EXPECT_FALSE(MakeFolders(file.fileName(), &error));
    EXPECT_EQ(error, QStringLiteral("不是文件夹"));
}

namespace {

// Returns a fixed marker when the file cannot be read, so a failed read never equals the expected
// content by accident.
QByteArray BytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

} // namespace

// What another account may have planted in the data folder is refused by every way the program
// opens a file there, without waiting on a pipe and without a byte written through, and the
// refusal names the file and the reason.
TEST_F(PrivateFilesTest, WhatIsNotTheUsersOwnFileIsRefusedByEveryOpener)
{
    // Giving a file to another uid needs root, so that kind is tried only when running as root.
    const bool root = ::geteuid() == 0;
    // The target lies outside the data folder and is made 0666, so any write that went through a
    // link would succeed and show up in it.
    const QString target = Dir.filePath(QStringLiteral("victim.txt"));   // outside the folder
    const QString planted = Home + QStringLiteral("/Config.ini");
    enum Kind { Link, Fifo, Folder, Others, HardLink };
    const struct {
        Kind kind;
        const char *name;
        QString reason;
    } kinds[] = {
        {Link, "a symbolic link", QStringLiteral("这是一个符号链接")},
        {Fifo, "a FIFO", QStringLiteral("这不是一个普通文件（例如管道或设备）")},
        {Folder, "a folder", QStringLiteral("这是一个文件夹，不是文件")},
        {Others, "another account's 0666 file", QStringLiteral("文件属于其他用户（%1）").arg(AccountName(65534))},
        {HardLink, "a hard link", QStringLiteral("文件还有别的名称（硬链接）")},
    };
    // Each way the program opens a file; every one must return false for every planted kind.
    const struct {
        const char *name;
        std::function<bool()> open;
    } openers[] = {
        {"read", [&] { QFile f(planted); return OpenForReading(f) && f.readAll().size() >= 0; }},
        {"write", [&] { QFile f(planted); return OpenForWriting(f, QIODevice::WriteOnly) && f.write("x") == 1; }},
        {"append", [&] { QFile f(planted); return OpenForWriting(f, QIODevice::WriteOnly | QIODevice::Append) && f.write("x") == 1; }},
        {"replace", [&] { QSaveFile f(planted); return OpenForWriting(f) && f.write("x") == 1 && f.commit(); }},
        {"check", [&] { return CheckFileToOpen(planted); }},
    };
    const QByteArray content = "the other file\n";
    for (const auto &k : kinds) {
        if (k.kind == Others && !root)
            continue;
        SCOPED_TRACE(k.name);
        for (const auto &o : openers) {
            SCOPED_TRACE(o.name);
            // Clear whatever the last round planted, folder or file, and rebuild the target, so
            // each pairing starts from the same state.
            QDir(planted).removeRecursively();
            QFile::remove(planted);
            QFile::remove(target);
            {
                QFile t(target);
                ASSERT_TRUE(t.open(QIODevice::WriteOnly));
                t.write(content);
            }
            // The mode is set after writing, so the umask cannot narrow it.
            ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                          QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
            const QByteArray name = QFile::encodeName(planted), other = QFile::encodeName(target);
            switch (k.kind) {
            // The planted name is made according to the kind: a link to the target, a FIFO, a
            // folder, a copy given to another uid, or a second name for the target.
            case Link: ASSERT_EQ(::symlink(other.constData(), name.constData()), 0); break;
            case Fifo: ASSERT_EQ(::mkfifo(name.constData(), 0666), 0); break;
            case Folder: ASSERT_TRUE(QDir().mkpath(planted)); break;
            case Others:
                ASSERT_TRUE(QFile::copy(target, planted));
                ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
                ASSERT_EQ(::chmod(name.constData(), 0666), 0);
                break;
            case HardLink: ASSERT_EQ(::link(other.constData(), name.constData()), 0); break;
            }
            // Comparing the inode before and after shows that the opener neither removed nor
            // replaced what was planted.
            struct stat before {};
            ASSERT_EQ(::lstat(name.constData(), &before), 0);
            EXPECT_FALSE(o.open());
            // The target's content being unchanged shows that nothing was written through a link
            // or a second name.
            EXPECT_EQ(BytesOf(target), content);
            struct stat after {};
            ASSERT_EQ(::lstat(name.constData(), &after), 0) << "what was there is still there";
            EXPECT_EQ(after.st_ino, before.st_ino);
            // A copy owned by another account must also keep its content, since no byte may be
            // written to it.
            if (k.kind == Others) {
                EXPECT_EQ(BytesOf(planted), content);
            }
            QString error;
            // The low-level opener with create and truncate is refused too; it returns -1 and an
            // error that names the file and the reason for that kind.
            EXPECT_EQ(OpenFileDescriptor(planted, O_WRONLY | O_CREAT | O_TRUNC, &error), -1);
            EXPECT_EQ(error, QStringLiteral("不能打开文件“%1”：%2").arg(planted, k.reason));
            EXPECT_EQ(BytesOf(target), content);
        }
    }
    QDir(planted).removeRecursively();
    QFile::remove(planted);
    // The user's own file opens, and so does a missing one to be made; one to read is just missing.
    QFile made(planted);
    // With nothing in the way, a new file is created, and inside the folder it gets 0600.
    ASSERT_TRUE(OpenForWriting(made, QIODevice::WriteOnly));
    made.write("mine");
    made.close();
    EXPECT_EQ(ModeOf(planted), 0600u);
    QFile again(planted);
    ASSERT_TRUE(OpenForReading(again));
    EXPECT_EQ(again.readAll(), QByteArray("mine"));
    QFile missing(Home + QStringLiteral("/missing.txt"));
    // A missing file cannot be opened for reading, yet CheckFileToOpen accepts it, since nothing
    // is there to refuse.
    EXPECT_FALSE(OpenForReading(missing));
    EXPECT_TRUE(CheckFileToOpen(missing.fileName()));
}

// A folder an earlier version laid out for everyone to read becomes the user's alone in one pass;
// what others own and what a link or a second name reaches keep their modes.
TEST_F(PrivateFilesTest, MakePrivateTakesTheRightsOfOthersFromTheUsersFilesAndFolders)
{
    const bool root = ::geteuid() == 0;
    const QString outside = Dir.filePath(QStringLiteral("outside.txt"));
    auto make = [](const QString &path, mode_t mode) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    ASSERT_TRUE(QDir().mkpath(Home + QStringLiteral("/Data/Database")));
    // The folders are set to 0755, as an older layout made them.
    for (const char *folder : {"", "/Data", "/Data/Database"})
        ASSERT_EQ(::chmod(QFile::encodeName(Home + QLatin1String(folder)).constData(), 0755), 0);
    make(Home + QStringLiteral("/Data/Database/TestData.db"), 0644);
    make(Home + QStringLiteral("/Config.ini"), 0666);
    make(Home + QStringLiteral("/mine.txt"), 0600);
    make(outside, 0644);
    // A symbolic link inside the folder points at a file outside, whose mode must stay.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(Home + "/link").constData()), 0);
    make(Dir.filePath(QStringLiteral("linked.txt")), 0644);
    // A second name inside the folder for the file linked.txt outside; that file's mode must stay.
    ASSERT_EQ(::link(QFile::encodeName(Dir.filePath("linked.txt")).constData(), QFile::encodeName(Home + "/second").constData()), 0);
    if (root) {
        // Under root, a file is given to another uid, and it must keep its mode.
        make(Home + QStringLiteral("/others.txt"), 0644);
        ASSERT_EQ(::chown(QFile::encodeName(Home + "/others.txt").constData(), 65534, 65534), 0);
    }

    // Each change is reported as the old mode in octal without a leading zero, then the path;
    // mine.txt, already 0600, is not listed.
    QStringList changed = MakePrivate(Home);
    // Sorting makes the walk order irrelevant; once sorted, the 644 and 666 files come before the
    // three 755 folders.
    changed.sort();
    EXPECT_EQ(changed, (QStringList{QStringLiteral("644 ") + Home + QStringLiteral("/Data/Database/TestData.db"),
                                    QStringLiteral("666 ") + Home + QStringLiteral("/Config.ini"),
                                    QStringLiteral("755 ") + Home, QStringLiteral("755 ") + Home + QStringLiteral("/Data"),
                                    QStringLiteral("755 ") + Home + QStringLiteral("/Data/Database")}));
    for (const char *folder : {"", "/Data", "/Data/Database"})
        EXPECT_EQ(ModeOf(Home + QLatin1String(folder)), 0700u) << folder;
    EXPECT_EQ(ModeOf(Home + QStringLiteral("/Data/Database/TestData.db")), 0600u);
    EXPECT_EQ(ModeOf(Home + QStringLiteral("/Config.ini")), 0600u);
    EXPECT_EQ(ModeOf(outside), 0644u);
    EXPECT_EQ(ModeOf(Dir.filePath(QStringLiteral("linked.txt"))), 0644u);
    if (root) {
        EXPECT_EQ(ModeOf(Home + QStringLiteral("/others.txt")), 0644u);
    }
    // A second pass finds nothing left to change.
    EXPECT_TRUE(MakePrivate(Home).isEmpty()) << "once is enough";
}
