#pragma once
// Where the program's top-level windows stand: each window's frame inside the work area of its screen.

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

namespace fw {

// The window's own area nearest to wanted whose frame, of the given margins, lies inside the work
// area: moved in, and made smaller where it does not fit. No wanted area: the frame fills the work area.
QRect WindowInWorkArea(const QRect &workArea, const QMargins &frame, const QRect &wanted = QRect());

// Puts a shown window's frame inside the work area of its screen, for a window that placed itself
// again after it was shown.
void PlaceInWorkArea(QWidget *window);

// Keeps the frame of every top-level window (windows, dialogs, tool and frameless windows) inside its screen's work area: when
// the window shows, again once the window manager has framed it, and when it comes back from maximised
// or full screen. Installed on the application; the window manager alone places a window that no one
// positioned, unless its frame ends up outside.
class TWorkAreaKeeper final : public QObject {
public:
    explicit TWorkAreaKeeper(QObject *parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A window whose frame is checked once the window manager is done with it: after a show, it frames
    // the window; after a restore, it gives the window its normal area and frame back.
    struct TWatch {
        QPointer<QWidget> Window;
        QElapsedTimer Since;
        int Round = 0;   // the latest of its events; the check waits for quiet after it
    };
    TWatch *Watched(const QWidget *window);
    void Watch(QWidget *window);
    void Wait(QWidget *window);
    void Settle(QWidget *window, int round);

    std::vector<TWatch> FWatched;
};

} // namespace fw
