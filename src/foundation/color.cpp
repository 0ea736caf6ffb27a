#include "foundation/color.h"

namespace fw {

std::uint32_t ColorToRgb(TColor c)
{
    return (std::uint32_t(RedOf(c)) << 16) | (std::uint32_t(GreenOf(c)) << 8) | std::uint32_t(BlueOf(c));
}

QString ColorToHtml(TColor c)
{
    return QStringLiteral("#%1").arg(ColorToRgb(c), 6, 16, QLatin1Char('0')).toUpper();
}

QString ColorToXlsxRgb(TColor c)
{
    return QStringLiteral("FF%1").arg(ColorToRgb(c), 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace fw
