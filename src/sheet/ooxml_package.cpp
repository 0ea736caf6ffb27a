/*
 * Wraps an OOXML zip package. Open holds a read-only libzip archive, and Read returns a part's
 * bytes, inflating from the archive when needed. Relationships parses a part's .rels into resolved
 * targets, and Write keeps new or replacement parts in memory. Save rebuilds a complete zip from
 * every part name and replaces the target file. written_ and added_ are shared state: Has, Read
 * and PartNames consult them before the archive, so later reads see earlier writes. Part names
 * match without regard to case, both in memory and in the archive.
 */
#include "sheet/ooxml_package.h"
#include "foundation/error_text.h"
#include "foundation/private_files.h"

#include "sheet/file_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <libdeflate.h>
#include <cerrno>
#include <pugixml.hpp>
#include <zip.h>

#include <memory>
#include <new>

namespace fw {

namespace {

QString Damaged(const QString &path)
{
    return QStringLiteral("文件“%1”已损坏或不是有效的 Office 文档。").arg(QFileInfo(path).fileName());
}

// Resolves a relationship target against the folder of the part that owns it.
QString ResolveTarget(const QString &ownerPart, const QString &target)
{
    // Zip entry names have no leading slash, so an absolute target only loses its first character.
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    // Owner "xl/workbook.xml" with target "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml". "../media/a.png" from "xl/drawings/d.xml" gives
    // "xl/media/a.png".
    const int slash = int(ownerPart.lastIndexOf(u'/'));
    const QString folder = slash < 0 ? QString() : ownerPart.left(slash + 1);
    QString path = QDir::cleanPath(folder + target);
    // Steps above the package root are dropped so the result stays an entry name: "../../x" from
    // "a/b.xml" cleans to "../x", then becomes "x".
    while (path.startsWith(QStringLiteral("../")))
        path = path.mid(3);
    return path;
}

// Reads n bytes of an open entry; false when it holds fewer.
bool ReadExactly(zip_file_t *f, char *to, zip_uint64_t n)
{
    zip_uint64_t got = 0;
    while (got < n) {
        const zip_int64_t k = zip_fread(f, to + got, n - got);
        // Both the end of the entry (0) and an error (negative) end the read as a failure.
        if (k <= 0)
            return false;
        got += zip_uint64_t(k);
    }
    return true;
}

// A deflated entry is inflated in one call into a buffer of the size the zip directory gives,
// then its CRC checked: much faster than libzip's reading through zlib.
bool CanInflateWhole(const zip_stat_t &st)
{
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
    // Every field it relies on must be valid. The compressed size is capped here, and the inflated
    // size is capped earlier by Read.
    return (st.valid & kNeeded) == kNeeded && st.comp_method == ZIP_CM_DEFLATE && st.encryption_method == ZIP_EM_NONE &&
           st.comp_size <= zip_uint64_t(kMaxInputBytes);
}

bool InflateWhole(zip_t *zip, zip_uint64_t index, const zip_stat_t &st, QByteArray &bytes)
{
    // ZIP_FL_COMPRESSED yields the raw deflate bytes without libzip inflating them.
    zip_file_t *f = zip_fopen_index(zip, index, ZIP_FL_COMPRESSED);
    if (!f)
        return false;
    QByteArray packed(qsizetype(st.comp_size), Qt::Uninitialized);
    const bool read = ReadExactly(f, packed.data(), st.comp_size);
    zip_fclose(f);
    if (!read)
        return false;
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor *)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    // An allocation failure is thrown rather than reported as a damaged file.
    if (!inflater)
        throw std::bad_alloc();
    // The output buffer is exactly the directory's size, so data that would inflate larger fails.
    // The inflated length and CRC must then both match the directory.
    bytes.resize(qsizetype(st.size));
    size_t size = 0;
    return libdeflate_deflate_decompress(inflater.get(), packed.constData(), packed.size(), bytes.data(), size_t(bytes.size()),
                                         &size) == LIBDEFLATE_SUCCESS &&
           size == st.size && libdeflate_crc32(0, bytes.constData(), size) == st.crc;
}

} // namespace

TOoxmlPackage::~TOoxmlPackage() { Close(); }

void TOoxmlPackage::Close()
{
    if (zip_)
        zip_discard(zip_);
    zip_ = nullptr;
}

