/*
 * Builds and runs the program's main window: a side bar of grouped actions, a stacked panel that
 * shows one view at a time, a tool bar with the web-service boxes, and a status strip. Two tables
 * drive it. kViews gives each view its action, caption, picture and whether it is made at start,
 * and kGroups places the actions in side-bar groups. The steps run in order: the constructor, then
 * Create (BeginCreate hands the environment to the data module and EndCreate finishes the setup),
 * then CreateViews with a factory. Views made later come through View on demand. Closing runs
 * once: it clears the views, saves the settings, unloads the plug-ins and shuts the data module
 * down.
 */
#include "shell/ui/main_window.h"

#include "foundation/date_formats.h"
#include "foundation/desktop_open.h"
#include "foundation/error_text.h"
#include "foundation/log.h"
#include "foundation/ui/dialog_texts.h"
#include "foundation/ui/file_folders.h"
#include "foundation/ui/work_area.h"
#include "shell/app_folder.h"
#include "shell/ui/about_form.h"
#include "shell/ui/embedded_view.h"
#include "shell/ui/msg_dialog.h"
#include "shell/ui/progress_dialog.h"
#include "shell/ui/side_bar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cerrno>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped in a free function outside
// fw. It registers the "shell" resources so that the ":/shell/..." paths resolve.
static void InitShellResources() { Q_INIT_RESOURCE(shell); }

