#pragma once
// One QApplication for a benchmark program that shows widgets, offscreen unless QT_QPA_PLATFORM
// names another platform.

#include <QApplication>

namespace fw::bench {

inline void EnsureBenchApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qApp)
        new QApplication(argc, argv);
}

} // namespace fw::bench
