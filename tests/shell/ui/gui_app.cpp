#include "gui_test_app.h"
#include "gui_app.h"

#include <QApplication>

namespace fw::test {

// Forwards EnsureApp to EnsureApplication, the shared GUI test setup.
void EnsureApp() { EnsureApplication(); }

} // namespace fw::test
