#pragma once
// What the report windows share: how a printable copy reaches the table editor, the guard that
// turns a window's report buttons off while a copy is shown, and centring over the main window.

#include "sheet/sheet.h"

#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <utility>

class QAction;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace fw {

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

} // namespace fw
