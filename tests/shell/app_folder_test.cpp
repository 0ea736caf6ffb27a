// Where the shipped files are looked for, and what the start-up says when some are nowhere.

#include "shell/app_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fw;

namespace {

void Touch(const QString &path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A shipped-files folder with everything the program needs.
void Ship(const QString &root)
{
    for (const char *name : {"Web/Template/Default/Logo.gif", "Web/Public/Images/Other/lineBg.gif",
                             "Data/Template/UnitTestReport.docx", "Data/Template/TermTestReport.docx",
                             "Data/Template/StudentTestReport.docx"})
        Touch(root + QLatin1Char('/') + QString::fromLatin1(name));
    Touch(root + QLatin1Char('/') + QString::fromUtf16(ManualFileName));
}

class ShippedFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qunsetenv("FENWICK_SHARE");
        bin = dir.filePath(QStringLiteral("prefix/bin"));
        installed = dir.filePath(QStringLiteral("prefix/share/fenwick"));
        built = dir.filePath(QStringLiteral("build/share/fenwick"));
        data = dir.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(data));
    }
    void TearDown() override { qunsetenv("FENWICK_SHARE"); }

    QTemporaryDir dir;
    QString bin, installed, built, data;
};

} // namespace

// The shipped files are looked for beside the install alone, or in $FENWICK_SHARE alone when it is
// set; a folder elsewhere (a build's) is never taken.
TEST_F(ShippedFilesTest, TheInstalledFolderElseNoneAndTheVariableAlone)
{
    Ship(built);
    EXPECT_EQ(ShareFolderCandidates(bin), QStringList{installed});
    EXPECT_EQ(ResolveShareFolder(bin), QString());
    Ship(installed);
    EXPECT_EQ(ResolveShareFolder(bin), installed);
    qputenv("FENWICK_SHARE", "/elsewhere");
    EXPECT_EQ(ShareFolderCandidates(bin), QStringList{QStringLiteral("/elsewhere")});
    EXPECT_EQ(ResolveShareFolder(bin), QStringLiteral("/elsewhere"));
}

// A needed file is missing only when neither the shipped-files folder nor the data folder holds
// it; a folder of its name does not count.
TEST_F(ShippedFilesTest, MissingIsWhatNeitherTheShareNorTheDataFolderHolds)
{
    const QString manual = QString::fromUtf16(ManualFileName);
    const QStringList all{QStringLiteral("Web/Template/Default/Logo.gif"), QStringLiteral("Web/Public/Images/Other/lineBg.gif"),
                          QStringLiteral("Data/Template/UnitTestReport.docx"), QStringLiteral("Data/Template/TermTestReport.docx"),
                          QStringLiteral("Data/Template/StudentTestReport.docx"), manual};
    EXPECT_EQ(MissingShippedFiles(QString(), data), all);
    EXPECT_EQ(MissingShippedFiles(installed, data), all);

    Ship(installed);
    EXPECT_EQ(MissingShippedFiles(installed, data), QStringList());
    ASSERT_TRUE(QFile::remove(installed + QLatin1Char('/') + manual));
    ASSERT_TRUE(QFile::remove(installed + QStringLiteral("/Web/Template/Default/Logo.gif")));
    ASSERT_TRUE(QDir().mkpath(installed + QStringLiteral("/Web/Template/Default/Logo.gif")));
    EXPECT_EQ(MissingShippedFiles(installed, data), (QStringList{QStringLiteral("Web/Template/Default/Logo.gif"), manual}));
    // Copied at an earlier start: nothing is missing.
    Touch(data + QLatin1Char('/') + manual);
    Touch(data + QStringLiteral("/Web/Template/Default/Logo.gif"));
    EXPECT_EQ(MissingShippedFiles(installed, data), QStringList());

    const QString message = MissingShippedFilesMessage({installed, built}, {manual});
    for (const QString &part : {installed, built, manual})
        EXPECT_TRUE(message.contains(part)) << message.toStdString();
    EXPECT_EQ(MissingShippedFilesMessage({installed, built}, {}), QString());
}