namespace fw {

// Points at the live main window. The constructor sets it, and the destructor clears it only while
// it still points at that window.
TfrmMain *frmMain = nullptr;

namespace {

struct TViewDef {
    const char *View;
    const char *Action;   // empty: a view without an action of its own
    const char *Caption;
    const char *Category;
    // The picture is an index for Picture(), which holds pictures 1..9.
    int Picture;          // 0: none
    bool ToolBar;
    bool AtStart = false; // made with the window; the others when first shown or asked for
};

// The views, those made at start in this order: the first one shown, and the plug-in view, whose
// making installs the plug-in hooks the first show runs.
const TViewDef kViews[] = {
    {"frmGeneralStats", "ac_GeneralStats", "常规统计项与图表", "Stats", 1, true, true},
    {"frmBaseStats", "ac_BaseStats", "测验的信度·难度·区分度", "Stats", 1, false},
    {"frmGenSample", "ac_GenSample", "测验样本生成器", "Tool", 6, false},
    {"frmFactorAnalysis", "ac_FactorAnalysis", "测验结构效度的因素分析法", "Stats", 1, false},
    {"frmTestSample", "ac_TestSample", "测验分数的检验", "Stats", 1, false},
    {"frmReport", "ac_UnitTestReport", "单元测验分析报告", "Report", 3, false},
    {"frmPlugin", "", "数据交换", "", 8, false, true},
    {"frmStanine", "ac_Stanine", "标准分转标准九分", "Table", 0, false},
    {"frmTDistribution", "ac_TDistribution", "t分布临界值表", "Table", 0, false},
    {"frmNCArea", "ac_NCArea", "正态曲线的面积与纵线", "Table", 0, false},
    {"frmFCheck", "ac_FCheck", "F值表", "Table", 0, false},
    {"frmCC", "ac_CC", "相关系数界值表", "Table", 0, false},
    {"frmGCC", "ac_GCC", "等级相关系数界值表", "Table", 0, false},
    {"frmX2", "ac_X2", "X2分布数值表", "Table", 0, false},
    {"frmRandNum", "ac_RandNum", "随机数字表", "Table", 0, false},
    {"frmFmax", "ac_Fmax", "Fmax的临界值表", "Table", 0, false},
    {"frmq", "ac_q", "q分布的临界值表", "Table", 0, false},
    {"frmr2Zr", "ac_r2Zr", "相关系数r值的Zr转换表", "Table", 0, false},
    {"frmkw", "ac_kw", "肯德尔W系数显著性临界值表", "Table", 0, false},
    {"frmDCC", "ac_DCC", "复相关系数显著性临界值表", "Table", 0, false},
    {"frmSGCC", "ac_SGCC", "斯皮尔曼等级相关系数显著性临界值表", "Table", 0, false},
    {"frmRST", "ac_RST", "秩和检验表", "Table", 0, false},
    {"frmSignTest", "ac_SignTest", "符号检验表", "Table", 0, false},
    {"frmSGT", "ac_SGT", "符号等级检验表", "Table", 0, false},
    {"frmTermTestReport", "ac_TermTestReport", "学期测验分析报告", "Report", 3, false},
    {"frmND", "ac_ND", "标准正态分布表", "Table", 0, false},
    {"frmT2G", "ac_T2G", "高考标准分与百分等级对照表", "Table", 0, false},
};

struct TEntryDef {
    const char *Action;
    // An empty Text is passed on as an empty string; the side bar then shows the action's own
    // caption.
    const char *Text;   // empty: the action's caption
};

struct TGroupDef {
    const char *Name;
    const char *Caption;
    std::vector<TEntryDef> Entries;
};

// Entries name actions by object name, and BuildSideBar looks them up with Action, so every named
// action must already exist in FActions. "BarPlugin" starts with no entries; AddPluginAction adds
// to it later.
const TGroupDef kGroups[] = {
    {"BarStats", "测量统计",
     {{"ac_GeneralStats", ""}, {"ac_BaseStats", "信度.难度.区分度"}, {"ac_FactorAnalysis", "测验的结构效度"},
      {"ac_TestSample", ""}, {"acWebsite", ""}, {"acHelp", ""}, {"ac_About", ""}}},
    {"BarReport", "试卷分析", {{"ac_UnitTestReport", ""}, {"ac_TermTestReport", ""}}},
    {"BarPlugin", "数据交换", {}},
    {"BarTable", "统计用表",
     {{"ac_ND", ""}, {"ac_NCArea", ""}, {"ac_TDistribution", ""}, {"ac_FCheck", ""}, {"ac_Fmax", ""},
      {"ac_q", ""}, {"ac_CC", ""}, {"ac_r2Zr", ""}, {"ac_GCC", ""}, {"ac_SGCC", ""}, {"ac_kw", ""},
      {"ac_DCC", ""}, {"ac_X2", ""}, {"ac_RST", ""}, {"ac_SignTest", ""}, {"ac_SGT", ""}, {"ac_T2G", ""},
      {"ac_Stanine", ""}, {"ac_RandNum", ""}}},
    {"BarTool", "辅助工具", {{"ac_GenSample", ""}, {"ac_Excel", ""}, {"ac_Word", ""}, {"ac_Compute", ""}}},
};

// Turns a UTF-8 literal from the tables into a QString.
QString U(const char *text) { return QString::fromUtf8(text); }

// A file dialog over the backup folder for the backup files.
QFileDialog *NewBackupDialog(QWidget *parent, const QString &title, const char *name)
{
    auto *dialog = new QFileDialog(parent, title, StartFolder(TFileKind::Backup, DatabaseFolder(AppFolder)),
                                   QStringLiteral("备份文件 (*.bak)"));
    dialog->setObjectName(U(name));
    return dialog;
}

// The spreadsheet programs looked for, in this order, by "Microsoft Excel" and the exports.
const QStringList kSpreadsheetPrograms = {QStringLiteral("libreoffice"), QStringLiteral("soffice")};

// Restores the cursor and re-enables a button when it goes out of scope.
class TBusyGuard {
public:
    // With a null button, only the wait cursor is set. Each guard pushes one override cursor and
    // its destructor pops one, so guards can nest.
    explicit TBusyGuard(QWidget *button) : FButton(button)
    {
        if (FButton)
            FButton->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TBusyGuard()
    {
        QApplication::restoreOverrideCursor();
        if (FButton)
            FButton->setEnabled(true);
    }

private:
    QWidget *FButton;
};

} // namespace

TfrmMain::TfrmMain(TdmMain &dm, QWidget *parent)
    : QMainWindow(parent)
    , FDm(dm)
    , FMsgDialog(new TMsgDialog(this))
    , FInputDialog(new TInputDialog(this))
    , FProgressDialog(new TProgressDialog(this))
{
    // Set first, so that code run during construction can already reach the window through
    // frmMain.
    frmMain = this;
    InitShellResources();
    if (!InstallQtTranslation())
        WriteToLog(QStringLiteral("Qt's Chinese translation (qtbase_zh_CN.qm) is not installed"));
    setObjectName(QStringLiteral("frmMain"));
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/shell/icons/fenwick.png")));
    QFile style(QStringLiteral(":/shell/fenwick.qss"));
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(style.readAll()));
    setWindowTitle(ApplicationTitle);
    // The window's message dialog serves as the prompt until BeginCreate is given another one.
    FPrompt = FMsgDialog;
    FProgressDialog->SetPicture(QApplication::windowIcon());
    // A failed hand-over is told in the window's message box.
    FDesktop.OpenUrl = [this](const QUrl &url) {
        return OpenOnDesktop(url, this, [this](const QString &text) { FPrompt->Warning(text); });
    };
    FDesktop.StartProgram = [](const QString &program, const QStringList &args) {
        // The program runs detached, so it is not tied to this window; the result only tells
        // whether it started.
        return QProcess::startDetached(program, args);
    };
    FDesktop.FindProgram = [](const QString &name) { return QStandardPaths::findExecutable(name); };
    // Nine empty slots, one for each picture index 1..9. Picture fills a slot the first time that
    // picture is asked for.
    FIconStreams.resize(9);
    // The order matters. BuildActions makes acService, which BuildToolBar (called from
    // BuildLayout) puts on the button. BuildLayout makes WinXPBar, which BuildSideBar fills with
    // actions looked up by name.
    BuildActions();
    BuildLayout();
    BuildSideBar();
    resize(1008, 695);
    // Every window of the program keeps its frame on the screen, this one's restored area included.
    qApp->installEventFilter(new TWorkAreaKeeper(this));
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

// Only the functions that are set replace the current ones; an empty member keeps the default
// installed by the constructor.
void TfrmMain::SetDesktop(const TDesktop &desktop)
{
    if (desktop.OpenUrl)
        FDesktop.OpenUrl = desktop.OpenUrl;
    if (desktop.StartProgram)
        FDesktop.StartProgram = desktop.StartProgram;
    if (desktop.FindProgram)
        FDesktop.FindProgram = desktop.FindProgram;
}

// Registers the action in FActions by its object name and stores its category as a property. A
// second action with the same name replaces the map entry, while the first stays a child of the
// window.
QAction *TfrmMain::NewAction(const char *name, const QString &caption, const char *category)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(U(name));
    a->setProperty("category", U(category));
    FActions[a->objectName()] = a;
    return a;
}

void TfrmMain::BuildActions()
{
    for (const TViewDef &v : kViews) {
        // Views with an empty Action, such as frmPlugin, get no action here; frmPlugin is reached
        // through PluginExecute.
        if (!*v.Action)
            continue;
        QAction *a = NewAction(v.Action, U(v.Caption), v.Category);
        FViewActions.push_back({a, U(v.View), v.ToolBar});
        // The lambda keeps the index and looks the entry up when triggered, so it never holds an
        // element that a later push_back could move.
        const size_t index = FViewActions.size() - 1;
        connect(a, &QAction::triggered, this, [this, index] { RunViewAction(FViewActions[index]); });
    }
    QAction *testSample = Action(QStringLiteral("ac_TestSample"));
    // ac_TestSample is created, but disabled and hidden; its side-bar entry in kGroups still
    // refers to it.
    testSample->setEnabled(false);
    testSample->setVisible(false);

    const struct {
        const char *Name, *Caption, *Category;
        void (TfrmMain::*Run)();
    } own[] = {
        {"ac_About", "Fenwick系列软件", "Tool", &TfrmMain::AboutExecute},
        {"acService", "开始服务", "Tool", &TfrmMain::ServiceExecute},
        {"acHelp", "打开使用手册", "Stats", &TfrmMain::HelpExecute},
        {"acWebsite", "访问成绩统计网站", "Stats", &TfrmMain::WebsiteExecute},
    };
    for (const auto &o : own) {
        QAction *a = NewAction(o.Name, U(o.Caption), o.Category);
        connect(a, &QAction::triggered, this, o.Run);
    }
    acService = Action(QStringLiteral("acService"));

    // Each tool tries its programs in order and starts the first one found with its arguments. If
    // none is found, the tool's own message is shown.
    const struct {
        const char *Name, *Caption;
        QStringList Programs, Arguments;
        const char *Missing;
    } tools[] = {
        {"ac_Compute", "计算器", {QStringLiteral("gnome-calculator"), QStringLiteral("galculator"), QStringLiteral("kcalc"),
                                   QStringLiteral("mate-calc"), QStringLiteral("xcalc")}, {}, "系统未安装计算器。"},
        {"ac_Excel", "Microsoft Excel", kSpreadsheetPrograms, {QStringLiteral("--calc")},
         "系统未安装 Microsoft Office Excel 或版本未知。"},
        {"ac_Word", "Microsoft Word", {QStringLiteral("libreoffice"), QStringLiteral("soffice")}, {QStringLiteral("--writer")},
         "系统未安装 Microsoft Office Word 或版本未知。"},
    };
    for (const auto &t : tools) {
        QAction *a = NewAction(t.Name, U(t.Caption), "Tool");
        // The lambda captures copies, because the tools table is local and is gone once
        // BuildActions returns.
        const QStringList programs = t.Programs;
        const QStringList args = t.Arguments;
        const QString missing = U(t.Missing);
        connect(a, &QAction::triggered, this, [this, programs, args, missing] { RunTool(programs, args, missing); });
    }
}

void TfrmMain::BuildLayout()
{
    nsCenter = new QSplitter(Qt::Horizontal, this);
    nsCenter->setObjectName(QStringLiteral("nsCenter"));
    // Non-collapsible panes keep the side bar from being dragged to zero width.
    nsCenter->setChildrenCollapsible(false);
    nsCenter->setHandleWidth(3);
    WinXPBar = new TWinXPBar(nsCenter);

    pnlMain = new QWidget(nsCenter);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto *right = new QVBoxLayout(pnlMain);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    EmbeddedFormPanel = new TEmbeddedFormPanel(pnlMain);
    EmbeddedFormPanel->setObjectName(QStringLiteral("EmbeddedFormPanel"));
    EmbeddedFormPanel->setAttribute(Qt::WA_StyledBackground);
    // A blank page is the panel's first widget, so the stack shows nothing until a view is shown.
    auto *empty = new QWidget(EmbeddedFormPanel);
    empty->setObjectName(QStringLiteral("EmbeddedFormPanelEmpty"));
    EmbeddedFormPanel->addWidget(empty);
    right->addWidget(EmbeddedFormPanel, 1);
    BuildToolBar();
    right->addWidget(ToolBar);

    StatusBar = new QWidget(pnlMain);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    auto *status = new QHBoxLayout(StatusBar);
    status->setContentsMargins(4, 1, 4, 1);
    imgActive = new QLabel(StatusBar);
    imgActive->setObjectName(QStringLiteral("imgActive"));
    imgActive->setFixedSize(21, 21);
    gauConnetcions = new QProgressBar(StatusBar);
    gauConnetcions->setObjectName(QStringLiteral("gauConnetcions"));
    // The scale runs from 0 to 20, and SetConnectionCount caps the bar at the maximum. Its text is
    // set to the actual count.
    gauConnetcions->setRange(0, 20);
    gauConnetcions->setValue(0);
    gauConnetcions->setFormat(QStringLiteral("%v"));
    status->addWidget(imgActive);
    status->addWidget(gauConnetcions, 1);
    StatusBar->hide();
    right->addWidget(StatusBar);

    nsCenter->addWidget(WinXPBar);
    nsCenter->addWidget(pnlMain);
    nsCenter->setStretchFactor(1, 1);
    // The two widths add up to 1008, the window width set in the constructor; FitSideBar adjusts
    // them at the first show.
    nsCenter->setSizes({140, 868});
    setCentralWidget(nsCenter);

    // These menus and their named actions are only built here; no handler is connected to them in
    // this file.
    FMnuExportAll = new QMenu(this);
    FMnuExportAll->setObjectName(QStringLiteral("mnuExportAll"));
    FMnuExportAll->addAction(QStringLiteral("输出Excel文件"))->setObjectName(QStringLiteral("mnuExportExcel"));
    FMnuExportAll->addAction(QStringLiteral("输出CSV文件"))->setObjectName(QStringLiteral("mnuExportCsv"));
    FMnuCompute = new QMenu(this);
    FMnuCompute->setObjectName(QStringLiteral("mnuCompute"));
    FMnuCompute->addAction(QStringLiteral("全部统计"))->setObjectName(QStringLiteral("mnuComputeAll"));
    FMnuCompute->addAction(QStringLiteral("选择统计"))->setObjectName(QStringLiteral("mnuComputeSelect"));
}

void TfrmMain::BuildToolBar()
{
    ToolBar = new QWidget(pnlMain);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setAttribute(Qt::WA_StyledBackground);
    ToolBar->setFixedHeight(25);
    auto *bar = new QHBoxLayout(ToolBar);
    bar->setContentsMargins(4, 1, 4, 1);
    bar->setSpacing(4);
    auto label = [this, bar](const char *text) {
        auto *l = new QLabel(U(text), ToolBar);
        bar->addWidget(l);
    };
    label("端口");
    // The validator's range 1..65535 matches the one ReadServiceSettings applies. The box can
    // still be left empty or half typed, and BoxInteger then rejects the text, so the file keeps
    // its value.
    edtPort = new QLineEdit(QStringLiteral("80"), ToolBar);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    edtPort->setValidator(new QIntValidator(1, 65535, edtPort));
    edtPort->setFixedWidth(60);
    bar->addWidget(edtPort);
    label("超时");
    edtSessionTimeout = new QLineEdit(QStringLiteral("60"), ToolBar);
    edtSessionTimeout->setObjectName(QStringLiteral("edtSessionTimeout"));
    // The range 0..2880 matches MaxSessionTimeout.
    edtSessionTimeout->setValidator(new QIntValidator(0, 2880, edtSessionTimeout));
    edtSessionTimeout->setFixedWidth(50);
    bar->addWidget(edtSessionTimeout);
    label("模板");
    selTemplate = new QComboBox(ToolBar);
    selTemplate->setObjectName(QStringLiteral("selTemplate"));
    selTemplate->addItem(DefaultTemplate);
    selTemplate->model()->sort(0);
    selTemplate->setMinimumWidth(90);
    bar->addWidget(selTemplate);
    btnService = new QToolButton(ToolBar);
    btnService->setObjectName(QStringLiteral("btnService"));
    btnService->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // As the button's default action, acService gives the button its text, icon and trigger, so
    // SetServiceUI only needs to change the action.
    btnService->setDefaultAction(acService);
    bar->addWidget(btnService);
    bar->addStretch(1);
    // The tool bar stays hidden until ShowView is called with showToolBar true.
    ToolBar->hide();
}

void TfrmMain::BuildSideBar()
{
    for (const TGroupDef &g : kGroups) {
        TXPBarGroup *group = WinXPBar->AddGroup(U(g.Name), U(g.Caption));
        // Groups are kept by object name, so FGroups["BarPlugin"] and FGroups["BarStats"] can find
        // them later.
        FGroups[group->objectName()] = group;
        for (const TEntryDef &e : g.Entries)
            group->AddEntry(Action(U(e.Action)), U(e.Text));
    }
    // The plug-in group starts hidden.
    FGroups[QStringLiteral("BarPlugin")]->hide();
}

QAction *TfrmMain::Action(const QString &name) const
{
    const auto it = FActions.find(name);
    return it == FActions.end() ? nullptr : it->second;
}

// A view that was already made is returned from FViews. Before CreateViews runs, nothing is made
// and null is returned. After that, a name from kViews is made on first request, and an unknown
// name gives null.
QWidget *TfrmMain::View(const QString &name)
{
    if (const auto it = FViews.find(name); it != FViews.end())
        return it->second;
    if (!FViewsReady)
        return nullptr;
    for (size_t i = 0; i < std::size(kViews); ++i)
        if (name == QLatin1String(kViews[i].View))
            return CreateView(i);
    return nullptr;
}

QFileDialog *TfrmMain::OpenDialog()
{
    // Made on first use and then kept, like SaveDialog.
    if (!FOpenDialog) {
        FOpenDialog = NewBackupDialog(this, QStringLiteral("还原测验数据库"), "OpenDialog");
        FOpenDialog->setFileMode(QFileDialog::ExistingFile);
        FOpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    }
    return FOpenDialog;
}

QFileDialog *TfrmMain::SaveDialog()
{
    if (!FSaveDialog) {
        FSaveDialog = NewBackupDialog(this, QStringLiteral("备份测验数据库"), "SaveDialog");
        FSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
        // The default suffix adds ".bak" to a file name typed without one.
        FSaveDialog->setDefaultSuffix(QStringLiteral("bak"));
    }
    return FSaveDialog;
}

QIcon TfrmMain::Picture(int index) const
{
    if (index < 1 || index > int(FIconStreams.size()))   // none once the window closed
        return QIcon();
    // For example, Picture(3) loads ":/shell/icons/I3.png" into slot 2 and returns the cached copy
    // after that. Once closeEvent empties the vector, its size is 0 and every index gives an empty
    // icon.
    QIcon &icon = FIconStreams[size_t(index - 1)];
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/shell/icons/I%1.png").arg(index));
    return icon;
}

QSystemTrayIcon *TfrmMain::MakeTrayIcon()
{
    if (TrayIcon)
        return TrayIcon;
    TrayIcon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setToolTip(ApplicationTitle);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click acts. It restores and activates a minimised or hidden window, and
        // minimises a visible one; other activation reasons are ignored.
        if (reason != QSystemTrayIcon::Trigger)
            return;
        if (isMinimized() || !isVisible()) {
            showNormal();
            activateWindow();
        } else {
            showMinimized();
        }
    });
    return TrayIcon;
}

