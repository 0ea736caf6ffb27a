/*
 * Gives a report view a tool bar with four actions, a test-point picker and a page tab widget that
 * stays hidden until SetFilled(true). SetFilled switches the actions between the empty and the
 * filled state, and FormCreate can switch them all off for good when the TestPoint file is
 * missing. Report commands gather their input and pass a writer to RunReport, which checks that
 * Word is present, disables the window while the writer runs and shows the writer's error when it
 * fails. Captions reach the host only through the CaptionChanged signal.
 */
#include "reports/ui/report_view.h"

#include "foundation/prompt.h"
#include "foundation/scope_exit.h"
#include "foundation/ui/background_frame.h"
#include "statistics/ui/item_curve.h"

#include <QAction>
#include <QFileInfo>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace fw {

// The picture's width and height become the report picture's size.
TReportPicture ReportPicture(const TPicture &picture)
{
    return {picture.Data, QSize(picture.Width, picture.Height)};
}

// Takes column 0's display text from every row, in row order.
QStringList ItemNumberTexts(const TSheet &resultSheet)
{
    QStringList numbers;
    for (int r = 0; r < resultSheet.RowCount(); ++r)
        numbers << resultSheet.DisplayText(0, r);
    return numbers;
}

TReportView::TReportView(const QString &caption, const QString &computeCaption, TPickerKind kind, TReportHost host,
                         QWidget *parent)
    : QWidget(parent)
    , FHost(std::move(host))
    , FWord(FHost.Word)
{
    setWindowTitle(caption);
    FWord.WordVisible = false;
    // Disables or enables the whole top-level window, not just this view.
    FBusy = [this](bool enabled) { window()->setEnabled(enabled); };

    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const struct {
        const char *Name;
        QString Caption;
        int Image;
        void (TReportView::*Run)();
    } buttons[] = {
        {"ac_Compute", computeCaption, 0, &TReportView::ac_ComputeExecute},
        {"ac_Student", QStringLiteral("反思报告"), 58, &TReportView::ac_StudentExecute},
        {"ac_Edit", QStringLiteral("数据获取"), 1, &TReportView::ac_EditExecute},
        {"ac_Clear", QStringLiteral("数据清除"), 2, &TReportView::ac_ClearExecute},
    };
    // Each action gets its own button, whose object name drops the 3 characters of "ac_":
    // "ac_Compute" gives "btnCompute".
    for (const auto &b : buttons) {
        QAction *action = NewAction(b.Name, b.Caption, b.Image);
        FToolBar->addAction(action);
        // The button carries the action's name with "btn" for "ac_".
        if (QWidget *button = FToolBar->widgetForAction(action))
            button->setObjectName(QStringLiteral("btn") + QString::fromLatin1(b.Name + 3));
        const auto run = b.Run;
        // The member pointer is copied into the lambda, so each button runs its own command.
        connect(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
    }

    FPicker = new TTestPointPicker(kind, FHost.TestPoint, *FHost.Prompt);
    FPicker->setObjectName(QStringLiteral("tsPoint"));
    pcReport = new QTabWidget;
    pcReport->setObjectName(QStringLiteral("pcReport"));
    // Hidden until SetFilled(true).
    pcReport->hide();

    // The controls lie over the background frame, which shows where the pages do not.
    QVBoxLayout *layout = LayOverBackground(this, FBackground);
    layout->addWidget(FToolBar);
    layout->addWidget(pcReport, 1);
    layout->addStretch(0);
    // Starts empty: only ac_Edit is enabled.
    SetFilled(false);
}

QAction *TReportView::NewAction(const char *name, const QString &caption, int image)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    // The picture's place in the main window's tool image list.
    action->setProperty("ImageIndex", image);
    FActions[QLatin1String(name)] = action;
    return action;
}

QAction *TReportView::Action(const QString &name) const
{
    const auto it = FActions.find(name);
    return it == FActions.end() ? nullptr : it->second;
}

