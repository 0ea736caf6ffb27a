#include "shell/ui/embedded_view.h"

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

void TEmbeddedView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (QWidget *main = window(); main != this)
        main->update();
}

TPlaceholderView::TPlaceholderView(const QString &name, const QString &caption, const QIcon &picture, QWidget *parent)
    : TEmbeddedView(name, parent)
{
    if (!picture.isNull())
        Background()->SetPicture(picture);
    auto *label = new QLabel(caption, Background());
    label->setObjectName(QStringLiteral("lblCaption"));
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(16);
    f.setBold(true);
    label->setFont(f);
    auto *layout = new QVBoxLayout(Background());
    layout->addWidget(label, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->setContentsMargins(20, 40, 20, 20);
}

} // namespace fw