IPrompt &TfrmMain::Prompt() const { return *FPrompt; }

// Returns the path of the first spreadsheet program found, or an empty string when none is found.
QString TfrmMain::SpreadsheetProgram() const
{
    for (const QString &name : kSpreadsheetPrograms) {
        const QString program = FDesktop.FindProgram(name);
        if (!program.isEmpty())
            return program;
    }
    return QString();
}

bool TfrmMain::Create(const TShellEnvironment &overrides)
{
    // EndCreate runs only if BeginCreate succeeded.
    return BeginCreate(overrides) && EndCreate();
}

bool TfrmMain::BeginCreate(const TShellEnvironment &overrides)
{
    // A prompt passed in also replaces the window's own prompt, so the window and the data module
    // share it. A missing progress or input dialog is filled with the window's own, and Boxes is
    // always this window.
    TShellEnvironment env = overrides;
    if (env.Prompt)
        FPrompt = env.Prompt;
    env.Prompt = FPrompt;
    if (!env.Progress)
        env.Progress = FProgressDialog;
    env.Boxes = this;
    if (!env.Input)
        env.Input = FInputDialog;
    // The fixed date formats are set before the data module's setup begins.
    SetFixedDateFormats();
    return FDm.BeginSetup(env);
}

bool TfrmMain::EndCreate()
{
    if (!FDm.EndSetup())
        return false;
    gauConnetcions->setMaximum(20);
    return true;
}

