/*
 * These tests check conversions between QString and GBK or GB18030 bytes. ToGB18030 and
 * FromGB18030 round-trip any text. ToGbkStrict returns false and leaves out characters that GBK
 * lacks, while ToGbkHtml writes each of them as a decimal numeric character reference.
 * DecodeUtf8OrGbk reads valid UTF-8, with or without a byte order mark, and reads GBK bytes as
 * GBK. Exhaustive sweeps compare every BMP character and every two-byte code against iconv, and
 * one test runs conversions from several threads at once.
 */
#include "foundation/text_codec.h"

#include <gtest/gtest.h>

#include <QList>

#include <atomic>
#include <functional>
#include <iconv.h>
#include <thread>
#include <vector>

using namespace fw;

namespace {
// Byte values: python3 -c "print('张三喆'.encode('gbk').hex().upper())" and likewise for gb18030.
const QByteArray kZhangSanZhe = QByteArray::fromHex("D5C5C8FD86B4");
const QString kGrin = QString::fromUtf8("\xF0\x9F\x98\x80");   // U+1F600, not in GBK
const QByteArray kGrinGb18030 = QByteArray::fromHex("9439FC36");
} // namespace

TEST(TextCodec, GbkRoundTrip)
{
    const QString name = QStringLiteral("张三喆");
    QByteArray gbk;
    // True means every character had a GBK code, and the bytes go into the out parameter.
    EXPECT_TRUE(ToGbkStrict(name, gbk));
    EXPECT_EQ(gbk, kZhangSanZhe);
    // For these three characters, GB18030 and GBK give the same bytes.
    EXPECT_EQ(ToGB18030(name), kZhangSanZhe);
    EXPECT_EQ(FromGB18030(kZhangSanZhe), name);
    EXPECT_EQ(ToGbkHtml(name), kZhangSanZhe);
    // ASCII passes through as single bytes.
    EXPECT_EQ(ToGB18030(QStringLiteral("A1 b")), QByteArray("A1 b"));
}

TEST(TextCodec, CharacterOutsideGbk)
{
    const QString text = QStringLiteral("张") + kGrin + QStringLiteral("三");
    EXPECT_EQ(ToGB18030(text), QByteArray::fromHex("D5C5") + kGrinGb18030 + QByteArray::fromHex("C8FD"));
    EXPECT_EQ(FromGB18030(ToGB18030(text)), text);

    QByteArray gbk;
    // The call fails, but the out parameter still holds the characters it could encode, with the
    // one it could not simply dropped.
    EXPECT_FALSE(ToGbkStrict(text, gbk));
    EXPECT_EQ(gbk, QByteArray::fromHex("D5C5C8FD"));
    // 0x1F600 = 65536 + 62976 = 128512, written as a decimal reference between the two GBK codes.
    EXPECT_EQ(ToGbkHtml(text), QByteArray::fromHex("D5C5") + "&#128512;" + QByteArray::fromHex("C8FD"));
}

TEST(TextCodec, BadBytesDecodeToReplacement)
{
    // A lone lead byte in the middle and a cut sequence at the end.
    const QString s = FromGB18030(QByteArray::fromHex("41FF42D5"));
    // Each bad spot gives one U+FFFD and reading resumes after it, so "B" survives; the trailing
    // D5 lacks its second byte.
    EXPECT_EQ(s, QStringLiteral("A\uFFFDB\uFFFD"));
}

TEST(TextCodec, DetectsUtf8OrGbk)
{
    const QString name = QStringLiteral("张三喆");
    EXPECT_EQ(DecodeUtf8OrGbk(name.toUtf8()), name);
    // A leading UTF-8 byte order mark is dropped and not decoded as a character.
    EXPECT_EQ(DecodeUtf8OrGbk("\xEF\xBB\xBF" + name.toUtf8()), name);
    EXPECT_EQ(DecodeUtf8OrGbk(kZhangSanZhe), name);
    // Empty input gives an empty string.
    EXPECT_EQ(DecodeUtf8OrGbk(QByteArray()), QString());

    EXPECT_TRUE(IsValidUtf8(QByteArray("plain")));
    EXPECT_TRUE(IsValidUtf8(kGrin.toUtf8()));
    EXPECT_FALSE(IsValidUtf8(QByteArray::fromHex("C0AF")));     // overlong "/"
    EXPECT_FALSE(IsValidUtf8(QByteArray::fromHex("EDA080")));   // surrogate
    EXPECT_FALSE(IsValidUtf8(QByteArray::fromHex("E4B8")));     // cut
    // The name's GBK bytes do not pass as UTF-8, so the same bytes decoded above are not mistaken
    // for it.
    EXPECT_FALSE(IsValidUtf8(kZhangSanZhe));
}

