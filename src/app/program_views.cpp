/*
 * Builds the main window's view factory, a lambda that turns a view name into a new widget plus
 * hooks and wires that widget to the window's prompt, progress dialog, background pictures, menus
 * and title. The general statistics view is the hub: its action handlers open modal windows (class
 * comparison, subject, student, archive) over its current exam, and the Word report views follow
 * its signals. Which names are recognised depends on compile-time feature flags, and an
 * unrecognised name yields a result with no view. InitStatistics resets the shared statistics
 * state and is called in main before CreateViews.
 */
#include "app/program_views.h"

#include "statistics/exam.h"
#include "statistics/score_scheme.h"
#include "statistics/score_sheet_check.h"
#include "statistics/ui/general_stats_view.h"
#include "statistics/ui/item_analysis_view.h"
#include "statistics/ui/multi_class_form.h"
#include "statistics/ui/section_chart.h"
#include "statistics/ui/student_stats_form.h"
#include "statistics/ui/subject_form.h"
#include "shell/app_folder.h"
#include "shell/data_module.h"
#include "shell/database_setup.h"
#include "shell/ui/progress_dialog.h"
#include "sheet/ui/table_editor.h"
#include "foundation/ui/background_frame.h"
#ifdef FW_HAVE_PSYCHOMETRICS
#include "psychometrics/ui/factor_analysis_view.h"
#include "psychometrics/ui/gen_sample_view.h"
#include "psychometrics/ui/test_sample_view.h"
#endif
#ifdef FW_HAVE_TABLES
#include "tables/ui/table_views.h"
#endif
#ifdef FW_HAVE_PLUGINS
#include "plugins/ui/plugin_form.h"
#endif
#ifdef FW_HAVE_ARCHIVE
#include "foundation/files.h"
#include "reports/ui/admin_test_form.h"
#include "reports/ui/term_report_view.h"
#include "reports/ui/unit_report_view.h"
#include "shell/settings.h"
#include "storage/test_data_db.h"
#include "storage/test_point_db.h"
#endif

