/*
 * These tests check text helpers. IsNumeric must accept exactly what ParseFloat reads once leading
 * spaces are removed, and the cases show which inputs pass, underflow to zero or overflow.
 * ColumnName gives letters for the first columns and a C…R form after them. SplitText appends
 * fields to a list and returns how many it added. CutToken takes a leading token off the text. The
 * remaining tests cover quote and script escaping, and ReplaceAllFast, which leaves a string
 * shared when nothing matches.
 */
#include "foundation/text_routines.h"

#include "foundation/number_format.h"

#include <gtest/gtest.h>

using namespace fw;

TEST(TextRoutines, IsNumericAcceptsWhatParseFloatReads)
{
    // Seventy digits and a fraction with 400 zeros must still parse; the tiny fraction underflows
    // to 0 and still counts as numeric.
    const QString longNumber = QString(70, u'1') + QStringLiteral(".5");
    const QString tinyFraction = QStringLiteral("0.") + QString(400, u'0') + u'1';
    const struct {
        QString text;
        bool numeric;
        double value;
    } cases[] = {
        {"12", true, 12},           {" 12", true, 12},         {"   -3.5", true, -3.5},  {"5.", true, 5},
        {".5", true, 0.5},          {"+.5", true, 0.5},        {"1e5", true, 1e5},      {"1E+05", true, 1e5},
        {"2.5e-3", true, 2.5e-3},   {"007", true, 7},          {"1e-400", true, 0},     {"-1e-400", true, 0},
        {"4.9e-324", true, 4.9e-324}, {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {longNumber, true, 1.1111111111111111e69}, {tinyFraction, true, 0},
        {".", false, 0},            {"+.", false, 0},          {"-.", false, 0},        {".e5", false, 0},
        {"1e400", false, 0},        {"-1e400", false, 0},      {"1.8e308", false, 0},   {"1e99999999999", false, 0},
        {QString(400, u'9'), false, 0},
        {"12 ", false, 0},          {"", false, 0},            {"   ", false, 0},      {"-", false, 0},
        {"+", false, 0},            {"1e", false, 0},          {"1e+", false, 0},     {"e5", false, 0},
        {"1.2.3", false, 0},        {"1,5", false, 0},         {"--1", false, 0},     {"1e5.5", false, 0},
        {"\t12", false, 0},         {"１２", false, 0},          {"12a", false, 0},     {"inf", false, 0},
    };
    for (const auto &c : cases) {
        // Only the first 40 characters are traced, so the long cases stay readable.
        SCOPED_TRACE(c.text.left(40).toStdString());
        EXPECT_EQ(IsNumeric(c.text), c.numeric);
        // Whatever passes is read as that number by the parser, after the leading blanks.
        QStringView digits(c.text);
        while (digits.startsWith(u' '))
            digits = digits.mid(1);
        // The sentinel is overwritten only if ParseFloat stores a number.
        double value = -99;
        EXPECT_EQ(ParseFloat(digits, value), c.numeric);
        if (c.numeric) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
}

TEST(TextRoutines, DigitStringAndMax)
{
    // Any non-empty run of 0-9 passes, leading zeros included; a point or a sign fails.
    EXPECT_TRUE(IsDigitString(u"007"));
    EXPECT_FALSE(IsDigitString(u""));
    EXPECT_FALSE(IsDigitString(u"1.5"));
    EXPECT_FALSE(IsDigitString(u"-1"));
    EXPECT_EQ(MaxOf(-2, 3), 3);
}

TEST(TextRoutines, ColumnName)
{
    // Columns 0-51 give A to AZ, and from 52 on the label is "C", column+1, "R", so 99 gives
    // C100R.
    const std::pair<int, const char *> cases[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "C53R"}, {99, "C100R"},
    };
    for (const auto &[column, label] : cases)
        EXPECT_EQ(ColumnName(column), QString::fromLatin1(label)) << column;
}

TEST(TextRoutines, SplitText)
{
    const struct {
        const char *separators;
        const char *text;
        QStringList fields;
    } cases[] = {
        {",", "a,,b,", {"a", "", "b", ""}},
        {"|", "a|b", {"a", "b"}},
        {"|", "|a", {"", "a"}},
        {",", "a, b ,c", {"a", " b ", "c"}},      // blanks are field text unless named as blanks
        {",", "\r\nx,\ny", {"x", "y"}},           // CR and LF are skipped at a field's start
        {",", "a,\r\n", {"a"}},                    // nothing but blanks after the last separator
        {",;", "1;2,3", {"1", "2", "3"}},
        {"`", "张三`男`98", {"张三", "男", "98"}},
    };
    for (const auto &c : cases) {
        // The list starts with "kept" to show that SplitText appends rather than replaces, and
        // that n counts only the new fields.
        QStringList list{QStringLiteral("kept")};
        const int n = SplitText(QString::fromUtf8(c.separators), u"", QString::fromUtf8(c.text), list);
        EXPECT_EQ(n, c.fields.size()) << c.text;
        EXPECT_EQ(list, QStringList{QStringLiteral("kept")} + c.fields) << c.text;
    }
    QStringList list{QStringLiteral("x")};
    // Text made only of spaces and a tab yields no field, and the list is left as it was.
    EXPECT_EQ(SplitText(u",", u"", u"   \t", list), 0);
    EXPECT_EQ(list, QStringList{QStringLiteral("x")});
    // With the space named as a blank, leading blanks are dropped but "b " keeps its trailing one,
    // and the blanks after the last comma give no field.
    EXPECT_EQ(SplitText(u",", u" ", u"a,  b ,  ", list), 2);   // with the space as a blank
    EXPECT_EQ(list, (QStringList{"x", "a", "b "}));
}

TEST(TextRoutines, CutToken)
{
    QString text = QStringLiteral("a-b-c");
    // The token before "-" is returned and removed from the text together with the separator.
    EXPECT_EQ(CutToken(text, u"-", true, true), QStringLiteral("a"));
    EXPECT_EQ(text, QStringLiteral("b-c"));
    // With the third argument false, the same token is returned but the text is left unchanged.
    EXPECT_EQ(CutToken(text, u"-", false, true), QStringLiteral("b"));
    EXPECT_EQ(text, QStringLiteral("b-c"));

    text = QStringLiteral("abc");
    // Without a separator, the whole text is the token and the text becomes empty.
    EXPECT_EQ(CutToken(text, u"-", true, true), QStringLiteral("abc"));
    EXPECT_EQ(text, QString());

    text = QStringLiteral("nameANDrest");
    // With the fourth argument true, "and" does not match "AND"; with it false, the case is folded
    // and the cut happens.
    EXPECT_EQ(CutToken(text, u"and", true, true), QStringLiteral("nameANDrest"));
    text = QStringLiteral("nameANDrest");
    EXPECT_EQ(CutToken(text, u"and", true, false), QStringLiteral("name"));
    EXPECT_EQ(text, QStringLiteral("rest"));

    // Only a to z fold: other letters must match exactly.
    text = QStringLiteral("xÄy");
    EXPECT_EQ(CutToken(text, u"ä", true, false), QStringLiteral("xÄy"));
}

TEST(TextRoutines, Escapes)
{
    // Each double quote is doubled, including quotes that are already adjacent.
    EXPECT_EQ(EscapeDoubleQuotes(QStringLiteral("a\"b\"\"")), QStringLiteral("a\"\"b\"\"\"\""));

    const QString text = QStringLiteral("say \"hi\"\r\nnext<BR>end");
    // With false, quotes get backslashes, CR LF becomes "<br>" and an existing "<BR>" is kept.
    // With true, CR LF becomes \r\n and "<br>" in any case becomes \n.
    EXPECT_EQ(EscapeForScript(text, false), QStringLiteral("say \\\"hi\\\"<br>next<BR>end"));
    EXPECT_EQ(EscapeForScript(text, true), QStringLiteral("say \\\"hi\\\"\\r\\nnext\\nend"));
    EXPECT_EQ(EscapeForScript(QStringLiteral("a<br>b<Br>"), true), QStringLiteral("a\\nb\\n"));
    // Backslashes and control characters never break the quoted string.
    EXPECT_EQ(EscapeForScript(QStringLiteral("C:\\班级\t1\x01"), true), QStringLiteral("C:\\\\班级\\t1\\u0001"));
    // The backslash is doubled and the quote is escaped separately, so the two do not merge into
    // one escape.
    EXPECT_EQ(EscapeForScript(QStringLiteral("a\\\"b"), false), QStringLiteral("a\\\\\\\"b"));
}

TEST(TextRoutines, ReplaceAllFast)
{
    const struct {
        const char *text, *search, *replacement, *result;
    } cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"#考试名称#: #考试名称#", "#考试名称#", "期中", "期中: 期中"},
        {"abcabc", "bc", "", "aa"},
        {"xyz", "q", "r", "xyz"},
        {"Aa", "a", "b", "Ab"},
        {"ab", "", "x", "ab"},
        {"ab", "ab", "abab", "abab"},   // the replacement is not searched again
    };
    // The search runs left to right without overlaps: "aaa" with "aa" gives "ba". It is
    // case-sensitive, and an empty search changes nothing.
    for (const auto &c : cases) {
        QString text = QString::fromUtf8(c.text);
        ReplaceAllFast(text, QString::fromUtf8(c.search), QString::fromUtf8(c.replacement));
        EXPECT_EQ(text, QString::fromUtf8(c.result)) << c.text;
    }
    QString shared = QString::fromLatin1("unchanged");
    const QString copy = shared;
    ReplaceAllFast(shared, u"zz", u"y");
    // Because nothing matched, the string is still shared with its copy, which shows it was not
    // detached or rebuilt.
    EXPECT_TRUE(shared.isSharedWith(copy));   // untouched, not rebuilt
}
