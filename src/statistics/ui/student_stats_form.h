#pragma once
// The student report window "学生报表": one student's results beside the class's and the grade's,
// and its personal analysis sheet for the table editor.

#include "sheet/sheet.h"
#include "statistics/exam.h"
#include "statistics/student_report.h"
#include "statistics/ui/report_window.h"

#include <memory>

class QTabWidget;

namespace fw {

class TfrmStudentStats : public TReportWindow {
    Q_OBJECT
public:
    TfrmStudentStats(std::shared_ptr<const TExam> exam, TReportEditor editor, QWidget *mainWindow);

    // Set by the opener before the window shows.
    TScore Student;
    QString StudentNumber;
    QString StudentClass;
    QString StudentName;

    const TSheet &Sheet() const { return FSheet; }
    QTabWidget *Pages() const { return pcInfo; }

    // Fills the caption and the sheet from the fields.
    void FormShow();
    void ac_StudentExecute();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TStudentKey Key() const;
    void FitToSheet();

    std::shared_ptr<const TExam> FExam;
    TSheet FSheet;
    bool FShown = false;
    QTabWidget *pcInfo = nullptr;
};

} // namespace fw
