/*
 * Shows one student's statistics sheet in a single-tab grid window and opens its personal analysis
 * copy in the report editor. The opener fills the student fields after construction, so the
 * constructor only sizes the sheet. FormShow builds the sheet on the first show and grows the
 * window to fit its rows.
 */
#include "statistics/ui/student_stats_form.h"

#include "sheet/ui/sheet_model.h"

#include <QAction>
#include <QHeaderView>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace fw {

TfrmStudentStats::TfrmStudentStats(std::shared_ptr<const TExam> exam, TReportEditor editor, QWidget *mainWindow)
    : TReportWindow(QStringLiteral("frmStudentStats"), std::move(editor), mainWindow, clNone, QSize(631, 314)),
      FExam(std::move(exam))
{
    setWindowTitle(QStringLiteral("学生报表"));
    connect(AddAction("ac_Student", QStringLiteral("个人分析"), "btnStudent"), &QAction::triggered, this,
            &TfrmStudentStats::ac_StudentExecute);
    pcInfo = new QTabWidget(this);
    pcInfo->setObjectName(QStringLiteral("pcInfo"));
    pcInfo->setTabPosition(QTabWidget::South);
    auto *tsCurrent = new QWidget(pcInfo);
    tsCurrent->setObjectName(QStringLiteral("tsCurrent"));
    auto *page = new QVBoxLayout(tsCurrent);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(NewGrid(tsCurrent, true));
    pcInfo->addTab(tsCurrent, QStringLiteral("个人统计"));
    FLayout->addWidget(pcInfo, 1);

    FSheet.SetTitleColor(TitleCellColor);
    // Without an exam the rows are not set, and FormShow and ac_StudentExecute return at once.
    if (FExam)
        FSheet.SetRowCount(FExam->SubjectCount + 1);
    ShowSheetInGrid(FSheet, TTitleMode::Cells);
    CentreOver(this, mainWindow);
}

TStudentKey TfrmStudentStats::Key() const
{
    return {Student, StudentNumber, StudentClass, StudentName};
}

void TfrmStudentStats::showEvent(QShowEvent *event)
{
    // Only the first show builds the sheet; showing the window again keeps it.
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
    // The model is reset after the sheet is rebuilt, so the grid rereads every cell before the
    // layout and the height are fitted.
    FModel->Reset();
    ApplySheetLayout(FGrid, FSheet);
    FitToSheet();
    CentreOver(this, FMainWindow);
}

void TfrmStudentStats::FitToSheet()
{
    // Taller by what the grid lacks for every row, the total included, up to the main window's
    // height (the screen's when there is none).
    FLayout->activate();
    const int frame = 2 * FGrid->frameWidth();
    int needed = FGrid->verticalHeader()->length() + frame;
    // A horizontal scroll bar appears when the columns are wider than the grid, and it takes its
    // height from the room left for the rows.
    if (FGrid->horizontalHeader()->length() + frame > FGrid->width())
        needed += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FGrid);
    const int lack = needed - FGrid->height();
    if (lack <= 0)
        return;
    int room = FMainWindow ? FMainWindow->height() : 0;
    if (room <= 0)
        if (const QScreen *screen = this->screen())
            room = screen->availableGeometry().height();
    // The window never shrinks: at height 314 with lack 100, a room of 600 gives 414, a room of
    // 350 gives 350, and a room of 200 leaves 314.
    resize(width(), std::max(height(), std::min(height() + lack, room)));
}

void TfrmStudentStats::ac_StudentExecute()
{
    if (!FExam)
        return;
    // The guard's callback enables or disables the whole window around the report.
    const TReportGuard guard([this](bool on) { setEnabled(on); });
    TSheet copy = PersonalAnalysisSheet(FSheet, *FExam, Key());
    ShowReport(copy);
}

} // namespace fw
