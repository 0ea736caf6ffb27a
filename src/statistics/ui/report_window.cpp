/*
 * Provides the shared setup of the report dialogs: the 12-pixel font and background, a zero-margin
 * vertical layout with the tool bar on top, and named actions kept in FActions. The table grid
 * sits under the tool bar with stretch, and the bottom tab bar sits under the grid.
 * ShowSheetInGrid swaps in a new model and delegate over a sheet the caller keeps alive.
 * ShowReport passes report copies to the editor function; MainWindowEditor builds one that opens
 * the table editor over the main window.
 */
#include "statistics/ui/report_window.h"

#include "foundation/ui/color_convert.h"
#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/table_editor.h"

#include <QAction>
#include <QPointer>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

namespace fw {

TReportEditor MainWindowEditor(QWidget *mainWindow)
{
    // A QPointer goes null when the main window is destroyed. An editor that outlives it then uses
    // a 1024×768 area instead.
    QPointer<QWidget> main(mainWindow);
    return [main](TSheet &sheet, const QString &textFormat) {
        const QRect r = main ? main->geometry() : QRect(0, 0, 1024, 768);
        EditSheet(&sheet, r.left(), r.top(), r.width(), r.height(), textFormat);
    };
}

QToolBar *SetUpReportWindow(QWidget *window, TColor background, const QSize &client, QVBoxLayout *&layout)
{
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    window->setFont(f);
    // With clNone, the palette is left alone and the background is not filled.
    if (background != clNone) {
        QPalette pal = window->palette();
        pal.setColor(QPalette::Window, ToQColor(background));
        window->setPalette(pal);
        window->setAutoFillBackground(true);
    }
    window->resize(client);
    layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(window);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);
    return bar;
}

QAction *AddToolAction(QToolBar *bar, std::map<QString, QAction *> &actions, const char *name,
                       const QString &caption, const char *button)
{
    auto *action = new QAction(caption, bar->parentWidget());
    action->setObjectName(QString::fromLatin1(name));
    bar->addAction(action);
    // This is the tool button made for the action, named so that it can be found by its button
    // name; no widget means no name.
    if (QWidget *w = bar->widgetForAction(action))
        w->setObjectName(QString::fromLatin1(button));
    // An action with a name already in the map takes that name's place.
    actions[action->objectName()] = action;
    return action;
}

void CentreOver(QWidget *window, const QWidget *over)
{
    if (!window || !over)
        return;
    const QRect o = over->frameGeometry();
    const QRect w = window->frameGeometry();
    // For example, a 300-wide window over a 1000-wide frame at left 0 moves to x 350.
    window->move(o.left() + (o.width() - w.width()) / 2, o.top() + (o.height() - w.height()) / 2);
}

TReportWindow::TReportWindow(const QString &name, TReportEditor editor, QWidget *mainWindow, TColor background,
                             const QSize &client, QWidget *parent)
    : QDialog(parent ? parent : mainWindow), FEditor(std::move(editor)), FMainWindow(mainWindow)
{
    setObjectName(name);
    setModal(true);
    ToolBar = SetUpReportWindow(this, background, client, FLayout);
}

QTableView *TReportWindow::NewGrid(QWidget *owner, bool readOnly)
{
    FGrid = new QTableView(owner);
    FGrid->setObjectName(QStringLiteral("Grid"));
    if (readOnly)
        FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return FGrid;
}

void TReportWindow::AddGridAndTabs()
{
    // Stretch 1 gives the grid all spare height; the tabs keep their hinted height.
    FLayout->addWidget(NewGrid(this, true), 1);
    tcInfo = new QTabBar(this);
    tcInfo->setObjectName(QStringLiteral("tcInfo"));
    tcInfo->setShape(QTabBar::RoundedSouth);
    tcInfo->setExpanding(false);
    tcInfo->setDrawBase(false);
    FLayout->addWidget(tcInfo);
}

TReportWindow::~TReportWindow()
{
    // The view is left with no model before the model is deleted.
    if (FGrid)
        FGrid->setModel(nullptr);
    delete FModel;
    delete FDelegate;
}

QAction *TReportWindow::Action(const QString &name) const
{
    const auto it = FActions.find(name);
    return it == FActions.end() ? nullptr : it->second;
}

QAction *TReportWindow::AddAction(const char *name, const QString &caption, const char *button)
{
    return AddToolAction(ToolBar, FActions, name, caption, button);
}

void TReportWindow::ShowSheetInGrid(TSheet &sheet, TTitleMode titles)
{
    // The old model and delegate are deleted only after the grid holds the new ones, so the view
    // never refers to a deleted one. The sheet must outlive the model that points to it.
    TSheetModel *oldModel = FModel;
    TSheetDelegate *oldDelegate = FDelegate;
    FModel = new TSheetModel(&sheet, FGrid, titles);
    FDelegate = new TSheetDelegate(&sheet, FGrid);
    FGrid->setModel(FModel);
    FGrid->setItemDelegate(FDelegate);
    delete oldModel;
    delete oldDelegate;
}

void TReportWindow::ShowReport(TSheet &report, const QString &textFormat)
{
    // With no editor, the report is not shown.
    if (FEditor)
        FEditor(report, textFormat);
}

} // namespace fw