// With the file present nothing changes. Without it every action is disabled and FToolsOff is set,
// so later SetFilled calls cannot enable them again.
void TReportView::FormCreate()
{
    if (QFileInfo::exists(FHost.TestPointFile))
        return;
    FToolsOff = true;
    for (const auto &[name, action] : FActions)
        action->setEnabled(false);
    FHost.Prompt->Warning(QStringLiteral("数据库 TestPoint.db 不存在"));
}

// The tab widget follows filled even when the tools are off. ac_Edit is enabled exactly when the
// other three are not.
void TReportView::SetFilled(bool filled)
{
    pcReport->setVisible(filled);
    if (FToolsOff)
        return;
    Action(QStringLiteral("ac_Compute"))->setEnabled(filled);
    Action(QStringLiteral("ac_Student"))->setEnabled(filled);
    Action(QStringLiteral("ac_Clear"))->setEnabled(filled);
    Action(QStringLiteral("ac_Edit"))->setEnabled(!filled);
}

void TReportView::CaptionWithExam(const QString &examName)
{
    emit CaptionChanged(FHost.ActionCaption + QStringLiteral(" - ") + examName);
}

void TReportView::CaptionCleared()
{
    // Another view's caption stays when this one is not the view shown.
    if (window() != this && isVisibleTo(window()))
        emit CaptionChanged(FHost.ActionCaption);
}

// A Word version of 0 stops here, with a warning and no call to write.
bool TReportView::RunReport(const std::function<bool(IProgress &progress, QString *error)> &write)
{
    if (FWord.GetWordVersion() == 0) {
        FHost.Prompt->Warning(QStringLiteral("系统未安装 Microsoft Office Word 或版本未知。"));
        return false;
    }
    QString error;
    bool written = false;
    {
        FBusy(false);
        // Runs when the block ends, even if write throws, so the progress is closed and the window
        // enabled again in every case.
        const TScopeExit end([this] {
            FHost.Progress->Finish();
            FBusy(true);
        });
        written = write(*FHost.Progress, &error);
    }
    // The error text is shown only when write returns false.
    if (!written)
        FHost.Prompt->Error(error);
    return written;
}

QStringList TReportView::PointList(TPointKind kind) const
{
    const QStringList rows = FPicker->Points(kind);
    // A single blank row from the picker counts as no points at all.
    if (rows.size() == 1 && rows.front().trimmed().isEmpty())
        return {};
    return rows;
}

void TReportView::RenderCurves(const TItemAnalysisResult *items, TReportPicture &difficulty,
                               TReportPicture &discrimination)
{
    // Both outputs are reset first, so null items leaves two empty pictures.
    difficulty = {};
    discrimination = {};
    if (!items)
        return;
    // Both curves come from Sheet1; the second argument, 0 or 1, selects difficulty or
    // discrimination.
    difficulty = ReportPicture(ItemCurvePicture(items->Sheet1, 0));
    discrimination = ReportPicture(ItemCurvePicture(items->Sheet1, 1));
}

void TReportView::ac_StudentExecute()
{
    TReflectionInput input;
    input.TemplatePath = TemplatePath(QStringLiteral("StudentTestReport.docx"));
    input.KnowledgePoints = PointList(TPointKind::Knowledge);
    // The exam name is set only for an exam with at least one class.
    if (const std::shared_ptr<const TExam> exam = CurrentExam(); exam && exam->ClassCount >= 1)
        input.ExamName = exam->Name;
    const std::shared_ptr<const TItemAnalysisResult> items = BaseStatsResult();
    // Item numbers are column 0 of the base statistics' Sheet1; without a result the list stays
    // empty.
    if (items)
        input.ItemNumbers = ItemNumberTexts(items->Sheet1);
    RunReport([&](IProgress &progress, QString *error) { return WriteReflectionReport(FWord, input, progress, error); });
}

} // namespace fw
