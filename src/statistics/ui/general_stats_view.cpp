/*
 * The general statistics view shows either the editable data sheet FSheet or one read-only result
 * sheet per class entry in its grid, and tcInfo chooses which: tab 0 is the data source and tab
 * e+1 is entry e. Editing hands FSheet to FEditor and then marks the data ready. Computing parses
 * FSheet into a new TExam, computes it, builds FResultSheets and the tabs, and publishes the exam
 * through SetCurrentExam. A tab change calls ShowSheet, which replaces FModel and FDelegate, and
 * fills the result panel below the splitter. A subject tab fills the summary and the chart, and a
 * section tab lists its members in MemoRM and on the clipboard. Clearing, editing, errors and
 * closing drop FExam, FResultSheets and the tabs together.
 */
#include "statistics/ui/general_stats_view.h"

#include "foundation/number_format.h"
#include "foundation/scope_exit.h"
#include "foundation/ui/background_frame.h"
#include "foundation/ui/color_convert.h"
#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/sheet_look.h"
#include "sheet/ui/sheet_model.h"
#include "sheet/ui/table_editor.h"
#include "statistics/general_stats_summary.h"
#include "statistics/report_kit.h"
#include "statistics/teacher_setup.h"
#include "statistics/ui/section_chart.h"
#include "statistics/ui/select_stats.h"

#include <QAction>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace fw {

namespace {

// Emitted by clear, edit and test load. After a computation it is followed by " - " and the exam
// name.
const QString kViewCaption = QStringLiteral("常规统计项与图表");

void SetClipboardText(const QString &text)
{
    if (QClipboard *clip = QGuiApplication::clipboard())
        clip->setText(text);
}

void ClearClipboard()
{
    if (QClipboard *clip = QGuiApplication::clipboard())
        clip->clear();
}

// The report actions that stay disabled until another part of the program provides them.
const char *const kReportActions[] = {"ac_SubjectStats", "ac_StudentStats", "ac_MultiClass", "ac_ExportAll"};

} // namespace

// FEditor opens the editor over the window's current geometry, and FBusy enables or disables the
// whole window. The view starts on the data sheet, not editable, with the result panel hidden at
// height 0.
TfrmGeneralStats::TfrmGeneralStats(IPrompt &prompt, IProgress &progress, QWidget *parent)
    : QWidget(parent), FPrompt(prompt), FProgress(progress)
{
    setObjectName(QStringLiteral("frmGeneralStats"));
    setWindowTitle(QStringLiteral("常规统计"));
    FSheet.SetName(QStringLiteral("Sheet"));
    FSheet.SetTitle(QStringLiteral("成绩表格"));
    FSheet.SetTitleColor(TitleCellColor);
    FSheet.SetColWidth(-1, 28);
    FSheet.SetDefaultColWidth(55);

    FEditor = [this](TSheet &sheet) {
        const QRect r = window()->geometry();
        EditSheet(&sheet, r.left(), r.top(), r.width(), r.height());
    };
    FBusy = [this](bool enabled) { window()->setEnabled(enabled); };

    // The controls lie over the background frame, which shows where no sheet does.
    QVBoxLayout *layout = LayOverBackground(this, FBackground);
    BuildToolBar();
    layout->addWidget(FToolBar);

    FSplitter = new QSplitter(Qt::Vertical, this);
    FSplitter->setObjectName(QStringLiteral("nsResult"));
    // Opaque: wherever its handle is, the view's picture never shows between the grid and the panel.
    FSplitter->setAutoFillBackground(true);
    auto *gridBox = new QWidget(FSplitter);
    auto *gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    FGrid = new QTableView(gridBox);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    gridLayout->addWidget(FGrid, 1);
    tcInfo = new QTabBar(gridBox);
    tcInfo->setObjectName(QStringLiteral("tcInfo"));
    tcInfo->setShape(QTabBar::RoundedSouth);
    tcInfo->setExpanding(false);
    tcInfo->hide();
    gridLayout->addWidget(tcInfo);
    connect(tcInfo, &QTabBar::currentChanged, this, &TfrmGeneralStats::tcInfoChange);
    FSplitter->addWidget(gridBox);
    BuildResultPanel();
    FSplitter->addWidget(FResultPanel);
    // The grid pane cannot be collapsed; only the result panel can shrink to nothing.
    FSplitter->setCollapsible(0, false);
    layout->addWidget(FSplitter, 1);
    layout->addStretch(0);

    ShowSheet(&FSheet);
    SetGridEditable(false);
    SetResultPanelHeight(0);
}

// The model is detached before it is deleted, so the view holds no deleted model. The current exam
// is cleared only while it is still this view's exam.
TfrmGeneralStats::~TfrmGeneralStats()
{
    FGrid->setModel(nullptr);
    delete FModel;
    delete FDelegate;
    if (FExam && CurrentExam() == FExam)
        SetCurrentExam(nullptr);
}

