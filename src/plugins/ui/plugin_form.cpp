/*
 * Provides the view that connects to the chosen data-source plug-in and lists what it returns. The
 * view owns a TPluginHost. CreatePluginView wires the main window's hooks: Load loads the plug-in
 * folder and adds one action per plug-in, Opened selects a plug-in by that action's index, and
 * Unload unloads them all. "开始连接" connects through the account dialog, and "加载数据" fills the combo
 * box through QueryList. The action and combo states follow the current plug-in's IsConnected.
 */
#include "plugins/ui/plugin_form.h"

#include "foundation/machine_id.h"
#include "foundation/prompt.h"
#include "plugins/plugin_settings.h"
#include "plugins/ui/set_account_form.h"
#include "shell/data_module.h"
#include "shell/ui/main_window.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw {

TfrmPlugin::TfrmPlugin(IPrompt &prompt, std::function<QString()> keyText, QWidget *parent)
    : TEmbeddedView(QStringLiteral("frmPlugin"), parent)
    , FPrompt(prompt)
    , FKeyText(std::move(keyText))
{
    setWindowTitle(QStringLiteral("考点数据库管理"));
    ac_Connect = new QAction(QStringLiteral("开始连接"), this);
    ac_Connect->setObjectName(QStringLiteral("ac_Connect"));
    ac_Load = new QAction(QStringLiteral("加载数据"), this);
    ac_Load->setObjectName(QStringLiteral("ac_Load"));
    // Loading stays disabled until a connection succeeds.
    ac_Load->setEnabled(false);
    connect(ac_Connect, &QAction::triggered, this, &TfrmPlugin::ac_ConnectExecute);
    connect(ac_Load, &QAction::triggered, this, &TfrmPlugin::ac_LoadExecute);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 4);
    auto button = [bar, row](QAction *action, const char *name) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        row->addWidget(b);
        return b;
    };
    B1 = button(ac_Connect, "B1");
    B2 = button(ac_Load, "B2");
    selTest = new QComboBox(bar);
    selTest->setObjectName(QStringLiteral("selTest"));
    selTest->setEditable(false);
    selTest->setMinimumWidth(320);
    selTest->hide();
    row->addWidget(selTest);
    row->addStretch(1);
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The bar goes above the view's existing content, and stretch index 1 gives that content all
    // the spare height.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->insertWidget(0, bar);
    column->setStretch(1, 1);
}

// This may be null; every caller checks it before use.
TDataPlugin *TfrmPlugin::Current()
{
    return FHost.Plugin(FHost.CurrentPlugin);
}

void TfrmPlugin::RefreshState()
{
    TDataPlugin *p = Current();
    // A plug-in that is still connected keeps the current button state, and only the stale list is
    // dropped.
    if (p && p->Intf.IsConnected()) {
        selTest->clear();
        return;
    }
    ac_Connect->setEnabled(true);
    ac_Load->setEnabled(false);
    selTest->clear();
    selTest->hide();
}

// The account dialog appears only when the plug-in is not yet connected. The result is what the
// plug-in reports after the attempt, so cancelling the dialog yields false.
bool TfrmPlugin::EnsureConnected()
{
    TDataPlugin *p = Current();
    if (!p)
        return false;
    if (!p->Intf.IsConnected()) {
        // The key text is computed each time the dialog opens, so the current machine identity is
        // used.
        TfrmSetAccount dialog(SettingsFileName(p->FileName), FKeyText ? FKeyText() : QString(), FPrompt, this);
        dialog.LoadSettings();
        if (dialog.exec() == QDialog::Accepted) {
            // SetConnection must come before Connect, since Connect uses the texts just handed
            // over.
            p->Intf.SetConnection(dialog.Params());
            p->Intf.Connect();
        }
    }
    return p->Intf.IsConnected();
}

void TfrmPlugin::SetConnectedUI(bool connected)
{
    ac_Connect->setEnabled(!connected);
    ac_Load->setEnabled(connected);
    selTest->clear();
    selTest->setVisible(connected);
}

void TfrmPlugin::ac_ConnectExecute()
{
    const bool connected = EnsureConnected();
    SetConnectedUI(connected);
    if (!connected)
        FPrompt.Warning(QStringLiteral("没有连接上数据库"));
}

void TfrmPlugin::ac_LoadExecute()
{
    TDataPlugin *p = Current();
    if (!p)
        return;
    // The load action is disabled while the query runs, so it cannot be triggered again mid-query.
    ac_Load->setEnabled(false);
    const TPluginList list = QueryList(*p);
    // On a successful load the items replace the list. On NoAnswer the list and prompt are left as
    // they are, and only Failed warns.
    if (list.Outcome == TPluginList::Loaded) {
        selTest->clear();
        selTest->addItems(list.Items);
        selTest->setCurrentIndex(0);
    } else if (list.Outcome == TPluginList::Failed) {
        FPrompt.Warning(QStringLiteral("插件数据读取失败"));
    }
    ac_Load->setEnabled(true);
}

TfrmPlugin *CreatePluginView(TfrmMain &window, QWidget *parent)
{
    // The key is the machine identity. When that is empty, the data module's key is used, or
    // DefaultPluginKey when there is no data module.
    auto keyText = [] { return SettingsKeyText(GetMachineId(), dmMain ? dmMain->PluginKeyText() : DefaultPluginKey); };
    auto *view = new TfrmPlugin(window.Prompt(), keyText, parent);
    view->Background()->SetPicture(window.Picture(8));
    TfrmMain::TPluginHooks hooks;
    // The window is captured by reference, so it must outlive these hooks.
    hooks.Load = [&window, view] {
        TPluginHost &host = view->Host();
        host.Load(AppFolder + QStringLiteral("Data/Plugin"));
        // Plug-ins are confirmed 30 seconds after loading. The timer is bound to the view, so it
        // does not fire once the view is gone.
        QTimer::singleShot(TPluginHost::kConfirmAfterMs, view, [view] { view->Host().Confirm(); });
        // Each action's number is the plug-in's index in Plugins(), which Opened stores as
        // CurrentPlugin.
        for (int n = 0; n < int(host.Plugins().size()); ++n) {
            const TDataPlugin &p = host.Plugins()[size_t(n)];
            QPixmap icon;
            icon.loadFromData(p.Icon);
            // An icon whose bytes do not load as an image gives an empty QIcon.
            window.AddPluginAction(n, p.Caption, icon.isNull() ? QIcon() : QIcon(icon));
        }
    };
    hooks.Opened = [view](int n) {
        view->Host().CurrentPlugin = n;
        view->RefreshState();
    };
    hooks.Unload = [view] { view->Host().Unload(); };
    window.SetPluginHooks(std::move(hooks));
    return view;
}

} // namespace fw
