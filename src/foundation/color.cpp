/*
 * Converts colours stored with red in the low byte into the 0xRRGGBB value, the "#RRGGBB" text and
 * the "FFRRGGBB" text used outside, and builds colours from hue, saturation and lightness through
 * a piecewise hue ramp.
 */
#include "foundation/color.h"

#include <algorithm>
#include <cmath>

namespace fw {

std::uint32_t ColorToRgb(TColor c)
{
    // Swaps the byte order: red 0x0000FF becomes 0xFF0000.
    return (std::uint32_t(RedOf(c)) << 16) | (std::uint32_t(GreenOf(c)) << 8) | std::uint32_t(BlueOf(c));
}

QString ColorToHtml(TColor c)
{
    return QStringLiteral("#%1").arg(ColorToRgb(c), 6, 16, QLatin1Char('0')).toUpper();
}

QString ColorToXlsxRgb(TColor c)
{
    // The leading "FF" is an opaque alpha, so red gives "FFFF0000".
    return QStringLiteral("FF%1").arg(ColorToRgb(c), 6, 16, QLatin1Char('0')).toUpper();
}

namespace {

// The nearest integer, a tie going to the even one, kept to a colour channel.
int NearestEven(double y) { return std::clamp(int(std::nearbyint(y)), 0, 255); }

// Brings x back into [0, 1] with one shift, then ramps from m1 to m2 over the first sixth, holds
// m2 to one half, and ramps back to m1 by two thirds.
double HueToValue(double m1, double m2, double x)
{
    if (x < 0)
        x += 1;
    else if (x > 1)
        x -= 1;
    if (6 * x < 1)
        return m1 + (m2 - m1) * 6 * x;
    if (2 * x < 1)
        return m2;
    if (3 * x < 2)
        return m1 + (m2 - m1) * (2.0 / 3 - x) * 6;
    return m1;
}

} // namespace

TColor HSLToColor(int hue, int saturation, int lightness)
{
    const double h = hue / 239.0;
    const double s = saturation / 240.0;
    const double l = lightness / 240.0;
    // No saturation gives a grey: lightness 240 gives 255 on every channel.
    if (s == 0) {
        const int v = NearestEven(l * 255);
        return MakeColor(v, v, v);
    }
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    // Red samples the hue a third ahead and blue a third behind: hue 0, saturation 240, lightness
    // 120 gives m2 1 and m1 0, so red 255, green 0, blue 0.
    return MakeColor(NearestEven(HueToValue(m1, m2, h + 1.0 / 3) * 255), NearestEven(HueToValue(m1, m2, h) * 255),
                     NearestEven(HueToValue(m1, m2, h - 1.0 / 3) * 255));
}

TColor InvertColor(TColor c)
{
    // Inverting red 0x0000FF gives 0xFFFF00.
    return ~c & 0xFFFFFF;
}

} // namespace fw