// Actions are registered under their object name. Action returns null for an unknown name, and
// many callers dereference it directly, so they must use names registered here.
QAction *TfrmGeneralStats::NewAction(const char *name, const QString &caption)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    FActions[action->objectName()] = action;
    return action;
}

QAction *TfrmGeneralStats::Action(const QString &name) const
{
    const auto it = FActions.find(name);
    return it == FActions.end() ? nullptr : it->second;
}

// Compute and ExportAll get drop-down menus. ac_AdminTest, ac_SubjectStats and ac_MultiClass get
// no handler here; SetActionHandler provides them.
void TfrmGeneralStats::BuildToolBar()
{
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    QAction *compute = NewAction("ac_Compute", QStringLiteral("开始统计"));
    FComputeMenu = new QMenu(this);
    FComputeMenu->setObjectName(QStringLiteral("mnuCompute"));
    QAction *all = FComputeMenu->addAction(QStringLiteral("全部统计"));
    all->setObjectName(QStringLiteral("mnuComputeAll"));
    QAction *select = FComputeMenu->addAction(QStringLiteral("选择统计"));
    select->setObjectName(QStringLiteral("mnuComputeSelect"));
    connect(all, &QAction::triggered, this, &TfrmGeneralStats::ComputeAll);
    connect(select, &QAction::triggered, this, &TfrmGeneralStats::ComputeSelected);
    connect(compute, &QAction::triggered, this, &TfrmGeneralStats::ac_ComputeExecute);
    FToolBar->addAction(compute);
    AttachMenu(compute, FComputeMenu);

    QAction *admin = NewAction("ac_AdminTest", QStringLiteral("测验管理"));
    FToolBar->addAction(admin);
    QAction *edit = NewAction("ac_Edit", QStringLiteral("数据编辑"));
    connect(edit, &QAction::triggered, this, &TfrmGeneralStats::ac_EditExecute);
    FToolBar->addAction(edit);
    QAction *student = NewAction("ac_StudentStats", QStringLiteral("学生报表"));
    connect(student, &QAction::triggered, this, &TfrmGeneralStats::StudentStatsExecute);
    FToolBar->addAction(student);
    FToolBar->addAction(NewAction("ac_SubjectStats", QStringLiteral("学科报表")));
    FToolBar->addAction(NewAction("ac_MultiClass", QStringLiteral("综合报表")));
    QAction *clear = NewAction("ac_Clear", QStringLiteral("清除表格"));
    connect(clear, &QAction::triggered, this, &TfrmGeneralStats::ac_ClearExecute);
    FToolBar->addAction(clear);

    QAction *exportAll = NewAction("ac_ExportAll", QStringLiteral("一键输出"));
    FExportMenu = new QMenu(this);
    FExportMenu->setObjectName(QStringLiteral("mnuExportAll"));
    FExportMenu->addAction(QStringLiteral("输出Excel文件"))->setObjectName(QStringLiteral("mnuExportExcel"));
    FExportMenu->addAction(QStringLiteral("输出CSV文件"))->setObjectName(QStringLiteral("mnuExportCsv"));
    connect(exportAll, &QAction::triggered, this, &TfrmGeneralStats::ac_ExportAllExecute);
    ConnectExportMenu(FExportMenu);
    FToolBar->addAction(exportAll);
    AttachMenu(exportAll, FExportMenu);
    FToolBar->addSeparator();

    txtSearch = new QLineEdit(FToolBar);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setFixedWidth(120);
    connect(txtSearch, &QLineEdit::textChanged, this, &TfrmGeneralStats::txtSearchChange);
    FToolBar->addWidget(txtSearch);
    QAction *clearText = NewAction("ac_ClearText", QStringLiteral("×"));
    clearText->setToolTip(QStringLiteral("清除文本"));
    connect(clearText, &QAction::triggered, txtSearch, &QLineEdit::clear);
    FToolBar->addAction(clearText);

    // At creation only the edit can run; the archive waits for its window.
    for (auto &[name, action] : FActions)
        action->setEnabled(name == QStringLiteral("ac_Edit"));
    txtSearch->setEnabled(false);
}

