#pragma once
// Pieces the psychometric views share: their actions and tool bar, the grid, the table editor, the
// busy state, and the view of one sheet over the background frame with a settings panel below a
// splitter.

#include "foundation/prompt.h"
#include "sheet/sheet.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>

class QAction;
class QSplitter;
class QTableView;
class QToolBar;
class QVBoxLayout;

namespace fw {

class TSheetModel;
class TfrmBackground;

QAction *MakeViewAction(QWidget *owner, const char *name, const QString &caption, bool enabled = true);
// A text-only tool bar "ToolBar" with the actions from the left, each button named as given.
QToolBar *MakeViewToolBar(QWidget *owner, std::initializer_list<std::pair<QAction *, const char *>> buttons);
// The view's grid "Grid" with silver lines.
QTableView *MakeViewGrid(QWidget *owner);
// Shows the panel below the splitter at the given height, or hides it.
void OpenViewPanel(QSplitter *splitter, QWidget *panel, bool open, int height);
// Ends any cell editing in the grid, then enables or disables the grid and the tool bar.
void SetViewEnabled(QTableView *grid, QToolBar *toolBar, bool enabled);

// How a view's sheet is edited: the table editor over the main window unless a test sets another.
using TSheetEditor = std::function<void(TSheet &sheet)>;
void EditViewSheet(QWidget *view, TSheet &sheet, const TSheetEditor &editor);

// A view of one sheet over the background frame: the tool bar at the top, the grid, and the
// settings panel "ResultPanel" below a splitter. The panel opens to the height the view gives it and is collapsed each time
// the view is shown.
class TPanelSheetView : public QWidget {
    Q_OBJECT
public:
    void SetSheetEditor(TSheetEditor editor) { m_editor = std::move(editor); }

    TSheet &Sheet() { return m_sheet; }
    QTableView *Grid() const { return m_grid; }
    QWidget *ResultPanel() const { return m_panel; }
    QAction *Action(const QString &objectName) const;
    TfrmBackground *Background() const { return m_background; }

protected:
    static constexpr int kTitleColWidth = 28;

    // The sheet gets the title, the default column width, rows of 20, the title-cell colour and
    // a title column of kTitleColWidth.
    TPanelSheetView(const char *name, const QString &caption, IPrompt &prompt, const QString &sheetTitle,
                    int defaultColWidth, int panelHeight, QWidget *parent);
    // Puts the tool bar with these actions above the grid.
    void AddToolBar(std::initializer_list<std::pair<QAction *, const char *>> buttons);

    void OpenPanel(bool open);
    void SetBusy(bool busy);
    // The grid shows the sheet as it is now.
    void Refresh();
    // Opens the editor over the sheet, then shows the sheet as the editor left it.
    void EditSheetInEditor();

    void showEvent(QShowEvent *event) override;

    IPrompt &m_prompt;
    TSheet m_sheet;
    TSheetModel *m_model = nullptr;
    QToolBar *m_toolBar = nullptr;
    QTableView *m_grid;
    QWidget *m_panel;

private:
    int m_panelHeight;
    TfrmBackground *m_background = nullptr;
    QVBoxLayout *m_layout;
    QSplitter *m_splitter;
    TSheetEditor m_editor;
};

} // namespace fw
