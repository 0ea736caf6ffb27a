// Where the file dialogs of a kind open over a run: the kind's start folder until a file was chosen,
// then that file's folder for as long as it exists.

#include "foundation/ui/file_folders.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fw;

TEST(FileFolders, StartFolderUntilAFileIsChosenThenTheLastFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    qputenv("HOME", root.filePath(QStringLiteral("home")).toUtf8());
    QDir().mkpath(root.filePath(QStringLiteral("home")));
    const QString home = QDir::homePath();
    const QString start = root.filePath(QStringLiteral("Data/Database"));
    const QString chosen = root.filePath(QStringLiteral("备份"));
    ASSERT_TRUE(QDir().mkpath(start));
    ASSERT_TRUE(QDir().mkpath(chosen));

    // Nothing chosen yet: the start folder when it is one, else home.
    const struct {
        QString Fallback, Expected;
    } fresh[] = {
        {start + QStringLiteral("/"), start},
        {start, start},
        {QString(), home},
        {root.filePath(QStringLiteral("missing")), home},
    };
    for (const auto &c : fresh)
        EXPECT_EQ(StartFolder(TFileKind::Backup, c.Fallback), c.Expected) << c.Fallback.toStdString();

    // A cancelled dialog chooses nothing; a chosen file's folder wins over the start folder, for its
    // kind only.
    RememberFolder(TFileKind::Backup, QString());
    EXPECT_EQ(StartFolder(TFileKind::Backup, start), start);
    RememberFolder(TFileKind::Backup, chosen + QStringLiteral("/TestData_20260105.bak"));
    EXPECT_EQ(StartFolder(TFileKind::Backup, start), chosen);
    EXPECT_EQ(StartFolder(TFileKind::Backup), chosen);
    EXPECT_EQ(StartFolder(TFileKind::Csv, start), start);
    RememberFolder(TFileKind::Backup, QString());
    EXPECT_EQ(StartFolder(TFileKind::Backup, start), chosen);

    // The folder gone: back to the start folder.
    ASSERT_TRUE(QDir(chosen).removeRecursively());
    EXPECT_EQ(StartFolder(TFileKind::Backup, start), start);
}
