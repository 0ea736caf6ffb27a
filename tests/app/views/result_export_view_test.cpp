// The export of a computed exam from the general statistics view in the program's main window:
// CSV files opened as a folder, the workbook handed to the spreadsheet program, no program, a
// workbook that cannot be written, long digit texts from the editor through the archive into it.

#include "../../statistics/written_cells.h"
#include "child_wait.h"
#include "foundation/files.h"
#include "program_fixture.h"
#include "reports/ui/admin_test_form.h"
#include "reports/ui/save_test_form.h"
#include "shell/scripted_prompt.h"
#include "sheet/ui/editor_grid.h"
#include "sheet/ui/table_editor.h"
#include "statistics/ui/general_stats_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace fw;

namespace {

// Runs the real main window with a stub desktop and a scripted prompt, so exports can be checked
// without outside programs or message boxes.
class ResultExportView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // qgetenv gives a null array when TMPDIR is unset. TearDown uses that to tell "unset"
        // apart from "set to empty".
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        TShellEnvironment env;
        // The app folder is the temporary dir, so the CSV export's Temp folder ends up at
        // dir/Temp.
        env.AppFolder = dir.path();
        // Message boxes go to the scripted prompt, which records each one in Shown and replies
        // from Answers.
        env.Prompt = &prompt;
        program = std::make_unique<test::TProgram>(env);
        ASSERT_TRUE(program->started);
        window = &program->window;
        TfrmMain::TDesktop desktop;
        // The stubs only record calls: an opened URL as its local path, a started program as
        // "program|arg|…".
        desktop.OpenUrl = [this](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        };
        desktop.StartProgram = [this](const QString &program, const QStringList &args) {
            started << program + u'|' + args.join(u'|');
            return true;
        };
        // spreadsheet is read when the stub is called, so clearing it inside a test makes the
        // program look absent from then on.
        desktop.FindProgram = [this](const QString &name) {
            return name == QStringLiteral("libreoffice") ? spreadsheet : QString();
        };
        window->SetDesktop(desktop);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, fw::test::kWaitLimitMs));
        general = qobject_cast<TfrmGeneralStats *>(window->View(QStringLiteral("frmGeneralStats")));
        ASSERT_NE(general, nullptr);
        // Runs last, because it needs both the shown window and the general view.
        ComputeFixture();
    }
    void TearDown() override
    {
        // The program is destroyed while TMPDIR still points at tmp.
        program.reset();
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
    }

    // The engine's fixture pasted into the table editor that "数据编辑" opens, then "全部统计".
    void ComputeFixture()
    {
        QFile f(QStringLiteral(FW_SOURCE_DIR "/tests/statistics/data/exam.csv"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Commas become tabs so the text pastes as cells. Then one name gets a comma of its own,
        // so a cell containing a comma goes through the exports.
        const QString text = QString::fromUtf8(f.readAll()).replace(u',', u'\t').replace(QStringLiteral("李娜萍"),
                                                                                          QStringLiteral("李,娜萍"));
        // Only a table editor that is the active modal window is matched. It is filled and closed
        // so that ac_Edit can return.
        const test::TWhenFound shown(test::ActiveModal<TXLSheetDesigner>, [text](QWidget *w) {
            auto *editor = static_cast<TXLSheetDesigner *>(w);
            editor->PasteText(text);
            editor->close();
        });
        general->Action(QStringLiteral("ac_Edit"))->trigger();
        ASSERT_TRUE(shown.Ran()) << "the table editor did not open modally";
        window->ComputeMenu()->findChild<QAction *>(QStringLiteral("mnuComputeAll"))->trigger();
        // Four result sheets confirm the computation ran on the pasted data.
        ASSERT_EQ(general->ResultSheetCount(), 4);
    }
    QAction *MenuEntry(const char *name) const
    {
        return window->ExportAllMenu()->findChild<QAction *>(QLatin1String(name));
    }
    // The workbook name is appended directly to this, so the folder path already ends in a
    // separator.
    QString OutputFolder() const { return UserOutputFolder(); }

    // These are declared before program, and members are destroyed in reverse order, so the
    // folders and the prompt that env points to outlive the program.
    QTemporaryDir dir, tmp;
    QByteArray oldTmp;
    test::TScriptedPrompt prompt;
    std::unique_ptr<test::TProgram> program;
    TfrmMain *window = nullptr;
    TfrmGeneralStats *general = nullptr;
    QString spreadsheet = QStringLiteral("/opt/calc/bin/libreoffice");
    QStringList opened, started;
};

TEST_F(ResultExportView, CsvFilesOpenAsTheTempFolder)
{
    ASSERT_TRUE(MenuEntry("mnuExportCsv")->isEnabled());
    MenuEntry("mnuExportCsv")->trigger();
    const QString temp = dir.path() + QStringLiteral("/Temp/");
    EXPECT_EQ(opened, QStringList{temp});
    EXPECT_EQ(QDir(temp).entryList(QDir::Files).size(), 5);
    EXPECT_TRUE(window->isEnabled());
    // The CSV export asks nothing: no prompt is shown.
    EXPECT_TRUE(prompt.Shown.empty());

    // On the data-source tab there is nothing to export.
    general->InfoTabs()->setCurrentIndex(0);
    EXPECT_FALSE(MenuEntry("mnuExportCsv")->isEnabled());
    EXPECT_FALSE(general->Action(QStringLiteral("ac_ExportAll"))->isEnabled());
}

TEST_F(ResultExportView, WorkbookGoesToTheSpreadsheetProgram)
{
    general->Action(QStringLiteral("ac_ExportAll"))->trigger();
    ASSERT_FALSE(prompt.Shown.empty());
    // The workbook export first asks whether to go on. The export that follows shows the scripted
    // reply lets it continue.
    EXPECT_EQ(prompt.Shown.front().Text, QStringLiteral("输出Excel文件需要一些时间，是否继续？"));
    const QString workbook = OutputFolder() + QStringLiteral("Temp.xlsx");
    EXPECT_EQ(started, QStringList{spreadsheet + u'|' + workbook});
    EXPECT_TRUE(QFile::exists(workbook));
    EXPECT_TRUE(window->isEnabled());

    // No spreadsheet program: the warning, nothing written.
    ASSERT_TRUE(QFile::remove(workbook));
    spreadsheet.clear();
    prompt.Shown.clear();
    MenuEntry("mnuExportExcel")->trigger();
    // Exactly one prompt appears, and it is the warning. So the search for the program happens
    // before the time question.
    ASSERT_EQ(prompt.Shown.size(), 1u);
    EXPECT_EQ(prompt.Last(), QStringLiteral("系统未安装 Microsoft Office Excel 或版本未知。"));
    EXPECT_FALSE(QFile::exists(workbook));
}

TEST_F(ResultExportView, AWorkbookThatCannotBeWrittenOffersTheCsvFiles)
{
    const QString workbook = OutputFolder() + QStringLiteral("Temp.xlsx");
    // A folder occupies the workbook's path, so writing the workbook fails.
    ASSERT_TRUE(QDir().mkpath(workbook));   // a folder where the workbook should go
    for (const TMsgResult answer : {TMsgResult::No, TMsgResult::Yes}) {
        prompt.Shown.clear();
        // The first Yes confirms the time question. The second answer replies to the offer to
        // export CSV files instead.
        prompt.Answers = {TMsgResult::Yes, answer};
        opened.clear();
        MenuEntry("mnuExportExcel")->trigger();
        ASSERT_EQ(prompt.Shown.size(), 2u);
        EXPECT_EQ(prompt.Shown[1].Kind, TMsgKind::Error);
        EXPECT_TRUE(prompt.Shown[1].Text.endsWith(QStringLiteral("\r\n尝试清空Temp文件夹并以CSV格式输出？")));
        EXPECT_TRUE(started.isEmpty());
        EXPECT_EQ(opened.size(), answer == TMsgResult::Yes ? 1 : 0);
        // On No, nothing reaches the Temp folder, and entryList of a missing folder is empty too.
        EXPECT_EQ(QDir(dir.path() + QStringLiteral("/Temp")).entryList(QDir::Files).size(),
                  answer == TMsgResult::Yes ? 5 : 0);
    }
    // The folder at the workbook's path is not a file, so any file left here, hidden ones
    // included, would be a partly written workbook.
    EXPECT_EQ(QDir(OutputFolder()).entryList(QDir::Files | QDir::Hidden).size(), 0) << "no partial workbook";
}

// Student IDs of 18 and 16 digits ending in zeros, one typed into the table editor and one pasted,
// stay texts in the data sheet, in the test saved to the archive and loaded again, and in the
// workbook's "数据源"; a student number beside them is still written as a number.
TEST_F(ResultExportView, LongDigitTextsEndingInZerosStayTextsThroughTheArchiveIntoTheWorkbook)
{
    const QString typed = QStringLiteral("440188201006171000"), pasted = QStringLiteral("1234567890123450");
    auto expectTexts = [&](const char *when) {
        SCOPED_TRACE(when);
        const TSheet &sheet = general->Sheet();
        EXPECT_EQ(sheet.Cell(0, 2).Kind, TCellKind::Text);
        EXPECT_EQ(sheet.Cell(0, 2).Text, typed);
        EXPECT_EQ(sheet.Cell(0, 3).Kind, TCellKind::Text);
        EXPECT_EQ(sheet.Cell(0, 3).Text, pasted);
    };
    // The data-source tab, from which ac_Edit opens the editor.
    general->InfoTabs()->setCurrentIndex(0);
    {
        // The script's steps run in order on the modal windows as they appear. Done() reports that
        // every step ran.
        test::TModalScript script;
        script.Then<TXLSheetDesigner>([&](TXLSheetDesigner *editor) {
            editor->SetCurrentCell(0, 2);
            // The first key typed into the grid opens the cell editor, and the rest of the digits
            // are typed into that editor.
            QTest::keyClicks(editor->Grid(), typed.left(1));
            QWidget *cellEditor = editor->Grid()->Editor();
            ASSERT_NE(cellEditor, nullptr);
            QTest::keyClicks(cellEditor, typed.mid(1));
            QTest::keyClick(cellEditor, Qt::Key_Return);
            // Enter ends the edit and moves down to the cell the paste goes into.
            ASSERT_TRUE(QTest::qWaitFor([editor] { return !editor->Grid()->Editor() && editor->CurrentRow() == 3; }, fw::test::kWaitLimitMs));
            // A single row ending in CRLF pastes one cell at the current cell, row 3.
            QApplication::clipboard()->setText(pasted + QStringLiteral("\r\n"));
            editor->findChild<QAction *>(QStringLiteral("acPaste"))->trigger();
            editor->findChild<QAction *>(QStringLiteral("acClose"))->trigger();
        });
        general->Action(QStringLiteral("ac_Edit"))->trigger();
        ASSERT_TRUE(script.Done());
    }
    expectTexts("typed and pasted");

    window->ComputeMenu()->findChild<QAction *>(QStringLiteral("mnuComputeAll"))->trigger();
    ASSERT_EQ(general->ResultSheetCount(), 4);
    {
        test::TModalScript script;
        // The archive window appears twice: first to save, then, after the save dialog, to load
        // the one saved test back.
        script.Then<TfrmAdminTest>([](TfrmAdminTest *archive) { archive->Action(QStringLiteral("ac_Save"))->trigger(); });
        script.Then<TfrmSaveTest>([](TfrmSaveTest *dialog) {
            dialog->findChild<QComboBox *>(QStringLiteral("selStartYear"))->setEditText(QStringLiteral("2026"));
            dialog->findChild<QAction *>(QStringLiteral("ac_Save"))->trigger();
        });
        script.Then<TfrmAdminTest>([](TfrmAdminTest *archive) {
            ASSERT_EQ(archive->List()->topLevelItemCount(), 1);
            QTreeWidgetItem *item = archive->List()->topLevelItem(0);
            archive->List()->setCurrentItem(item);
            item->setSelected(true);
            archive->Action(QStringLiteral("ac_Load"))->trigger();
        });
        general->Action(QStringLiteral("ac_AdminTest"))->trigger();
        EXPECT_TRUE(script.Done());
        // Stuck() names the step that was still waiting when the script ran out of time.
        EXPECT_FALSE(script.TimedOut()) << script.Stuck().toStdString();
    }
    expectTexts("saved and loaded");

    window->ComputeMenu()->findChild<QAction *>(QStringLiteral("mnuComputeAll"))->trigger();
    ASSERT_EQ(general->ResultSheetCount(), 4);
    general->Action(QStringLiteral("ac_ExportAll"))->trigger();
    // The cells of the "数据源" sheet, looked up by their A1 reference.
    const auto cells = test::WrittenCells(OutputFolder() + QStringLiteral("Temp.xlsx"), QStringLiteral("数据源"));
    const struct {
        const char *Ref;
        bool Number;
        QString Value;
    } expected[] = {{"A3", false, typed}, {"A4", false, pasted}, {"A5", true, QStringLiteral("2026003")}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.Ref);
        // The count is asserted first, so at() below is only reached for a reference that exists.
        ASSERT_EQ(cells.count(QLatin1String(e.Ref)), 1u);
        EXPECT_EQ(cells.at(QLatin1String(e.Ref)).Number, e.Number);
        EXPECT_EQ(cells.at(QLatin1String(e.Ref)).Value, e.Value);
    }
}

} // namespace
