#include "editor_fixture.h"

#include <QApplication>

namespace fw::test {

void EnsureApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "editor_test";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace fw::test