void TfrmMain::CreateViews(const TViewFactory &factory)
{
    FFactory = factory;
    FViewsReady = true;
    // AtStart views are made in table order: frmGeneralStats, which the first show triggers, then
    // frmPlugin.
    for (size_t i = 0; i < std::size(kViews); ++i)
        if (kViews[i].AtStart)
            CreateView(i);
}

QWidget *TfrmMain::CreateView(size_t index)
{
    const TViewDef &v = kViews[index];
    const QString name = U(v.View);
    // With no factory, or when the factory returns no view, a placeholder with the table's caption
    // and picture is used.
    TCreatedView created = FFactory ? FFactory(name, EmbeddedFormPanel) : TCreatedView();
    if (!created.View)
        created.View = new TPlaceholderView(name, U(v.Caption), Picture(v.Picture), EmbeddedFormPanel);
    QWidget *view = created.View;
    // The object name is forced to the table name, so lookups by name always match the view.
    view->setObjectName(name);
    // For a TEmbeddedView, each hook the factory left empty is filled from the view's virtual
    // method. Other widget types keep only the hooks the factory gave.
    if (auto *embedded = qobject_cast<TEmbeddedView *>(view)) {
        TViewHooks &h = created.Hooks;
        if (!h.ExamName)
            h.ExamName = [embedded] { return embedded->ExamName(); };
        if (!h.BeforeShow)
            h.BeforeShow = [embedded](bool hasExam) { embedded->BeforeShow(hasExam); };
        if (!h.ClearView)
            h.ClearView = [embedded] { embedded->ClearView(); };
    }
    EmbeddedFormPanel->addWidget(view);
    FViews[name] = view;
    // The hooks are stored per view name; closeEvent runs every stored ClearView.
    FHooks[name] = created.Hooks;
    return view;
}