bool TOoxmlPackage::Open(const QString &path, QString *error)
{
    // Reopening closes the previous archive first; parts already written stay in memory.
    Close();
    path_ = path;
    if (!QFileInfo::exists(path))
        return SetError(error, QStringLiteral("文件“%1”不存在。").arg(path));
    if (!CheckFileToOpen(path))
        return SetError(error, Damaged(path));
    int code = 0;
    // ZIP_CHECKCONS asks libzip to check the archive's consistency on opening.
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip_)
        return SetError(error, Damaged(path));
    return true;
}

bool TOoxmlPackage::Has(const QString &partName) const
{
    for (const auto &[name, bytes] : written_)
        if (name.compare(partName, Qt::CaseInsensitive) == 0)
            return true;
    return zip_ && zip_name_locate(zip_, partName.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

bool TOoxmlPackage::Read(const QString &partName, QByteArray &bytes, QString *error) const
{
    for (const auto &[name, data] : written_)
        if (name.compare(partName, Qt::CaseInsensitive) == 0) {
            bytes = data;
            return true;
        }
    // Here the part was not written in memory and no archive is open.
    if (!zip_)
        return SetError(error, Damaged(path_));
    const zip_int64_t index = zip_name_locate(zip_, partName.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0)
        return SetError(error, QStringLiteral("%1（缺少 %2）").arg(Damaged(path_), partName));
    zip_stat_t st;
    zip_stat_init(&st);
    // The size must be known to allocate the buffer.
    if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return SetError(error, Damaged(path_));
    // The inflated size is checked from the directory before any data is read.
    if (st.size > zip_uint64_t(kMaxInputBytes))
        return SetError(error, QStringLiteral("文件“%1”中的 %2 解压后超过 256 MB，不予读取。")
                                   .arg(QFileInfo(path_).fileName(), partName));
    if (CanInflateWhole(st)) {
        if (InflateWhole(zip_, zip_uint64_t(index), st, bytes))
            return true;
        // Partial data is cleared so a failure never hands back bytes.
        bytes.clear();
        return SetError(error, Damaged(path_));
    }
    // Entries not covered by CanInflateWhole, such as stored ones, are read through libzip.
    zip_file_t *f = zip_fopen_index(zip_, zip_uint64_t(index), 0);
    if (!f)
        return SetError(error, Damaged(path_));
    bytes.resize(qsizetype(st.size));
    const bool read = ReadExactly(f, bytes.data(), st.size);
    // One more read must find the end; it also lets libzip check the CRC.
    char probe = 0;
    const zip_int64_t extra = read ? zip_fread(f, &probe, 1) : -1;
    zip_fclose(f);
    // A read that still returns a byte means the entry holds more than its directory size.
    if (!read || extra != 0) {
        bytes.clear();
        return SetError(error, Damaged(path_));
    }
    return true;
}

bool TOoxmlPackage::Relationships(const QString &partName, std::vector<TOoxmlRelationship> &rels,
                                  QString *error) const
{
    rels.clear();
    const int slash = int(partName.lastIndexOf(u'/'));
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". A part at the top level (slash −1)
    // gives "_rels/<name>.rels".
    const QString relsName = partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) +
                             QStringLiteral(".rels");
    // A part without a .rels has no relationships and is not an error; rels is already empty.
    if (!Has(relsName))
        return true;
    QByteArray xml;
    if (!Read(relsName, xml, error))
        return false;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return SetError(error, Damaged(path_));
    for (pugi::xml_node r : doc.document_element().children()) {
        // Matching on the element name's ending also accepts prefixed names.
        if (QLatin1StringView(r.name()).endsWith(QLatin1StringView("Relationship")) == false)
            continue;
        TOoxmlRelationship rel;
        rel.Id = QString::fromUtf8(r.attribute("Id").value());
        rel.Type = QString::fromUtf8(r.attribute("Type").value());
        rel.External = QLatin1StringView(r.attribute("TargetMode").value()) == QLatin1StringView("External");
        const QString target = QString::fromUtf8(r.attribute("Target").value());
        // External targets are kept as written; the others become entry names.
        rel.Target = rel.External ? target : ResolveTarget(partName, target);
        rels.push_back(rel);
    }
    return true;
}

const TOoxmlRelationship *TOoxmlPackage::Find(const std::vector<TOoxmlRelationship> &rels, const QString &typeSuffix)
{
    // Returns the first match in order, as a pointer into rels that is valid while the vector is
    // unchanged.
    for (const TOoxmlRelationship &r : rels)
        if (r.Type.endsWith(typeSuffix))
            return &r;
    return nullptr;
}

QStringList TOoxmlPackage::PartNames() const
{
    QStringList names;
    const zip_int64_t count = zip_ ? zip_get_num_entries(zip_, 0) : 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(zip_, zip_uint64_t(i), 0);
        // Directory entries, which end in '/', are skipped, and names added in memory follow the
        // archive's.
        if (name && !QByteArrayView(name).endsWith('/'))
            names.append(QString::fromUtf8(name));
    }
    names.append(added_);
    return names;
}

