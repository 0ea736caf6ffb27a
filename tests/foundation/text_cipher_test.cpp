/*
 * These tests check a text cipher. The encrypted text is 16 hex digits holding the plain length as
 * little-endian bytes, followed by uppercase hex of 16-byte blocks, with the last block
 * zero-filled. The key text is padded with zero bytes and cut to the length its kind takes: kinds
 * 0, 1 and 2 use 16, 24 and 32 bytes, and any other kind enciphers nothing. Decryption accepts
 * lowercase hex, returns the blocks with their zero fill left in place, cannot tell a wrong key,
 * and raises ECipherError for bad hex, a short header or a body that is not made of whole blocks.
 */
#include "foundation/text_cipher.h"

#include <gtest/gtest.h>

using namespace fw;

namespace {
const QString kHeader16 = QStringLiteral("1000000000000000");   // length 16, little-endian

// Lets the test vectors be written as hex digits.
QByteArray Hex(const char *digits) { return QByteArray::fromHex(digits); }

// Whether the call raises ECipherError whose message contains the given text.
template <typename F>
bool RaisesWith(F f, const char *text)
{
    try {
        f();
    } catch (const ECipherError &e) {
        // Matching a substring checks the key part of a message without depending on its full
        // wording; any other exception type is not caught here.
        return std::string(e.what()).find(text) != std::string::npos;
    }
    return false;
}
} // namespace

TEST(TextCipher, Fips197VectorsThroughEveryKeyKind)
{
    // FIPS-197 appendix C: one key text of 32 bytes; kinds 0 and 1 take its first 16 and 24 bytes.
    const QByteArray key = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const QByteArray plain = Hex("00112233445566778899aabbccddeeff");
    const struct {
        int kind;
        const char *cipher;
    } cases[] = {
        {0, "69C4E0D86A7B0430D8CDB78070B4C55A"},
        {1, "DDA97CA4864CDFE06EAF70A0EC0D7191"},
        {2, "8EA2B7CA516745BFEAFC49904B496089"},
    };
    // Each kind must give the header for 16 bytes plus the known block, and must decrypt back to
    // the plain bytes.
    for (const auto &c : cases) {
        const QString text = EncryptBytes(plain, key, c.kind);
        EXPECT_EQ(text, kHeader16 + QString::fromLatin1(c.cipher)) << c.kind;
        EXPECT_EQ(DecryptBytes(text, key, c.kind), plain) << c.kind;
    }
    // Appendix B.
    EXPECT_EQ(EncryptBytes(Hex("3243f6a8885a308d313198a2e0370734"), Hex("2b7e151628aed2a6abf7158809cf4f3c"), 0),
              kHeader16 + QStringLiteral("3925841D02DC09FBDC118597196A0B32"));
}

