#pragma once
// The general statistics view "常规统计": the data-source sheet of one exam, the compute run, one
// score table per computed class entry and, under it, the subject summary, the section chart and
// the members of each section of the chosen subject.

#include "foundation/prompt.h"
#include "sheet/sheet.h"
#include "statistics/exam.h"
#include "statistics/score_sheet_exam.h"
#include "statistics/score_table.h"

#include "statistics/ui/section_chart.h"

#include <QChartView>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabBar;
class QTableView;
class QTableWidget;
class QToolBar;
class QUrl;

namespace fw {

class TfrmBackground;
class TSheetDelegate;
class TSheetModel;

class TfrmGeneralStats : public QWidget {
    Q_OBJECT
public:
    TfrmGeneralStats(IPrompt &prompt, IProgress &progress, QWidget *parent = nullptr);
    ~TfrmGeneralStats() override;

    // How a sheet is edited: the table editor over the main window unless a test sets another.
    using TSheetEditor = std::function<void(TSheet &sheet)>;
    void SetSheetEditor(TSheetEditor editor) { FEditor = std::move(editor); }
    // How the main window is disabled and enabled around a run (default: this widget's window).
    using TBusyHandler = std::function<void(bool enabled)>;
    void SetBusyHandler(TBusyHandler handler) { FBusy = std::move(handler); }
    // What an action opens that other parts of the program provide (the reports, the archive,
    // the export). Until one is set its action stays disabled.
    void SetActionHandler(const QString &actionName, std::function<void()> handler);
    // Takes the main window's compute menu ("mnuComputeAll", "mnuComputeSelect") and export
    // menu for the drop-down buttons in place of the view's own.
    void UseComputeMenu(QMenu *menu);
    void UseExportMenu(QMenu *menu);
    // The menu that drops from an action's tool button.
    QMenu *ButtonMenu(const QString &actionName) const;
    // Where the exports go and what opens them; until it is set "一键输出" stays disabled.
    struct TExportHost {
        QString TempFolder;                                                      // the CSV files' folder
        std::function<QString()> SpreadsheetProgram;                             // "" when none is installed
        std::function<bool(const QString &program, const QStringList &args)> StartProgram;
        std::function<bool(const QUrl &url)> OpenUrl;                            // the desktop opener
        std::function<QString(QString *error)> OutputFolder;                     // default: UserOutputFolder
    };
    void SetExportHost(TExportHost host);
    // The student report, given the row read back from the shown score table.
    using TStudentReport = std::function<void(const TStudentRow &row, const TGeneralStats &entry)>;
    void SetStudentReport(TStudentReport report);

    TSheet &Sheet() { return FSheet; }
    int ResultSheetCount() const { return int(FResultSheets.size()); }
    const TSheet *ResultSheet(int index) const;
    // The computed exam (also published as CurrentExam), nullptr before a run.
    std::shared_ptr<const TExam> Exam() const { return FExam; }
    QString ExamName() const { return FExam ? FExam->Name : QString(); }
    TTeacherMatrix &TeacherMatrix() { return FTeachers; }
    // Takes an edited copy of the view's computed exam (the same ID) in its place and publishes
    // it; anything else is refused (false).
    bool PublishEditedExam(std::shared_ptr<TExam> exam);
    // The class entry of the shown tab, -1 on the data-source tab.
    int ShownEntry() const;
    int ShownSubject() const;
    bool PieShown() const { return FPie; }
    const TSheet *ShownSheet() const { return FShown; }

    QAction *Action(const QString &name) const;
    TfrmBackground *Background() const { return FBackground; }
    QTableView *Grid() const { return FGrid; }
    QTabBar *InfoTabs() const { return tcInfo; }
    QWidget *ResultPanel() const { return FResultPanel; }
    int ResultPanelHeightNow() const;