TEST(TextCodec, SafeFromSeveralThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&failures] {
            for (int i = 0; i < 2000; ++i) {
                const QString s = QStringLiteral("学生%1号").arg(i);
                if (FromGB18030(ToGB18030(s)) != s)
                    ++failures;
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

namespace {

// What iconv makes of the UTF-8 of text, in one run; a character it lacks: onMissing's bytes.
QByteArray ByIconv(const char *codePage, const QString &text, const std::function<QByteArray(char32_t)> &onMissing)
{
    // Feeding one code point per call means a character iconv cannot convert loses only itself,
    // and onMissing supplies its bytes; the same descriptor serves every call.
    iconv_t cd = iconv_open(codePage, "UTF-32LE");
    QByteArray out;
    for (char32_t cp : text.toUcs4()) {
        // The four UTF-32LE bytes of the code point, low byte first.
        char in[4] = {char(cp & 0xFF), char((cp >> 8) & 0xFF), char((cp >> 16) & 0xFF), char(cp >> 24)};
        char buf[16];
        char *src = in, *dst = buf;
        size_t inLeft = 4, outLeft = sizeof buf;
        // size_t(-1) is how iconv reports that it could not convert.
        if (iconv(cd, &src, &inLeft, &dst, &outLeft) == size_t(-1))
            out += onMissing(cp);
        else
            out.append(buf, qsizetype(dst - buf));
    }
    iconv_close(cd);
    return out;
}

} // namespace

// Every BMP character and a few past it encode as iconv encodes them; a lone surrogate as it does
// in UTF-8.
TEST(TextCodec, TableEncodingAgreesWithIconvForEveryCharacter)
{
    QString all;
    // Every BMP code point except 0 and the surrogate range, so each one stands alone as a valid
    // UTF-16 unit.
    for (char32_t cp = 1; cp < 0x10000; ++cp)
        if (cp < 0xD800 || cp > 0xDFFF)
            all.append(QChar(char16_t(cp)));
    // Two characters beyond the BMP add surrogate pairs to the sweep.
    all += kGrin + QString::fromUtf8("\xF0\xA0\x80\x80");   // U+20000
    // The reference form of a missing character, for example 0x1F600 becoming "&#128512;".
    auto entity = [](char32_t cp) { return "&#" + QByteArray::number(quint32(cp)) + ';'; };
    EXPECT_EQ(ToGbkHtml(all), ByIconv("GBK", all, entity));
    EXPECT_EQ(ToGB18030(all), ByIconv("GB18030", all, [](char32_t) { return QByteArray("?"); }));
    QByteArray strict;
    // The sweep contains characters that GBK lacks, so the strict form must fail and skip exactly
    // those characters.
    EXPECT_FALSE(ToGbkStrict(all, strict));
    EXPECT_EQ(strict, ByIconv("GBK", all, [](char32_t) { return QByteArray(); }));

    const QString lone = QStringLiteral("a") + QChar(char16_t(0xD800)) + QStringLiteral("张") + QChar(char16_t(0xDC00));
    // A round trip through Qt's UTF-8 gives the reference text for lone surrogates, and the
    // encoders must treat them the same way.
    const QString asUtf8 = QString::fromUtf8(lone.toUtf8());
    EXPECT_EQ(ToGbkHtml(lone), ByIconv("GBK", asUtf8, entity));
    EXPECT_EQ(ToGB18030(lone), ByIconv("GB18030", asUtf8, [](char32_t) { return QByteArray("?"); }));
}

// Every two-byte code, and the input as a whole, decodes as iconv decodes it; a file with a
// four-byte code or a bad byte in it still decodes as a whole.
TEST(TextCodec, DecodingAgreesWithIconvForEveryTwoByteCode)
{
    // One GB18030-to-UTF-16LE descriptor is reused for each single code.
    iconv_t cd = iconv_open("UTF-16LE", "GB18030");
    auto byIconv = [cd](const QByteArray &in) {
        char buf[16];
        char *src = const_cast<char *>(in.constData()), *dst = buf;
        size_t inLeft = size_t(in.size()), outLeft = sizeof buf;
        // Codes that iconv rejects, or does not fully consume, return empty and are left out of
        // the sweep.
        if (iconv(cd, &src, &inLeft, &dst, &outLeft) == size_t(-1) || inLeft != 0)
            return QString();
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(buf), qsizetype(dst - buf) / 2);
    };
    QByteArray all;
    QString expected;
    int mismatches = 0;
    // Lead bytes 0x81-0xFE and trail bytes 0x40-0xFE cover every two-byte candidate.
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const QByteArray code{char(lead), char(trail)};
            const QString one = byIconv(code);
            if (one.isEmpty())
                continue;
            // The code is framed by "a" and "b" so that it must neither swallow nor leave behind a
            // neighbouring byte; only the first four mismatches are reported.
            if (FromGB18030("a" + code + "b") != "a" + one + "b" && ++mismatches < 5)
                ADD_FAILURE() << std::hex << lead << ' ' << trail;
            all += code;
            expected += one;
        }
    iconv_close(cd);
    EXPECT_EQ(mismatches, 0);
    // All the codes that were kept, concatenated, must also decode in a single pass.
    EXPECT_EQ(FromGB18030(all), expected);
    // 0x81308130 is U+0080; 0x80 starts nothing.
    EXPECT_EQ(FromGB18030(QByteArray::fromHex("D5C5813081304180D5C5")),
              QStringLiteral("张") + QChar(0x80) + QStringLiteral("A\uFFFD张"));
}
