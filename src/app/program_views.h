#pragma once
// The views the program has built so far; the main window shows a placeholder for the others.

#include "shell/ui/main_window.h"

namespace fw {

// Makes the view shown at start at once and every other one on first use (shown or readied).
TfrmMain::TViewFactory ProgramViews(TfrmMain &window);
// The view a window page holds, made now if it was not yet; any other widget as it is.
QWidget *MadeView(QWidget *view);
// The statistics defaults and counters of the start-up.
void InitStatistics();

} // namespace fw
