// What the general statistics view's exports tell the progress window, and how they leave it.

#include "gui_test_app.h"
#include "shell/scripted_prompt.h"
#include "statistics/result_export_fixture.h"
#include "statistics/ui/general_stats_view.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fw {
namespace {

// A one-class exam typed into the data sheet, computed, exported with stand-ins for the desktop.
TEST(GeneralStatsExport, ProgressCountsTheSheetsAndFilesDown)
{
    test::EnsureApplication();
    QTemporaryDir dir;
    test::TScriptedPrompt prompt;
    sample::TRecordingProgress progress;
    TfrmGeneralStats view(prompt, progress);
    std::vector<bool> busy;
    view.SetBusyHandler([&busy](bool enabled) { busy.push_back(enabled); });
    view.SetSheetEditor([](TSheet &sheet) {
        int r = 0;
        for (const QStringList &row : sample::ReadCsv(QStringLiteral(FW_SOURCE_DIR "/tests/statistics/data/exam.csv"))) {
            if (r >= 2 && row.value(1) != QStringLiteral("1班"))
                continue;
            for (int c = 0; c < row.size(); ++c)
                if (!row[c].isEmpty())
                    sheet.SetText(c, r, row[c]);
            ++r;
        }
    });
    QStringList started, opened;
    TfrmGeneralStats::TExportHost host;
    host.TempFolder = dir.filePath(QStringLiteral("Temp/"));
    host.SpreadsheetProgram = [] { return QStringLiteral("calc"); };
    host.StartProgram = [&started](const QString &, const QStringList &args) {
        started << args;
        return true;
    };
    host.OpenUrl = [&opened](const QUrl &url) {
        opened << url.toLocalFile();
        return true;
    };
    host.OutputFolder = [&dir](QString *) { return dir.path() + u'/'; };
    view.SetExportHost(host);
    view.ac_EditExecute();
    view.ComputeAll();
    ASSERT_EQ(view.ResultSheetCount(), 1);

    progress.Captions.clear();
    busy.clear();
    view.ac_ExportAllExecute();
    ASSERT_EQ(started, QStringList{dir.path() + QStringLiteral("/Temp.xlsx")});
    EXPECT_EQ(progress.Captions.value(0), QStringLiteral("初始化..."));
    EXPECT_EQ(progress.Captions.filter(QStringLiteral("→")),
              (QStringList{"3→任课教师表", "2→1班成绩统计表", "1→数据源"}));
    EXPECT_EQ(progress.Captions.last(), QString()) << "the caption is emptied at the end";
    EXPECT_FALSE(progress.Shown);
    EXPECT_EQ(busy, (std::vector<bool>{false, true}));

    progress.Captions.clear();
    view.ExportCsv();
    EXPECT_EQ(progress.Captions.filter(QStringLiteral("→")), (QStringList{"2→1班成绩统计表.csv", "1→数据源.csv"}));
    EXPECT_EQ(progress.Position, progress.Maximum);
    EXPECT_EQ(opened, QStringList{host.TempFolder});
    EXPECT_EQ(QDir(host.TempFolder).entryList(QDir::Files).size(), 2);
}

} // namespace
} // namespace fw
