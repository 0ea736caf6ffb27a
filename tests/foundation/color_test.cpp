/*
 * Checks the color helpers: HSL triples, where saturation and lightness run to 240, turn into
 * colors; colors invert; and colors convert to QColor. Colors keep red in their lowest byte.
 */
#include "foundation/color.h"
#include "foundation/ui/color_convert.h"

#include <gtest/gtest.h>

using namespace fw;

TEST(Color, HslToColor)
{
    const struct {
        int h, s, l;
        int r, g, b;
    } cases[] = {
        {0, 240, 120, 255, 0, 0},
        {0, 0, 240, 255, 255, 255},
        {0, 0, 120, 128, 128, 128},   // 127.5 rounds to the even 128
        {0, 0, 0, 0, 0, 0},
        {160, 240, 120, 4, 0, 255},   // the hue is divided by 239
        {80, 240, 120, 0, 255, 2},
        {80, 240, 50, 0, 106, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HSLToColor(c.h, c.s, c.l), MakeColor(c.r, c.g, c.b)) << c.h << "," << c.s << "," << c.l;
    EXPECT_EQ(ColorToHtml(HSLToColor(80, 240, 50)), QStringLiteral("#006A01"));
}

TEST(Color, InvertAndQColor)
{
    // Red sits in the low byte, so inverting it zeroes that byte and sets the green and blue
    // bytes, 0xFFFF00.
    EXPECT_EQ(InvertColor(clRed), TColor(0xFFFF00));
    EXPECT_EQ(InvertColor(0x12F1E4E4), TColor(0x0E1B1B));   // only the low three bytes count
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    // The bytes are read from low to high as red, green, blue, so 0xF1E4E4 is red 0xE4, green
    // 0xE4, blue 0xF1.
    EXPECT_EQ(ToQColor(0xF1E4E4), QColor(0xE4, 0xE4, 0xF1));
    EXPECT_EQ(ToQColor(TitleCellColor).name(), ColorToHtml(TitleCellColor).toLower());
    // clNone has no QColor of its own and maps to an invalid one.
    EXPECT_FALSE(ToQColor(clNone).isValid());
}
