#include "sheet/ooxml_package.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

using namespace fw;

namespace {

QStringList EntryNames(const QString &path)
{
    QStringList names;
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!z)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
    zip_discard(z);
    return names;
}

// A zip with a folder entry and the content types not first, as other writers make them.
void WriteSource(const QString &path)
{
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_TRUE(z);
    static const char doc[] = "<a> </a>";
    static const char types[] = "<Types/>";
    static const char pic[] = "\x89PNG\r\n\x1a\n\0\x01";
    zip_dir_add(z, "word/", 0);
    zip_file_add(z, "word/document.xml", zip_source_buffer(z, doc, sizeof doc - 1, 0), 0);
    zip_file_add(z, "word/media/p.png", zip_source_buffer(z, pic, sizeof pic - 1, 0), 0);
    zip_file_add(z, "[Content_Types].xml", zip_source_buffer(z, types, sizeof types - 1, 0), 0);
    ASSERT_EQ(zip_close(z), 0);
}

} // namespace

TEST(OoxmlPackageWrite, ReplacesAndAddsPartsKeepingTheOthersInOrder)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("in.docx"));
    const QString dst = dir.filePath(QStringLiteral("out.docx"));
    WriteSource(src);
    TOoxmlPackage package;
    ASSERT_TRUE(package.Open(src, nullptr));
    package.Write(QStringLiteral("word/document.xml"), "<b/>");
    package.Write(QStringLiteral("word/media/new.png"), "png");
    QString error;
    ASSERT_TRUE(package.Save(dst, &error)) << error.toStdString();

    EXPECT_EQ(EntryNames(dst), (QStringList{QStringLiteral("[Content_Types].xml"), QStringLiteral("word/document.xml"),
                                            QStringLiteral("word/media/p.png"), QStringLiteral("word/media/new.png")}));
    TOoxmlPackage out;
    ASSERT_TRUE(out.Open(dst, nullptr));
    QByteArray bytes;
    ASSERT_TRUE(out.Read(QStringLiteral("word/document.xml"), bytes, nullptr));
    EXPECT_EQ(bytes, QByteArray("<b/>"));
    ASSERT_TRUE(out.Read(QStringLiteral("word/media/p.png"), bytes, nullptr));
    EXPECT_EQ(bytes, QByteArray("\x89PNG\r\n\x1a\n\0\x01", 10));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);   // no temporary file left
}

TEST(OoxmlPackageWrite, AFailedSaveLeavesNoFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(folder));
    TOoxmlPackage package;
    package.Write(QStringLiteral("[Content_Types].xml"), "<Types/>");

    QString error;
    EXPECT_FALSE(package.Save(dir.filePath(QStringLiteral("missing/out.docx")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("out.docx")));

    if (::geteuid() != 0) {   // root writes into read-only folders
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
        error.clear();
        EXPECT_FALSE(package.Save(folder + QStringLiteral("/out.docx"), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
}
