#include "statistics/ui/teacher_form.h"

#include "foundation/ui/color_convert.h"
#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/sheet_model.h"
#include "statistics/teacher_setup.h"

#include <QAction>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace fw {

TfrmTeacher::TfrmTeacher(std::shared_ptr<const TExam> exam, IPrompt &prompt, TReportEditor editor,
                         QWidget *mainWindow, QWidget *parent)
    : QDialog(parent ? parent : mainWindow), FExam(std::move(exam)), FPrompt(prompt), FEditor(std::move(editor))
{
    setObjectName(QStringLiteral("frmTeacher"));
    setWindowTitle(QStringLiteral("任课教师设置"));
    setModal(true);
    QVBoxLayout *layout = nullptr;
    FToolBar = SetUpReportWindow(this, 0xFFEBE6, QSize(576, 311), layout);
    auto add = [this](const char *name, const QString &caption, const char *button) {
        return AddToolAction(FToolBar, FActions, name, caption, button);
    };
    connect(add("ac_Compute", QStringLiteral("进行设置"), "btnClose"), &QAction::triggered, this,
            [this] { ac_ComputeExecute(); });
    connect(add("ac_Edit", QStringLiteral("数据编辑"), "btnEdit"), &QAction::triggered, this,
            &TfrmTeacher::ac_EditExecute);

    FGrid = new QTableView(this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FModel = new TSheetModel(&FSheet, FGrid);
    FDelegate = new TSheetDelegate(&FSheet, FGrid);
    FGrid->setModel(FModel);
    FGrid->setItemDelegate(FDelegate);
    layout->addWidget(FGrid, 1);

    FillSheet();
    CentreOver(this, mainWindow);
}

TfrmTeacher::~TfrmTeacher()
{
    FGrid->setModel(nullptr);
    delete FModel;
    delete FDelegate;
}

QAction *TfrmTeacher::Action(const QString &name) const
{
    const auto it = FActions.find(name);
    return it == FActions.end() ? nullptr : it->second;
}

void TfrmTeacher::EndEdit()
{
    const QModelIndex current = FGrid->currentIndex();
    if (!current.isValid())
        return;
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
    if (FEditor)
        FEditor(copy, {});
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
