#pragma once
// One offscreen QApplication for a whole GUI test run (the test entry point selects offscreen), with
// the program's font substitutions.

#include "foundation/ui/font_substitutes.h"

#include <QApplication>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>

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

} // namespace fw::test
