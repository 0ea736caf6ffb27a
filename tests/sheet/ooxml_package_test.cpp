/*
 * Tests how TOoxmlPackage reads and rewrites zip-based OOXML packages, using libzip directly to
 * build the inputs and to inspect the outputs. WriteSource builds a source package, and EntryNames
 * lists a saved file's entries in archive order. The tests open a package, replace or add parts
 * with Write, then Save it, and also save with no source and into folders that cannot be written.
 * The read test flips single bytes in a real archive's data or CRC fields to check that Read
 * reports damage and leaves its output empty.
 */
#include "sheet/ooxml_package.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <string_view>
#include <utility>

using namespace fw;

namespace {

// Returns an empty list when the archive cannot be opened, so a failed save shows up as an
// entry-order mismatch rather than a crash.
QStringList EntryNames(const QString &path)
{
    QStringList names;
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!z)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
    // The archive was only read, so discarding it frees the handle without writing anything back.
    zip_discard(z);
    return names;
}

// A zip with a folder entry and the content types not first, as other writers make them.
void WriteSource(const QString &path)
{
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_TRUE(z);
    // Sizes below drop the trailing NUL with sizeof minus one, so each part holds exactly the
    // literal's bytes, including the embedded zero byte in pic.
    static const char doc[] = "<a> </a>";
    static const char types[] = "<Types/>";
    static const char pic[] = "\x89PNG\r\n\x1a\n\0\x01";
    // The folder entry and the content types added last give an order the saved package is
    // expected to normalise.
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

    // The expected order shows the folder entry dropped, [Content_Types].xml moved first, the
    // replaced part kept in its old place and the new part appended at the end.
    EXPECT_EQ(EntryNames(dst), (QStringList{QStringLiteral("[Content_Types].xml"), QStringLiteral("word/document.xml"),
                                            QStringLiteral("word/media/p.png"), QStringLiteral("word/media/new.png")}));
    TOoxmlPackage out;
    ASSERT_TRUE(out.Open(dst, nullptr));
    QByteArray bytes;
    ASSERT_TRUE(out.Read(QStringLiteral("word/document.xml"), bytes, nullptr));
    EXPECT_EQ(bytes, QByteArray("<b/>"));
    ASSERT_TRUE(out.Read(QStringLiteral("word/media/p.png"), bytes, nullptr));
    // The length 10 is passed so the embedded zero byte and the byte after it are compared too.
    EXPECT_EQ(bytes, QByteArray("\x89PNG\r\n\x1a\n\0\x01", 10));
    // Only in.docx and out.docx may remain, so Save must rename or remove whatever intermediate
    // file it writes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);   // no temporary file left
}

