#pragma once
// A PATH that holds a stand-in xdg-open, or none, while it lives: the stand-in writes what it was
// asked to open into a file and ends with the exit code asked for.

#include "foundation/desktop_open.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace fw::test {

class TDesktopStandIn {
public:
    // No exit code: no xdg-open on PATH.
    explicit TDesktopStandIn(std::optional<int> exitCode) : FOldPath(qgetenv("PATH"))
    {
        if (exitCode) {
            QFile script(FDir.filePath(QStringLiteral("xdg-open")));
            if (script.open(QIODevice::WriteOnly)) {
                script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" > '%1'\nexit %2\n")
                                 .arg(Asked(), QString::number(*exitCode))
                                 .toUtf8());
                script.close();
                script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        }
        qputenv("PATH", QFile::encodeName(FDir.path()));
    }
    ~TDesktopStandIn()
    {
        WaitForOpens();
        qputenv("PATH", FOldPath);
    }
    // What the stand-in was asked to open ("" when it never ran).
    QString Opened() const
    {
        QFile f(Asked());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
    // Lets events run until every xdg-open has ended (and been answered).
    static bool WaitForOpens() { return QTest::qWaitFor([] { return PendingDesktopOpens() == 0; }, 60000); }

private:
    QString Asked() const { return FDir.filePath(QStringLiteral("asked")); }

    QTemporaryDir FDir;
    QByteArray FOldPath;
};

} // namespace fw::test
