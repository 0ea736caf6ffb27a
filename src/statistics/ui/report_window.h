#pragma once
// What the report windows share: how a printable copy reaches the table editor, the guard that
// turns a window's report buttons off while a copy is shown, and centring over the main window.

#include "sheet/sheet.h"

#include <QString>

#include <functional>
#include <utility>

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

// Moves window so that its frame is centred over over's (halves rounded toward zero).
void CentreOver(QWidget *window, const QWidget *over);

} // namespace fw
