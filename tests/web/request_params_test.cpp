#include "web/request_params.h"

#include <gtest/gtest.h>

using namespace fw;

TEST(RequestParams, DecodesEscapesAsTheBrowsersSendThem)
{
    struct Case {
        const char *raw;
        const char16_t *text;
    } cases[] = {
        {"%D5%C5%C8%FD", u"张三"},              // GBK bytes
        {"%u5F20%u4E09", u"张三"},              // escape() of the browser script
        {"a+b%20c", u"a b c"},
        {"%u5F20%C8%FD", u"张三"},              // both in one text
        {"x%uDE00", u"x\uFFFD"},                // a lone surrogate is replaced
        {"%uD83D%uDE00", u"\U0001F600"},        // a surrogate pair
        {"100%", u"100%"},                      // malformed escapes stay as written
        {"%zz%u12x%4", u"%zz%u12x%4"},
        {"a%00b", u"ab"},                       // NUL never comes out
        {"%C8", u"\uFFFD"},                     // a cut GBK character
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeGbkUrlText(c.raw, true), QString::fromUtf16(c.text)) << c.raw;
    EXPECT_EQ(DecodeGbkUrlText("a+b", false), QStringLiteral("a+b"));
}

TEST(RequestParams, PathsAreUtf8WhenValidElseGbk)
{
    EXPECT_EQ(DecodeRequestPath("/%E5%BC%A0.gif"), QStringLiteral("/张.gif"));
    EXPECT_EQ(DecodeRequestPath("/%D5%C5.gif"), QStringLiteral("/张.gif"));
    EXPECT_EQ(DecodeRequestPath("/a+b.htm"), QStringLiteral("/a+b.htm"));
}

TEST(RequestParams, NamesIgnoreCaseAndNumbersFallBack)
{
    TRequestParams p;
    p.AddEncoded("TestID=12&tableindex=x&&Keyword=%u671F%u4E2D&flag&TestID=99");
    p.AddEncoded("PageIndex=+3+");
    EXPECT_EQ(p.IntValue(QStringLiteral("testid"), 0), 12);            // the first value wins
    EXPECT_EQ(p.IntValue(QStringLiteral("TableIndex"), 7), 7);         // not a number
    EXPECT_EQ(p.IntValue(QStringLiteral("ClassIndex"), -1), -1);       // missing
    EXPECT_EQ(p.IntValue(QStringLiteral("PageIndex"), 1), 3);
    EXPECT_EQ(p.Value(QStringLiteral("KEYWORD")), QStringLiteral("期中"));
    EXPECT_TRUE(p.Has(QStringLiteral("flag")));
    EXPECT_EQ(p.Value(QStringLiteral("flag")), QString());
}
