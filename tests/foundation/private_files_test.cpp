#include "foundation/private_files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace fw;

namespace {

mode_t ModeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class PrivateFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OldMask = ::umask(022);
        Home = Dir.filePath(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(Home));
        SetPrivateFolder(Home);
    }
    void TearDown() override
    {
        SetPrivateFolder(QString());
        ::umask(OldMask);
    }
    QTemporaryDir Dir;
    QString Home;
    mode_t OldMask = 022;
};

} // namespace

TEST_F(PrivateFilesTest, OnlyWhatLiesInTheFolderIsPrivate)
{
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
    for (const auto &c : cases)
        EXPECT_EQ(IsPrivatePath(c.path), c.inside) << c.path.toStdString();
}

// Folders and files made in the data folder are 0700 and 0600; elsewhere (an export) the umask decides.
TEST_F(PrivateFilesTest, NewFoldersAndFilesTakeTheirModeFromWhereTheyAre)
{
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "inside" : "outside");
        const QString base = inside ? Home : Dir.filePath(QStringLiteral("out"));
        const QString folder = base + QStringLiteral("/a/b");
        QString error;
        ASSERT_TRUE(MakeFolders(folder, &error)) << error.toStdString();
        EXPECT_EQ(ModeOf(base + QStringLiteral("/a")), inside ? 0700u : 0755u);
        EXPECT_EQ(ModeOf(folder), inside ? 0700u : 0755u);

        QFile plain(folder + QStringLiteral("/plain.txt"));
        ASSERT_TRUE(OpenForWriting(plain, QIODevice::WriteOnly));
        plain.close();
        QSaveFile saved(folder + QStringLiteral("/saved.txt"));
        ASSERT_TRUE(OpenForWriting(saved));
        saved.write("x");
        ASSERT_TRUE(saved.commit());
        ASSERT_TRUE(CreateEmptyFile(folder + QStringLiteral("/empty.db")));
        EXPECT_FALSE(CreateEmptyFile(folder + QStringLiteral("/empty.db")));
        for (const char *name : {"plain.txt", "saved.txt", "empty.db"})
            EXPECT_EQ(ModeOf(folder + QLatin1Char('/') + QLatin1String(name)), inside ? 0600u : 0644u) << name;

        // A file that is there keeps its mode when it is written again.
        ASSERT_TRUE(QFile::setPermissions(folder + QStringLiteral("/saved.txt"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QSaveFile again(folder + QStringLiteral("/saved.txt"));
        ASSERT_TRUE(OpenForWriting(again));
        again.write("y");
        ASSERT_TRUE(again.commit());
        EXPECT_EQ(ModeOf(folder + QStringLiteral("/saved.txt")), 0640u);
    }
}

TEST_F(PrivateFilesTest, AFolderThatCannotBeMadeIsNamed)
{
    QFile file(Dir.filePath(QStringLiteral("a file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString error;
    const QString notADirectory = QString::fromLocal8Bit(std::strerror(ENOTDIR));
    EXPECT_FALSE(MakeFolders(file.fileName() + QStringLiteral("/sub/deeper"), &error));
    EXPECT_EQ(error, QStringLiteral("无法创建文件夹“%1/sub”：%2").arg(file.fileName(), notADirectory));
    EXPECT_FALSE(MakeFolders(file.fileName() + QStringLiteral("/sub"), &error));
    EXPECT_EQ(error, QStringLiteral("无法创建：%1").arg(notADirectory));
    EXPECT_FALSE(MakeFolders(file.fileName(), &error));
    EXPECT_EQ(error, QStringLiteral("不是文件夹"));
}