TEST(TextCipher, LayoutHeaderZeroFillAndKeyText)
{
    const QString abc = EncryptText(QStringLiteral("abc"), QStringLiteral("key"), 0);
    // 48 is 16 header digits plus 32 digits for the single zero-filled block holding "abc".
    ASSERT_EQ(abc.size(), 48);
    EXPECT_TRUE(abc.startsWith(QStringLiteral("0300000000000000")));
    // The last block is filled up with zeros and the key text with zero bytes.
    EXPECT_EQ(abc.mid(16), EncryptBytes(QByteArray("abc") + QByteArray(13, '\0'), QByteArray("key\0\0", 5), 0).mid(16));
    // The header's length of 3 is not used to trim the result, so the 13 fill characters come back
    // as NULs.
    EXPECT_EQ(DecryptText(abc, QStringLiteral("key"), 0), QStringLiteral("abc") + QString(13, QChar(0)));
    // Lowercase hex digits decrypt the same as uppercase ones.
    EXPECT_EQ(DecryptText(abc.toLower(), QStringLiteral("key"), 0), QStringLiteral("abc") + QString(13, QChar(0)));

    // Exactly 16 bytes fit one block (32 digits), while 17 bytes need a second block (64 digits)
    // and a header of 0x11.
    EXPECT_EQ(EncryptBytes(QByteArray(16, 'x'), "k", 0).size(), 16 + 32);
    EXPECT_EQ(EncryptBytes(QByteArray(17, 'x'), "k", 0).size(), 16 + 64);
    EXPECT_TRUE(EncryptBytes(QByteArray(17, 'x'), "k", 0).startsWith(QStringLiteral("1100000000000000")));
    // Only the first 16 bytes of the key text count for kind 0, but all 32 for kind 2.
    EXPECT_EQ(EncryptText(QStringLiteral("p"), QStringLiteral("0123456789abcdefXX"), 0),
              EncryptText(QStringLiteral("p"), QStringLiteral("0123456789abcdefYY"), 0));
    EXPECT_NE(EncryptText(QStringLiteral("p"), QStringLiteral("0123456789abcdefXX"), 2),
              EncryptText(QStringLiteral("p"), QStringLiteral("0123456789abcdefYY"), 2));

    // Empty text produces only the all-zero header and no blocks, and that header decrypts back to
    // an empty string.
    EXPECT_EQ(EncryptText(QString(), QStringLiteral("key"), 0), QStringLiteral("0000000000000000"));
    EXPECT_EQ(DecryptText(QStringLiteral("0000000000000000"), QStringLiteral("key"), 0), QString());
    // Another key kind enciphers nothing.
    EXPECT_EQ(EncryptText(QStringLiteral("abc"), QStringLiteral("key"), 3), QStringLiteral("0300000000000000"));
    // Even a body made of valid blocks decrypts to nothing under an unknown kind.
    EXPECT_EQ(DecryptText(abc, QStringLiteral("key"), 3), QString());

    const QString name = QStringLiteral("数据库密码");
    const QString stored = EncryptText(name, QStringLiteral("机器标识"), 0);
    // Non-Latin text and key pass through a byte form and back; the result begins with the name
    // and is followed by fill.
    EXPECT_TRUE(DecryptText(stored, QStringLiteral("机器标识"), 0).startsWith(name));
    EXPECT_FALSE(DecryptText(stored, QStringLiteral("别的标识"), 0).startsWith(name));   // a wrong key is not detected
}

TEST(TextCipher, HexConversions)
{
    // Bytes turn into two uppercase digits each.
    EXPECT_EQ(StrToHex(Hex("00ff7a")), QStringLiteral("00FF7A"));
    // Digits of either case are accepted.
    EXPECT_EQ(HexToStr(QStringLiteral("00fF7a")), Hex("00ff7a"));
    EXPECT_EQ(HexToStr(QStringLiteral("ABC")), QByteArray("\xAB\x0C", 2));   // odd last digit stands alone
    // An empty string gives no bytes and no error.
    EXPECT_EQ(HexToStr(QString()), QByteArray());
}

TEST(TextCipher, BadInputRaises)
{
    const QString good = EncryptText(QStringLiteral("abc"), QStringLiteral("k"), 0);
    // A non-hex digit and an embedded space are both rejected; so is a non-hex digit inside the
    // header of a valid text.
    EXPECT_TRUE(RaisesWith([] { HexToStr(QStringLiteral("0G")); }, "not a valid"));
    EXPECT_TRUE(RaisesWith([] { HexToStr(QStringLiteral("12 4")); }, "not a valid"));
    EXPECT_TRUE(RaisesWith([&] { DecryptText(QStringLiteral("Z") + good.mid(1), QStringLiteral("k"), 0); }, "not a valid"));
    // Eight digits are shorter than the 16-digit header.
    EXPECT_TRUE(RaisesWith([] { DecryptText(QStringLiteral("03000000"), QStringLiteral("k"), 0); }, "read error"));
    // Cutting to 40 digits leaves a body of 12 bytes, and adding "00" makes it 17 bytes; neither
    // is a whole number of blocks.
    EXPECT_TRUE(RaisesWith([&] { DecryptText(good.left(40), QStringLiteral("k"), 0); }, "Invalid buffer size for decryption"));
    EXPECT_TRUE(RaisesWith([&] { DecryptText(good + QStringLiteral("00"), QStringLiteral("k"), 0); },
                           "Invalid buffer size for decryption"));
}
