#pragma once
// The class comparison window "综合报表": one tab per subject and one for the total, each showing
// the classes side by side, and the buttons that turn the tables into printable reports.

#include "foundation/prompt.h"
#include "sheet/sheet.h"
#include "statistics/class_comparison.h"
#include "statistics/exam.h"
#include "statistics/ui/report_window.h"

#include <functional>
#include <memory>

class QMenu;
class QToolButton;

namespace fw {

class TfrmMultiClass : public TReportWindow {
    Q_OBJECT
public:
    // exam: the computed exam; mainWindow: where the reports open and what the window centres over.
    TfrmMultiClass(std::shared_ptr<const TExam> exam, IPrompt &prompt, TReportEditor editor, QWidget *mainWindow);

    const TSheet &Sheet() const { return FSheet; }
    std::shared_ptr<const TExam> Exam() const { return FExam; }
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
    std::shared_ptr<const TExam> FExam;
    IPrompt &FPrompt;
    TExamEdited FOnEdited;
    TSheet FSheet;
    TReportFit FFit;
    QToolButton *btnClassIn = nullptr;
    QMenu *mnuClassIn = nullptr;
};

} // namespace fw
