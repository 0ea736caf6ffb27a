#pragma once
// One offscreen QApplication for a benchmark program that shows widgets.

#include <QApplication>

namespace fw::bench {

inline void EnsureBenchApplication()
{
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace fw::bench