TEST(OoxmlPackageWrite, AFailedSaveLeavesNoFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // This package is never opened from a file, so Save has to write a package made only of the
    // parts given to Write.
    TOoxmlPackage package;
    package.Write(QStringLiteral("[Content_Types].xml"), "<Types/>");

    QString error;
    // The parent folder does not exist, and the error text must name the target file.
    EXPECT_FALSE(package.Save(dir.filePath(QStringLiteral("missing/out.docx")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("out.docx")));

    if (::geteuid() != 0) {   // root writes into read-only folders
        // Mode 0500 makes the folder readable but not writable, so Save cannot create its output
        // or any temporary file there.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
        error.clear();
        EXPECT_FALSE(package.Save(folder + QStringLiteral("/out.docx"), &error));
        EXPECT_FALSE(error.isEmpty());
        // Hidden files are listed too, so a leftover dot-named temporary file would also fail this
        // check.
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
}

// Parts read back as written, deflated or stored; a damaged byte or CRC in either is refused.
TEST(OoxmlPackageRead, PartsReadAsWrittenAndDamageIsRefused)
{
    // 20000 generated cells make the part large enough that deflate really compresses it across
    // many blocks.
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += "<c r=\"A" + QByteArray::number(i) + "\"><v>" + QByteArray::number(i * 7 % 1000) + "</v></c>";
    const QByteArray small = "<Types/>";
    QTemporaryDir dir;
    const QString path = dir.filePath("parts.zip");
    {
        int code = 0;
        zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_TRUE(z);
        const std::pair<const char *, const QByteArray *> parts[] = {{"big.xml", &big}, {"empty.xml", nullptr}, {"stored.xml", &small}};
        for (const auto &[name, bytes] : parts) {
            // Buffers are passed with freep 0, so big and small must outlive zip_close, which is
            // when libzip reads them; the null entry becomes a zero-length part.
            const zip_int64_t i = zip_file_add(z, name, zip_source_buffer(z, bytes ? bytes->constData() : "", bytes ? zip_uint64_t(bytes->size()) : 0, 0), 0);
            ASSERT_GE(i, 0);
            // Only stored.xml is left uncompressed, so both the deflate path and the stored path
            // of Read are covered.
            zip_set_file_compression(z, zip_uint64_t(i), std::string_view(name) == "stored.xml" ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
        }
        ASSERT_EQ(zip_close(z), 0);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray zipBytes = f.readAll();
    f.close();

    TOoxmlPackage pkg;
    QString error;
    ASSERT_TRUE(pkg.Open(path, &error));
    QByteArray read;
    ASSERT_TRUE(pkg.Read("big.xml", read, &error)) << error.toStdString();
    EXPECT_TRUE(read == big);
    // The name is asked for in a different case than it was stored, so the lookup is expected to
    // ignore case.
    ASSERT_TRUE(pkg.Read("EMPTY.xml", read, &error)) << error.toStdString();
    EXPECT_TRUE(read.isEmpty());
    ASSERT_TRUE(pkg.Read("stored.xml", read, &error)) << error.toStdString();
    EXPECT_EQ(read, small);
    pkg.Close();

    // A byte of the entry's data, or its CRC (in the local header and the directory alike).
    for (const bool crc : {false, true})
        for (const char *name : {"big.xml", "stored.xml"}) {
            QByteArray damaged = zipBytes;
            // Local headers come before the central directory, so the first match of the name is
            // in the local header and the last match is in the directory entry.
            const qsizetype local = zipBytes.indexOf(name) - 30;   // 30 bytes of local header, then the name
            const qsizetype central = zipBytes.lastIndexOf(name) - 46;
            ASSERT_TRUE(local >= 0 && central > local) << name;
            if (crc) {
                // The CRC sits at offset 14 in the local header and at offset 16 in the central
                // entry; both are changed so the two headers still agree and only the check
                // against the data can catch it.
                damaged[local + 14] = char(damaged[local + 14] ^ 1);
                damaged[central + 16] = char(damaged[central + 16] ^ 1);
            } else {
                // Data starts after the 30-byte header, the name, and the extra field, whose
                // 16-bit little-endian length is at offsets 28 and 29.
                const qsizetype data = local + 30 + qsizetype(std::strlen(name)) + (uchar(zipBytes[local + 28]) | uchar(zipBytes[local + 29]) << 8);
                damaged[data + 5] = char(damaged[data + 5] ^ 0x20);
            }
            const QString damagedPath = dir.filePath("damaged.zip");
            QFile out(damagedPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(damaged);
            out.close();
            TOoxmlPackage bad;
            // Opening still succeeds, so the damage must be found when the part is read.
            ASSERT_TRUE(bad.Open(damagedPath, &error)) << name;
            // The buffer is pre-filled so the test can prove that a failed Read clears it.
            read = "left";
            EXPECT_FALSE(bad.Read(name, read, &error)) << name << (crc ? " crc" : " data");
            EXPECT_TRUE(error.contains("已损坏")) << name << ": " << error.toStdString();
            EXPECT_TRUE(read.isEmpty()) << name;
        }
}
