#pragma once
// The table editor's own menu look: a tinted picture column, a pale text area, a framed highlight.

#include <QProxyStyle>

namespace fw {

class TEditorMenuStyle final : public QProxyStyle {
public:
    TEditorMenuStyle();

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

    static constexpr int PictureColumn = 20;
};

} // namespace fw
