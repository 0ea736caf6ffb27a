#include "statistics/ui/student_stats_form.h"

#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/sheet_model.h"

#include <QAction>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace fw {

TfrmStudentStats::TfrmStudentStats(std::shared_ptr<const TExam> exam, TReportEditor editor, QWidget *mainWindow)
    : QDialog(mainWindow), FExam(std::move(exam)), FEditor(std::move(editor)), FMainWindow(mainWindow)
{
    setObjectName(QStringLiteral("frmStudentStats"));
    setWindowTitle(QStringLiteral("学生报表"));
    setModal(true);
    QVBoxLayout *layout = nullptr;
    FToolBar = SetUpReportWindow(this, clNone, QSize(631, 314), layout);
    connect(AddToolAction(FToolBar, FActions, "ac_Student", QStringLiteral("个人分析"), "btnStudent"),
            &QAction::triggered, this, &TfrmStudentStats::ac_StudentExecute);
    pcInfo = new QTabWidget(this);
    pcInfo->setObjectName(QStringLiteral("pcInfo"));
    pcInfo->setTabPosition(QTabWidget::South);
    auto *tsCurrent = new QWidget(pcInfo);
    tsCurrent->setObjectName(QStringLiteral("tsCurrent"));
    auto *page = new QVBoxLayout(tsCurrent);
    page->setContentsMargins(0, 0, 0, 0);
    FGrid = new QTableView(tsCurrent);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page->addWidget(FGrid);
    pcInfo->addTab(tsCurrent, QStringLiteral("个人统计"));
    layout->addWidget(pcInfo, 1);

    FSheet.SetTitleColor(TitleCellColor);
    if (FExam)
        FSheet.SetRowCount(FExam->SubjectCount + 1);
    FModel = new TSheetModel(&FSheet, FGrid, TTitleMode::Cells);
    FDelegate = new TSheetDelegate(&FSheet, FGrid);
    FGrid->setModel(FModel);
    FGrid->setItemDelegate(FDelegate);
    CentreOver(this, mainWindow);
}

TfrmStudentStats::~TfrmStudentStats()
{
    FGrid->setModel(nullptr);
    delete FModel;
    delete FDelegate;
}

QAction *TfrmStudentStats::Action(const QString &name) const
{
    const auto it = FActions.find(name);
    return it == FActions.end() ? nullptr : it->second;
}

TStudentKey TfrmStudentStats::Key() const
{
    return {Student, StudentNumber, StudentClass, StudentName};
}

void TfrmStudentStats::showEvent(QShowEvent *event)
{
    if (!FShown) {
        FShown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TfrmStudentStats::FormShow()
{
    if (!FExam)
        return;
    const TStudentKey key = Key();
    setWindowTitle(StudentReportCaption(*FExam, key));
    pcInfo->setTabText(0, StudentName);
    BuildStudentSheet(FSheet, *FExam, key);
    FModel->Reset();
    ApplySheetLayout(FGrid, FSheet);
    CentreOver(this, FMainWindow);
}

void TfrmStudentStats::ac_StudentExecute()
{
    if (!FExam)
        return;
    const TReportGuard guard([this](bool on) { setEnabled(on); });
    TSheet copy = PersonalAnalysisSheet(FSheet, *FExam, Key());
    if (FEditor)
        FEditor(copy, {});
}

} // namespace fw
