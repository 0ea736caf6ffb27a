#pragma once
// Writes zip archives of given parts, for tests that build workbooks of their own.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <zip.h>

#include <utility>
#include <vector>

namespace fw::test {

using TParts = std::vector<std::pair<const char *, QByteArray>>;

// Writes a zip of the given parts (deflated).
inline void WriteZip(const QString &path, const TParts &parts)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto &[name, bytes] : parts) {
        zip_source_t *src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(z, name, src, ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0);
        zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    ASSERT_EQ(zip_close(z), 0);
}

} // namespace fw::test
