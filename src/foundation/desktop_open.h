#pragma once
// Hands a file, a folder or a web address to the desktop (xdg-open) to be shown by the program the
// user has for it. xdg-open runs on its own, its end is read when it comes; when it can't be run or
// ends in failure, the user is told which file or address and what to install or do.

#include <QString>
#include <QUrl>

#include <functional>

class QObject;

namespace fw {

using TTellOpenFailure = std::function<void(const QString &text)>;

// Starts xdg-open (found on PATH) on url. False when it could not start, after tell; a failure
// that comes later is told when xdg-open ends, unless context is gone by then.
bool OpenOnDesktop(const QUrl &url, QObject *context, TTellOpenFailure tell);

// How xdg-open ended, for the message.
enum class TOpenFailure {
    NoOpener,    // no xdg-open on PATH, or it could not be started
    NotFound,    // the file or folder is not there (exit 2)
    NoProgram,   // nothing could open it (exit 3, 4, any other failure)
};

// The message for url when opening it failed.
QString OpenFailedText(const QUrl &url, TOpenFailure failure);

// How many xdg-open runs have not ended yet.
int PendingDesktopOpens();

} // namespace fw
