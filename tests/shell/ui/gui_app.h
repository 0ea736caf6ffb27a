#pragma once

namespace fw::test {

// The one QApplication of a GUI test program, created on first use (offscreen unless told otherwise).
void EnsureApp();

} // namespace fw::test