namespace fw {

// The counters and filters are shared state, and each is set to zero before the score schemes are
// built.
void InitStatistics()
{
    ExamCounter = 0;
    ComputeMode = 0;
    ClassSelectionChanged = 0;
    SexFilter = 0;
    InitScoreSchemes();
}

namespace {

// "综合报表": the class comparison window over the view's computed exam.
void OpenMultiClass(TfrmMain &window, TfrmGeneralStats *view)
{
    // Each opener works on a shared snapshot of the view's exam, and with no exam the action does
    // nothing.
    const std::shared_ptr<const TExam> exam = view->Exam();
    if (!exam)
        return;
    TfrmMultiClass form(exam, window.Prompt(), MainWindowEditor(&window), &window);
    // Edits made in the form are handed back to the general statistics view, which publishes them.
    form.SetExamEdited([view](std::shared_ptr<TExam> edited) { view->PublishEditedExam(std::move(edited)); });
    form.ShowModal();
}

// "学科报表": the subject and class entry the view shows, with its chart's form and height.
void OpenSubjectReport(TfrmMain &window, TfrmGeneralStats *view)
{
    const std::shared_ptr<const TExam> exam = view->Exam();
    const int entry = view->ShownEntry();
    const int subject = view->ShownSubject();
    // Both indexes are checked against the exam before use, so with two classes an entry of 2 (or
    // a negative one) returns without opening anything.
    if (!exam || entry < 0 || entry >= int(exam->Classes.size()) || subject < 0
        || subject >= int(exam->Classes[std::size_t(entry)].Stats.Subjects.size()))
        return;
    const auto *chart = view->findChild<QWidget *>(QStringLiteral("ChartScoreStats"));
    // The chart's height is used only when the widget is found and has a positive height;
    // otherwise 250 is used, and the width is always 350.
    const int height = chart && chart->height() > 0 ? chart->height() : 250;
    const TSubject &t = exam->Classes[std::size_t(entry)].Stats.Subjects[std::size_t(subject)];
    const TPicture picture = SectionChartPicture(SectionBars(exam->Settings, t), view->PieShown(), QSize(350, height));
    TfrmSubject form(exam, MainWindowEditor(&window), &window);
    form.BuildSheets(entry, subject, picture);
    form.exec();
}

// "学生报表": the student of the row the view read back from its score table.
void OpenStudentReport(TfrmMain &window, TfrmGeneralStats *view, const TStudentRow &row)
{
    const std::shared_ptr<const TExam> exam = view->Exam();
    if (!exam)
        return;
    TfrmStudentStats form(exam, MainWindowEditor(&window), &window);
    form.Student = row.Score;
    form.StudentNumber = row.Number;
    form.StudentClass = row.Class;
    form.StudentName = row.Name;
    form.exec();
}

#ifdef FW_HAVE_ARCHIVE
// "测验管理": the archive window over the test database and the general statistics view's sheet.
void OpenArchive(TfrmMain &window, TfrmGeneralStats *view)
{
    // The host bundles the database globals and callbacks, and the lambdas capture the view
    // pointer and the window by reference.
    TArchiveHost host;
    host.TestData = TestDataDB;
    host.TestPoint = TestPointDB;
    host.DatabaseFiles = {MiscDBFile, TestPointDBFile, TestDataDBFile};
    host.Prompt = &window.Prompt();
    host.Progress = window.ProgressDialog();
    // CurrentExam is read each time the callback runs, not when the host is built.
    host.Exam = [] { return CurrentExam(); };
    host.DataSheet = [view] { return &view->Sheet(); };
    host.ClearData = [view] { view->ac_ClearExecute(); };
    host.SetTeachers = [view](const TTeacherMatrix &m) { view->TeacherMatrix() = m; };
    host.TestLoaded = [view] { view->TestLoaded(); };
    // dmMain is checked when the callback runs, so a null data module makes it do nothing.
    host.DatabaseChanged = [] {
        if (dmMain)
            dmMain->DatabaseChanged();
    };
    host.CloseProgram = [&window] { window.close(); };
    host.UseFileDialogs(window.OpenDialog(), window.SaveDialog(), DatabaseFolder(AppFolder));
    TfrmAdminTest form(host, &window);
    form.exec();
}

// What a Word-report view takes from the main window; its caption follows the view's.
TReportHost ReportHost(TfrmMain &window, const char *action)
{
    // AppFolder is used as a prefix with no separator added, so it has to end in one for these
    // paths to be right.
    TReportHost host;
    host.Prompt = &window.Prompt();
    host.Progress = window.ProgressDialog();
    host.TestPoint = TestPointDB;
    host.TestPointFile = TestPointDBFile;
    host.TemplateFolder = AppFolder + QStringLiteral("Data/Template/");
    // The named action is dereferenced directly, so the name passed in has to be an action the
    // main window has.
    host.ActionCaption = window.Action(QLatin1String(action))->text();
    host.Word.OutputFolder = [](QString *error) { return UserOutputFolder(error); };
    host.Word.OpenUrl = [&window](const QUrl &url) { return window.Desktop().OpenUrl(url); };
    // Config.ini is loaded again on each call, so a changed author applies to the next report.
    host.Word.ReportAuthor = [] {
        TIniFile ini(AppFolder + QStringLiteral("Config.ini"));
        ini.Load();
        return ReadReportAuthor(ini);
    };
    host.Word.AccountName = [] { return AccountFullName(); };
    return host;
}

// The picture, the caption, and the clear whenever the general statistics view discards its exam.
void WireReportView(TfrmMain &window, TReportView *view)
{
    // Report views use picture 3, while the statistics views below use 1 and the sample generator
    // uses 6.
    view->Background()->SetPicture(window.Picture(3));
    QObject::connect(view, &TReportView::CaptionChanged, &window,
                     [&window](const QString &caption) { window.setWindowTitle(FormatTitle(caption)); });
    // qobject_cast yields null when that page holds anything other than a general statistics view,
    // and then no clear is connected.
    if (auto *general = qobject_cast<TfrmGeneralStats *>(window.View(QStringLiteral("frmGeneralStats"))))
        QObject::connect(general, &TfrmGeneralStats::ExamDiscarded, view, [view] { view->ac_ClearExecute(); });
}
#endif

} // namespace

// The progress factory for the table editor is installed each time this is called, before the view
// factory is returned.
TfrmMain::TViewFactory ProgramViews(TfrmMain &window)
{
    // The table editor's imports and exports show the main window's kind of progress window.
    SetEditorProgressFactory([](QWidget *editor) -> std::unique_ptr<IProgress> {
        return std::make_unique<TProgressDialog>(editor);
    });
    // The returned factory captures the window by reference, so it must not be called after the
    // window is gone.
    return [&window](const QString &name, QWidget *parent) {
        TfrmMain::TCreatedView created;
        if (name == QLatin1String("frmGeneralStats")) {
            auto *view = new TfrmGeneralStats(window.Prompt(), *window.ProgressDialog(), parent);
            QObject::connect(view, &TfrmGeneralStats::CaptionChanged, &window,
                             [&window](const QString &caption) { window.setWindowTitle(FormatTitle(caption)); });
            created.View = view;
            // The hooks let the main window ask for the exam name and clear the view without
            // knowing its type.
            created.Hooks.ExamName = [view] { return view->ExamName(); };
            created.Hooks.ClearView = [view] { view->ClearView(); };
            view->Background()->SetPicture(window.Picture(1));
            view->UseComputeMenu(window.ComputeMenu());
            view->UseExportMenu(window.ExportAllMenu());
            view->SetActionHandler(QStringLiteral("ac_MultiClass"), [&window, view] { OpenMultiClass(window, view); });
            TfrmGeneralStats::TExportHost exports;
            exports.TempFolder = AppFolder + QStringLiteral("Temp/");
            exports.SpreadsheetProgram = [&window] { return window.SpreadsheetProgram(); };
            exports.StartProgram = [&window](const QString &program, const QStringList &args) {
                return window.Desktop().StartProgram(program, args);
            };
            exports.OpenUrl = [&window](const QUrl &url) { return window.Desktop().OpenUrl(url); };
            view->SetExportHost(std::move(exports));
            view->SetActionHandler(QStringLiteral("ac_SubjectStats"), [&window, view] { OpenSubjectReport(window, view); });
            view->SetStudentReport(
                [&window, view](const TStudentRow &row, const TGeneralStats &) { OpenStudentReport(window, view, row); });
#ifdef FW_HAVE_ARCHIVE
            view->SetActionHandler(QStringLiteral("ac_AdminTest"), [&window, view] { OpenArchive(window, view); });
#endif
        } else if (name == QLatin1String("frmBaseStats")) {
            auto *view = new TfrmBaseStats(window.Prompt(), parent);
            view->Background()->SetPicture(window.Picture(1));
            created.View = view;
        }
#ifdef FW_HAVE_ARCHIVE
        else if (name == QLatin1String("frmReport")) {
            // The view's caption comes from the text of the named action.
            auto *view = new TfrmReport(ReportHost(window, "ac_UnitTestReport"), parent);
            WireReportView(window, view);
            // The page and the report follow the teachers set after "数据获取".
            if (auto *general = qobject_cast<TfrmGeneralStats *>(window.View(QStringLiteral("frmGeneralStats"))))
                QObject::connect(general, &TfrmGeneralStats::ExamEdited, view, [view] { view->FollowCurrentExam(); });
            created.View = view;
            created.Hooks.ExamName = [view] { return view->ExamName(); };
            // The flag passed to BeforeShow is ignored by this view.
            created.Hooks.BeforeShow = [view](bool) { view->BeforeShow(); };
        } else if (name == QLatin1String("frmTermTestReport")) {
            auto *view = new TfrmTermTestReport(ReportHost(window, "ac_TermTestReport"), parent);
            WireReportView(window, view);
            created.View = view;
            created.Hooks.ExamName = [view] { return view->ExamName(); };
        }
#endif
#ifdef FW_HAVE_PSYCHOMETRICS
        else if (name == QLatin1String("frmFactorAnalysis")) {
            auto *view = new TfrmFactorAnalysis(window.Prompt(), parent);
            view->SetProgress(window.ProgressDialog());
            view->Background()->SetPicture(window.Picture(1));
            created.View = view;
        } else if (name == QLatin1String("frmGenSample")) {
            auto *view = new TfrmGenSample(window.Prompt(), parent);
            view->Background()->SetPicture(window.Picture(6));
            created.View = view;
        } else if (name == QLatin1String("frmTestSample")) {
            auto *view = new TfrmTestSample(window.Prompt(), parent);
            view->Background()->SetPicture(window.Picture(1));
            created.View = view;
        }
#endif
#ifdef FW_HAVE_TABLES
        else if (QWidget *table = CreateTableView(name, window.Prompt(), parent)) {
            created.View = table;
        }
#endif
#ifdef FW_HAVE_PLUGINS
        // This check stands outside the else-if chain, so frmPlugin is made only when nothing
        // before it produced a view.
        if (!created.View && name == QLatin1String("frmPlugin"))
            created.View = CreatePluginView(window, parent);
#endif
        // An unmatched name returns a result whose View was never set.
        return created;
    };
}

} // namespace fw
