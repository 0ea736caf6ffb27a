#pragma once
// PBKDF2 with HMAC-SHA1 or HMAC-SHA256: the bytes OpenSSL's PKCS5_PBKDF2_HMAC gives, with the
// HMAC pad states hashed once so that an iteration costs two compressions.

#include <QByteArray>

namespace fw {

QByteArray Pbkdf2HmacSha1(const QByteArray &password, const QByteArray &salt, int iterations, int length);
QByteArray Pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);

} // namespace fw
