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
#include "shell/ui/embedded_view.h"

#include <QVBoxLayout>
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

namespace {

using TMakeView = std::function<TfrmMain::TCreatedView(QWidget *parent)>;

// A view made on first use: the window holds this page, which makes the real view when it is
// first shown or readied (BeforeShow) and holds it filling the page. Until then the view has no
// exam and nothing to clear.
class TLazyView final : public QWidget {
public:
    TLazyView(TMakeView make, QWidget *parent) : QWidget(parent), FMake(std::move(make))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    TfrmMain::TViewHooks Hooks()
    {
        TfrmMain::TViewHooks hooks;
        hooks.ExamName = [this] { return FMade && FViewHooks.ExamName ? FViewHooks.ExamName() : QString(); };
        hooks.BeforeShow = [this](bool hasExam) {
            Made();
            if (FViewHooks.BeforeShow)
                FViewHooks.BeforeShow(hasExam);
        };
        hooks.ClearView = [this] {
            if (FMade && FViewHooks.ClearView)
                FViewHooks.ClearView();
        };
        return hooks;
    }

    QWidget *Made()
    {
        if (!FMade) {
            TfrmMain::TCreatedView created = FMake(this);
            FMade = created.View;
            FViewHooks = created.Hooks;
            if (auto *embedded = qobject_cast<TEmbeddedView *>(FMade)) {
                if (!FViewHooks.ExamName)
                    FViewHooks.ExamName = [embedded] { return embedded->ExamName(); };
                if (!FViewHooks.BeforeShow)
                    FViewHooks.BeforeShow = [embedded](bool hasExam) { embedded->BeforeShow(hasExam); };
                if (!FViewHooks.ClearView)
                    FViewHooks.ClearView = [embedded] { embedded->ClearView(); };
            }
            if (FMade)
                layout()->addWidget(FMade);
        }
        return FMade;
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        Made();
        QWidget::showEvent(event);
    }

private:
    TMakeView FMake;
    QWidget *FMade = nullptr;
    TfrmMain::TViewHooks FViewHooks;
};

// The view the window shows at start; every other one is made on first use.
const QLatin1String kStartView("frmGeneralStats");

TMakeView ViewMaker(TfrmMain &window, const QString &name)
{
    if (name == QLatin1String("frmGeneralStats")) {
        return [&window](QWidget *parent) {
            TfrmMain::TCreatedView created;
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
            return created;
        };
    }
    if (name == QLatin1String("frmBaseStats")) {
        return [&window](QWidget *parent) {
            TfrmMain::TCreatedView created;
            created.View = new TfrmBaseStats(window.Prompt(), parent);
            return created;
        };
    }
    return {};
}

} // namespace

QWidget *MadeView(QWidget *view)
{
    auto *lazy = dynamic_cast<TLazyView *>(view);
    return lazy ? lazy->Made() : view;
}

TfrmMain::TViewFactory ProgramViews(TfrmMain &window)
{
    // The table editor's imports and exports show the main window's kind of progress window.
    SetEditorProgressFactory([](QWidget *editor) -> std::unique_ptr<IProgress> {
        return std::make_unique<TProgressDialog>(editor);
    });
    return [&window](const QString &name, QWidget *parent) {
        TMakeView make = ViewMaker(window, name);
        if (!make)
            return TfrmMain::TCreatedView();
        if (name == kStartView)
            return make(parent);
        auto *lazy = new TLazyView(std::move(make), parent);
        return TfrmMain::TCreatedView{lazy, lazy->Hooks()};
    };
}

} // namespace fw
