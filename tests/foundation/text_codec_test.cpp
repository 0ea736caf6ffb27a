#include "foundation/text_codec.h"

#include <gtest/gtest.h>

#include <atomic>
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
    EXPECT_TRUE(ToGbkStrict(name, gbk));
    EXPECT_EQ(gbk, kZhangSanZhe);
    EXPECT_EQ(ToGB18030(name), kZhangSanZhe);
    EXPECT_EQ(FromGB18030(kZhangSanZhe), name);
    EXPECT_EQ(ToGbkHtml(name), kZhangSanZhe);
    EXPECT_EQ(ToGB18030(QStringLiteral("A1 b")), QByteArray("A1 b"));
}

TEST(TextCodec, CharacterOutsideGbk)
{
    const QString text = QStringLiteral("张") + kGrin + QStringLiteral("三");
    EXPECT_EQ(ToGB18030(text), QByteArray::fromHex("D5C5") + kGrinGb18030 + QByteArray::fromHex("C8FD"));
    EXPECT_EQ(FromGB18030(ToGB18030(text)), text);

    QByteArray gbk;
    EXPECT_FALSE(ToGbkStrict(text, gbk));
    EXPECT_EQ(gbk, QByteArray::fromHex("D5C5C8FD"));
    EXPECT_EQ(ToGbkHtml(text), QByteArray::fromHex("D5C5") + "&#128512;" + QByteArray::fromHex("C8FD"));
}

TEST(TextCodec, BadBytesDecodeToReplacement)
{
    // A lone lead byte in the middle and a cut sequence at the end.
    const QString s = FromGB18030(QByteArray::fromHex("41FF42D5"));
    EXPECT_EQ(s, QStringLiteral("A\uFFFDB\uFFFD"));
}

TEST(TextCodec, DetectsUtf8OrGbk)
{
    const QString name = QStringLiteral("张三喆");
    EXPECT_EQ(DecodeUtf8OrGbk(name.toUtf8()), name);
    EXPECT_EQ(DecodeUtf8OrGbk("\xEF\xBB\xBF" + name.toUtf8()), name);
    EXPECT_EQ(DecodeUtf8OrGbk(kZhangSanZhe), name);
    EXPECT_EQ(DecodeUtf8OrGbk(QByteArray()), QString());

    EXPECT_TRUE(IsValidUtf8(QByteArray("plain")));
    EXPECT_TRUE(IsValidUtf8(kGrin.toUtf8()));
    EXPECT_FALSE(IsValidUtf8(QByteArray::fromHex("C0AF")));     // overlong "/"
    EXPECT_FALSE(IsValidUtf8(QByteArray::fromHex("EDA080")));   // surrogate
    EXPECT_FALSE(IsValidUtf8(QByteArray::fromHex("E4B8")));     // cut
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
