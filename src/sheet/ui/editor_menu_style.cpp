/*
 * Gives the table editor's menus their own look. It is a proxy over the Fusion style that
 * overrides only the menu panel and frame, menu items and three menu metrics, and leaves every
 * other element to the base style. sizeFromContents and drawControl split an item's text at its
 * first tab into a label and a shortcut in the same way. Both use the same font, the same picture
 * column and the same 8 and 16 pixel insets, so the width measured for an item is the width its
 * text is drawn in. Separators get a fixed height and a single line, and checked items get a
 * tinted rounded frame behind their icon cell.
 */
#include "sheet/ui/editor_menu_style.h"

#include "foundation/color.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace fw {

namespace {

// Every colour of the menu look passes through here: ColorToRgb turns the TColor into an RGB
// value, and the result is an opaque QColor.
QColor Bgr(TColor c) { return QColor::fromRgb(ColorToRgb(c)); }

const TColor PictureBack = 0xF5E0D1;
const TColor TextBack = 0xFAF1ED;
const TColor HighlightFill = 0xE1E1C4;
const TColor HighlightFrame = 0xC5C58B;
const TColor SeparatorLine = 0xF9EADD;

// Only the family is replaced, so size, weight and style still follow the font the menu gives the
// item. Measuring and painting both call this, so the measured text width matches the drawn text.
QFont MenuFont(const QFont &base)
{
    QFont f(base);
    f.setFamily(QStringLiteral("Tahoma"));
    return f;
}

} // namespace

// QProxyStyle takes ownership of the base style it is given, so the Fusion style created here
// lives as long as this style.
TEditorMenuStyle::TEditorMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int TEditorMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    // A one-pixel panel width matches the one-pixel frame that drawPrimitive draws. Zero margins
    // let each item's background reach that frame.
    case PM_MenuPanelWidth: return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize TEditorMenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                         const QWidget *widget) const
{
    if (type != CT_MenuItem)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!item)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // A separator is 5 pixels tall whatever size it is offered, enough for the one line
    // drawControl draws at its centre.
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return {size.width(), 5};
    const QFontMetrics fm(MenuFont(item->font));
    QString text = item->text;
    QString shortcut;
    // The label is split from its shortcut at the first tab, exactly as drawControl does, so both
    // measure and draw the same two parts.
    if (const int tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
        shortcut = text.mid(tab + 1);
        text.truncate(tab);
    }
    // '&' mnemonic markers are removed before measuring because they draw as underlines, not as
    // characters. Example: a label 50 px wide gives 20 + 8 + 50 + 16 = 94 px before any shortcut.
    int w = PictureColumn + 8 + fm.horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + 16;
    if (!shortcut.isEmpty())
        w += fm.horizontalAdvance(shortcut) + 16;
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
        w += 12;
    // The item is never narrower than the widest icon plus 60 px, and never shorter than 22 px or
    // the text height plus 6 px, whichever is larger.
    return {qMax(w, item->maxIconWidth + 60), qMax(fm.height() + 6, 22)};
}

void TEditorMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    // Panel and frame are painted the same way: a pale fill, then a one-pixel outline shrunk by
    // one on the right and bottom so it stays inside the rect.
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
        painter->fillRect(option->rect, Bgr(TextBack));
        painter->setPen(Bgr(HighlightFrame));
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TEditorMenuStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // Only a CE_MenuItem whose option really is a menu-item option is drawn here; anything else,
    // or a cast that fails, goes to the base style.
    if (element != CE_MenuItem || !item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The painter state is saved because pen, brush and font are changed below. Both return paths
    // restore it.
    painter->save();
    const QRect r = item->rect;
    const QRect pictureRect(r.left(), r.top(), PictureColumn, r.height());
    painter->fillRect(r, Bgr(TextBack));
    painter->fillRect(pictureRect, Bgr(PictureBack));

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->setPen(Bgr(SeparatorLine));
        const int y = r.center().y();
        // The line starts after the picture column, so the tinted column runs unbroken past
        // separators.
        painter->drawLine(PictureColumn + r.left(), y, r.right(), y);
        painter->restore();
        return;
    }

    const bool enabled = item->state & State_Enabled;
    // The highlight needs both selected and enabled, so a disabled item under the mouse shows no
    // highlight.
    if ((item->state & State_Selected) && enabled) {
        painter->setPen(Bgr(HighlightFrame));
        painter->setBrush(Bgr(HighlightFill));
        painter->drawRect(r.adjusted(1, 0, -2, -1));
    }

    // A 16×16 icon cell, 2 px in from the left and centred vertically, fits inside the 20 px
    // picture column.
    const QRect iconRect(r.left() + 2, r.top() + (r.height() - 16) / 2, 16, 16);
    if (item->checked) {
        QPainterPath frame;
        // The check frame is one pixel larger than the icon cell on every side, with 3 px rounded
        // corners, so the icon sits inside it.
        frame.addRoundedRect(QRectF(iconRect).adjusted(-1, -1, 1, 1), 3, 3);
        painter->setPen(QColor(Qt::darkCyan));
        painter->setBrush(QColor(0, 255, 255, 90));   // aqua
        painter->drawPath(frame);
    }
    if (!item->icon.isNull()) {
        item->icon.paint(painter, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    } else if (item->checked) {
        painter->setPen(QPen(Qt::black, 1.5));
        painter->drawLine(iconRect.left() + 4, iconRect.center().y(), iconRect.center().x() - 1, iconRect.bottom() - 4);
        painter->drawLine(iconRect.center().x() - 1, iconRect.bottom() - 4, iconRect.right() - 3, iconRect.top() + 4);
    }

    QString text = item->text;
    QString shortcut;
    if (const int tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
        shortcut = text.mid(tab + 1);
        text.truncate(tab);
    }
    painter->setFont(MenuFont(item->font));
    painter->setPen(enabled ? QColor(Qt::black) : QColor(Qt::gray));
    // This uses the same 8 px gap after the picture column and the same 16 px right inset that
    // sizeFromContents counted. The label is drawn left-aligned and the shortcut right-aligned in
    // this one rect.
    const QRect textRect = r.adjusted(PictureColumn + 8, 0, -16, 0);
    // TextShowMnemonic turns '&x' into an underlined x. The shortcut is drawn without it, so any
    // '&' in it shows as typed.
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, text);
    if (!shortcut.isEmpty())
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignRight, shortcut);
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        QStyleOption arrow(*item);
        // An 8×8 arrow 12 px in from the right edge, drawn by the base style, fills the 12 px that
        // sizeFromContents added for submenus.
        arrow.rect = QRect(r.right() - 12, r.top() + (r.height() - 8) / 2, 8, 8);
        QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
    painter->restore();
}

} // namespace fw
