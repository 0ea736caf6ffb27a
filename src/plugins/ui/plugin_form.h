#pragma once
// "考点数据库管理": the view that drives the current plug-in: connect through "连接数据库", then load
// the plug-in's list into selTest. It owns the plug-in host; the main window loads the plug-ins
// when it is first shown and unloads them when it closes.

#include "plugins/plugin_host.h"
#include "shell/ui/embedded_view.h"

#include <functional>

class QAction;
class QComboBox;
class QToolButton;

namespace fw {

class IPrompt;
class TfrmMain;

class TfrmPlugin : public TEmbeddedView {
    Q_OBJECT
public:
    // keyText: the key of the settings files, asked when the dialog opens.
    TfrmPlugin(IPrompt &prompt, std::function<QString()> keyText, QWidget *parent = nullptr);

    TPluginHost &Host() { return FHost; }

    // Empties the list when the current plug-in is connected, else the not-connected state.
    void RefreshState();
    // Shows the connection dialog when the current plug-in is not connected; whether it is now.
    bool EnsureConnected();
    void SetConnectedUI(bool connected);
    void ac_ConnectExecute();
    void ac_LoadExecute();

    QAction *ac_Connect;
    QAction *ac_Load;
    QToolButton *B1;
    QToolButton *B2;
    QComboBox *selTest;

private:
    TDataPlugin *Current();

    IPrompt &FPrompt;
    std::function<QString()> FKeyText;
    TPluginHost FHost;
};

// Creates the view and connects it to the window: load (the actions "ac_Plugin"+n in the hidden
// group "数据交换"), open and unload.
TfrmPlugin *CreatePluginView(TfrmMain &window, QWidget *parent);

} // namespace fw
