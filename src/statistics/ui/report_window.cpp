#include "statistics/ui/report_window.h"

#include "sheet/ui/table_editor.h"

#include <QPointer>
#include <QWidget>

namespace fw {

TReportEditor MainWindowEditor(QWidget *mainWindow)
{
    QPointer<QWidget> main(mainWindow);
    return [main](TSheet &sheet, const QString &textFormat) {
        const QRect r = main ? main->geometry() : QRect(0, 0, 1024, 768);
        EditSheet(&sheet, r.left(), r.top(), r.width(), r.height(), textFormat);
    };
}

void CentreOver(QWidget *window, const QWidget *over)
{
    if (!window || !over)
        return;
    const QRect o = over->frameGeometry();
    const QRect w = window->frameGeometry();
    window->move(o.left() + (o.width() - w.width()) / 2, o.top() + (o.height() - w.height()) / 2);
}

} // namespace fw
