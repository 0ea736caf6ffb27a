#pragma once
// What the two Word-report views share: the tool bar (the view's report, "反思报告", "数据获取",
// "数据清除"), the page control over the background picture, the test-point picker, the Word
// component, the guard around a report run and the pictures a report pastes.

#include "reports/test_point_picker.h"
#include "reports/unit_report.h"
#include "reports/word_export.h"
#include "reports/ui/test_point_picker.h"
#include "statistics/item_sheet.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QTabWidget;
class QToolBar;

namespace fw {

class IPrompt;
class IProgress;
class TfrmBackground;
class TSqliteDataBase;

// What a report view needs from the program.
struct TReportHost {
    IPrompt *Prompt = nullptr;
    IProgress *Progress = nullptr;
    TSqliteDataBase *TestPoint = nullptr;
    QString TestPointFile;    // missing at creation: a warning, and the tool bar stays off
    QString TemplateFolder;   // the folder of the .docx templates, ending with "/"
    QString ActionCaption;    // the caption of the main window's action for the view
    TWordExport::TServices Word;
};

// The size of the score-section picture in the reports, whatever the size of the chart on screen:
// the page prints it at its own size, so its legend and counts keep their print size.
inline constexpr QSize kReportSectionPictureSize{400, 280};

// A PNG picture as the writers take it.
TReportPicture ReportPicture(const TPicture &picture);
// The shown texts of the item numbers (column 0) of a result sheet.
QStringList ItemNumberTexts(const TSheet &resultSheet);

class TReportView : public QWidget {
    Q_OBJECT
public:
    TfrmBackground *Background() const { return FBackground; }
    QAction *Action(const QString &name) const;
    QTabWidget *Pages() const { return pcReport; }
    TTestPointPicker *Picker() const { return FPicker; }
    TWordExport &WordExport() { return FWord; }
    // How the main window is disabled and enabled around a report (default: this widget's window).
    using TBusyHandler = std::function<void(bool enabled)>;
    void SetBusyHandler(TBusyHandler handler) { FBusy = std::move(handler); }
    // True when TestPoint.db was missing at creation: the four buttons stay off for the run.
    bool ToolsOff() const { return FToolsOff; }

    virtual void ac_EditExecute() = 0;
    virtual void ac_ClearExecute() = 0;
    virtual void ac_ComputeExecute() = 0;
    // "反思报告": the reflection report on this view's knowledge-point list.
    void ac_StudentExecute();

signals:
    // The main window's caption (the action's caption, " - " and the exam name when there is one).
    void CaptionChanged(const QString &caption);

protected:
    TReportView(const QString &caption, const QString &computeCaption, TPickerKind kind, TReportHost host,
                QWidget *parent);

    // The part of the creation both views share: the picker's lists fitted, or the missing
    // database's warning with the tool bar off.
    void FormCreate();
    // "数据获取" done (filled) or "数据清除" done: the buttons and the page control.
    void SetFilled(bool filled);
    // The caption with the exam taken over; CaptionCleared only while the view is the one shown.
    void CaptionWithExam(const QString &examName);
    void CaptionCleared();
    // Runs a writer with the main window disabled and the progress window shown, both undone however
    // it ends; a failure's message then goes to an error box. False when the report failed.
    bool RunReport(const std::function<bool(IProgress &progress, QString *error)> &write);
    // Writes input with the item result current now (held for the write) and its two curves.
    template <class TInput>
    bool WriteWithItems(TInput input, bool (*write)(TWordExport &, const TInput &, IProgress &, QString *),
                        IProgress &progress, QString *error)
    {
        const std::shared_ptr<const TItemAnalysisResult> items = BaseStatsResult();
        input.Items = items.get();
        RenderCurves(input.Items, input.DifficultyCurve, input.DiscriminationCurve);
        return write(FWord, input, progress, error);
    }
    QString TemplatePath(const QString &fileName) const { return FHost.TemplateFolder + fileName; }
    // A picker list as the writers take it: no rows when it is one blank row.
    QStringList PointList(TPointKind kind) const;
    // The two curves (555 x 206) of an item result; none without one.
    static void RenderCurves(const TItemAnalysisResult *items, TReportPicture &difficulty,
                             TReportPicture &discrimination);

    TReportHost FHost;
    TTestPointPicker *FPicker = nullptr;
    QTabWidget *pcReport = nullptr;

private:
    QAction *NewAction(const char *name, const QString &caption, int image);

    TWordExport FWord;
    TBusyHandler FBusy;
    bool FToolsOff = false;
    std::map<QString, QAction *> FActions;
    TfrmBackground *FBackground = nullptr;
    QToolBar *FToolBar = nullptr;
};

} // namespace fw
