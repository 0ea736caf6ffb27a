#pragma once
// Content types of the static files by extension; unknown extensions are "application/octet-stream".

#include <QByteArray>
#include <QString>

namespace fw {

QByteArray MimeTypeForFile(const QString &fileName);

} // namespace fw
