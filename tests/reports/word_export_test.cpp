/*
 * Checks TWordExport against a one-paragraph template holding a single placeholder. Its services
 * pick a private folder under a temporary directory, record each path given to the opener, and
 * supply a writer name that falls back to an account full name when blank. The cases cover how the
 * copy's name avoids files an office program has locked, and which output folders are refused
 * before anything is written. They also cover the reset, open, fill, show and close sequence with
 * its failures, and filling the shipped test template.
 */
#include "reports/word_export.h"

#include "docx_fixture.h"
#include "foundation/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets gtest print QString values as text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

using namespace fw;
using namespace fw::test;

namespace {

void Touch(const QString &path)
{
    QFile f(path);
    // A failed ASSERT here ends only this helper, but the failure is still recorded for the test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class WordExport : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString out = dir.filePath(QStringLiteral("out"));
    QString tpl = dir.filePath(QStringLiteral("T.docx"));
    QStringList opened;
    bool openWorks = true;
    QString author;
    TWordExport word{{[this](QString *error) { return EnsurePrivateFolder(out, error) ? out : QString(); },
                      [this](const QUrl &url) {
                          opened << url.toLocalFile();
                          return openWorks;
                      },
                      [this] { return author; }, [] { return QStringLiteral("账户全名"); }}};

    void SetUp() override
    {
        // The template's main part is one paragraph holding only the placeholder #名称#.
        ASSERT_TRUE(WriteDocx(tpl, QStringLiteral("<w:p><w:r><w:t>#名称#</w:t></w:r></w:p>")));
    }
};

} // namespace

