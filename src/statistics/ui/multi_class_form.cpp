/*
 * Builds the class comparison dialog: the report actions, a top-N menu button, and one tab per
 * subject plus a total tab when the exam has more than one subject. RebuildView refills FSheet for
 * the current tab, resets the grid's model and fits the window to the table; it runs at start, on
 * each tab change and after teacher setup. Each report action turns the report buttons off with a
 * TReportGuard, builds a report sheet from FSheet and the exam, and hands it to the editor. The
 * teacher action may swap in an edited exam, which is then passed to FOnEdited.
 */
#include "statistics/ui/multi_class_form.h"

#include "foundation/number_format.h"
#include "foundation/ui/color_convert.h"
#include "foundation/ui/work_area.h"
#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/sheet_look.h"
#include "sheet/ui/sheet_model.h"
#include "statistics/class_summary.h"
#include "statistics/report_kit.h"
#include "statistics/ui/teacher_form.h"

#include <QAction>
#include <QEventLoop>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace fw {

TfrmMultiClass::TfrmMultiClass(std::shared_ptr<const TExam> exam, IPrompt &prompt, TReportEditor editor,
                               QWidget *mainWindow)
    : TReportWindow(QStringLiteral("frmMultiClass"), std::move(editor), mainWindow, kHeaderFill, QSize(749, 362)),
      FExam(std::move(exam)), FPrompt(prompt)
{
    setWindowFlag(Qt::Tool);
    SetUpComparisonSheet(FSheet);
    connect(AddAction("ac_Teacher", QStringLiteral("教师设置"), "btnTeacher"), &QAction::triggered, this,
            &TfrmMultiClass::ac_TeacherExecute);
    connect(AddAction("ac_CurSubject", QStringLiteral("单科分析"), "btnCompute"), &QAction::triggered, this,
            &TfrmMultiClass::ac_CurSubjectExecute);
    connect(AddAction("ac_AllSubject", QStringLiteral("学科综合"), "btnAllSubject"), &QAction::triggered, this,
            &TfrmMultiClass::ac_AllSubjectExecute);
    connect(AddAction("ac_Class", QStringLiteral("班级综合"), "btnAllClass"), &QAction::triggered, this,
            &TfrmMultiClass::ac_ClassExecute);
    connect(AddAction("ac_FilterClass", QStringLiteral("教师综合"), "btnFilterClass"), &QAction::triggered, this,
            &TfrmMultiClass::ac_FilterClassExecute);
    // Kept in FActions by hand rather than through AddAction, because it lives on a tool button
    // with a drop-down menu; EnableReports finds it by this name.
    auto *classIn = new QAction(QStringLiteral("年级入围"), this);
    classIn->setObjectName(QStringLiteral("ac_ClassIn"));
    FActions[classIn->objectName()] = classIn;
    mnuClassIn = new QMenu(this);
    mnuClassIn->setObjectName(QStringLiteral("mnuClassIn"));
    btnClassIn = new QToolButton(ToolBar);
    btnClassIn->setObjectName(QStringLiteral("btnClassIn"));
    btnClassIn->setDefaultAction(classIn);
    btnClassIn->setMenu(mnuClassIn);
    btnClassIn->setPopupMode(QToolButton::InstantPopup);
    QAction *classInButton = ToolBar->addWidget(btnClassIn);
    // The button stays hidden while the grid and tabs are added and is shown again below.
    classInButton->setVisible(false);

    AddGridAndTabs();
    FGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    ShowSheetInGrid(FSheet, TTitleMode::Headers);

    // The menu, the tabs and the first table.
    classInButton->setVisible(true);
    // Without an exam, the menu and tabs stay empty, and RebuildView leaves the sheet as it was
    // set up.
    if (FExam) {
        for (const auto &labels : FExam->RankSectionLabels)
            AddTopNMenuItem(labels[0]);
        setWindowTitle(FExam->Name + QStringLiteral(" - 综合报表"));
        // Adding tabs and choosing tab 0 emit no currentChanged, so only the RebuildView call
        // below builds the first table. Tab k is subject k; the total tab comes after the
        // subjects' tabs.
        const QSignalBlocker block(tcInfo);
        for (const TExamSubject &s : FExam->Subjects)
            tcInfo->addTab(s.Name);
        if (FExam->SubjectCount > 1)
            tcInfo->addTab(QStringLiteral("全科目"));
        tcInfo->setCurrentIndex(0);
    }
    connect(tcInfo, &QTabBar::currentChanged, this, &TfrmMultiClass::tcInfoChange);
    RebuildView();
    EnableReports(true);
}

void TfrmMultiClass::AddTopNMenuItem(const QString &caption)
{
    // The index is the count of items already in the menu, so three rank sections give N0, N1 and
    // N2. ShowTopNCounts reads the index back from the tool tip.
    const int index = int(mnuClassIn->actions().size());
    QAction *item = mnuClassIn->addAction(caption);
    item->setObjectName(QStringLiteral("N") + FormatGeneral(index));
    item->setToolTip(FormatGeneral(index));
    item->setStatusTip(FormatGeneral(index));
    item->setData(index);
    connect(item, &QAction::triggered, this, [this, item] { ShowTopNCounts(item); });
}

