/*
 * Edits an exam's teacher sheet, either in the grid or through a copy in the table editor. Once
 * the sheet passes its check, the exam the sheet produces is kept in FEdited. Every action first
 * calls EndEdit so the cell being typed reaches the sheet, and FClosing stops ac_ComputeExecute
 * and reject from running each other again.
 */
#include "statistics/ui/teacher_form.h"

#include "sheet/ui/sheet_model.h"
#include "statistics/teacher_setup.h"

#include <QAction>
#include <QTableView>
#include <QVBoxLayout>

namespace fw {

TfrmTeacher::TfrmTeacher(std::shared_ptr<const TExam> exam, IPrompt &prompt, TReportEditor editor,
                         QWidget *mainWindow, QWidget *parent)
    : TReportWindow(QStringLiteral("frmTeacher"), std::move(editor), mainWindow, 0xFFEBE6, QSize(576, 311), parent),
      FExam(std::move(exam)), FPrompt(prompt)
{
    setWindowTitle(QStringLiteral("任课教师设置"));
    connect(AddAction("ac_Compute", QStringLiteral("进行设置"), "btnClose"), &QAction::triggered, this,
            [this] { ac_ComputeExecute(); });
    connect(AddAction("ac_Edit", QStringLiteral("数据编辑"), "btnEdit"), &QAction::triggered, this,
            &TfrmTeacher::ac_EditExecute);
    FLayout->addWidget(NewGrid(this, false), 1);
    ShowSheetInGrid(FSheet, TTitleMode::Headers);

    FillSheet();
    CentreOver(this, mainWindow);
}

void TfrmTeacher::EndEdit()
{
    const QModelIndex current = FGrid->currentIndex();
    if (!current.isValid())
        return;
    // Moving the current index away and back commits and closes an open cell editor, so a value
    // still being typed is in the sheet before it is read.
    FGrid->setCurrentIndex(QModelIndex());
    FGrid->setCurrentIndex(current);
}

void TfrmTeacher::Refresh()
{
    FModel->Reset();
    ApplySheetLayout(FGrid, FSheet);
}

void TfrmTeacher::FillSheet()
{
    EndEdit();
    FillTeacherSheet(FSheet, FExam.get());
    Refresh();
}

bool TfrmTeacher::ac_ComputeExecute()
{
    EndEdit();
    if (!FExam)
        return false;
    const QString problem = CheckTeacherSheet(FSheet, *FExam);
    if (!problem.isEmpty()) {
        FPrompt.Warning(problem);
        return false;
    }
    FEdited = ApplyTeacherSheet(FSheet, *FExam);
    // close() ends in reject, which finds FClosing already set and only closes the window.
    if (!FClosing) {
        FClosing = true;
        close();
    }
    return true;
}

void TfrmTeacher::ac_EditExecute()
{
    EndEdit();
    if (!FExam)
        return;
    TSheet copy = TeacherSheetCopy(FSheet);
    ShowReport(copy);
    // The copy is checked after ShowReport returns; a copy that fails leaves the grid's sheet as
    // it was.
    const QString problem = CheckTeacherCopy(copy, *FExam);
    if (!problem.isEmpty()) {
        FPrompt.Warning(problem);
        return;
    }
    TakeTeacherCopy(copy, FSheet);
    Refresh();
}

void TfrmTeacher::reject()
{
    // Closing in any way (the close button, Escape) applies the sheet once; an invalid one is
    // reported and the window closes all the same.
    if (!FClosing) {
        FClosing = true;
        ac_ComputeExecute();
    }
    QDialog::reject();
}

} // namespace fw
