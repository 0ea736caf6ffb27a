/*
 * Two styled panels split the frame into top and bottom halves, and a 128 x 128 picture label sits
 * centred over them. resizeEvent places all of them by hand. LayOverBackground puts the frame into
 * a view and returns a layout inside it for the view's controls.
 */
#include "foundation/ui/background_frame.h"

#include <QLabel>
#include <QVBoxLayout>

namespace fw {

TfrmBackground::TfrmBackground(QWidget *parent)
    : QWidget(parent)
    , BG(new QWidget(this))
    , BG1(new QWidget(this))
    , Image(new QLabel(this))
    , ImageNone(new QLabel(this))
{
    setObjectName(QStringLiteral("Background"));
    BG->setObjectName(QStringLiteral("BG"));
    BG1->setObjectName(QStringLiteral("BG1"));
    Image->setObjectName(QStringLiteral("Image"));
    ImageNone->setObjectName(QStringLiteral("ImageNone"));
    // WA_StyledBackground lets style sheets, matched by the object names set above, paint these
    // plain widgets.
    for (QWidget *w : {static_cast<QWidget *>(this), BG, BG1})
        w->setAttribute(Qt::WA_StyledBackground);
    Image->setFixedSize(128, 128);
    ImageNone->setFixedSize(128, 128);
    Image->setAttribute(Qt::WA_TranslucentBackground);
    ImageNone->hide();
}

void TfrmBackground::SetPicture(const QIcon &picture)
{
    Image->setPixmap(picture.pixmap(128, 128));
}

QPixmap TfrmBackground::Picture() const
{
    return Image->pixmap();
}

void TfrmBackground::resizeEvent(QResizeEvent *)
{
    const int h = height();
    const int w = width();
    Image->move((w - Image->width()) / 2, (h - Image->height()) / 2);
    ImageNone->move(Image->pos());
    BG->setGeometry(0, 0, w, h / 2);
    // The lower half takes h - h/2 so an odd height leaves no gap: 101 gives 50 and 51.
    BG1->setGeometry(0, h / 2, w, h - h / 2);
}

QVBoxLayout *LayOverBackground(QWidget *view, TfrmBackground *&background)
{
    background = new TfrmBackground(view);
    auto *frame = new QVBoxLayout(view);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(background);
    auto *layout = new QVBoxLayout(background);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace fw
