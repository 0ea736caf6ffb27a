/*
 * Checks the number text routines. FormatFloat applies a mask: '0' is a required digit, '#' an
 * optional one, ',' groups thousands, '%' scales by 100, and other text is copied literally. It
 * rounds half away from zero on the value taken to 15 significant digits. FormatGeneral gives the
 * shortest form with up to 15 digits, switching to an E exponent for large and small values, and
 * FormatGeneralToFit rounds that form until a caller's predicate accepts it. ParseFloat accepts
 * strict C-locale numbers only, and ParseNumberText accepts cell text only when the number would
 * write back as the same digits.
 */
#include "foundation/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace fw;

namespace {
struct FormatCase {
    const char *mask;
    double value;
    const char *text;
};

// Each case is formatted and compared, and a failure names the mask and the value.
void ExpectFormats(std::initializer_list<FormatCase> cases)
{
    for (const FormatCase &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.text)) << c.mask << " " << c.value;
}
} // namespace

TEST(FormatFloat, RoundsHalfAwayFromZeroOnFifteenDigits)
{
    // Rounding works on the 15-digit decimal form, so values stored just under a half, such as
    // 1.005 or 9.995, still round up. A '#' drops trailing zeros and a bare leading zero ("#.##"
    // on 0.5 gives ".5"). A negative value that rounds to zero prints without a sign.
    ExpectFormats({
        {"0.##", 0.125, "0.13"},
        {"0.##", 2.675, "2.68"},          // 2.67499999999999982236431605997495353221893310546875 in binary
        {"0.00", 1.005, "1.01"},
        {"0.##", -0.125, "-0.13"},
        {"0.##", -0.001, "0"},            // never "-0"
        {"0.##", -0.0, "0"},
        {"0", -0.4, "0"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.##", 1e-7, "0"},
        {"0.##", 0.005, "0.01"},
        {"0.00", 9.995, "10.00"},
        {"0.##", 999.995, "1000"},
        {"0.##", 1e20, "100000000000000000000"},
        {"0.##", 87.5, "87.5"},
        {"0.##", 120, "120"},
        {"0.#", 0.05, "0.1"},
        {"0.#", 0.04999, "0"},
        {"0.00", 1, "1.00"},
        {"0.000", 0.1 + 0.2, "0.300"},
        {"0.###", 2.0 / 3, "0.667"},
        {"0.####", 1.0 / 3, "0.3333"},
        {"0.######", 1.0 / 7, "0.142857"},
        {"0.00000", 0.123456, "0.12346"},
        {"00", 5, "05"},
        {"#.##", 0.5, ".5"},
        {"#.##", 161.448, "161.45"},
        {"#.0#", 4.1, "4.1"},
        {"#.0#", 4, "4.0"},
        {"#.000", 3.14159, "3.142"},
        {"#,##0.00000", 1234567.891, "1,234,567.89100"},
        {"#,##0.00000", 12.5, "12.50000"},
    });
}

TEST(FormatFloat, PercentMasksScaleByHundred)
{
    // Scaling by 100 happens before rounding at 15 digits, so 0.035 gives 3.5 despite its binary
    // error. -0.00001 becomes -0.001%, which rounds to "0%" with no sign.
    ExpectFormats({
        {"0.##%", 1.0 / 32, "3.13%"},
        {"0.##%", 0.03125, "3.13%"},
        {"0.##%", 0.035, "3.5%"},         // 0.035 * 100 is 3.5000000000000004 in binary
        {"0.##%", 1.0, "100%"},
        {"0.##%", 0.0, "0%"},
        {"0.##%", -0.00001, "0%"},
        {"##0.##%", 0.5, "50%"},
        {"##0.##%", 2.0 / 3, "66.67%"},
        {"0.00%", 0.1, "10.00%"},
    });
}

TEST(FormatFloat, LiteralsAndSpecialValues)
{
    // Characters that are not mask symbols, here 分, are copied after the formatted digits.
    EXPECT_EQ(FormatFloat(QStringLiteral("0.0分"), 87.25), QStringLiteral("87.3分"));
    // Double-quoted text is a literal, even where it stands before the digits.
    EXPECT_EQ(FormatFloat(QStringLiteral("\"约\"0"), 12.4), QStringLiteral("约12"));
    // An empty mask falls back to the general form, so 12.5 keeps its one decimal.
    EXPECT_EQ(FormatFloat(QString(), 12.5), QStringLiteral("12.5"));
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), -1e300), QStringLiteral("-1E300"));   // too long to spell out
    // Three hundred decimals are asked for, but the output stops at 100: "0.5" and 99 zeros.
    EXPECT_EQ(FormatFloat(QStringLiteral("0.") + QString(300, QLatin1Char('0')), 0.5),
              QStringLiteral("0.5") + QString(99, QLatin1Char('0')));
    // NaN and infinities are spelled in capitals, and the sign is kept.
    EXPECT_EQ(FormatFloat(QStringLiteral("0.##"), NAN), QStringLiteral("NAN"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.##"), -INFINITY), QStringLiteral("-INF"));
}

TEST(FormatGeneral, ShortestFormWithFifteenDigits)
{
    // Up to 15 integer digits print in full, and from 1E15 the exponent form is used. On the small
    // side, 0.00001 stays fixed and 0.000001 becomes 1E-6. Negative zero prints as "0".
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {12, "12"},
        {87.5, "87.5"},
        {-689.5, "-689.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {1e-7, "1E-7"},
        {-1.5e-7, "-1.5E-7"},
        {50400001, "50400001"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatGeneral(c.value), QString::fromLatin1(c.text)) << c.value;
}

// Rounded to the decimals that fit in so many characters: never an integer digit, never the last
// significant one, the exponent form keeping its exponent.
TEST(FormatGeneral, RoundsToTheDecimalsThatFit)
{
    const struct {
        double value;
        int room;   // characters
        const char *text;   // empty: nothing fits
    } cases[] = {
        {3.14159265358979, 16, "3.14159265358979"},
        {3.14159265358979, 7, "3.14159"},
        {3.14159265358979, 1, "3"},
        {-3.14159265358979, 7, "-3.1416"},
        {-3.14159265358979, 1, ""},
        {2.5, 1, "3"},
        {-2.5, 2, "-3"},
        {99.99999, 5, "100"},
        {123456.789, 6, "123457"},
        {123456789012, 11, ""},
        {123456789012, 12, "123456789012"},
        {0.000123456789, 6, "0.0001"},
        {0.000123456789, 5, ""},
        {0.00096, 5, "0.001"},
        {1.23456789012345e20, 6, "1.2E20"},
        {1.23456789012345e20, 4, "1E20"},
        {1.23456789012345e20, 3, ""},
        {9.99e20, 4, "1E21"},
        {-1.55e-7, 7, "-1.6E-7"},
        {0, 1, "0"},
    };
    // The predicate says whether a candidate fits, and the longest rounding that fits is returned.
    // -3.14159… in 7 gives "-3.1416", while in 1 nothing fits because "-3" needs 2. 99.99999 in 5
    // carries to "100". 123456789012 cannot drop integer digits, so 11 fails. 1.23e20 in 4 keeps
    // the exponent as "1E20", so 3 fails.
    for (const auto &c : cases)
        EXPECT_EQ(FormatGeneralToFit(c.value, [&](const QString &t) { return t.size() <= c.room; }),
                  QString::fromLatin1(c.text))
            << c.value << " in " << c.room;
}

TEST(FormatGeneral, IgnoresTheUserLocale)
{
    // A locale with a decimal comma must not change the output, when the machine has one.
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns a pointer to its own storage, which a later call may overwrite, so the
    // name is copied first.
    const std::string saved = old ? old : "C";
    // When the German locale is not installed, the checks run under the current locale instead.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(FormatGeneral(87.5), QStringLiteral("87.5"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 2.5), QStringLiteral("2.50"));
    double v = 0;
    EXPECT_TRUE(ParseFloat(QStringLiteral("2.5"), v));
    EXPECT_EQ(v, 2.5);
    // The old locale is restored only when it was changed.
    if (switched)
        std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ParseFloat, AcceptsCLocaleNumbersOnly)
{
    // The whole text must be a decimal number: no blanks, no comma, no hex, no inf or nan, and no
    // full-width digits. An underflow such as 1e-400 gives 0, but an overflow such as 1e400 is
    // rejected.
    const struct {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"12.5", true, 12.5},
        {"-3", true, -3},
        {"+.5", true, 0.5},
        {"5.", true, 5},
        {"1e5", true, 1e5},
        {"1E-3", true, 1e-3},
        {"1e-400", true, 0},
        {"", false, 0},
        {" 12", false, 0},
        {"12 ", false, 0},
        {".", false, 0},
        {"1e", false, 0},
        {"1,5", false, 0},
        {"--1", false, 0},
        {"+-1", false, 0},
        {"1e400", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"１２", false, 0},
    };
    for (const auto &c : cases) {
        // On failure the output is left untouched, so it must still read -99.
        double v = -99;
        EXPECT_EQ(ParseFloat(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok)
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -99) << c.text;
    }
}

// A cell text becomes a number only where the number gives back the digits typed.
TEST(ParseNumberText, TakesOnlyNumbersThatWriteBackAsTyped)
{
    // Blanks around the number are trimmed and trailing fraction zeros are allowed. Leading zeros
    // such as "007" and "-012", more than 15 significant digits, and underflow are rejected,
    // because the number would not write back as typed.
    const struct {
        const char *text;
        bool number;
        double value;
    } cases[] = {
        {"89.5", true, 89.5},
        {"60.10", true, 60.1},
        {"95.50", true, 95.5},
        {"1.50000000000000000000", true, 1.5},
        {"-3", true, -3},
        {"+5", true, 5},
        {"0.5", true, 0.5},
        {"0", true, 0},
        {"1e3", true, 1000},
        {"1E21", true, 1e21},
        {" 12", true, 12},
        {"\t95.5  ", true, 95.5},
        {"123456789012345", true, 123456789012345.0},
        {"123456789012340", true, 123456789012340.0},
        {"0.000123456789012345", true, 0.000123456789012345},
        {"12345678901234.50", true, 12345678901234.5},
        {"440188201006170016", false, 0},   // an ID of 18 digits
        {"440188201006171000", false, 0},   // and one ending in zeros: the general form drops them
        {"1234567890123450", false, 0},
        {"1234567890123450.5", false, 0},
        {"1000000000000000000000", false, 0},
        {"1234567890123456", false, 0},     // 16 digits: exact in a double, not in the general form
        {"1234567890123456789", false, 0},
        {"0.1234567890123456", false, 0},
        {"1.0000000000000001", false, 0},
        {"1e-400", false, 0},
        {"007", false, 0},
        {" 007 ", false, 0},
        {"-012", false, 0},
        {"1e400", false, 0},
        {"1e", false, 0},
        {"1 2", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"abc", false, 0},
    };
    for (const auto &c : cases) {
        double v = -99;
        EXPECT_EQ(ParseNumberText(QString::fromUtf8(c.text), v), c.number) << c.text;
        // A rejected text leaves the output at -99.
        EXPECT_EQ(v, c.number ? c.value : -99) << c.text;
    }
}

// Every integer text of 1 to 25 digits, ending in 0 to all-but-one zeros, signed or not, with blanks
// around it, with a fraction of zeros or an exponent: a number exactly when it has at most 15 digits
// from its first one, zeros included.
TEST(ParseNumberText, IntegerTextsOfMoreThanFifteenDigitsStayTexts)
{
    const std::string pattern = "4401882010061719876543217";
    for (int n = 1; n <= 25; ++n)
        for (int zeros = 0; zeros < n; ++zeros) {
            // The pattern is cut to n - zeros digits, and the zero padding then brings the text
            // back to n digits.
            std::string digits = pattern.substr(0, size_t(n - zeros));
            // A cut ending in '0' would add one more trailing zero, so it becomes '7'. For
            // example, n = 3 with no zeros turns "440" into "447".
            if (digits.back() == '0')
                digits.back() = '7';
            digits.append(size_t(zeros), '0');
            // The same digits are tried bare, signed, padded with blanks, with a ".00" fraction
            // and with an exponent. Each form must be accepted or rejected by its digit count
            // alone.
            const std::string forms[] = {digits, "-" + digits, "+" + digits, "  " + digits + " ", digits + ".00",
                                         digits + "e2"};
            for (const std::string &text : forms) {
                double v = -99;
                const bool number = ParseNumberText(QString::fromStdString(text), v);
                EXPECT_EQ(number, n <= 15) << text;
                // An accepted text must parse to exactly what strtod gives for it.
                EXPECT_EQ(v, number ? std::strtod(text.c_str(), nullptr) : -99) << text;
            }
        }
}
