/*
 * Builds the frame every embedded view shares, the placeholder shown for views not built yet, and
 * the panel that stacks the views. Each view lays its background frame over its whole area with
 * zero margins. The placeholder puts a bold 16-point caption at the top of that frame. The panel
 * places an event filter on every widget child it gets, and when a direct child resizes it asks
 * the top-level window to repaint.
 */
#include "shell/ui/embedded_view.h"

#include <QChildEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace fw {

TEmbeddedView::TEmbeddedView(const QString &name, QWidget *parent)
    : QWidget(parent)
    , FBackground(new TfrmBackground(this))
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FBackground);
}

TPlaceholderView::TPlaceholderView(const QString &name, const QString &caption, const QIcon &picture, QWidget *parent)
    : TEmbeddedView(name, parent)
{
    // A null icon leaves the frame's own picture in place.
    if (!picture.isNull())
        Background()->SetPicture(picture);
    auto *label = new QLabel(caption, Background());
    label->setObjectName(QStringLiteral("lblCaption"));
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(16);
    f.setBold(true);
    label->setFont(f);
    // The layout is placed on the background frame, not on the view, so the caption sits inside
    // the frame.
    auto *layout = new QVBoxLayout(Background());
    layout->addWidget(label, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->setContentsMargins(20, 40, 20, 20);
}

TEmbeddedFormPanel::TEmbeddedFormPanel(QWidget *parent) : QStackedWidget(parent) {}

void TEmbeddedFormPanel::childEvent(QChildEvent *event)
{
    QStackedWidget::childEvent(event);
    // A view is a child from its construction (created with the panel as parent) or from addWidget;
    // one moved elsewhere is passed over by the parent check below.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

bool TEmbeddedFormPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched->parent() == this)
        if (QWidget *main = window(); main != this)
            main->update();
    return QStackedWidget::eventFilter(watched, event);
}

} // namespace fw
