#pragma once
// "任课教师设置": the teacher sheet of an exam, typed in the grid or in the table editor; closing
// the window applies it to a copy of the exam.

#include "foundation/prompt.h"
#include "sheet/sheet.h"
#include "statistics/exam.h"
#include "statistics/ui/report_window.h"

#include <memory>

namespace fw {

class TfrmTeacher : public TReportWindow {
    Q_OBJECT
public:
    TfrmTeacher(std::shared_ptr<const TExam> exam, IPrompt &prompt, TReportEditor editor, QWidget *mainWindow,
                QWidget *parent = nullptr);

    TSheet &Sheet() { return FSheet; }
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
    TSheet FSheet;
    std::shared_ptr<TExam> FEdited;
    bool FClosing = false;
};

} // namespace fw
