/*
 * Channels copied into an opaque QColor; clNone alone yields invalid.
 */
#include "foundation/ui/color_convert.h"

namespace fw {

QColor ToQColor(TColor c)
{
    if (c == clNone)
        return QColor();
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

} // namespace fw
