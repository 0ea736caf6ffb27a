/*
 * Maps a file name to the content type sent with it. It lowers the file's last extension and looks
 * it up in a fixed table that is built once, on the first call. An extension not in the table, or
 * a name without one, gives "application/octet-stream".
 */
#include "web/mime_table.h"

#include <QFileInfo>
#include <QHash>

namespace fw {

QByteArray MimeTypeForFile(const QString &fileName)
{
    // This function-local static is initialised on the first call, and C++ makes that
    // initialisation thread-safe. All keys are lower case, so the suffix must be lowered before
    // the lookup.
    static const QHash<QString, QByteArray> kTypes = {
        {QStringLiteral("htm"), "text/html"},        {QStringLiteral("html"), "text/html"},
        {QStringLiteral("css"), "text/css"},         {QStringLiteral("js"), "application/javascript"},
        {QStringLiteral("txt"), "text/plain"},       {QStringLiteral("xml"), "text/xml"},
        {QStringLiteral("json"), "application/json"}, {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("png"), "image/png"},        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},      {QStringLiteral("bmp"), "image/bmp"},
        {QStringLiteral("ico"), "image/x-icon"},     {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("webp"), "image/webp"},      {QStringLiteral("pdf"), "application/pdf"},
        {QStringLiteral("zip"), "application/zip"},  {QStringLiteral("rar"), "application/x-rar-compressed"},
        {QStringLiteral("doc"), "application/msword"}, {QStringLiteral("xls"), "application/vnd.ms-excel"},
        {QStringLiteral("docx"), "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {QStringLiteral("xlsx"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {QStringLiteral("swf"), "application/x-shockwave-flash"}, {QStringLiteral("mp3"), "audio/mpeg"},
        {QStringLiteral("mp4"), "video/mp4"},        {QStringLiteral("woff"), "font/woff"},
        {QStringLiteral("woff2"), "font/woff2"},     {QStringLiteral("ttf"), "font/ttf"},
        {QStringLiteral("apk"), "application/vnd.android.package-archive"},
    };
    // suffix() is the text after the last dot, so "app.min.JS" gives "js". "README" gives an empty
    // suffix, which falls through to the default.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return kTypes.value(suffix, QByteArrayLiteral("application/octet-stream"));
}

} // namespace fw
