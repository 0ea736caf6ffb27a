#pragma once

#include "foundation/color.h"

#include <QColor>

namespace fw {

// The one conversion of a stored BGR colour to QColor; clNone gives an invalid QColor.
QColor ToQColor(TColor c);

} // namespace fw
