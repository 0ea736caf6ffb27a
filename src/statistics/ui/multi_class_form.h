#pragma once
// The class comparison window "综合报表": one tab per subject and one for the total, each showing
// the classes side by side, and the buttons that turn the tables into printable reports.

#include "foundation/prompt.h"
#include "sheet/sheet.h"
#include "statistics/class_comparison.h"
#include "statistics/exam.h"
#include "statistics/ui/report_window.h"

#include <QDialog>

#include <functional>

#include <map>
#include <memory>

class QAction;
class QMenu;
class QTabBar;
class QTableView;
class QToolBar;
class QToolButton;

namespace fw {

class TSheetDelegate;
class TSheetModel;

class TfrmMultiClass : public QDialog {
    Q_OBJECT
public:
    // exam: the computed exam; mainWindow: where the reports open and what the window centres over.
    TfrmMultiClass(std::shared_ptr<const TExam> exam, IPrompt &prompt, TReportEditor editor, QWidget *mainWindow);
    ~TfrmMultiClass() override;

    const TSheet &Sheet() const { return FSheet; }
    std::shared_ptr<const TExam> Exam() const { return FExam; }
    QAction *Action(const QString &name) const;
    QTabBar *Tabs() const { return tcInfo; }
    QTableView *Grid() const { return FGrid; }
    QMenu *ClassInMenu() const { return mnuClassIn; }
    // The last fit of the window to its table.
    const TReportFit &LastFit() const { return FFit; }
    // Receives the exam the teacher setup edited; the window shows that exam from then on.
    using TExamEdited = std::function<void(std::shared_ptr<TExam> edited)>;
    void SetExamEdited(TExamEdited onEdited) { FOnEdited = std::move(onEdited); }
    // Shows the window modally and returns when it closes (it may hide meanwhile).
    void ShowModal();

    void AddTopNMenuItem(const QString &caption);
    void RebuildView();
    void EnableReports(bool on);
    void tcInfoChange(int index);
    void ac_CurSubjectExecute();
    void ac_AllSubjectExecute();
    void ac_ClassExecute();
    void ShowTopNCounts(QAction *item);
    void ac_FilterClassExecute();
    bool TeachersComplete() const;
    void ac_TeacherExecute();

private:
    QAction *NewAction(const char *name, const QString &caption, const char *button);
    void ShowReport(TSheet &report, const QString &textFormat = {});

    std::shared_ptr<const TExam> FExam;
    IPrompt &FPrompt;
    TReportEditor FEditor;
    TExamEdited FOnEdited;
    QWidget *FMainWindow = nullptr;
    TSheet FSheet;
    TReportFit FFit;
    std::map<QString, QAction *> FActions;
    QToolBar *ToolBar = nullptr;
    QToolButton *btnClassIn = nullptr;
    QMenu *mnuClassIn = nullptr;
    QTabBar *tcInfo = nullptr;
    QTableView *FGrid = nullptr;
    TSheetModel *FModel = nullptr;
    TSheetDelegate *FDelegate = nullptr;
};

} // namespace fw
