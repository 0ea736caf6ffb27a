#pragma once
// Texts enciphered as uppercase hex: an 8-byte little-endian length of the plain bytes, then the
// plain bytes enciphered with AES in ECB mode, the last block filled up with zero bytes.
// Key kind 0, 1, 2: AES-128, -192, -256 keyed by the first 16, 24 or 32 bytes of the key text
// (zero-filled when shorter). Texts are taken and given as GB18030 bytes.

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace fw {

class ECipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Two uppercase hex digits per byte.
QString StrToHex(const QByteArray &bytes);
// Digit pairs (either case) to bytes; an odd last digit alone gives one byte. Raises ECipherError
// on a character that is not a hex digit.
QByteArray HexToStr(const QString &hex);

QString EncryptBytes(const QByteArray &plain, const QByteArray &keyText, int keyKind);
// The deciphered bytes, the zero fill of the last block included. Raises ECipherError when the
// text is shorter than the header, is not hex, or its cipher part is not whole blocks.
QByteArray DecryptBytes(const QString &cipherText, const QByteArray &keyText, int keyKind);

QString EncryptText(const QString &plain, const QString &keyText, int keyKind);
QString DecryptText(const QString &cipherText, const QString &keyText, int keyKind);

} // namespace fw
