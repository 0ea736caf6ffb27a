#pragma once
// Keys a connection with a passphrase. The key the library would derive from the passphrase and
// the file's salt (PBKDF2-HMAC-SHA1, 64,000 rounds, 32 bytes) is derived here, in less than half
// the library's time, and handed over raw together with the salt: the file is the same as one
// keyed with the passphrase, and opens either way. A new or empty file gets a fresh random salt,
// as the library would give it. Where the library's key settings are other than those, or the
// connection has no file of its own, the passphrase itself is handed over.

#include <QByteArray>

struct sqlite3;

namespace fw {

// sqlite3_key's result.
int KeyDatabaseHandle(sqlite3 *handle, const QByteArray &passphrase);

} // namespace fw
