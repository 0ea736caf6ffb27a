/*
 * Enciphers by writing the plain length as an 8-byte little-endian header, zero-filling the plain
 * bytes to whole 16-byte blocks, running them through OpenSSL AES-ECB without padding, and
 * returning header plus blocks as uppercase hex. Decrypting reverses the hex and the cipher but
 * does not cut the result to the header length. The text forms convert plain text and key to
 * GB18030 bytes first.
 */
#include "foundation/text_cipher.h"

#include "foundation/text_codec.h"
#include "foundation/text_routines.h"

#include <openssl/evp.h>

#include <memory>

namespace fw {

namespace {

constexpr int kHeaderSize = 8;
constexpr int kBlock = 16;

// An unknown key kind gives a null cipher: EncryptBytes then writes only the header and
// DecryptBytes returns empty bytes.
const EVP_CIPHER *CipherFor(int keyKind, int &keyBytes)
{
    switch (keyKind) {
    case 0: keyBytes = 16; return EVP_aes_128_ecb();
    case 1: keyBytes = 24; return EVP_aes_192_ecb();
    case 2: keyBytes = 32; return EVP_aes_256_ecb();
    default: keyBytes = 0; return nullptr;
    }
}

// Runs whole blocks through AES-ECB without padding.
QByteArray RunBlocks(const EVP_CIPHER *cipher, const QByteArray &keyText, int keyBytes, const QByteArray &data,
                     bool encrypt)
{
    // The key is cut or zero-filled to exactly keyBytes: a 5-byte key text under kind 0 gets 11
    // zero bytes.
    QByteArray key = keyText.left(keyBytes);
    key.append(QByteArray(keyBytes - key.size(), '\0'));
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // One block of spare room for the final call, which adds no bytes when padding is off and the
    // input is whole blocks.
    QByteArray out(data.size() + kBlock, '\0');
    int len = 0, tail = 0;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), o, &len, in, int(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + len, &tail) != 1)
        throw ECipherError("AES failed");
    out.resize(len + tail);
    return out;
}

} // namespace

QString StrToHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray HexToStr(const QString &hex)
{
    QByteArray out;
    out.reserve((hex.size() + 1) / 2);
    // Pairs are read left to right: "ABC" gives 0xAB, then 0x0C from the lone last digit.
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigitValue(hex[i].unicode());
        const int lo = i + 1 < hex.size() ? HexDigitValue(hex[i + 1].unicode()) : 0;
        if (hi < 0 || lo < 0)
            throw ECipherError("'" + hex.mid(i, 2).toStdString() + "' is not a valid hexadecimal value");
        // An odd last digit stands alone for its own value.
        out.append(char(i + 1 < hex.size() ? hi * 16 + lo : hi));
    }
    return out;
}

QString EncryptBytes(const QByteArray &plain, const QByteArray &keyText, int keyKind)
{
    QByteArray result(kHeaderSize, '\0');
    quint64 length = quint64(plain.size());
    // Least significant byte first: a length of 20 gives 0x14 followed by seven zero bytes.
    for (int i = 0; i < kHeaderSize; ++i, length >>= 8)
        result[i] = char(length & 0xFF);
    int keyBytes = 0;
    const EVP_CIPHER *cipher = CipherFor(keyKind, keyBytes);
    if (cipher && !plain.isEmpty()) {
        QByteArray filled = plain;
        // Zero fill to a whole block: 20 plain bytes become 32, two blocks.
        if (filled.size() % kBlock != 0)
            filled.append(QByteArray(kBlock - filled.size() % kBlock, '\0'));
        result += RunBlocks(cipher, keyText, keyBytes, filled, true);
    }
    return StrToHex(result);
}

QByteArray DecryptBytes(const QString &cipherText, const QByteArray &keyText, int keyKind)
{
    const QByteArray bytes = HexToStr(cipherText);
    if (bytes.size() < kHeaderSize)
        throw ECipherError("Stream read error");
    int keyBytes = 0;
    const EVP_CIPHER *cipher = CipherFor(keyKind, keyBytes);
    const QByteArray body = bytes.mid(kHeaderSize);
    // The header length is not read here; the result is as long as the body, fill included.
    if (!cipher || body.isEmpty())
        return QByteArray();
    if (body.size() % kBlock != 0)
        throw ECipherError("Invalid buffer size for decryption");
    return RunBlocks(cipher, keyText, keyBytes, body, false);
}

QString EncryptText(const QString &plain, const QString &keyText, int keyKind)
{
    return EncryptBytes(ToGB18030(plain), ToGB18030(keyText), keyKind);
}

QString DecryptText(const QString &cipherText, const QString &keyText, int keyKind)
{
    // Zero fill bytes decode as U+0000 characters at the end of the text.
    return FromGB18030(DecryptBytes(cipherText, ToGB18030(keyText), keyKind));
}

} // namespace fw
