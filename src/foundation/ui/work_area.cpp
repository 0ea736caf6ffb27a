#include "foundation/ui/work_area.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace fw {

QRect WindowInWorkArea(const QRect &workArea, const QMargins &frame, const QRect &wanted)
{
    const QRect room = workArea.marginsRemoved(frame);
    if (wanted.isNull())
        return room;
    const QSize size = wanted.size().boundedTo(room.size());
    const int x = std::clamp(wanted.x(), room.left(), room.left() + room.width() - size.width());
    const int y = std::clamp(wanted.y(), room.top(), room.top() + room.height() - size.height());
    return {QPoint(x, y), size};
}

namespace {

constexpr Qt::WindowStates kLarge = Qt::WindowMaximized | Qt::WindowFullScreen;
// Longer than any window manager takes to frame a window; after that the user moves it.
constexpr qint64 kWatchMs = 2000;
// A window manager frames, restores and resizes a window in a burst of moves and resizes, its frame
// telling its old margins until the burst is over.
constexpr int kQuietMs = 100;

// Every kind of top-level window: windows, dialogs, tool windows, splash and frameless windows. Menus,
// drop-down lists and tooltips are placed by Qt itself, next to what opened them.
bool IsTopLevel(const QWidget *w)
{
    if (!w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
    case Qt::ForeignWindow:
        return false;
    default:
        return true;
    }
}

bool Frameless(const QWidget *w) { return w->windowFlags().testFlag(Qt::FramelessWindowHint); }

QMargins OwnFrame(const QWidget *w) { return w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins(); }

// The frame the window manager puts around a window not framed yet: that of a shown window of the
// program, one in its normal state first (a maximised window may lose its side borders).
QMargins LikelyFrame(const QWidget *w)
{
    QMargins any;
    if (Frameless(w))
        return any;
    for (QWidget *other : QApplication::topLevelWidgets()) {
        if (other == w || !other->isVisible() || !IsTopLevel(other) || Frameless(other))
            continue;
        const QMargins frame = OwnFrame(other);
        if (frame.isNull())
            continue;
        if (!(other->windowState() & kLarge))
            return frame;
        any = frame;
    }
    return any;
}

// Puts the window's frame inside the work area; with move false only its size is kept within it.
void Place(QWidget *w, const QMargins &frame, bool move)
{
    QScreen *screen = w->screen();
    if (!screen || (w->windowState() & (kLarge | Qt::WindowMinimized)))
        return;
    const QRect now = w->geometry();
    QRect fit = WindowInWorkArea(screen->availableGeometry(), frame, now);
    if (!move)
        fit.moveTopLeft(now.topLeft());
    if (fit == now)
        return;
    if (move)
        w->setGeometry(fit);
    else
        w->resize(fit.size());
}

// A window being shown, with its frame as far as it is known. A window that no one positioned (its
// show handlers leave a dialog unpositioned while they centre it) is placed by the window manager.
void PlaceShown(QWidget *w, bool shown)
{
    const QMargins own = OwnFrame(w);
    const bool positioned = w->testAttribute(Qt::WA_Moved) || (shown && qobject_cast<QDialog *>(w));
    Place(w, own.isNull() ? LikelyFrame(w) : own, positioned);
}

} // namespace

void PlaceInWorkArea(QWidget *window)
{
    if (window && window->isVisible())
        PlaceShown(window, true);
}

bool TWorkAreaKeeper::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Expose && watched->isWindowType()) {
        for (const TWatch &w : FWatched)
            if (w.Window && w.Window->windowHandle() == watched) {
                Wait(w.Window);
                break;
            }
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::Move && type != QEvent::Resize
        && type != QEvent::WindowStateChange)
        return false;
    auto *w = static_cast<QWidget *>(watched);
    if (!IsTopLevel(w))
        return false;
    switch (type) {
    case QEvent::Show:
        // Before the window manager sees the window, again after the show's own handlers (a dialog
        // centres itself over its parent there), and once the window manager has framed it.
        PlaceShown(w, false);
        QTimer::singleShot(0, this, [target = QPointer<QWidget>(w)] {
            if (target && target->isVisible())
                PlaceShown(target, true);
        });
        Watch(w);
        break;
    case QEvent::WindowStateChange: {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        if ((change->oldState() & kLarge) && !(w->windowState() & (kLarge | Qt::WindowMinimized)))
            Watch(w);
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
        if (Watched(w))
            Wait(w);
        break;
    case QEvent::Hide:
        std::erase_if(FWatched, [w](const TWatch &x) { return x.Window == w; });
        break;
    default:
        break;
    }
    return false;
}

TWorkAreaKeeper::TWatch *TWorkAreaKeeper::Watched(const QWidget *window)
{
    std::erase_if(FWatched, [](const TWatch &x) { return !x.Window || x.Since.elapsed() > kWatchMs; });
    for (TWatch &w : FWatched)
        if (w.Window == window)
            return &w;
    return nullptr;
}

void TWorkAreaKeeper::Watch(QWidget *window)
{
    TWatch *w = Watched(window);
    if (!w) {
        FWatched.push_back({window, {}, 0});
        w = &FWatched.back();
    }
    w->Since.start();
    Wait(window);
}

void TWorkAreaKeeper::Wait(QWidget *window)
{
    TWatch *w = Watched(window);
    if (!w)
        return;
    const int round = ++w->Round;
    QTimer::singleShot(kQuietMs, this, [this, round, target = QPointer<QWidget>(window)] {
        if (target)
            Settle(target, round);
    });
}

void TWorkAreaKeeper::Settle(QWidget *window, int round)
{
    TWatch *w = Watched(window);
    if (!w || w->Round != round)
        return;   // a later event waits on
    const QMargins frame = OwnFrame(window);
    if (frame.isNull() && window->isVisible() && !(window->windowState() & kLarge) && !Frameless(window))
        return;   // not framed yet: its expose or move comes back here
    std::erase_if(FWatched, [window](const TWatch &x) { return x.Window == window; });
    if (window->isVisible())
        Place(window, frame, true);
}

} // namespace fw
