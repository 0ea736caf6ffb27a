#pragma once
// The background of every view: a pale gradient across the top half (BG), another below it (BG1),
// and the view's 128 x 128 picture centred over both. A view lays its controls over the frame;
// where they leave room the frame shows.

#include <QIcon>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace fw {

class TfrmBackground : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBackground(QWidget *parent = nullptr);
    void SetPicture(const QIcon &picture);
    // The picture shown, empty before SetPicture.
    QPixmap Picture() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *BG;
    QWidget *BG1;
    QLabel *Image;
    QLabel *ImageNone;
};

// Fills the view with a new background frame and returns the layout, without margins or spacing,
// that holds the view's controls over it.
QVBoxLayout *LayOverBackground(QWidget *view, TfrmBackground *&background);

} // namespace fw