TEST_F(WordExport, TheCopyTakesTheFirstNameWithoutALockFile)
{
    ASSERT_TRUE(EnsurePrivateFolder(out, nullptr));
    EXPECT_EQ(TWordExport::PickCopyName(out, nullptr), out + QStringLiteral("/Temp.docx"));
    Touch(out + QStringLiteral("/Temp.docx"));   // an unlocked earlier report is replaced
    EXPECT_EQ(TWordExport::PickCopyName(out, nullptr), out + QStringLiteral("/Temp.docx"));
    // A LibreOffice-style lock file marks Temp.docx as in use, so numbered names come next:
    // Temp(1), then Temp(2) once Temp(1) is locked too.
    Touch(out + QStringLiteral("/.~lock.Temp.docx#"));
    EXPECT_EQ(TWordExport::PickCopyName(out, nullptr), out + QStringLiteral("/Temp(1).docx"));
    Touch(out + QStringLiteral("/.~lock.Temp(1).docx#"));
    EXPECT_EQ(TWordExport::PickCopyName(out, nullptr), out + QStringLiteral("/Temp(2).docx"));
    // With Temp(1) to Temp(99) all locked, the numbering stops at 99. The result is empty and the
    // error names the whole range as in use.
    for (int n = 2; n <= 99; ++n)
        Touch(out + QStringLiteral("/.~lock.Temp(%1).docx#").arg(n));
    QString error;
    EXPECT_TRUE(TWordExport::PickCopyName(out, &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("报告文件 Temp(1).docx 至 Temp(99).docx 都在使用中，请先关闭已打开的报告。"));
    word.Reset();
    // OpenTemplate meets the same exhausted names and throws instead of opening a document.
    EXPECT_THROW(word.OpenTemplate(tpl), EWordOperation);
    EXPECT_FALSE(word.DocumentOpen());
}

TEST_F(WordExport, AnUnsafeOutputFolderIsRefusedAndNothingWritten)
{
    struct Case {
        const char *name;
        std::function<void()> make;
    };
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const std::vector<Case> cases = {
        {"link", [&] {
             ASSERT_TRUE(QDir().mkdir(elsewhere));
             // out becomes a link to a real folder elsewhere. The check at the end of the loop
             // makes sure nothing was written through it.
             ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(out).constData()), 0);
         }},
        {"file", [&] { Touch(out); }},
        {"open to others", [&] {
             ASSERT_TRUE(QDir().mkdir(out));
             // Mode 0755 gives the group and others access to the folder.
             ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 0755), 0);
         }},
        {"another user's", [&] {
             ASSERT_TRUE(QDir().mkdir(out));
             ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 0700), 0);
             // Giving the folder to another owner needs root. Otherwise GTEST_SKIP marks the test
             // skipped and returns only from this lambda, so the loop checks IsSkipped itself.
             if (::geteuid() == 0)
                 ASSERT_EQ(::chown(QFile::encodeName(out).constData(), 12345, 12345), 0);
             else
                 GTEST_SKIP() << "needs root to give the folder away";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with nothing at out or elsewhere: a file or link at out is removed,
        // then any folder.
        QFile::remove(out);
        QDir(out).removeRecursively();
        QDir(elsewhere).removeRecursively();
        c.make();
        if (::testing::Test::IsSkipped())
            continue;
        // Any earlier document is closed and the filler reset, so each case opens from a fresh
        // state.
        word.CloseWord(true, false);
        word.Reset();
        try {
            word.OpenTemplate(tpl);
            ADD_FAILURE();
        } catch (const EWordOperation &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("报告文件夹 %1 不安全，报告未写入。").arg(out));
        }
        // The refused folder must not have let the copy reach the link's target.
        EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/Temp.docx")));
    }
    QString error;
    EXPECT_FALSE(UserOutputFolder(&error).isEmpty()) << error.toStdString();
    // The real per-user output folder can be made, and it grants no read permission to the group
    // or others.
    EXPECT_EQ(QFileInfo(UserOutputFolder(nullptr)).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(WordExport, AReportIsWrittenOpenedAndClosed)
{
    EXPECT_EQ(word.GetWordVersion(), 1);
    word.WordVisible = false;
    word.Filename = QStringLiteral("x");
    // Reset restores visibility, clears the file name and takes the writer name from the author
    // service with spaces trimmed. A blank author falls back to the account's full name.
    author = QStringLiteral("  王老师 ");
    word.Reset();
    EXPECT_TRUE(word.WordVisible);
    EXPECT_TRUE(word.Filename.isEmpty());
    EXPECT_EQ(word.UserName, QStringLiteral("王老师"));
    author = QStringLiteral("  ");
    word.Reset();
    EXPECT_EQ(word.UserName, QStringLiteral("账户全名"));

    // Nothing has been shown yet, so there is no active document to show.
    EXPECT_THROW(word.ShowActiveDocument(), ENoActiveDocument);
    try {
        word.OpenTemplate(dir.filePath(QStringLiteral("none.docx")));
        ADD_FAILURE();
    } catch (const EFileNotExists &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("文件 %1 不存在").arg(dir.filePath(QStringLiteral("none.docx"))));
    }
    // An empty file is not a readable package. Opening it throws EWordOperation and leaves no
    // document open.
    Touch(dir.filePath(QStringLiteral("bad.docx")));
    EXPECT_THROW(word.OpenTemplate(dir.filePath(QStringLiteral("bad.docx"))), EWordOperation);
    EXPECT_FALSE(word.DocumentOpen());

    word.OpenTemplate(tpl);
    ASSERT_TRUE(word.DocumentOpen());
    // A number fills the placeholder as its text, here 87.5.
    word.ReplaceAll(QStringLiteral("#名称#"), 87.5);
    word.ShowResult();
    const QString temp = out + QStringLiteral("/Temp.docx");
    // ShowResult writes Temp.docx and hands it to the opener exactly once.
    EXPECT_EQ(opened, QStringList{temp});
    EXPECT_TRUE(ReadPart(temp, QStringLiteral("word/document.xml")).contains("87.5"));
    word.CloseWord(false, false);
    EXPECT_FALSE(word.DocumentOpen());
    // The last result can still be shown after closing, which gives the opener a second call.
    word.ShowActiveDocument();
    EXPECT_EQ(opened.size(), 2);

    // A dropped report leaves the older file as it was.
    word.Reset();
    word.OpenTemplate(tpl);
    word.ReplaceAll(QStringLiteral("#名称#"), 120);
    // Closing with a true first argument drops the fill, so Temp.docx still holds 87.5.
    word.CloseWord(true, false);
    EXPECT_TRUE(ReadPart(temp, QStringLiteral("word/document.xml")).contains("87.5"));

    // Nothing opens .docx files: the report stays (the opener tells the user).
    openWorks = false;
    word.Reset();
    word.OpenTemplate(tpl);
    word.ReplaceAll(QStringLiteral("#名称#"), 120);
    word.ShowResult();
    // The whole number 120 is written as the text 120.
    EXPECT_TRUE(ReadPart(temp, QStringLiteral("word/document.xml")).contains(">120<"));
}

TEST_F(WordExport, TheShippedTestTemplateIsPackedAndFills)
{
    const QString shipped = QStringLiteral(FW_TEMPLATE_DIR "/TestTemplate.docx");
    word.Reset();
    // The shipped template opens as a package and fills. Only the named placeholder changes; #科目#
    // is left for other calls.
    word.OpenTemplate(shipped);
    word.ReplaceAll(QStringLiteral("#考试名称#"), QStringLiteral("期中考试"));
    word.ShowResult();
    const QByteArray main = ReadPart(word.ResultPath(), QStringLiteral("word/document.xml"));
    EXPECT_TRUE(main.contains("期中考试"));
    EXPECT_FALSE(main.contains("#考试名称#"));
    EXPECT_TRUE(main.contains("#科目#"));
}
