#include "foundation/ui/work_area.h"

#include <QApplication>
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

bool IsTopLevel(const QWidget *w)
{
    return w->isWindow() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
}

QMargins OwnFrame(const QWidget *w) { return w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins(); }

// The frame the window manager puts around a window not framed yet: that of a shown window of the
// program, one in its normal state first (a maximised window may lose its side borders).
QMargins LikelyFrame(const QWidget *w)
{
    QMargins any;
    for (QWidget *other : QApplication::topLevelWidgets()) {
        if (other == w || !other->isVisible() || !IsTopLevel(other))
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

} // namespace

bool TWorkAreaKeeper::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Expose && watched->isWindowType()) {
        // Mapped and framed: the window's own frame is known now.
        for (const TWatch &w : FWatched)
            if (w.Window && w.Window->windowHandle() == watched)
                Queue(w.Window);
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
    case QEvent::Show: {
        // Before the window manager sees the window: its frame as far as it is known. A window that
        // no one positioned is placed by the window manager.
        const QMargins own = OwnFrame(w);
        Place(w, own.isNull() ? LikelyFrame(w) : own, w->testAttribute(Qt::WA_Moved));
        Watch(w, QRect());
        break;
    }
    case QEvent::WindowStateChange: {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        if ((change->oldState() & kLarge) && !(w->windowState() & (kLarge | Qt::WindowMinimized)))
            Watch(w, w->geometry());
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
        if (Watched(w))
            Queue(w);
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

void TWorkAreaKeeper::Watch(QWidget *window, const QRect &before)
{
    TWatch *w = Watched(window);
    if (!w) {
        FWatched.push_back({window, before, {}, false});
        w = &FWatched.back();
    }
    w->Before = before;
    w->Since.start();
    Queue(window);
}

void TWorkAreaKeeper::Queue(QWidget *window)
{
    TWatch *w = Watched(window);
    if (!w || w->Queued)
        return;
    w->Queued = true;
    // After the events at hand: a restore's new area comes after its state change.
    QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(window)] {
        if (target)
            Settle(target);
    });
}

void TWorkAreaKeeper::Settle(QWidget *window)
{
    TWatch *w = Watched(window);
    if (!w)
        return;
    w->Queued = false;
    if (!window->isVisible() || (window->windowState() & kLarge)) {
        std::erase_if(FWatched, [window](const TWatch &x) { return x.Window == window; });
        return;
    }
    const QMargins frame = OwnFrame(window);
    if ((w->Before.isValid() && window->geometry() == w->Before) || frame.isNull())
        return;   // not restored or not framed yet: its next move, resize or expose comes back here
    std::erase_if(FWatched, [window](const TWatch &x) { return x.Window == window; });
    Place(window, frame, true);
}

} // namespace fw
