// The general statistics view's export of a computed exam: one workbook opened in the spreadsheet
// program, or CSV files in the Temp folder.

#include "foundation/files.h"
#include "foundation/guarded.h"
#include "foundation/scope_exit.h"
#include "sheet/file_util.h"
#include "sheet/xlsx_export.h"
#include "statistics/result_export.h"
#include "statistics/ui/general_stats_view.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QDir>
#include <QUrl>

namespace fw {

// When the host gives no folder resolver, UserOutputFolder is used. Export counts as ready from
// here on. The toolbar action and every menu entry are enabled only while a result entry is shown,
// so on the data source tab or with no exam they stay disabled.
void TfrmGeneralStats::SetExportHost(TExportHost host)
{
    if (!host.OutputFolder)
        host.OutputFolder = [](QString *error) { return UserOutputFolder(error); };
    FExportHost = std::move(host);
    FExportReady = true;
    const bool results = ShownEntry() >= 0;
    Action(QStringLiteral("ac_ExportAll"))->setEnabled(results);
    if (FExportMenu)
        for (QAction *entry : FExportMenu->actions())
            entry->setEnabled(results);
}

// Entries are found by object name, and an entry that is missing is skipped. This lets a
// replacement menu reach the same two handlers as the toolbar's menu.
void TfrmGeneralStats::ConnectExportMenu(QMenu *menu)
{
    if (auto *excel = menu->findChild<QAction *>(QStringLiteral("mnuExportExcel")))
        connect(excel, &QAction::triggered, this, &TfrmGeneralStats::ac_ExportAllExecute);
    if (auto *csv = menu->findChild<QAction *>(QStringLiteral("mnuExportCsv")))
        connect(csv, &QAction::triggered, this, &TfrmGeneralStats::ExportCsv);
}

void TfrmGeneralStats::StepProgress()
{
    FProgress.Step();
}

// SetBusy(false) ends any open cell edit and disables the window. The scope exit clears the
// caption, finishes the progress and re-enables the window on every way out, including a failed or
// thrown work. The progress starts with a count of 0 and takes one step before the work runs.
// RunGuarded gets the failure text and the error slot.
bool TfrmGeneralStats::RunExport(const QString &failed, QString *error,
                                 const std::function<bool(QString *error)> &work)
{
    SetBusy(false);
    const TScopeExit end([this] {
        FProgress.SetCaption(QString());
        FProgress.Finish();
        SetBusy(true);
    });
    FProgress.Start(QStringLiteral("初始化..."), 0);
    return RunGuarded(failed, error, [&](QString *why) {
        StepProgress();
        return work(why);
    });
}

namespace {

// Captions come from tab e+1 because tab 0 of tcInfo is the data source tab. This keeps Results[e]
// and Captions[e] for the same class entry.
TResultExportSource ExportSource(const TExam &exam, const TSheet &dataSheet,
                                 const std::vector<std::unique_ptr<TSheet>> &results, const QTabBar &tabs)
{
    TResultExportSource source;
    source.Exam = &exam;
    source.DataSheet = &dataSheet;
    for (std::size_t e = 0; e < results.size(); ++e) {
        source.Results.push_back(results[e].get());
        source.Captions << tabs.tabText(int(e) + 1);
    }
    return source;
}

} // namespace

// The checks run in order: export set up, an exam computed, a spreadsheet program found (an empty
// name gives the warning), a current exam published, and the user's confirmation. If writing
// fails, the user may fall back to CSV.
void TfrmGeneralStats::ac_ExportAllExecute()
{
    if (!FExportReady || !FExam)
        return;
    const QString program = FExportHost.SpreadsheetProgram ? FExportHost.SpreadsheetProgram() : QString();
    if (program.isEmpty()) {
        FPrompt.Warning(QStringLiteral("系统未安装 Microsoft Office Excel 或版本未知。"));
        return;
    }
    // The exam last published: the teacher setup's changes are in it.
    const std::shared_ptr<const TExam> exam = CurrentExam();
    if (!exam)
        return;
    if (!FPrompt.ConfirmYesNo(QStringLiteral("输出Excel文件需要一些时间，是否继续？")))
        return;

    QString error;
    const bool written = RunExport(QStringLiteral("无法写入 Excel 文件，未能输出。"), &error, [&](QString *why) {
        // The plan is built after the progress has started, from the published exam rather than
        // FExam.
        const std::vector<TExportSheet> plan = ResultWorkbookPlan(ExportSource(*exam, FSheet, FResultSheets, *tcInfo));
        const QString folder = FExportHost.OutputFolder(why);
        // An empty folder ends the work as a failure; OutputFolder has set the reason in why.
        if (folder.isEmpty())
            return false;
        std::vector<TXlsxSheet> sheets;
        // Each TXlsxSheet points into plan, which lives until the lambda returns, after ExportXlsx
        // has finished with it.
        for (const TExportSheet &s : plan)
            sheets.push_back({&s.Sheet, s.Name});
        TXlsxOptions options;
        options.SheetStarted = [this](int remaining, const QString &name) {
            FProgress.SetCaption(ExportCaption(remaining, name));
        };
        const QString path = FreeWorkbookName(folder);
        if (!ExportXlsx(sheets, path, options, why, &FProgress))
            return false;
        // A host without StartProgram counts as a failure even though the workbook has already
        // been written.
        if (!(FExportHost.StartProgram && FExportHost.StartProgram(program, {path})))
            return SetError(why, QStringLiteral("无法启动“%1”").arg(program));
        return true;
    });
    // The error text and the question are shown together. Answering Yes runs ExportCsv, which has
    // its own RunExport, guards and messages.
    if (!written
        && FPrompt.Show(TMsgKind::Error, error + QStringLiteral("\r\n") + QStringLiteral("尝试清空Temp文件夹并以CSV格式输出？"),
                        TMsgButtons::YesNo) == TMsgResult::Yes)
        ExportCsv();
}

// Same guards as the Excel export, but without a confirmation. Because of &&, the files are
// written only when PrepareCsvFolder succeeds on the host's TempFolder.
void TfrmGeneralStats::ExportCsv()
{
    if (!FExportReady || !FExam)
        return;
    const std::shared_ptr<const TExam> exam = CurrentExam();
    if (!exam)
        return;
    QString error;
    const bool written = RunExport(QStringLiteral("无法写入 CSV 文件，未能输出。"), &error, [&](QString *why) {
        return PrepareCsvFolder(FExportHost.TempFolder, why)
               && WriteResultCsvFiles(ResultCsvPlan(ExportSource(*exam, FSheet, FResultSheets, *tcInfo)),
                                      FExportHost.TempFolder, FProgress, why);
    });
    // A failure of either step shows the error with the hint about locked CSV files, and the
    // folder is not opened.
    if (!written) {
        FPrompt.Warning(error + QStringLiteral("\r\n") + QStringLiteral("文件锁定请关闭相关的CSV文件再重新输出。"));
        return;
    }
    // The folder is shown; the opener names it when nothing can show it.
    if (FExportHost.OpenUrl)
        FExportHost.OpenUrl(QUrl::fromLocalFile(FExportHost.TempFolder));
    else
        FPrompt.Information(QStringLiteral("CSV文件已输出到文件夹 %1").arg(QDir::toNativeSeparators(FExportHost.TempFolder)));
}

} // namespace fw
