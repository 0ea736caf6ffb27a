#pragma once
// The texts a widget paints, taken from its painting (each text item as the painter draws it, those
// wholly clipped away left out) rather than from its pixels.

#include "sheet/ui/pdf_glyph_codes.h"

#include <QStringList>
#include <QWidget>

namespace fw::test {

// What the widget paints of itself (its children left out).
inline QStringList PaintedTexts(QWidget *widget)
{
    TTextRunRecorder recorder;
    widget->render(&recorder, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return recorder.TakeRuns();
}

} // namespace fw::test
