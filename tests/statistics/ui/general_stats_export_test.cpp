// What the general statistics view's exports tell the progress window, and how they leave it.

#include "gui_test_app.h"
#include "shell/scripted_prompt.h"
#include "statistics/result_export_fixture.h"
#include "statistics/ui/general_stats_view.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <new>

#include <gtest/gtest.h>

namespace fw {
namespace {

// The progress window's record, with a hook run at every step.
class THookedProgress final : public IProgress {
public:
    void Start(const QString &caption, int maximum) override { Record.Start(caption, maximum); }
    void SetCaption(const QString &caption) override { Record.SetCaption(caption); }
    void SetMaximum(int maximum) override { Record.SetMaximum(maximum); }
    // OnStep runs before the step is recorded, so a throw from it leaves Record one step short and
    // passes up into the export.
    void Step(int by) override
    {
        if (OnStep)
            OnStep();
        Record.Step(by);
    }
    void SetPosition(int position) override { Record.SetPosition(position); }
    // Never cancelled, so every export runs until it ends or throws.
    bool Cancelled() const override { return false; }
    void Finish() override { Record.Finish(); }

    sample::TRecordingProgress Record;
    std::function<void()> OnStep;
};

// One class of the fixture typed into the data sheet by the editor.
void TypeOneClass(TfrmGeneralStats &view)
{
    // The editor writes the CSV's first two rows and 1班's rows packed with no gaps, since r
    // advances only on a written row; empty fields are skipped, so their cells stay unset.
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
}

// Stand-ins for the desktop that record what the exports start and open.
TfrmGeneralStats::TExportHost RecordingHost(const QTemporaryDir &dir, QStringList &started, QStringList &opened)
{
    TfrmGeneralStats::TExportHost host;
    // Exports write under Temp/ inside the temporary directory, and the output folder is the
    // directory itself with a trailing slash.
    host.TempFolder = dir.filePath(QStringLiteral("Temp/"));
    host.SpreadsheetProgram = [] { return QStringLiteral("calc"); };
    // Captures started and opened by reference, so both lists must outlive the host; the fixture
    // keeps them as members beside it.
    host.StartProgram = [&started](const QString &, const QStringList &args) {
        // Records the arguments and reports success without running any program.
        started << args;
        return true;
    };
    host.OpenUrl = [&opened](const QUrl &url) {
        opened << url.toLocalFile();
        return true;
    };
    host.OutputFolder = [&dir](QString *) { return dir.path() + u'/'; };
    return host;
}

// A one-class exam typed into the data sheet and computed, with stand-ins for the desktop.
class GeneralStatsExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.SetBusyHandler([this](bool enabled) { busy.push_back(enabled); });
        TypeOneClass(view);
        host = RecordingHost(dir, started, opened);
        view.SetExportHost(host);
        // The handlers and host are set before ac_EditExecute runs the editor, and ComputeAll then
        // yields the single result sheet.
        view.ac_EditExecute();
        view.ComputeAll();
        ASSERT_EQ(view.ResultSheetCount(), 1);
    }

    // Members are initialised in declaration order, so the application exists before the view is
    // constructed.
    const bool app = (test::EnsureApplication(), true);   // before the view
    QTemporaryDir dir;
    test::TScriptedPrompt prompt;
    THookedProgress hooked;
    sample::TRecordingProgress &progress = hooked.Record;
    TfrmGeneralStats view{prompt, hooked};
    std::vector<bool> busy;
    QStringList started, opened;
    TfrmGeneralStats::TExportHost host;
};

TEST_F(GeneralStatsExport, ProgressCountsTheSheetsAndFilesDown)
{
    progress.Captions.clear();
    busy.clear();
    view.ac_ExportAllExecute();
    // The xlsx in the directory is handed to the spreadsheet program as its only argument.
    ASSERT_EQ(started, QStringList{dir.path() + QStringLiteral("/Temp.xlsx")});
    EXPECT_EQ(progress.Captions.value(0), QStringLiteral("初始化..."));
    // The captions count down the sheets still to write, 3 then 2 then 1.
    EXPECT_EQ(progress.Captions.filter(QStringLiteral("→")),
              (QStringList{"3→任课教师表", "2→1班成绩统计表", "1→数据源"}));
    EXPECT_EQ(progress.Captions.last(), QString()) << "the caption is emptied at the end";
    EXPECT_FALSE(progress.Shown);
    // The busy handler sees false as the export starts and true once it ends.
    EXPECT_EQ(busy, (std::vector<bool>{false, true}));

    progress.Captions.clear();
    view.ExportCsv();
    // The CSV export counts two files down, fills the progress bar and opens the Temp folder
    // holding both files.
    EXPECT_EQ(progress.Captions.filter(QStringLiteral("→")), (QStringList{"2→1班成绩统计表.csv", "1→数据源.csv"}));
    EXPECT_EQ(progress.Position, progress.Maximum);
    EXPECT_EQ(opened, QStringList{host.TempFolder});
    EXPECT_EQ(QDir(host.TempFolder).entryList(QDir::Files).size(), 2);
}

// Memory running out in the middle of either export: the teacher is told, the window comes back
// and the computed exam stays for another try.
TEST_F(GeneralStatsExport, AnExceptionInAnExportIsReportedAndKeepsTheExam)
{
    const std::shared_ptr<const TExam> exam = view.Exam();
    ASSERT_TRUE(exam);
    int steps = 0;
    hooked.OnStep = [&steps] {
        // Throws on the third step, partway through writing.
        if (++steps == 3)
            throw std::bad_alloc();
    };

    const struct {
        const char *Name;
        std::function<void()> Run;
        std::deque<TMsgResult> Answers;
        TMsgKind Kind;
        QString Advice;
    } cases[] = {
        {"Excel", [this] { view.ac_ExportAllExecute(); }, {TMsgResult::Yes, TMsgResult::No}, TMsgKind::Error,
         QStringLiteral("尝试清空Temp文件夹并以CSV格式输出？")},
        {"CSV", [this] { view.ExportCsv(); }, {}, TMsgKind::Warning,
         QStringLiteral("文件锁定请关闭相关的CSV文件再重新输出。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        steps = 0;
        busy.clear();
        prompt.Shown.clear();
        prompt.Answers = c.Answers;
        // The bad_alloc must not escape the view, or this call would end the test.
        c.Run();
        ASSERT_FALSE(prompt.Shown.empty());
        EXPECT_EQ(prompt.Shown.back().Kind, c.Kind);
        EXPECT_TRUE(prompt.Last().startsWith(QStringLiteral("内存不足"))) << prompt.Last().toStdString();
        EXPECT_TRUE(prompt.Last().endsWith(c.Advice)) << prompt.Last().toStdString();
        // After the failure the window is hidden, busy is restored, and the computed exam is the
        // same object with its one result sheet.
        EXPECT_FALSE(progress.Shown);
        EXPECT_EQ(busy, (std::vector<bool>{false, true}));
        EXPECT_EQ(view.Exam(), exam);
        EXPECT_EQ(view.ResultSheetCount(), 1);
    }
    // Neither failed export started a program or opened a folder.
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(opened.isEmpty());

    // The same exam exports once memory is there again.
    hooked.OnStep = nullptr;
    view.ExportCsv();
    EXPECT_EQ(opened, QStringList{host.TempFolder});
}

} // namespace
} // namespace fw