void TfrmMultiClass::RebuildView()
{
    if (!FExam)
        return;
    // The tab index chooses the subject, or the total when the last tab is current.
    RebuildComparisonSheet(FSheet, *FExam, tcInfo->currentIndex());
    // Rates such as "66.67%" must not lose their first digit in this font.
    WidenColumnsToText(FSheet, FGrid->horizontalHeader()->font());
    // The model is reset after the sheet changes so that the view rereads its size and cells; the
    // sheet layout is applied afterwards so it reaches the new columns.
    FModel->Reset();
    ApplySheetLayout(FGrid, FSheet);

    // The grid's frame counts on both sides. The tab bar adds to the height only, since it sits
    // under the grid.
    const int frame = 2 * FGrid->frameWidth();
    const int chromeHeight = tcInfo->sizeHint().height() + frame;
    const int chromeWidth = frame;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FGrid);
    // Without a main window, the fit uses a 1024×768 area.
    const QRect main = FMainWindow ? FMainWindow->geometry() : QRect(0, 0, 1024, 768);
    FFit = FitReportWindow(FSheet, ToolBar->sizeHint().height(), chromeHeight, chromeWidth, bar, main);
    // The scroll bars are forced on or off as the fit decided, rather than left to the view.
    FGrid->setVerticalScrollBarPolicy(FFit.VerticalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    FGrid->setHorizontalScrollBarPolicy(FFit.HorizontalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setGeometry(FFit.Geometry);
    // Centred over the main window, wherever that stands; on the screen all the same.
    PlaceInWorkArea(this);
}

void TfrmMultiClass::EnableReports(bool on)
{
    for (const char *name : {"ac_CurSubject", "ac_AllSubject", "ac_Class", "ac_ClassIn"})
        Action(QString::fromLatin1(name))->setEnabled(on);
    // The teacher summary is enabled only when reports are on and fw::TeachersComplete accepts the
    // exam.
    Action(QStringLiteral("ac_FilterClass"))->setEnabled(on && TeachersComplete());
}

bool TfrmMultiClass::TeachersComplete() const
{
    return fw::TeachersComplete(FExam.get());
}

void TfrmMultiClass::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Only finished ends the loop, so hiding the window during teacher setup does not return from
    // ShowModal.
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec();
}

void TfrmMultiClass::tcInfoChange(int)
{
    RebuildView();
}

void TfrmMultiClass::ac_CurSubjectExecute()
{
    if (!FExam)
        return;
    // The guard turns the report buttons off while the editor shows the copy. It turns them back
    // on when the function returns, and that call rechecks whether the teacher data is complete.
    const TReportGuard guard([this](bool on) { EnableReports(on); });
    TSheet report = SubjectAnalysisReport(FSheet, *FExam, tcInfo->currentIndex());
    ShowReport(report);
}

void TfrmMultiClass::ac_AllSubjectExecute()
{
    if (!FExam)
        return;
    const TReportGuard guard([this](bool on) { EnableReports(on); });
    TSheet report = AllSubjectsReport(FSheet, *FExam);
    // This widening is the same as the grid's, so that rates in the all-subject copy keep their
    // first digit.
    WidenColumnsToText(report, FGrid->horizontalHeader()->font());
    ShowReport(report);
}

} // namespace fw

namespace fw {

void TfrmMultiClass::ac_ClassExecute()
{
    if (!FExam)
        return;
    const TReportGuard guard([this](bool on) { EnableReports(on); });
    TSheet report = ClassSummarySheet(FSheet, *FExam);
    ShowReport(report);
}

void TfrmMultiClass::ShowTopNCounts(QAction *item)
{
    if (!FExam || !item)
        return;
    bool ok = false;
    // The index comes from the tool tip set in AddTopNMenuItem. A value that does not parse, or
    // that lies outside the rank sections, does nothing.
    const int k = item->toolTip().toInt(&ok);
    if (!ok || k < 0 || k >= int(FExam->RankSectionLabels.size()))
        return;
    const TReportGuard guard([this](bool on) { EnableReports(on); });
    TSheet report = TopNSheet(FSheet, *FExam, k);
    ShowReport(report);
}

void TfrmMultiClass::ac_FilterClassExecute()
{
    if (!FExam)
        return;
    const TReportGuard guard([this](bool on) { EnableReports(on); });
    TSheet report = TeacherSummarySheet(FSheet, *FExam);
    ShowReport(report);
}

void TfrmMultiClass::ac_TeacherExecute()
{
    if (!FExam)
        return;
    // The window hides while the teacher dialog runs. The block ends the dialog's life before the
    // view is rebuilt.
    hide();
    {
        TfrmTeacher teacher(FExam, FPrompt, FEditor, FMainWindow, this);
        teacher.exec();
        if (std::shared_ptr<TExam> edited = teacher.Edited()) {
            // From now on the window shows the edited exam; the callback hands the same exam to
            // its owner.
            FExam = edited;
            if (FOnEdited)
                FOnEdited(edited);
        }
    }
    // Runs after any edit so that the teacher summary's enabled state and the table follow the
    // current exam; the current tab index is kept.
    EnableReports(true);
    RebuildView();
    show();
}

} // namespace fw
