#include "app/program_views.h"

#include "statistics/exam.h"
#include "statistics/score_scheme.h"
#include "statistics/score_sheet_check.h"
#include "statistics/ui/general_stats_view.h"
#include "statistics/ui/item_analysis_view.h"
#include "shell/data_module.h"
#include "shell/database_setup.h"
#include "shell/ui/progress_dialog.h"
#include "sheet/ui/table_editor.h"
#ifdef FW_HAVE_PLUGINS
#include "plugins/ui/plugin_form.h"
#endif
#ifdef FW_HAVE_ARCHIVE
#include "reports/ui/admin_test_form.h"
#include "storage/test_data_db.h"
#include "storage/test_point_db.h"
#endif

namespace fw {

void InitStatistics()
{
    ExamCounter = 0;
    ComputeMode = 0;
    ClassSelectionChanged = 0;
    SexFilter = 0;
    InitScoreSchemes();
}

namespace {

#ifdef FW_HAVE_ARCHIVE
// "测验管理": the archive window over the test database and the general statistics view's sheet.
void OpenArchive(TfrmMain &window, TfrmGeneralStats *view)
{
    TArchiveHost host;
    host.TestData = TestDataDB;
    host.TestPoint = TestPointDB;
    host.DatabaseFiles = {MiscDBFile, TestPointDBFile, TestDataDBFile};
    host.Prompt = &window.Prompt();
    host.Progress = window.ProgressDialog();
    host.Exam = [] { return CurrentExam(); };
    host.DataSheet = [view] { return &view->Sheet(); };
    host.ClearData = [view] { view->ac_ClearExecute(); };
    host.SetTeachers = [view](const TTeacherMatrix &m) { view->TeacherMatrix() = m; };
    host.TestLoaded = [view] { view->TestLoaded(); };
    host.DatabaseChanged = [] {
        if (dmMain)
            dmMain->DatabaseChanged();
    };
    host.CloseProgram = [&window] { window.close(); };
    host.UseFileDialogs(window.OpenDialog(), window.SaveDialog());
    TfrmAdminTest form(host, &window);
    form.exec();
}
#endif

} // namespace

TfrmMain::TViewFactory ProgramViews(TfrmMain &window)
{
    // The table editor's imports and exports show the main window's kind of progress window.
    SetEditorProgressFactory([](QWidget *editor) -> std::unique_ptr<IProgress> {
        return std::make_unique<TProgressDialog>(editor);
    });
    return [&window](const QString &name, QWidget *parent) {
        TfrmMain::TCreatedView created;
        if (name == QLatin1String("frmGeneralStats")) {
            auto *view = new TfrmGeneralStats(window.Prompt(), *window.ProgressDialog(), parent);
            QObject::connect(view, &TfrmGeneralStats::CaptionChanged, &window,
                             [&window](const QString &caption) { window.setWindowTitle(FormatTitle(caption)); });
            created.View = view;
            created.Hooks.ExamName = [view] { return view->ExamName(); };
            created.Hooks.ClearView = [view] { view->ClearView(); };
            view->UseComputeMenu(window.ComputeMenu());
            view->UseExportMenu(window.ExportAllMenu());
#ifdef FW_HAVE_ARCHIVE
            view->SetActionHandler(QStringLiteral("ac_AdminTest"), [&window, view] { OpenArchive(window, view); });
#endif
        } else if (name == QLatin1String("frmBaseStats")) {
            created.View = new TfrmBaseStats(window.Prompt(), parent);
        }
#ifdef FW_HAVE_PLUGINS
        if (name == QLatin1String("frmPlugin"))
            created.View = CreatePluginView(window, parent);
#endif
        return created;
    };
}

} // namespace fw
