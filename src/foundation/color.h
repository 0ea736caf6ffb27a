#pragma once
// Colours as the program stores them: 24-bit BGR (blue in the high byte, red in the low byte),
// so 0x0000FF is red. Conversions to the outside live here (and, for QColor, in the ui layer).

#include <QString>
#include <cstdint>

namespace fw {

using TColor = std::uint32_t;

inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clNone = 0x1FFFFFFF;   // no colour set
inline constexpr TColor TitleCellColor = 0xFFF0EC;

inline constexpr int RedOf(TColor c) { return int(c & 0xFF); }
inline constexpr int GreenOf(TColor c) { return int((c >> 8) & 0xFF); }
inline constexpr int BlueOf(TColor c) { return int((c >> 16) & 0xFF); }
inline constexpr TColor MakeColor(int r, int g, int b) { return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16); }

QString ColorToHtml(TColor c);        // "#RRGGBB"
QString ColorToXlsxRgb(TColor c);     // "FFRRGGBB"
std::uint32_t ColorToRgb(TColor c);   // 0xRRGGBB, as libxlsxwriter and QColor::fromRgb take it

// Hue, saturation and lightness on the scale 0 to 240 (the hue divided by 239) to a colour.
TColor HSLToColor(int hue, int saturation, int lightness);
// Red, green and blue each replaced by 255 minus it.
TColor InvertColor(TColor c);

} // namespace fw
