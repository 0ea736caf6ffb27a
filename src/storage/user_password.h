#pragma once
// Passwords of the User table are stored as salted PBKDF2-HMAC-SHA256 hashes, never in clear:
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".

#include <QString>

namespace fw {

QString HashUserPassword(const QString &password);
// Whether password matches a stored hash (compared in constant time); false for any other text.
bool VerifyUserPassword(const QString &password, const QString &stored);

} // namespace fw
