#pragma once
// The student report window "学生报表": one student's results beside the class's and the grade's,
// and its personal analysis sheet for the table editor.

#include "sheet/sheet.h"
#include "statistics/exam.h"
#include "statistics/student_report.h"
#include "statistics/ui/report_window.h"

#include <QDialog>

#include <map>
#include <memory>

class QAction;
class QTabWidget;
class QTableView;
class QToolBar;

namespace fw {

class TSheetDelegate;
class TSheetModel;

class TfrmStudentStats : public QDialog {
    Q_OBJECT
public:
    TfrmStudentStats(std::shared_ptr<const TExam> exam, TReportEditor editor, QWidget *mainWindow);
    ~TfrmStudentStats() override;

    // Set by the opener before the window shows.
    TScore Student;
    QString StudentNumber;
    QString StudentClass;
    QString StudentName;

    const TSheet &Sheet() const { return FSheet; }
    QAction *Action(const QString &name) const;
    QTabWidget *Pages() const { return pcInfo; }
    QTableView *Grid() const { return FGrid; }

    // Fills the caption and the sheet from the fields.
    void FormShow();
    void ac_StudentExecute();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TStudentKey Key() const;

    std::shared_ptr<const TExam> FExam;
    TReportEditor FEditor;
    QWidget *FMainWindow = nullptr;
    TSheet FSheet;
    bool FShown = false;
    std::map<QString, QAction *> FActions;
    QToolBar *FToolBar = nullptr;
    QTabWidget *pcInfo = nullptr;
    QTableView *FGrid = nullptr;
    TSheetModel *FModel = nullptr;
    TSheetDelegate *FDelegate = nullptr;
};

} // namespace fw
