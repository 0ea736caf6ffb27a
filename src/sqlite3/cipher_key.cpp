#include "sqlite3/cipher_key.h"
#include "foundation/private_files.h"

#include "foundation/pbkdf2.h"
#include "sqlite3/sqlite3_db.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace fw {
namespace {

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kRounds = 64000;

// Whether the library derives keys the way KeyDatabaseHandle does.
bool LibraryDerivesAsWeDo()
{
    static const bool same = [] {
        sqlite3 *h = nullptr;
        QString version, rounds;
        const bool ok = sqlite3_open_v2(":memory:", &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                        GetPragma(h, QStringLiteral("cipher_version"), version) == SQLITE_OK &&
                        GetPragma(h, QStringLiteral("cipher_default_kdf_iter"), rounds) == SQLITE_OK &&
                        version.startsWith(QLatin1String("3.")) && rounds == QString::number(kRounds);
        sqlite3_close(h);
        return ok;
    }();
    return same;
}

// The salt the library would use for the handle's file: its first bytes, or new ones for a file
// that is missing or empty. Empty when neither applies (a temporary or a too short file).
QByteArray SaltFor(sqlite3 *handle)
{
    const char *name = sqlite3_db_filename(handle, "main");
    if (!name || !*name)
        return {};
    QFile file(QString::fromUtf8(name));
    if (!file.exists() || file.size() == 0) {
        QByteArray salt(kSaltBytes, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
            return {};
        return salt;
    }
    if (!OpenForReading(file))
        return {};
    const QByteArray salt = file.read(kSaltBytes);
    return salt.size() == kSaltBytes ? salt : QByteArray();
}

} // namespace

int KeyDatabaseHandle(sqlite3 *handle, const QByteArray &passphrase)
{
    const QByteArray salt = LibraryDerivesAsWeDo() ? SaltFor(handle) : QByteArray();
    if (salt.isEmpty())
        return sqlite3_key(handle, passphrase.constData(), static_cast<int>(passphrase.size()));
    QByteArray key = Pbkdf2HmacSha1(passphrase, salt, kRounds, kKeyBytes);
    QByteArray raw = "x'" + key.toHex() + salt.toHex() + "'";
    const int rc = sqlite3_key(handle, raw.constData(), static_cast<int>(raw.size()));
    OPENSSL_cleanse(key.data(), static_cast<size_t>(key.size()));
    OPENSSL_cleanse(raw.data(), static_cast<size_t>(raw.size()));
    return rc;
}

} // namespace fw