void TfrmGeneralStats::BuildResultPanel()
{
    FResultPanel = new QWidget(FSplitter);
    FResultPanel->setObjectName(QStringLiteral("ResultPanel"));
    auto *panel = new QVBoxLayout(FResultPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    tcScoreStats = new QTabBar(FResultPanel);
    tcScoreStats->setObjectName(QStringLiteral("tcScoreStats"));
    tcScoreStats->setExpanding(false);
    connect(tcScoreStats, &QTabBar::currentChanged, this, &TfrmGeneralStats::ShowSubjectSummary);
    panel->addWidget(tcScoreStats);

    auto *row = new QHBoxLayout();
    row->setSpacing(2);
    // There are 12 rows, and only rows below ScoreStatsLabels.size() get items. ShowSubjectSummary
    // writes into item(r, 1), so it relies on those items.
    sgScoreStats = new QTableWidget(12, 2, FResultPanel);
    sgScoreStats->setObjectName(QStringLiteral("sgScoreStats"));
    sgScoreStats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgScoreStats->horizontalHeader()->hide();
    sgScoreStats->verticalHeader()->hide();
    sgScoreStats->verticalHeader()->setDefaultSectionSize(20);
    sgScoreStats->setColumnWidth(0, 80);
    sgScoreStats->setColumnWidth(1, 90);
    // The fixed width is the two column widths plus 4 for the frame.
    sgScoreStats->setFixedWidth(80 + 90 + 4);
    for (int r = 0; r < ScoreStatsLabels.size(); ++r) {
        sgScoreStats->setItem(r, 0, new QTableWidgetItem(ScoreStatsLabels[r]));
        sgScoreStats->setItem(r, 1, new QTableWidgetItem());
    }
    row->addWidget(sgScoreStats);

    ChartScoreStats = new TScoreChartView(FResultPanel);
    connect(ChartScoreStats, &TScoreChartView::DoubleClicked, this, &TfrmGeneralStats::ToggleChart);
    row->addWidget(ChartScoreStats, 1);

    tcFSD = new QTabBar(FResultPanel);
    tcFSD->setObjectName(QStringLiteral("tcFSD"));
    tcFSD->setShape(QTabBar::RoundedWest);
    tcFSD->setExpanding(false);
    tcFSD->setFixedWidth(60);
    tcFSD->setUsesScrollButtons(true);
    tcFSD->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    connect(tcFSD, &QTabBar::currentChanged, this, &TfrmGeneralStats::ShowSection);
    row->addWidget(tcFSD);
    MemoRM = new QPlainTextEdit(FResultPanel);
    MemoRM->setObjectName(QStringLiteral("MemoRM"));
    MemoRM->setReadOnly(true);
    MemoRM->setFixedWidth(260);
    row->addWidget(MemoRM);
    panel->addLayout(row, 1);
}

// Each name is connected once. A later call replaces the stored handler, and the single connection
// looks the handler up each time the action fires. An unknown name is ignored. Only ac_AdminTest
// is enabled at once; the others wait for SetReportActionsEnabled.
void TfrmGeneralStats::SetActionHandler(const QString &actionName, std::function<void()> handler)
{
    QAction *action = Action(actionName);
    if (!action)
        return;
    const bool connected = FHandlers.count(actionName) > 0;
    FHandlers[actionName] = std::move(handler);
    if (!connected) {
        connect(action, &QAction::triggered, this, [this, actionName] {
            const auto it = FHandlers.find(actionName);
            if (it != FHandlers.end() && it->second)
                it->second();
        });
    }
    if (actionName == QStringLiteral("ac_AdminTest"))
        action->setEnabled(true);
}

void TfrmGeneralStats::AttachMenu(QAction *action, QMenu *menu)
{
    // The menu drops from the action's button; it is not the action's own menu, which would take
    // the enabled state of the menu widget (a window's re-enabling would re-enable the action).
    if (auto *button = qobject_cast<QToolButton *>(FToolBar->widgetForAction(action))) {
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

// Null when the action has no tool button.
QMenu *TfrmGeneralStats::ButtonMenu(const QString &actionName) const
{
    auto *button = qobject_cast<QToolButton *>(FToolBar->widgetForAction(Action(actionName)));
    return button ? button->menu() : nullptr;
}

// A null menu or the current one is ignored. The new menu's entries are connected by object name,
// and the old menu keeps its connections.
void TfrmGeneralStats::UseComputeMenu(QMenu *menu)
{
    if (!menu || menu == FComputeMenu)
        return;
    if (auto *all = menu->findChild<QAction *>(QStringLiteral("mnuComputeAll")))
        connect(all, &QAction::triggered, this, &TfrmGeneralStats::ComputeAll);
    if (auto *select = menu->findChild<QAction *>(QStringLiteral("mnuComputeSelect")))
        connect(select, &QAction::triggered, this, &TfrmGeneralStats::ComputeSelected);
    AttachMenu(Action(QStringLiteral("ac_Compute")), menu);
    FComputeMenu = menu;
}

void TfrmGeneralStats::UseExportMenu(QMenu *menu)
{
    if (!menu || menu == FExportMenu)
        return;
    ConnectExportMenu(menu);
    AttachMenu(Action(QStringLiteral("ac_ExportAll")), menu);
    FExportMenu = menu;
}

void TfrmGeneralStats::SetStudentReport(TStudentReport report)
{
    FStudentReport = std::move(report);
}

// Each report action is enabled only when enabled is true and it has been provided:
// ac_StudentStats by FStudentReport, ac_ExportAll by FExportReady, the rest by a registered
// handler. The export menu entries follow ac_ExportAll, and the search box and its clear button
// follow enabled alone.
void TfrmGeneralStats::SetReportActionsEnabled(bool enabled)
{
    for (const char *name : kReportActions) {
        const QString n = QString::fromLatin1(name);
        const bool provided = n == QStringLiteral("ac_StudentStats") ? bool(FStudentReport)
                              : n == QStringLiteral("ac_ExportAll")  ? FExportReady
                                                                     : FHandlers.count(n) > 0;
        Action(n)->setEnabled(enabled && provided);
    }
    if (FExportMenu)
        for (QAction *entry : FExportMenu->actions())
            entry->setEnabled(Action(QStringLiteral("ac_ExportAll"))->isEnabled());
    txtSearch->setEnabled(enabled);
    Action(QStringLiteral("ac_ClearText"))->setEnabled(enabled);
}

// Null for any index outside FResultSheets.
const TSheet *TfrmGeneralStats::ResultSheet(int index) const
{
    return index >= 0 && index < int(FResultSheets.size()) ? FResultSheets[std::size_t(index)].get() : nullptr;
}

// The tab index minus one, because tab 0 is the data source. For example, tab 2 gives entry 1.
// With no exam, or on tab 0, the result is -1.
int TfrmGeneralStats::ShownEntry() const
{
    return FExam && tcInfo->currentIndex() >= 1 ? tcInfo->currentIndex() - 1 : -1;
}

int TfrmGeneralStats::ShownSubject() const
{
    return tcScoreStats->currentIndex();
}

// The splitter's second size is the result panel's height.
int TfrmGeneralStats::ResultPanelHeightNow() const
{
    const QList<int> sizes = FSplitter->sizes();
    return sizes.size() > 1 ? sizes[1] : 0;
}

// Before the first layout the sizes can add up to 0; then the splitter height, or height + 100,
// stands in for the total. The grid keeps at least 1 pixel. For example, a total of 600 and a
// height of 200 give {400, 200]. A height of 0 also hides the panel.
void TfrmGeneralStats::SetResultPanelHeight(int height)
{
    const QList<int> sizes = FSplitter->sizes();
    int total = 0;
    for (int s : sizes)
        total += s;
    if (total <= 0)
        total = std::max(FSplitter->height(), height + 100);
    FResultPanel->setVisible(height > 0);
    FSplitter->setSizes({std::max(total - height, 1), height});
}

// ---- the grid

void TfrmGeneralStats::ShowSheet(TSheet *sheet)
{
    // The new model and delegate are installed before the old ones are deleted, so the view never
    // points at deleted objects. Editability is applied again because it depends on which sheet
    // FShown is.
    TSheetModel *oldModel = FModel;
    TSheetDelegate *oldDelegate = FDelegate;
    FShown = sheet;
    FModel = new TSheetModel(sheet, FGrid);
    FDelegate = new TSheetDelegate(sheet, FGrid);
    FGrid->setModel(FModel);
    FGrid->setItemDelegate(FDelegate);
    delete oldModel;
    delete oldDelegate;
    ApplySheetLayout(FGrid, *sheet);
    SetGridEditable(FGridEditable);
    ShowGridArea();
}

// For a sheet whose content changed in place: the model is reset and the layout applied again.
void TfrmGeneralStats::RefreshGrid()
{
    FModel->Reset();
    ApplySheetLayout(FGrid, *FShown);
    ShowGridArea();
}

// With tcInfo hidden and an empty sheet, the whole splitter is hidden and only the background
// frame shows.
void TfrmGeneralStats::ShowGridArea()
{
    FSplitter->setVisible(!tcInfo->isHidden() || FShown->RowCount() > 0 || FShown->ColCount() > 0);
}

void TfrmGeneralStats::EndEdit()
{
    // Moving the current cell commits and closes an open editor.
    const QModelIndex current = FGrid->currentIndex();
    if (!current.isValid())
        return;
    FGrid->setCurrentIndex(QModelIndex());
    FGrid->setCurrentIndex(current);
}

// The flag is stored even while a result sheet is shown, and FSheet's read-only state follows it.
// Edit triggers are set only when the data sheet is the one shown.
void TfrmGeneralStats::SetGridEditable(bool editable)
{
    FGridEditable = editable;
    const bool canEdit = editable && FShown == &FSheet;
    FSheet.SetReadOnly(!editable);
    FGrid->setEditTriggers(canEdit ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                         | QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
}

void TfrmGeneralStats::ScrollHome()
{
    FGrid->scrollToTop();
    FGrid->horizontalScrollBar()->setValue(0);
}

// The open cell editor is committed before the window is disabled or re-enabled.
void TfrmGeneralStats::SetBusy(bool enabled)
{
    EndEdit();
    if (FBusy)
        FBusy(enabled);
}

// ---- edit, clear, reset

void TfrmGeneralStats::RemoveTabs()
{
    // Blocked so that removing tabs does not run tcInfoChange.
    const QSignalBlocker block(tcInfo);
    while (tcInfo->count() > 0)
        tcInfo->removeTab(0);
}

// The exam is moved out first so that its teacher matrix can still be read after FExam and the
// current exam are cleared. With no exam, the matrix is emptied instead.
void TfrmGeneralStats::ResetResults()
{
    EndEdit();
    ShowSheet(&FSheet);
    const std::shared_ptr<TExam> discarded = std::move(FExam);
    FExam.reset();
    SetCurrentExam(nullptr);
    FResultSheets.clear();
    RemoveTabs();
    ClassSelectionChanged = 0;
    SexFilter = 0;
    // The teachers of the discarded exam go to the next computation of the same sheet.
    if (discarded)
        FTeachers = TeacherMatrixOf(*discarded);
    else
        FTeachers.Clear();
    emit ExamDiscarded();
}

// ResetResults keeps the discarded exam's teachers, and the Clear that follows drops them, because
// the data sheet is emptied too. The column widths are set again after FSheet.Clear. The search
// box is cleared without firing txtSearchChange.
void TfrmGeneralStats::ac_ClearExecute()
{
    emit CaptionChanged(kViewCaption);
    tcInfo->hide();
    SetResultPanelHeight(0);
    Action(QStringLiteral("ac_Compute"))->setEnabled(false);
    Action(QStringLiteral("ac_Clear"))->setEnabled(false);
    SetReportActionsEnabled(false);
    ResetResults();
    FTeachers.Clear();
    ScrollHome();
    FSheet.Clear();
    FSheet.SetDefaultColWidth(55);
    FSheet.SetColWidth(-1, 28);
    {
        const QSignalBlocker block(txtSearch);
        txtSearch->clear();
    }
    RefreshGrid();
}

// For a newly loaded test: the data sheet becomes editable and the data is marked ready.
void TfrmGeneralStats::TestLoaded()
{
    emit CaptionChanged(kViewCaption);
    SetGridEditable(true);
    ScrollHome();
    ShowDataReady();
    RefreshGrid();
}

// Shows the tabs, hides the panel, enables compute and clear, and keeps the report actions off
// until a result tab is shown.
void TfrmGeneralStats::ShowDataReady()
{
    tcInfo->show();
    SetResultPanelHeight(0);
    Action(QStringLiteral("ac_Compute"))->setEnabled(true);
    Action(QStringLiteral("ac_Clear"))->setEnabled(true);
    SetReportActionsEnabled(false);
    const QSignalBlocker block(txtSearch);
    txtSearch->clear();
}

// When a result tab is shown, the editor gets a copy of that result and the results stay.
// Otherwise the results are discarded and FSheet itself is edited. Row 0 gets white borders only
// when the sheet has more than one row, and the title is taken from cell (0,0).
void TfrmGeneralStats::ac_EditExecute()
{
    if (tcInfo->count() > 0 && tcInfo->currentIndex() >= 1) {
        EditResultCopy(tcInfo->currentIndex() - 1);
        return;
    }
    emit CaptionChanged(kViewCaption);
    ResetResults();
    SetGridEditable(true);
    ScrollHome();
    if (FSheet.RowCount() > 1 && FSheet.ColCount() > 0)
        FSheet.SetBorders({0, 0, FSheet.ColCount() - 1, 0}, TBorderSet::All, {TLineStyle::Thin, clWhite});
    const QString name = SheetCellText(FSheet, 0, 0).trimmed();
    FSheet.SetTitle(name.isEmpty() ? QStringLiteral("数据源") : name + QStringLiteral("-数据源"));

    FEditor(FSheet);

    // Rows and columns left blank at the end are not part of the score sheet.
    FSheet.TrimEmpty();
    if (FSheet.ColCount() >= 1 && FSheet.RowCount() >= 1) {
        // When cell (0,0) is blank after editing, the first non-blank text further along row 0
        // moves into it before row 0 is merged across all columns.
        if (SheetCellText(FSheet, 0, 0).trimmed().isEmpty()) {
            for (int c = 1; c < FSheet.ColCount(); ++c) {
                const QString text = SheetCellText(FSheet, c, 0).trimmed();
                if (!text.isEmpty()) {
                    FSheet.SetText(0, 0, text);
                    break;
                }
            }
        }
        FSheet.Merge({0, 0, FSheet.ColCount() - 1, 0});
        // The sheet counts as ready only when a cell is left after trimming. Each edit resets the
        // pending ID to 0 and the pending date to now.
        PendingExamId = 0;
        PendingExamDate = QDateTime::currentDateTime();
        ShowDataReady();
    }
    RefreshGrid();
}

// The copy gets two new rows on top: the exam name merged in row 0, and the result's column titles
// in row 1 with the title-row cells cleared. The copy is local, so nothing changed in the editor
// returns to the result sheet.
void TfrmGeneralStats::EditResultCopy(int entry)
{
    const TSheet *result = ResultSheet(entry);
    if (!result)
        return;
    TSheet temp = *result;
    const QString examName = SheetCellText(FSheet, 0, 0).trimmed();
    temp.SetName(QStringLiteral("TempSheet"));
    temp.SetTitle(examName + QLatin1Char('-') + tcInfo->tabText(entry + 1) + QStringLiteral("-成绩统计表"));
    temp.InsertRows(0, 2);
    const int cols = temp.ColCount();
    for (int c = 0; c < cols; ++c) {
        temp.SetText(c, 1, result->ColTitle(c));
        temp.ClearCell(c, -1);
    }
    temp.SetText(0, 0, examName);
    temp.Merge({0, 0, cols - 1, 0});
    temp.SetBorders({0, 0, cols - 1, 0}, TBorderSet::All, {TLineStyle::Thin, clWhite});
    temp.SetBorders({0, 1, cols - 1, 1}, TBorderSet::All, {TLineStyle::Thin, clSilver});
    temp.SetFill({0, 1, cols - 1, 1}, kHeaderFill);
    temp.SetReadOnly(false);
    FEditor(temp);
}

// ---- the compute run

void TfrmGeneralStats::ComputeAll()
{
    ComputeMode = 0;
    ac_ComputeExecute();
}

void TfrmGeneralStats::ComputeSelected()
{
    ComputeMode = 1;
    ac_ComputeExecute();
}

// Runs only while compute is enabled. The scope exit always re-enables edit and clear. Compute
// itself is re-enabled only after a parse failure or an exception, so after a successful run it
// stays off until the data is marked ready again. A parse failure refreshes the grid to show the
// cells that were marked.
void TfrmGeneralStats::ac_ComputeExecute()
{
    QAction *compute = Action(QStringLiteral("ac_Compute"));
    QAction *edit = Action(QStringLiteral("ac_Edit"));
    QAction *clear = Action(QStringLiteral("ac_Clear"));
    if (!compute->isEnabled())
        return;
    auto exam = std::make_shared<TExam>();
    compute->setEnabled(false);
    edit->setEnabled(false);
    clear->setEnabled(false);
    const TScopeExit enableAgain([&] {
        edit->setEnabled(true);
        clear->setEnabled(true);
    });
    EndEdit();

    const TSelectClasses select = [this](const TExamSelection &proposal, bool hasSex) {
        return RunSelectStats(FPrompt, proposal, hasSex, this);
    };
    if (!ParseDataSheet(FSheet, *exam, FPrompt, select, FTeachers)) {
        compute->setEnabled(true);
        RefreshGrid();   // the red cells
        return;
    }
    try {
        RunCompute(exam);
    } catch (const std::exception &e) {
        // The half-built exam goes; the sheet stays for another try.
        const QSignalBlocker block(tcInfo);
        ShowSheet(&FSheet);
        FResultSheets.clear();
        RemoveTabs();
        FExam.reset();
        SetResultPanelHeight(0);
        compute->setEnabled(true);
        FPrompt.Error(QStringLiteral("统计失败：") + QString::fromUtf8(e.what()));
    }
}

// A single class gives one entry and 2 progress steps; otherwise there is one entry per class plus
// one final step. For example, 3 classes give 4 steps. The sheets are collected in a local vector
// and stored only after all of them are built, so a throw leaves FResultSheets empty.
void TfrmGeneralStats::RunCompute(const std::shared_ptr<TExam> &exam)
{
    SetBusy(false);
    const TScopeExit notBusy([this] {
        FProgress.Finish();
        SetBusy(true);
    });
    const bool oneClass = exam->ClassCount == 1;
    const int entries = oneClass ? 1 : int(exam->Classes.size());
    FProgress.Start(QString(), oneClass ? 2 : entries + 1);

    SetGridEditable(false);
    const QSignalBlocker block(tcInfo);
    ShowSheet(&FSheet);
    RemoveTabs();
    FResultSheets.clear();

    // Every entry and the rank sections (a large exam on several threads), then the tables.
    exam->Compute();
    std::vector<std::unique_ptr<TSheet>> sheets;
    for (int e = 0; e < entries; ++e) {
        const TGeneralStats &stats = exam->Classes[std::size_t(e)].Stats;
        auto sheet = std::make_unique<TSheet>();
        // The exam's second header entry is passed when there is one; otherwise an empty list is
        // passed.
        FillScoreTable(*sheet, stats, exam->Header.size() > 1 ? exam->Header[1] : QStringList(), true, &FSheet);
        // The sheets are named Sheet0, Sheet1 and so on, by entry.
        sheet->SetName(QStringLiteral("Sheet") + FormatFloat(QStringLiteral("0"), e));
        WidenColumnsToText(*sheet, FGrid->horizontalHeader()->font());
        sheet->SetReadOnly(true);
        sheets.push_back(std::move(sheet));
        FProgress.Step();
    }
    FProgress.SetCaption(QString());
    FProgress.Step();

    FResultSheets = std::move(sheets);
    tcInfo->addTab(QStringLiteral("数据源"));
    for (int e = 0; e < entries; ++e)
        tcInfo->addTab(exam->Classes[std::size_t(e)].Name);
    // With tcInfo's signals blocked, tcInfoChange is called by hand for tab 1, the first entry.
    // The exam is published last, after the view shows it.
    FExam = exam;
    emit CaptionChanged(kViewCaption + QStringLiteral(" - ") + exam->Name);
    tcInfo->setCurrentIndex(1);
    tcInfoChange(1);
    SetCurrentExam(exam);
}

// ---- tabs, summary, chart, members

void TfrmGeneralStats::tcInfoChange(int index)
{
    {
        const QSignalBlocker block(txtSearch);
        txtSearch->clear();
    }
    FGrid->setFocus();
    // A valid result tab shows its sheet, its subject tabs and the report actions. Any other index
    // returns to the data sheet with the panel hidden.
    if (index >= 1 && FExam && index - 1 < int(FResultSheets.size())) {
        ShowSheet(FResultSheets[std::size_t(index - 1)].get());
        ScrollHome();
        ShowSubjectTabs(index - 1);
        SetReportActionsEnabled(true);
    } else {
        SetReportActionsEnabled(false);
        ShowSheet(&FSheet);
        ScrollHome();
        SetResultPanelHeight(0);
    }
}

// The subject tabs are rebuilt with signals blocked, then the summary for subject 0 is shown
// directly.
void TfrmGeneralStats::ShowSubjectTabs(int entry)
{
    const TGeneralStats &stats = FExam->Classes[std::size_t(entry)].Stats;
    // The panel shows first: tabs added to a tab bar that has never been shown get no room in its
    // layout.
    SetResultPanelHeight(FResultPanelHeight);
    {
        const QSignalBlocker block(tcScoreStats);
        while (tcScoreStats->count() > 0)
            tcScoreStats->removeTab(0);
        for (const TSubject &s : stats.Subjects)
            tcScoreStats->addTab(s.Name);
        tcScoreStats->setCurrentIndex(0);
    }
    ShowSubjectSummary(0);
}

// The panel's minimum height becomes what the summary needs. The remembered height only grows, and
// the splitter is resized only when the panel is now shorter than that need.
void TfrmGeneralStats::FitResultPanel()
{
    const int need = ResultPanelNeed();
    FResultPanel->setMinimumHeight(need);
    FResultPanelHeight = std::max(FResultPanelHeight, need);
    if (ResultPanelHeightNow() < need)
        SetResultPanelHeight(FResultPanelHeight);
}

int TfrmGeneralStats::ResultPanelNeed() const
{
    // The chart's legend lays itself out in the room the chart has; the summary must show whole.
    int summary = 2 * sgScoreStats->frameWidth();
    for (int r = 0; r < sgScoreStats->rowCount(); ++r)
        summary += sgScoreStats->rowHeight(r);
    // The need is the subject tab bar's height, plus every summary row, plus two frame widths. For
    // example, 12 rows of 20 give 240 plus the tab bar and the frame.
    return tcScoreStats->sizeHint().height() + summary;
}

// The values go into column 1 of the summary. The section tabs are rebuilt from the subject's
// section bars. Then the chart is built, the panel fitted and section 0's members shown.
void TfrmGeneralStats::ShowSubjectSummary(int subject)
{
    const int entry = ShownEntry();
    if (entry < 0)
        return;
    const TGeneralStats &stats = FExam->Classes[std::size_t(entry)].Stats;
    const QStringList values = SubjectSummary(stats, subject);
    for (int r = 0; r < values.size(); ++r)
        sgScoreStats->item(r, 1)->setText(values[r]);
    MemoRM->clear();
    {
        const QSignalBlocker block(tcFSD);
        while (tcFSD->count() > 0)
            tcFSD->removeTab(0);
        if (subject >= 0 && subject < int(stats.Subjects.size()))
            for (const TSectionBar &bar : SectionBars(FExam->Settings, stats.Subjects[std::size_t(subject)]))
                tcFSD->addTab(bar.Label);
        tcFSD->setCurrentIndex(0);
    }
    BuildChart();
    FitResultPanel();
    ShowSection(0);
}

// Members are placed on the clipboard only when they are not blank; otherwise the clipboard stays
// as it was.
void TfrmGeneralStats::ShowSection(int section)
{
    const int entry = ShownEntry();
    if (entry < 0 || section < 0)
        return;
    const QString members = SectionMembers(*FExam, entry, ShownSubject(), section);
    MemoRM->setPlainText(members);
    if (!members.trimmed().isEmpty())
        SetClipboardText(members);
}

// The series are removed when no entry is shown or the subject index is out of range. FPie picks
// the chart's form.
void TfrmGeneralStats::BuildChart()
{
    QChart *chart = ChartScoreStats->chart();
    const int entry = ShownEntry();
    const int subject = ShownSubject();
    const TGeneralStats *stats = entry >= 0 ? &FExam->Classes[std::size_t(entry)].Stats : nullptr;
    if (!stats || subject < 0 || subject >= int(stats->Subjects.size())) {
        chart->removeAllSeries();
        return;
    }
    FillSectionChart(chart, SectionBars(FExam->Settings, stats->Subjects[std::size_t(subject)]), FPie);
}

void TfrmGeneralStats::ToggleChart()
{
    FPie = !FPie;
    BuildChart();
}

// ---- search and the student report

void TfrmGeneralStats::txtSearchChange(const QString &text)
{
    FGrid->viewport()->update();
    // The clipboard is emptied on every change, so a miss never leaves the previous hit's row on
    // it.
    ClearClipboard();
    const int entry = ShownEntry();
    if (text.isEmpty() || entry < 0)
        return;
    // With a single class only sheet 0 exists.
    const int sheetIndex = FExam->ClassCount == 1 ? 0 : entry;
    const TSheet *sheet = ResultSheet(sheetIndex);
    if (!sheet)
        return;
    const TGeneralStats &stats = FExam->Classes[std::size_t(sheetIndex)].Stats;
    const TSearchHit hit = FindStudentRow(*sheet, stats.NameColumn, stats.NumberColumn, text);
    // When nothing is found, the current cell and the clipboard stay as they are.
    if (hit.Row < 0)
        return;
    FGrid->setCurrentIndex(FModel->index(hit.Row, hit.Col));
    FGrid->scrollTo(FGrid->currentIndex());
    SetClipboardText(RowClipboardText(*sheet, hit.Row));
}

// Reads the current cell's row from the shown result sheet. It returns true once the row is read,
// even if no report callback is set.
bool TfrmGeneralStats::StudentStatsExecute()
{
    const int entry = ShownEntry();
    const QModelIndex current = FGrid->currentIndex();
    TStudentRow row;
    if (entry >= 0 && current.isValid()
        && ReadStudentRow(*FResultSheets[std::size_t(entry)], current.row(), FExam->Classes[std::size_t(entry)].Stats, row)) {
        if (FStudentReport)
            FStudentReport(row, FExam->Classes[std::size_t(entry)].Stats);
        return true;
    }
    FPrompt.Warning(QStringLiteral("请在表格中右键选择学生"));
    return false;
}

// Only a different, computed exam object with the same ID as the current one is taken.
// SetCurrentExam must accept it before it replaces FExam and ExamEdited is emitted.
bool TfrmGeneralStats::PublishEditedExam(std::shared_ptr<TExam> exam)
{
    if (!exam || !FExam || exam == FExam || exam->ID != FExam->ID || !exam->Computed)
        return false;
    if (!SetCurrentExam(exam))
        return false;
    FExam = std::move(exam);
    emit ExamEdited();
    return true;
}

// ---- closing

void TfrmGeneralStats::ClearView()
{
    // Nothing is done when there is no exam and no result sheet. Unlike ResetResults, the teacher
    // matrix is dropped here too.
    if (!FExam && FResultSheets.empty())
        return;
    ShowSheet(&FSheet);
    FExam.reset();
    SetCurrentExam(nullptr);
    FResultSheets.clear();
    FTeachers.Clear();
    emit ExamDiscarded();
}

// Closing discards the results and unpublishes the exam before the close goes on.
void TfrmGeneralStats::closeEvent(QCloseEvent *event)
{
    ClearView();
    QWidget::closeEvent(event);
}

} // namespace fw
