#pragma once
// One offscreen QApplication for a whole GUI test run (the test entry point selects offscreen), with
// the program's font substitutions.

#include "foundation/ui/font_substitutes.h"

#include "child_wait.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace fw::test {

// screen: the size of the offscreen screen when this call makes the application; an invalid size
// keeps the platform's own screen.
inline void EnsureApplication(QSize screen = {})
{
    if (QApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (screen.isValid() && qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")) {
        static QTemporaryDir configFolder;
        const QString config = configFolder.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral(R"({"screens":[{"name":"Screen","x":0,"y":0,"width":%1,"height":%2,)"
                                      R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                           .arg(screen.width())
                           .arg(screen.height())
                           .toUtf8());
            file.close();
            qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
        }
    }
    static int argc = 1;
    static char name[] = "fenwick_test";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    fw::InstallFontSubstitutes();
}

// Runs act once on the first widget that find returns, polled from the event loop every 10 ms while
// this object lives (kWaitLimitMs at the most), so a test waits for a window to show instead of guessing how
// long it takes. Ran() tells whether act ran: check it where a skipped act would pass unnoticed.
class TWhenFound final {
public:
    TWhenFound(std::function<QWidget *()> find, std::function<void(QWidget *)> act)
    {
        FClock.start();
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this, find = std::move(find), act = std::move(act)] {
            if (FClock.elapsed() > kWaitLimitMs) {
                FTimer.stop();
                return;
            }
            if (QWidget *w = find()) {
                FTimer.stop();
                FRan = true;
                act(w);
            }
        });
        FTimer.start();
    }
    TWhenFound(const TWhenFound &) = delete;
    TWhenFound &operator=(const TWhenFound &) = delete;

    bool Ran() const { return FRan; }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    bool FRan = false;
};

// The active modal window when it is a T.
template <typename T>
QWidget *ActiveModal()
{
    return qobject_cast<T *>(QApplication::activeModalWidget());
}

// A shown top-level window of type T.
template <typename T>
QWidget *ShownWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<T *>(w) && w->isVisible())
            return w;
    return nullptr;
}

} // namespace fw::test
