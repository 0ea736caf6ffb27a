#include "app/program_views.h"

#include "statistics/exam.h"
#include "statistics/score_scheme.h"
#include "statistics/score_sheet_check.h"
#include "statistics/ui/general_stats_view.h"
#include "statistics/ui/item_analysis_view.h"
#include "shell/ui/progress_dialog.h"

namespace fw {

void InitStatistics()
{
    ExamCounter = 0;
    ComputeMode = 0;
    ClassSelectionChanged = 0;
    SexFilter = 0;
    InitScoreSchemes();
}

TfrmMain::TViewFactory ProgramViews(TfrmMain &window)
{
    return [&window](const QString &name, QWidget *parent) {
        TfrmMain::TCreatedView created;
        if (name == QLatin1String("frmGeneralStats")) {
            auto *view = new TfrmGeneralStats(window.Prompt(), *window.ProgressDialog(), parent);
            QObject::connect(view, &TfrmGeneralStats::CaptionChanged, &window,
                             [&window](const QString &caption) { window.setWindowTitle(FormatTitle(caption)); });
            created.View = view;
            created.Hooks.ExamName = [view] { return view->ExamName(); };
            created.Hooks.ClearView = [view] { view->ClearView(); };
        } else if (name == QLatin1String("frmBaseStats")) {
            created.View = new TfrmBaseStats(window.Prompt(), parent);
        }
        return created;
    };
}

} // namespace fw
