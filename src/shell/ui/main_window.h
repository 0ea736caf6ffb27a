#pragma once
// The program's one top-level window: the side bar of grouped actions, the panel that embeds one view
// at a time, the web-service tool bar, the hidden status bar, the tray icon and the shared dialogs.

#include "shell/data_module.h"

#include <QIcon>
#include <QMainWindow>
#include <QUrl>
#include <functional>
#include <map>

class QAction;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QSystemTrayIcon;
class QToolButton;

namespace fw {

class TEmbeddedView;
class TInputDialog;
class TMsgDialog;
class TProgressDialog;
class TWinXPBar;
class TXPBarGroup;

class TfrmMain : public QMainWindow, public IServiceBoxes {
    Q_OBJECT
public:
    // How the window reaches the desktop; tests replace these.
    struct TDesktop {
        std::function<bool(const QUrl &)> OpenUrl;                                 // shell open
        std::function<bool(const QString &, const QStringList &)> StartProgram;    // detached, no shell
        std::function<QString(const QString &)> FindProgram;                       // "" when not installed
    };
    // What the window calls on a view; a TEmbeddedView answers through its virtuals.
    struct TViewHooks {
        std::function<QString()> ExamName;          // a non-blank name goes into the caption
        std::function<void(bool hasExam)> BeforeShow;
        std::function<void()> ClearView;            // the window closes
    };
    struct TCreatedView {
        QWidget *View = nullptr;
        TViewHooks Hooks;
    };
    // Creates a view by its name ("frmBaseStats" ...); no view: a placeholder with its caption.
    using TViewFactory = std::function<TCreatedView(const QString &name, QWidget *parent)>;

    // The plug-in host's part in the window's start and close.
    struct TPluginHooks {
        std::function<void()> Load;           // first show: after the work area, before the first view
        std::function<void()> Unload;         // close: after the settings are written, before the shut-down
        std::function<void(int n)> Opened;    // ac_PluginExecute, after the view is shown
    };

    explicit TfrmMain(TdmMain &dm, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The window's start: runs the data module's set-up. False when the set-up ended the program.
    // prompt/webFactory/appFolder may be left empty (the window's own message box, the stand-in, the
    // standard folder).
    bool Create(const TShellEnvironment &overrides = {});
    // Create in its two halves (the data module's BeginSetup and EndSetup), so that the program
    // makes its views while the databases open. Create runs both.
    bool BeginCreate(const TShellEnvironment &overrides = {});
    bool EndCreate();
    // Takes the factory of the 27 views (after Create) and makes those shown at start; any other
    // view is made when first shown or asked for by View().
    void CreateViews(const TViewFactory &factory = {});
    void SetDesktop(const TDesktop &desktop);
    const TDesktop &Desktop() const { return FDesktop; }
    // The spreadsheet program that "Microsoft Excel" starts; "" when none is installed.
    QString SpreadsheetProgram() const;
    void SetPluginHooks(TPluginHooks hooks) { FPluginHooks = std::move(hooks); }
    // The action "ac_Plugin"+n (hint n) in the action map, with an entry in the hidden group
    // "数据交换"; it shows the plug-in view.
    QAction *AddPluginAction(int n, const QString &caption, const QIcon &icon);

    // Embeds a view with its caption in the window title; the service tool bar shows when asked.
    void ShowView(const QString &caption, QWidget *view, bool showToolBar);
    void SetServiceUI(bool stopped) override;

    // The view by its name, made now if it was not yet; null for an unknown name or before CreateViews.
    QWidget *View(const QString &name);
    QAction *Action(const QString &name) const;
    QIcon Picture(int index) const;   // the nine view pictures, 1..9
    IPrompt &Prompt() const;
    TProgressDialog *ProgressDialog() const { return FProgressDialog; }
    TInputDialog *InputDialog() const { return FInputDialog; }
    // The backup file dialogs, made on first use.
    QFileDialog *OpenDialog();
    QFileDialog *SaveDialog();
    QMenu *ExportAllMenu() const { return FMnuExportAll; }
    QMenu *ComputeMenu() const { return FMnuCompute; }

    // IServiceBoxes
    QString PortText() const override;
    void SetPortText(const QString &text) override;
    QString SessionTimeoutText() const override;
    void SetSessionTimeout(int minutes) override;
    QString TemplateText() const override;
    void SelectTemplate(const QString &name) override;
    void SetConnectionCount(int count) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct TViewAction {
        QAction *Action = nullptr;
        QString ViewName;
        bool ToolBar = false;
    };
    QWidget *CreateView(size_t index);   // of the view table
    void BuildLayout();
    void BuildActions();
    void BuildSideBar();
    void BuildToolBar();
    QAction *NewAction(const char *name, const QString &caption, const char *category);
    void RunViewAction(const TViewAction &entry);
    void ServiceExecute();
    void WebsiteExecute();
    void HelpExecute();
    void RunTool(const QStringList &candidates, const QStringList &arguments, const QString &missing);
    void AboutExecute();
    void FormShow();
    void PlaceOverWorkArea();
    void FitSideBar();
    void PluginExecute(QAction *action);
    QSystemTrayIcon *MakeTrayIcon();

    TdmMain &FDm;
    TDesktop FDesktop;
    TPluginHooks FPluginHooks;
    IPrompt *FPrompt = nullptr;
    TMsgDialog *FMsgDialog;
    TInputDialog *FInputDialog;
    TProgressDialog *FProgressDialog;
    QFileDialog *FOpenDialog = nullptr;
    QFileDialog *FSaveDialog = nullptr;
    QMenu *FMnuExportAll = nullptr;
    QMenu *FMnuCompute = nullptr;
    mutable std::vector<QIcon> FIconStreams;   // each read when first asked for
    TViewFactory FFactory;
    bool FViewsReady = false;
    std::map<QString, QWidget *> FViews;   // the views made so far
    std::map<QString, TViewHooks> FHooks;
    std::vector<TViewAction> FViewActions;
    std::map<QString, QAction *> FActions;

    QSplitter *nsCenter = nullptr;
    TWinXPBar *WinXPBar = nullptr;
    QWidget *pnlMain = nullptr;
    QStackedWidget *EmbeddedFormPanel = nullptr;
    QWidget *ToolBar = nullptr;
    QWidget *StatusBar = nullptr;
    QLineEdit *edtPort = nullptr;
    QLineEdit *edtSessionTimeout = nullptr;
    QComboBox *selTemplate = nullptr;
    QToolButton *btnService = nullptr;
    QAction *acService = nullptr;
    QLabel *imgActive = nullptr;
    QProgressBar *gauConnetcions = nullptr;
    QSystemTrayIcon *TrayIcon = nullptr;   // made when the service first runs
    std::map<QString, TXPBarGroup *> FGroups;
    bool FShown = false;
    bool FClosed = false;
};

extern TfrmMain *frmMain;

} // namespace fw
