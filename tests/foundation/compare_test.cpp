/*
 * Checks the tolerance comparisons of doubles and the byte-order conversions of colors. Two values
 * count as the same when they differ by at most about 1E-12 times their size, and by at most 1E-12
 * near zero.
 */
#include "foundation/color.h"
#include "foundation/compare.h"

#include <gtest/gtest.h>

using namespace fw;

TEST(Compare, ToleranceRule)
{
    struct Case { double a, b; bool same; };
    const Case cases[] = {
        {60.1 + 64.1, 60.6 + 63.6, true},   // equal only within the tolerance
        {100.0, 100.0 + 5e-11, true},        // within 1E-12 x 100
        {100.0, 100.0 + 1e-9, false},
        {0.0, 1e-12, true},
        {0.0, 2e-12, false},
        {1e15, 1e15 + 500, true},
        {1e15, 1e15 + 2000, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SameValue(c.a, c.b), c.same) << c.a << " vs " << c.b;
    EXPECT_TRUE(IsZeroValue(-1e-12));
    EXPECT_FALSE(IsZeroValue(1.1e-12));
    // The two values are the same within the tolerance, so neither is less than the other.
    EXPECT_FALSE(LessValue(124.2, 60.6 + 63.6));
    EXPECT_TRUE(LessOrSame(60.1 + 64.1, 124.19999999999999));
    // Values within the tolerance compare as equal, giving 0.
    EXPECT_EQ(CompareValue(29.5, 29.5 + 1e-14), 0);
}

TEST(Color, BgrConversions)
{
    EXPECT_EQ(ColorToHtml(clRed), QStringLiteral("#FF0000"));
    EXPECT_EQ(ColorToHtml(0xF1E4E4), QStringLiteral("#E4E4F1"));
    // The XLSX form puts an FF alpha byte in front of the red, green and blue bytes.
    EXPECT_EQ(ColorToXlsxRgb(clBlue), QStringLiteral("FF0000FF"));
    // ColorToRgb swaps the low and high bytes, so 0x016A00 becomes 0x006A01.
    EXPECT_EQ(ColorToRgb(0x016A00), 0x006A01u);
}
