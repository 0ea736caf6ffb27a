#pragma once
// One offscreen QApplication for a whole GUI test run (the test entry point selects offscreen).

#include <QApplication>

namespace fw::test {

inline void EnsureApplication()
{
    if (QApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fenwick_test";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace fw::test