void TfrmMain::ShowView(const QString &caption, QWidget *view, bool showToolBar)
{
    // The title changes even when view is null; in that case the panel keeps its current page.
    setWindowTitle(FormatTitle(caption));
    if (view) {
        // A view made elsewhere is added to the panel the first time it is shown.
        if (EmbeddedFormPanel->indexOf(view) < 0)
            EmbeddedFormPanel->addWidget(view);
        EmbeddedFormPanel->setCurrentWidget(view);
    }
    ToolBar->setVisible(showToolBar);
}

void TfrmMain::RunViewAction(const TViewAction &entry)
{
    QWidget *view = View(entry.ViewName);
    QString caption = entry.Action->text();
    // Looking up with [] adds an empty hook set for a view that has none; then neither hook runs
    // and the caption stays the action text.
    const TViewHooks &hooks = FHooks[entry.ViewName];
    const QString exam = hooks.ExamName ? hooks.ExamName() : QString();
    if (hooks.BeforeShow)
        hooks.BeforeShow(!exam.trimmed().isEmpty());
    // The exam name is checked after trimming but appended as it is. For example, "Midterm" gives
    // "<action text> - Midterm".
    if (!exam.trimmed().isEmpty())
        caption += QStringLiteral(" - ") + exam;
    ShowView(caption, view, entry.ToolBar);
}

