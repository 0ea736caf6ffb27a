/*
 * Creates the one QApplication the editor tests need, on the offscreen platform unless the
 * environment names another.
 */
#include "editor_fixture.h"

#include <QApplication>

namespace fw::test {

void EnsureApplication()
{
    // A second call, from another suite, reuses the application already running.
    if (QApplication::instance())
        return;
    // GUI tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps argc and argv for its whole life, so they are static rather than locals
    // of this call.
    static int argc = 1;
    static char name[] = "editor_test";
    static char *argv[] = {name, nullptr};
    // The application is never deleted and lasts until the process ends.
    new QApplication(argc, argv);
}

} // namespace fw::test
