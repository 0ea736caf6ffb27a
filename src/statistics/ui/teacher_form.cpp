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
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(0xFFEBE6));
    setPalette(pal);
    setAutoFillBackground(true);
    resize(576, 311);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(FToolBar);
    auto add = [this](const char *name, const QString &caption, const char *button) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        FToolBar->addAction(action);
        if (QWidget *w = FToolBar->widgetForAction(action))
            w->setObjectName(QString::fromLatin1(button));
        FActions[action->objectName()] = action;
        return action;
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
    if (mainWindow) {
        const QRect m = mainWindow->geometry();
        move(m.left() + (m.width() - width()) / 2, m.top() + (m.height() - height()) / 2);
    }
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