QAction *TfrmMain::AddPluginAction(int n, const QString &caption, const QIcon &icon)
{
    // For example, n = 3 gives "ac_Plugin3". The status tip keeps n so that PluginExecute can read
    // it back.
    const QByteArray name = "ac_Plugin" + QByteArray::number(n);
    QAction *a = NewAction(name.constData(), caption, "Plugin");
    a->setIcon(icon);
    a->setStatusTip(QString::number(n));
    connect(a, &QAction::triggered, this, [this, a] { PluginExecute(a); });
    FGroups[QStringLiteral("BarPlugin")]->AddEntry(a);
    return a;
}

void TfrmMain::PluginExecute(QAction *action)
{
    // The frmPlugin view is shown without the tool bar, and then the plug-in's Opened hook gets
    // the number taken from the status tip.
    ShowView(action->text(), View(QStringLiteral("frmPlugin")), false);
    if (FPluginHooks.Opened)
        FPluginHooks.Opened(action->statusTip().toInt());
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormShow runs once, on the first show only.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfrmMain::PlaceOverWorkArea()
{
    QScreen *screen = this->screen();
    if (!screen)
        return;
    // Without a native window handle, the frame margins count as zero.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    setGeometry(WindowInWorkArea(screen->availableGeometry(), frame));
    // A window manager tells the frame only once the window is mapped; maximised, it fits the frame
    // into the work area itself.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::FitSideBar()
{
    // At least the design width; wider where an entry's text needs it.
    const int side = std::max(140, WinXPBar->WidthForTexts());
    int total = 0;
    for (int size : nsCenter->sizes())
        total += size;
    if (total <= side)
        total = width();
    nsCenter->setSizes({side, std::max(1, total - side)});
}

void TfrmMain::FormShow()
{
    PlaceOverWorkArea();
    // Plug-ins load before FitSideBar, so any side-bar entries they add count when the width is
    // fitted.
    if (FPluginHooks.Load)
        FPluginHooks.Load();
    FitSideBar();
    // Triggering the action goes through RunViewAction, so the first view gets its hooks and
    // caption the same way a click would.
    if (QAction *general = Action(QStringLiteral("ac_GeneralStats")))
        general->trigger();
    if (QWidget *view = EmbeddedFormPanel->currentWidget())
        view->setFocus();
    WinXPBar->OpenGroup(FGroups[QStringLiteral("BarStats")]);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // A second close event returns at once, so the shutdown steps run only once.
    if (FClosed)
        return;
    FClosed = true;
    // Pending events are handled before the views are cleared.
    QCoreApplication::processEvents();
    for (const auto &[name, hooks] : FHooks)
        if (hooks.ClearView)
            hooks.ClearView();
    // After this, Picture returns empty icons.
    FIconStreams.clear();
    // A null button means only the wait cursor is shown for the rest of the close.
    TBusyGuard busy(nullptr);
    // The settings first: a plug-in's Finalize runs inside this process and may end it.
    FDm.SaveSettings();
    if (FPluginHooks.Unload)
        FPluginHooks.Unload();
    FDm.Shutdown(false);
}

void TfrmMain::SetServiceUI(bool stopped)
{
    edtPort->setEnabled(stopped);
    edtSessionTimeout->setEnabled(stopped);
    selTemplate->setEnabled(stopped);
    if (stopped) {
        imgActive->setPixmap(QIcon(QStringLiteral(":/shell/icons/stopped.png")).pixmap(21, 21));
        imgActive->setToolTip(QStringLiteral("已断开"));
        acService->setText(QStringLiteral("开始服务"));
        acService->setIcon(QIcon(QStringLiteral(":/shell/icons/start.png")));
    } else {
        imgActive->setPixmap(QIcon(QStringLiteral(":/shell/icons/running.png")).pixmap(21, 21));
        const QStringList bindings = FDm.WebServer() ? FDm.WebServer()->Bindings() : QStringList();
        imgActive->setToolTip(bindings.join(QStringLiteral(" ; ")));
        acService->setText(QStringLiteral("停止服务"));
        acService->setIcon(QIcon(QStringLiteral(":/shell/icons/stop.png")));
    }
    // repaint draws the icon at once rather than at the next event-loop pass.
    imgActive->repaint();
    btnService->setDefaultAction(acService);
    // The tray icon is there exactly while the service runs.
    if (!stopped)
        MakeTrayIcon()->setVisible(true);
    else if (TrayIcon)
        TrayIcon->setVisible(false);
}

void TfrmMain::ServiceExecute()
{
    // The button is disabled and the wait cursor shown until ToggleService returns; the guard
    // restores both on return, even when an exception escapes.
    TBusyGuard busy(btnService);
    FDm.ToggleService();
}

void TfrmMain::WebsiteExecute()
{
    // The port is taken from the box text, and an unparsable text gives 0. If the user agrees to
    // start the service, acService starts it before the URL opens; the URL opens without checking
    // that the start worked.
    const QUrl url(QStringLiteral("http://") + LocalIP + QLatin1Char(':') + QString::number(edtPort->text().trimmed().toInt()));
    IWebService *server = FDm.WebServer();
    if (!server || !server->IsActive()) {
        if (!FPrompt->ConfirmYesNo(QStringLiteral("Fenwick成绩统计服务器已停止，是否启动？")))
            return;
        acService->trigger();
    }
    FDesktop.OpenUrl(url);
}

void TfrmMain::HelpExecute()
{
    const QString name = QString::fromUtf16(ManualFileName);
    // AppFolder is used as a plain prefix, with no separator added before the file name.
    const QString manual = AppFolder + name;
    if (QFileInfo::exists(manual))
        FDesktop.OpenUrl(QUrl::fromLocalFile(manual));
    else
        FPrompt->Warning(QStringLiteral("找不到使用手册“%1”：%2。\n请重新安装本程序。")
                             .arg(QDir::toNativeSeparators(manual), SystemErrorText(ENOENT)));
}

void TfrmMain::RunTool(const QStringList &candidates, const QStringList &arguments, const QString &missing)
{
    for (const QString &name : candidates) {
        const QString program = FDesktop.FindProgram(name);
        if (program.isEmpty())
            continue;
        // Only the first program found is tried. If it fails to start, the failure is logged and
        // no other candidate is tried.
        if (!FDesktop.StartProgram(program, arguments))
            WriteToLog(QStringLiteral("Cannot start %1").arg(program));
        return;
    }
    FPrompt->Warning(missing);
}

void TfrmMain::AboutExecute()
{
    // The dialog is built on the stack, runs modally, and is freed when the method returns.
    TfrmAbout about(this);
    about.exec();
}

QString TfrmMain::PortText() const { return edtPort->text(); }
void TfrmMain::SetPortText(const QString &text) { edtPort->setText(text); }
QString TfrmMain::SessionTimeoutText() const { return edtSessionTimeout->text(); }
void TfrmMain::SetSessionTimeout(int minutes) { edtSessionTimeout->setText(QString::number(minutes)); }
QString TfrmMain::TemplateText() const { return selTemplate->currentText(); }

void TfrmMain::SelectTemplate(const QString &name)
{
    // The match is exact and case-sensitive, and a name not in the list leaves the current
    // selection.
    const int index = selTemplate->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        selTemplate->setCurrentIndex(index);
}

void TfrmMain::SetConnectionCount(int count)
{
    // More open connections than the scale holds fill it; the text gives the number.
    gauConnetcions->setValue(std::min(count, gauConnetcions->maximum()));
    // For example, 25 connections against a maximum of 20 fill the bar, and its text reads "25".
    gauConnetcions->setFormat(QString::number(count));
}

} // namespace fw