    void ac_EditExecute();
    void ac_ComputeExecute();
    void ac_ClearExecute();
    // A saved test was loaded into the data sheet: the view is ready to compute it.
    void TestLoaded();
    // The compute menu: every class, or the classes the user selects.
    void ComputeAll();
    void ComputeSelected();
    void ResetResults();
    void SetBusy(bool enabled);
    // "学生报表": the student of the grid's current row, or a warning.
    bool StudentStatsExecute();
    void ToggleChart();
    // Frees the exam and the results (the main window closes).
    void ClearView();
    // "输出Excel文件": the teacher table, the score tables and the data source in one workbook,
    // opened in the spreadsheet program; on a failure the CSV export is offered.
    void ac_ExportAllExecute();
    // "输出CSV文件": the score tables and the data source as CSV files in the Temp folder, which
    // then opens.
    void ExportCsv();
    // One step of the progress window (which lets pending events run).
    void StepProgress();

signals:
    // The exam was discarded (cleared, edited again, recomputed or closed).
    void ExamDiscarded();
    // An edited copy of the exam (the same ID) was published in its place.
    void ExamEdited();
    // The main window's caption: the view's caption, " - " and the exam name after a run.
    void CaptionChanged(const QString &caption);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildToolBar();
    void BuildResultPanel();
    QAction *NewAction(const char *name, const QString &caption);
    void AttachMenu(QAction *action, QMenu *menu);
    void SetReportActionsEnabled(bool enabled);
    // The data sheet holds a score sheet: compute and clear on, reports off, search emptied.
    void ShowDataReady();
    void ShowSheet(TSheet *sheet);
    void RefreshGrid();
    // The grid area shows once the tabs do or the shown sheet has cells; until then the background.
    void ShowGridArea();
    void EndEdit();
    void SetGridEditable(bool editable);
    void ScrollHome();
    void SetResultPanelHeight(int height);
    void RemoveTabs();
    void EditResultCopy(int entry);
    void RunCompute(const std::shared_ptr<TExam> &exam);
    void tcInfoChange(int index);
    void ShowSubjectTabs(int entry);
    void ShowSubjectSummary(int subject);
    void ShowSection(int section);
    void BuildChart();
    // Grows the panel to ResultPanelNeed, which it keeps as its least height.
    void FitResultPanel();
    // The panel's height that shows the subject tabs and the whole summary.
    int ResultPanelNeed() const;
    void txtSearchChange(const QString &text);
    void ConnectExportMenu(QMenu *menu);
    // Runs an export with the window disabled and the progress window shown, both undone at the
    // end however it ends; an exception from work (memory running out) is a failure with `failed`
    // as its message, and the computed exam stays.
    bool RunExport(const QString &failed, QString *error, const std::function<bool(QString *error)> &work);

    IPrompt &FPrompt;
    IProgress &FProgress;
    TSheetEditor FEditor;
    TBusyHandler FBusy;
    std::map<QString, std::function<void()>> FHandlers;
    TStudentReport FStudentReport;
    TExportHost FExportHost;
    bool FExportReady = false;

    TSheet FSheet;
    std::vector<std::unique_ptr<TSheet>> FResultSheets;
    std::shared_ptr<TExam> FExam;
    TTeacherMatrix FTeachers;
    TSheet *FShown = nullptr;
    bool FGridEditable = false;
    bool FPie = false;
    int FResultPanelHeight = 275;

    std::map<QString, QAction *> FActions;
    TfrmBackground *FBackground = nullptr;
    QToolBar *FToolBar = nullptr;
    QMenu *FComputeMenu = nullptr;
    QMenu *FExportMenu = nullptr;
    QLineEdit *txtSearch = nullptr;
    QSplitter *FSplitter = nullptr;
    QTableView *FGrid = nullptr;
    TSheetModel *FModel = nullptr;
    TSheetDelegate *FDelegate = nullptr;
    QTabBar *tcInfo = nullptr;
    QWidget *FResultPanel = nullptr;
    QTabBar *tcScoreStats = nullptr;
    QTableWidget *sgScoreStats = nullptr;
    TScoreChartView *ChartScoreStats = nullptr;
    QTabBar *tcFSD = nullptr;
    QPlainTextEdit *MemoRM = nullptr;
};

} // namespace fw