void TOoxmlPackage::Write(const QString &partName, const QByteArray &bytes)
{
    QString name = partName;
    // The existing spelling is reused. Writing "XL/Workbook.xml" over an entry "xl/workbook.xml"
    // stores it under "xl/workbook.xml", so no second entry differs only by case.
    for (const QString &existing : PartNames())
        if (existing.compare(partName, Qt::CaseInsensitive) == 0)
            name = existing;
    // Only names found neither in the archive nor among written parts join added_, so added_ holds
    // no repeats.
    if (!Has(name))
        added_.append(name);
    written_[name] = bytes;
}

bool TOoxmlPackage::Save(const QString &path, QString *error) const
{
    const QString failed = QStringLiteral("无法写入文件“%1”").arg(path);
    QStringList names = PartNames();
    const QString types = QStringLiteral("[Content_Types].xml");
    // "[Content_Types].xml" is moved to become the first entry of the new zip.
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(types, Qt::CaseInsensitive) == 0) {
            names.move(i, 0);
            break;
        }

    // The zip is built in memory, then written out in one go.
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!buffer)
        return SetError(error, failed);
    // The extra reference keeps the buffer alive after zip_close, so its bytes can be read back
    // below.
    zip_source_keep(buffer);
    zip_t *out = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerr);
    if (!out) {
        zip_source_free(buffer);
        return SetError(error, failed);
    }
    std::vector<QByteArray> keep;   // libzip reads the data at zip_close
    // With room reserved for every name, keep never reallocates while libzip holds pointers into
    // its elements.
    keep.reserve(size_t(names.size()));
    for (const QString &name : names) {
        QByteArray bytes;
        // Each part comes from memory or the old archive, and any failure discards the half-built
        // zip.
        if (!Read(name, bytes, error)) {
            zip_discard(out);
            zip_source_free(buffer);
            return false;
        }
        keep.push_back(bytes);
        zip_source_t *src = zip_source_buffer(out, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t index = src ? zip_file_add(out, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(out);
            zip_source_free(buffer);
            return SetError(error, failed);
        }
    }
    if (zip_close(out) != 0) {
        zip_discard(out);
        zip_source_free(buffer);
        return SetError(error, failed);
    }
    QByteArray data;
    zip_stat_t st;
    zip_stat_init(&st);
    // An empty read-back also counts as failure, so an empty file is never written.
    if (zip_source_open(buffer) == 0) {
        if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            data.resize(qsizetype(st.size));
            if (zip_source_read(buffer, data.data(), st.size) != zip_int64_t(st.size))
                data.clear();
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (data.isEmpty())
        return SetError(error, failed);

    // QSaveFile writes to a new temporary file beside the target and renames it over the target.
    QSaveFile file(path);
    // Without the fallback, a temporary file that cannot be made fails the save instead of
    // overwriting the target in place.
    file.setDirectWriteFallback(false);
    if (!OpenForWriting(file))
        return SetError(error, QStringLiteral("%1：%2").arg(failed, FileErrorText(path, errno)));
    if (file.write(data) != data.size() || !file.commit()) {
        // The reason is taken before cancelWriting, which may change errno.
        const QString reason = FileErrorText(path, errno);
        file.cancelWriting();
        return SetError(error, QStringLiteral("%1：%2").arg(failed, reason));
    }
    return true;
}

} // namespace fw
