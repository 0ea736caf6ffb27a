#pragma once
// "任课教师设置": the teacher sheet of an exam, typed in the grid or in the table editor; closing
// the window applies it to a copy of the exam.

#include "foundation/prompt.h"
#include "sheet/sheet.h"
#include "statistics/exam.h"
#include "statistics/ui/report_window.h"

#include <QDialog>

#include <map>
#include <memory>

class QAction;
class QTableView;
class QToolBar;

namespace fw {

class TSheetDelegate;
class TSheetModel;

class TfrmTeacher : public QDialog {
    Q_OBJECT
public:
    TfrmTeacher(std::shared_ptr<const TExam> exam, IPrompt &prompt, TReportEditor editor, QWidget *mainWindow,
                QWidget *parent = nullptr);
    ~TfrmTeacher() override;

    TSheet &Sheet() { return FSheet; }
    QAction *Action(const QString &name) const;
    QTableView *Grid() const { return FGrid; }
    // The exam with the sheet's teachers, once "进行设置" succeeded; nullptr before.
    std::shared_ptr<TExam> Edited() const { return FEdited; }

    void FillSheet();
    // Checks the sheet and, when it passes, makes the edited exam and closes the window.
    bool ac_ComputeExecute();
    void ac_EditExecute();

    void reject() override;

private:
    void EndEdit();
    void Refresh();

    std::shared_ptr<const TExam> FExam;
    IPrompt &FPrompt;
    TReportEditor FEditor;
    TSheet FSheet;
    std::shared_ptr<TExam> FEdited;
    bool FClosing = false;
    std::map<QString, QAction *> FActions;
    QToolBar *FToolBar = nullptr;
    QTableView *FGrid = nullptr;
    TSheetModel *FModel = nullptr;
    TSheetDelegate *FDelegate = nullptr;
};

} // namespace fw
