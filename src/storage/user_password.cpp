/*
 * Hashes and checks User-table passwords with PBKDF2-HMAC-SHA256. Hashing draws a fresh 16-byte
 * salt from OpenSSL, derives 32 bytes over 100000 iterations, and joins scheme, iterations, salt
 * hex and hash hex with '$'. Verifying parses those four fields back, bounds them, derives again
 * with the stored salt and iteration count, and compares the results in constant time.
 */
#include "storage/user_password.h"

#include "foundation/pbkdf2.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace fw {
namespace {

constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

QByteArray Derive(const QString &password, const QByteArray &salt, int iterations)
{
    return Pbkdf2HmacSha256(password.toUtf8(), salt, iterations, kHashBytes);
}

} // namespace

QString HashUserPassword(const QString &password)
{
    QByteArray salt(kSaltBytes, '\0');
    // A failed random source throws rather than return a hash with a zero or guessable salt.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("no random bytes for a password salt");
    return QStringList{kScheme, QString::number(kIterations), QString::fromLatin1(salt.toHex()),
                       QString::fromLatin1(Derive(password, salt, kIterations).toHex())}
        .join(QLatin1Char('$'));
}

bool VerifyUserPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Text with more or fewer than four '$' fields, or with another scheme, is rejected before any
    // key is derived.
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    // The stored iteration count is used, so hashes made with another count still verify. The
    // upper bound keeps a stored value from forcing an unbounded derivation, and the size check
    // ensures that 32 bytes can be compared below.
    if (!ok || iterations < 1 || iterations > 10000000 || salt.isEmpty() || expected.size() != kHashBytes)
        return false;
    const QByteArray actual = Derive(password, salt, iterations);
    // Both buffers hold 32 bytes here: actual comes from Derive and expected has passed the size
    // check.
    return CRYPTO_memcmp(actual.constData(), expected.constData(), kHashBytes) == 0;
}

} // namespace fw
