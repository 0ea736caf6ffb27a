/*
 * Pbkdf2HmacSha1 and Pbkdf2HmacSha256 derive keys from a password, a salt, an iteration count and
 * an output length. They are checked against fixed hex vectors and against OpenSSL's
 * PKCS5_PBKDF2_HMAC on edge shapes: empty passwords and salts, passwords at and above the 64-byte
 * block, outputs spanning several digests, and zero length. Zero iterations must throw
 * std::invalid_argument.
 */
#include "foundation/pbkdf2.h"

#include <QString>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace fw;

namespace {

// With an explicit size the embedded NUL bytes are kept, where the plain const char * constructor
// would stop at the first one.
QByteArray Bytes(const char *text, int size = -1) { return size < 0 ? QByteArray(text) : QByteArray(text, size); }

// This is the reference result. PKCS5_PBKDF2_HMAC returns 1 on success, and the buffer is
// preallocated to the requested length.
QByteArray OpenSsl(const EVP_MD *md, const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    QByteArray out(length, '\0');
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations,
                                md, length, reinterpret_cast<unsigned char *>(out.data())),
              1);
    return out;
}

} // namespace

TEST(Pbkdf2, PublishedVectors)
{
    // RFC 6070 (HMAC-SHA1) and the matching HMAC-SHA256 values.
    const struct {
        bool sha256;
        QByteArray password, salt;
        int iterations;
        const char *hex;
    } cases[] = {
        {false, "password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {false, "password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {false, "password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {false, "passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {false, Bytes("pass\0word", 9), Bytes("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
        {true, "password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {true, "password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {true, "password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
    };
    for (const auto &c : cases) {
        const QByteArray expected = QByteArray::fromHex(c.hex);
        // The output length comes from the expected bytes, so lengths other than a digest are
        // covered too, such as the 25- and 16-byte vectors.
        const int length = int(expected.size());
        // The function is chosen by the flag, and hex is compared so that a failure prints
        // readably.
        EXPECT_EQ((c.sha256 ? Pbkdf2HmacSha256 : Pbkdf2HmacSha1)(c.password, c.salt, c.iterations, length).toHex(),
                  expected.toHex())
            << c.password.constData() << " " << c.iterations << (c.sha256 ? " sha256" : " sha1");
    }
}

TEST(Pbkdf2, GivesOpenSslsBytesForEveryShapeOfInput)
{
    // Keys longer than a block are hashed first; outputs longer than a digest take several blocks.
    const QByteArray longPassword(150, 'k');
    const QByteArray chinese = QStringLiteral("教师的密码").toUtf8();
    const struct {
        QByteArray password, salt;
        int iterations, length;
    } cases[] = {
        {"", "", 1, 20},        {"", "salt", 3, 32},         {chinese, "0123456789abcdef", 1000, 32},
        {longPassword, "s", 7, 50}, {QByteArray(64, 'p'), QByteArray(100, 's'), 5, 65}, {"p", "s", 2, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Pbkdf2HmacSha1(c.password, c.salt, c.iterations, c.length),
                  OpenSsl(EVP_sha1(), c.password, c.salt, c.iterations, c.length))
            << c.password.size() << "/" << c.salt.size() << "/" << c.length;
        EXPECT_EQ(Pbkdf2HmacSha256(c.password, c.salt, c.iterations, c.length),
                  OpenSsl(EVP_sha256(), c.password, c.salt, c.iterations, c.length))
            << c.password.size() << "/" << c.salt.size() << "/" << c.length;
    }
    // The iteration count must be at least one.
    EXPECT_THROW(Pbkdf2HmacSha1("p", "s", 0, 20), std::invalid_argument);
}
