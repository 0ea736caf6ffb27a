#include "psychometrics/ui/view_kit.h"

#include <QAction>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>

#include <algorithm>

namespace fw {

QAction *MakeViewAction(QWidget *owner, const char *name, const QString &caption, bool enabled)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    action->setEnabled(enabled);
    return action;
}

QToolBar *MakeViewToolBar(QWidget *owner, std::initializer_list<std::pair<QAction *, const char *>> buttons)
{
    auto *toolBar = new QToolBar(owner);
    toolBar->setObjectName("ToolBar");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const auto &[action, name] : buttons) {
        toolBar->addAction(action);
        if (QWidget *button = toolBar->widgetForAction(action))
            button->setObjectName(QLatin1String(name));
    }
    return toolBar;
}

QTableView *MakeViewGrid(QWidget *owner)
{
    auto *grid = new QTableView(owner);
    grid->setObjectName("Grid");
    grid->setStyleSheet("QTableView { gridline-color: #c0c0c0; }");
    return grid;
}

void OpenViewPanel(QSplitter *splitter, QWidget *panel, bool open, int height)
{
    panel->setVisible(open);
    if (open) {
        const int total = std::max(splitter->height(), height + 100);
        splitter->setSizes({total - height, height});
    }
}

void SetViewEnabled(QTableView *grid, QToolBar *toolBar, bool enabled)
{
    // Moving the current cell commits and closes an open cell editor.
    const QModelIndex current = grid->currentIndex();
    grid->setCurrentIndex({});
    grid->setCurrentIndex(current);
    grid->setEnabled(enabled);
    toolBar->setEnabled(enabled);
}

} // namespace fw
