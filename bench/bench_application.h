#pragma once
// One QApplication for a benchmark program that shows widgets, offscreen unless QT_QPA_PLATFORM
// names another platform, with the program's font substitutions.

#include "foundation/ui/font_substitutes.h"

#include <QApplication>

namespace fw::bench {

inline void EnsureBenchApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qApp) {
        new QApplication(argc, argv);
        fw::InstallFontSubstitutes();
    }
}

} // namespace fw::bench
