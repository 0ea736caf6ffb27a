#pragma once
// The views the program has built so far; the main window shows a placeholder for the others.

#include "shell/ui/main_window.h"

namespace fw {

TfrmMain::TViewFactory ProgramViews(TfrmMain &window);
// The statistics defaults and counters of the start-up.
void InitStatistics();

} // namespace fw
