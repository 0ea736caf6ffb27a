#pragma once
// Pieces the psychometric views share: their actions and tool bar, the grid, the settings panel
// below a splitter, and the busy state.

#include <QString>

#include <initializer_list>
#include <utility>

class QAction;
class QSplitter;
class QTableView;
class QToolBar;
class QWidget;

namespace fw {

QAction *MakeViewAction(QWidget *owner, const char *name, const QString &caption, bool enabled = true);
// A text-only tool bar "ToolBar" with the actions from the left, each button named as given.
QToolBar *MakeViewToolBar(QWidget *owner, std::initializer_list<std::pair<QAction *, const char *>> buttons);
// The view's grid "Grid" with silver lines.
QTableView *MakeViewGrid(QWidget *owner);
// Shows the panel below the splitter at the given height, or hides it.
void OpenViewPanel(QSplitter *splitter, QWidget *panel, bool open, int height);
// Ends any cell editing in the grid, then enables or disables the grid and the tool bar.
void SetViewEnabled(QTableView *grid, QToolBar *toolBar, bool enabled);

} // namespace fw
