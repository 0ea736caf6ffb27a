/*
 * Holds the helpers the psychometric views share and the TPanelSheetView base. The helpers build
 * actions, tool bars and grids, size the settings panel inside a vertical splitter, switch the
 * busy state and route editing to the sheet editor. A derived view creates its actions, calls
 * AddToolBar and lays its widgets into m_panel. The base keeps m_model bound to m_sheet, so
 * Refresh can redraw the grid after any change to the sheet.
 */
#include "psychometrics/ui/view_kit.h"

#include "foundation/ui/background_frame.h"
#include "sheet/ui/sheet_grid.h"
#include "sheet/ui/sheet_model.h"
#include "sheet/ui/table_editor.h"

#include <QAction>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace fw {

QAction *MakeViewAction(QWidget *owner, const char *name, const QString &caption, bool enabled)
{
    // The owner becomes the Qt parent. The object name is what TPanelSheetView::Action finds
    // through findChild.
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
        // widgetForAction gives the tool button made for the action. When there is none, the name
        // is simply not applied.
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
        // The splitter's current height is used, but at least the panel height plus 100, so the
        // grid keeps room before the view has its final size. Example: a splitter 0 pixels tall
        // with a panel height of 150 gives a total of 250, split 100 for the grid and 150 for the
        // panel.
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

void EditViewSheet(QWidget *view, TSheet &sheet, const TSheetEditor &editor)
{
    // An editor set through SetSheetEditor replaces the table editor completely. Otherwise
    // EditSheet opens over the whole area of the view's top-level window.
    if (editor) {
        editor(sheet);
        return;
    }
    const QRect area = view->window()->geometry();
    EditSheet(&sheet, area.left(), area.top(), area.width(), area.height());
}

// ---- TPanelSheetView

TPanelSheetView::TPanelSheetView(const char *name, const QString &caption, IPrompt &prompt, const QString &sheetTitle,
                                 int defaultColWidth, int panelHeight, QWidget *parent)
    : QWidget(parent)
    , m_prompt(prompt)
    , m_panelHeight(panelHeight)
{
    // Everything below is parented under the background frame. The layout returned here holds the
    // splitter and, later, the tool bar.
    m_layout = LayOverBackground(this, m_background);
    m_splitter = new QSplitter(Qt::Vertical, m_background);
    m_grid = MakeViewGrid(m_splitter);
    m_panel = new QWidget(m_splitter);
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);

    m_sheet.SetTitle(sheetTitle);
    m_sheet.SetDefaultColWidth(defaultColWidth);
    m_sheet.SetDefaultRowHeight(20);
    m_sheet.SetTitleColor(TitleCellColor);
    m_sheet.SetColWidth(-1, kTitleColWidth);

    // The grid stays hidden until a derived view has a sheet to show.
    m_grid->setVisible(false);
    m_panel->setObjectName("ResultPanel");
    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(m_panel);
    // Extra height goes to the grid. The panel only gets the size OpenViewPanel gives it.
    m_splitter->setStretchFactor(0, 1);

    m_layout->addWidget(m_splitter, 1);

    // m_model stays bound to m_sheet for the life of the view. Refresh and the checks in the
    // derived views reset it.
    m_model = ShowSheetInGrid(m_grid, &m_sheet);
    OpenPanel(false);
}

void TPanelSheetView::AddToolBar(std::initializer_list<std::pair<QAction *, const char *>> buttons)
{
    // Inserting at index 0 puts the tool bar above the splitter, even though it is built after the
    // splitter. A view that never calls AddToolBar leaves m_toolBar null.
    m_toolBar = MakeViewToolBar(m_background, buttons);
    m_layout->insertWidget(0, m_toolBar);
}

QAction *TPanelSheetView::Action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void TPanelSheetView::OpenPanel(bool open)
{
    OpenViewPanel(m_splitter, m_panel, open, m_panelHeight);
}

// Busy means disabled. Going through SetViewEnabled also commits any cell edit still open.
void TPanelSheetView::SetBusy(bool busy)
{
    SetViewEnabled(m_grid, m_toolBar, !busy);
}

void TPanelSheetView::Refresh()
{
    // The model is reset first so the grid sees the new cell content. The sheet's column widths
    // and row heights are applied after that.
    m_model->Reset();
    ApplySheetLayout(m_grid, m_sheet);
}

void TPanelSheetView::EditSheetInEditor()
{
    EditViewSheet(this, m_sheet, m_editor);
    Refresh();
}

void TPanelSheetView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    OpenPanel(false);
}

} // namespace fw
