#pragma once
// What the report windows share: how a printable copy reaches the table editor, the guard that
// turns a window's report buttons off while a copy is shown, centring over the main window, and the
// window of a tool bar over a table with tabs under it.

#include "sheet/sheet.h"
#include "sheet/ui/sheet_model.h"

#include <QDialog>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <utility>

class QAction;
class QTabBar;
class QTableView;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace fw {

class TSheetDelegate;
class TSheetModel;

// Shows a report copy; textFormat "@" keeps text cells text in the editor's Excel exports.
using TReportEditor = std::function<void(TSheet &sheet, const QString &textFormat)>;
// The table editor at the main window's place and size.
TReportEditor MainWindowEditor(QWidget *mainWindow);

// Runs enable(false) now and enable(true) when the scope ends, however it ends.
class TReportGuard {
public:
    explicit TReportGuard(std::function<void(bool)> enable) : FEnable(std::move(enable)) { FEnable(false); }
    ~TReportGuard() { FEnable(true); }
    TReportGuard(const TReportGuard &) = delete;
    TReportGuard &operator=(const TReportGuard &) = delete;

private:
    std::function<void(bool)> FEnable;
};

// The look the report windows share (font "宋体" of 12 pixels, the background, the client size)
// and their layout: a tool bar "ToolBar" at the top, returned; what follows goes into layout.
QToolBar *SetUpReportWindow(QWidget *window, TColor background, const QSize &client, QVBoxLayout *&layout);
// A tool-bar action with its button's name, kept in actions by its name.
QAction *AddToolAction(QToolBar *bar, std::map<QString, QAction *> &actions, const char *name,
                       const QString &caption, const char *button);

// Moves window so that its frame is centred over over's (halves rounded toward zero).
void CentreOver(QWidget *window, const QWidget *over);

// A modal report window over the main window: the report look, the tool bar "ToolBar" with the
// window's actions, the read-only table "Grid" and under it the tabs "tcInfo". A copy the window
// shows goes to the editor.
class TReportWindow : public QDialog {
    Q_OBJECT
public:
    ~TReportWindow() override;

    QAction *Action(const QString &name) const;
    QTabBar *Tabs() const { return tcInfo; }
    QTableView *Grid() const { return FGrid; }

protected:
    // The window's parent is parent, else mainWindow.
    TReportWindow(const QString &name, TReportEditor editor, QWidget *mainWindow, TColor background,
                  const QSize &client, QWidget *parent = nullptr);

    QAction *AddAction(const char *name, const QString &caption, const char *button);
    // The grid and the tabs under the tool bar; they come after the tool bar's own widgets in the
    // focus order.
    void AddGridAndTabs();
    // The table "Grid" in owner, not yet laid out; read-only or typed in.
    QTableView *NewGrid(QWidget *owner, bool readOnly);
    // Has the grid show sheet through a model and delegate of its own (the old ones go).
    void ShowSheetInGrid(TSheet &sheet, TTitleMode titles);
    // Hands a copy to the editor.
    void ShowReport(TSheet &report, const QString &textFormat = {});

    TReportEditor FEditor;
    QWidget *FMainWindow = nullptr;
    std::map<QString, QAction *> FActions;
    QToolBar *ToolBar = nullptr;
    QVBoxLayout *FLayout = nullptr;
    QTabBar *tcInfo = nullptr;
    QTableView *FGrid = nullptr;
    TSheetModel *FModel = nullptr;
    TSheetDelegate *FDelegate = nullptr;
};

} // namespace fw
