/*
 * Drives the editor's data exchange commands end to end: CSV import and export, both Excel exports
 * read back through the Excel import, cancelled dialogs, a broken workbook and an export that is
 * meddled with while it runs. Each test opens editors through Open, which keeps them owned by the
 * fixture, and answers their file dialogs by setting fields on the shared scripted dialogs, which
 * also record each title asked and each error shown. One test replaces the progress factory, and
 * TearDown puts back the default so later tests are not affected.
 */
#include "editor_fixture.h"

#include "foundation/text_codec.h"
#include "sheet/ui/editor_grid.h"
#include "sheet/ui/table_editor.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace fw {
namespace {

// An ASSERT failure here only leaves this helper; the calling test goes on.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An unreadable file gives an empty array, which then fails the caller's comparison.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EditorExchangeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
    // Undoes the factory a test may install, so the meddling progress never reaches the next test.
    void TearDown() override { SetEditorProgressFactory({}); }

    // The editor is kept in editors so it lives until the fixture ends or the test clears the
    // list.
    TXLSheetDesigner &Open(TSheet &sheet)
    {
        editors.push_back(std::make_unique<TXLSheetDesigner>(&sheet, dialogs));
        editors.back()->resize(700, 400);
        editors.back()->show();
        return *editors.back();
    }

    QTemporaryDir dir;
    std::shared_ptr<test::TScriptedDialogs> dialogs = std::make_shared<test::TScriptedDialogs>();
    std::vector<std::unique_ptr<TXLSheetDesigner>> editors;
};

TEST_F(EditorExchangeTest, CsvImportTakesItsColumnsFromTheFirstLine)
{
    const QString file = dir.filePath(QStringLiteral("scores.csv"));
    // The first line has three fields, the second two, the third four, followed by empty lines:
    // the column count comes from the first line only.
    WriteFile(file, QStringLiteral("学号,姓名,语文~100\r\n001,张三\r\n002,李四,90,多余\r\n\r\n\r\n\r\n").toUtf8());
    TSheet sheet;
    // A cell outside the file's range, which the import must not keep.
    sheet.SetText(5, 9, QStringLiteral("旧"));
    auto &ed = Open(sheet);
    // A non-empty name answers the open dialog; an empty one acts as cancel.
    dialogs->OpenFile = file;
    ed.Action(QStringLiteral("AFLoadCSVData"))->trigger();
    // The scripted dialog records the title and filter joined by '|'.
    EXPECT_EQ(dialogs->Asked.last(), QStringLiteral("导入 CSV 数据|CSV 文件(*.csv)"));
    ASSERT_EQ(sheet.ColCount(), 3);
    ASSERT_EQ(sheet.RowCount(), 3) << "trailing empty lines are trimmed";
    EXPECT_EQ(sheet.Cell(0, 1).Text, QStringLiteral("001"));
    // The second line has no third field, so that cell stays without a value.
    EXPECT_FALSE(sheet.Cell(2, 1).HasValue());
    // The fourth field of the third line, "多余", is dropped; its third field "90" is kept as text.
    EXPECT_EQ(sheet.Cell(2, 2).Text, QStringLiteral("90"));
    // The first line is imported as data row 0, so the column titles stay letters.
    EXPECT_EQ(sheet.ColTitle(2), QStringLiteral("C"));
    EXPECT_EQ(sheet.RowTitle(2), QStringLiteral("3"));
    // The grid's model follows the new sheet size at once.
    EXPECT_EQ(ed.Grid()->model()->rowCount(), 3);
    EXPECT_EQ(ed.Grid()->model()->columnCount(), 3);
    EXPECT_TRUE(dialogs->Errors.isEmpty());
}

TEST_F(EditorExchangeTest, CancelledImportsLeaveTheSheet)
{
    TSheet sheet;
    sheet.SetText(0, 0, QStringLiteral("留着"));
    const TSheet before = sheet;
    auto &ed = Open(sheet);
    // An empty file name from the dialog stands for a cancelled choice.
    dialogs->OpenFile.clear();
    ed.Action(QStringLiteral("AFLoadCSVData"))->trigger();
    ed.Action(QStringLiteral("AFLoadExcelData"))->trigger();
    // Neither cancelled import may change any cell or setting of the sheet.
    EXPECT_EQ(sheet, before);
}

TEST_F(EditorExchangeTest, CsvExportRoundTripsThroughTheCommands)
{
    TSheet sheet;
    sheet.SetText(0, 0, QStringLiteral("学号"));
    sheet.SetText(1, 0, QStringLiteral("备注"));
    sheet.SetText(0, 1, QStringLiteral("007"));
    sheet.SetText(1, 1, QStringLiteral("1,2"));
    auto &ed = Open(sheet);
    dialogs->SaveFile = dir.filePath(QStringLiteral("out.csv"));
    ed.Action(QStringLiteral("AFSaveCSVData"))->trigger();
    EXPECT_EQ(dialogs->Asked.last(), QStringLiteral("数据另存 CSV|CSV文件(*.csv)"));
    const QByteArray bytes = ReadFile(dialogs->SaveFile);
    // The file is GB18030 with CRLF line ends, and the comma inside "1,2" is written as a
    // full-width comma rather than quoted.
    EXPECT_EQ(bytes, ToGB18030(QStringLiteral("学号,备注\r\n007,1，2\r\n")));
    // The export must not leave the sheet read-only once it ends.
    EXPECT_FALSE(sheet.ReadOnly());

    TSheet back;
    auto &other = Open(back);
    dialogs->OpenFile = dialogs->SaveFile;
    // Reading the written file back gives two columns and two rows, with "007" kept as text.
    other.Action(QStringLiteral("AFLoadCSVData"))->trigger();
    EXPECT_EQ(back.ColCount(), 2);
    EXPECT_EQ(back.RowCount(), 2);
    EXPECT_EQ(back.Cell(0, 1).Text, QStringLiteral("007"));
    EXPECT_EQ(back.Cell(1, 1).Text, QStringLiteral("1，2"));

    // An empty sheet writes nothing and asks for no file.
    TSheet empty;
    auto &third = Open(empty);
    // The count of questions before the export, to show that the empty sheet asks nothing.
    const qsizetype asked = dialogs->Asked.size();
    third.Action(QStringLiteral("AFSaveCSVData"))->trigger();
    EXPECT_EQ(dialogs->Asked.size(), asked);
}

TEST_F(EditorExchangeTest, ExcelExportsRoundTripThroughTheImport)
{
    // The same round trip runs once for the full export and once for the quick export.
    for (const bool quick : {false, true}) {
        TSheet sheet;
        sheet.SetText(0, 0, QStringLiteral("学号"));
        sheet.SetText(1, 0, QStringLiteral("语文~100"));
        sheet.SetText(0, 1, QStringLiteral("007"));
        sheet.SetNumber(1, 1, 88.5);
        sheet.SetText(0, 2, QStringLiteral("合并"));
        sheet.Merge(0, 2, 2, 1);
        sheet.CellAt(0, 0).Fill = 0xF1E4E4;
        auto &ed = Open(sheet);
        ed.SetTextFormat(QStringLiteral("@"));
        dialogs->SaveFile = dir.filePath(quick ? QStringLiteral("quick.xlsx") : QStringLiteral("full.xlsx"));
        ed.Action(quick ? QStringLiteral("AFQuickExcelExport") : QStringLiteral("AFSaveExelData"))->trigger();
        ASSERT_TRUE(dialogs->Errors.isEmpty()) << dialogs->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(sheet.ReadOnly());

        TSheet back;
        // The receiving sheet's name is set first so the check below can show that import keeps
        // it.
        back.SetName(QStringLiteral("接收"));
        auto &other = Open(back);
        dialogs->OpenFile = dialogs->SaveFile;
        other.Action(QStringLiteral("AFLoadExcelData"))->trigger();
        ASSERT_TRUE(dialogs->Errors.isEmpty()) << dialogs->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(back.Name(), QStringLiteral("接收"));
        EXPECT_EQ(back.RowCount(), 3) << quick;
        EXPECT_EQ(back.ColCount(), 2) << quick;
        EXPECT_EQ(back.Cell(0, 1).Text, QStringLiteral("007")) << quick;
        // The number comes back showing "88.5".
        EXPECT_EQ(back.Cell(1, 1).DisplayText(), QStringLiteral("88.5")) << quick;
        EXPECT_EQ(back.Cell(0, 2).Text, QStringLiteral("合并")) << quick;
        EXPECT_EQ(other.Grid()->model()->rowCount(), 3);
        editors.clear();   // before their sheets go
    }
}

TEST_F(EditorExchangeTest, ABadWorkbookIsReportedWithTheHintAndChangesNothing)
{
    const QString file = dir.filePath(QStringLiteral("bad.xlsx"));
    // A .xlsx file whose content is not a readable workbook.
    WriteFile(file, "PK\x03\x04 not really a workbook");
    TSheet sheet;
    sheet.SetText(0, 0, QStringLiteral("留着"));
    const TSheet before = sheet;
    auto &ed = Open(sheet);
    dialogs->OpenFile = file;
    ed.Action(QStringLiteral("AFLoadExcelData"))->trigger();
    // The failed import leaves every cell as it was.
    EXPECT_EQ(sheet, before);
    ASSERT_EQ(dialogs->Errors.size(), 1);
    // The error shown ends with the fixed hint appended after "\n\r".
    EXPECT_TRUE(dialogs->Errors[0].endsWith(QStringLiteral(
        "\n\rExcel文件导入错误需要安装MADC和完整版的Office，或者将数据源文件另存为CSV格式后导入。")));
}

// A progress that tries to close the editor and type into it at every step.
class TMeddlingProgress final : public IProgress {
public:
    TMeddlingProgress(TXLSheetDesigner *editor, bool *readOnlySeen) : m_editor(editor), m_seen(readOnlySeen) {}
    void Start(const QString &, int) override {}
    void SetCaption(const QString &) override {}
    void SetMaximum(int) override {}
    // Runs at each step of the export: records whether the sheet is read-only, then tries to close
    // the editor and to type into the grid and the editor.
    void Step(int) override
    {
        *m_seen = *m_seen || m_editor->Sheet()->ReadOnly();
        m_editor->close();
        // An X typed into the grid would overwrite the current cell if input were accepted.
        QTest::keyClick(m_editor->Grid(), Qt::Key_X);
        QTest::keyClick(m_editor, Qt::Key_Delete);
    }
    void SetPosition(int) override {}
    bool Cancelled() const override { return false; }
    void Finish() override {}

private:
    TXLSheetDesigner *m_editor;
    bool *m_seen;
};

TEST_F(EditorExchangeTest, TheWindowIgnoresInputWhileAnExportRuns)
{
    TSheet sheet;
    for (int r = 0; r < 5; ++r) sheet.SetNumber(0, r, r + 1);
    auto &ed = Open(sheet);
    // A current cell gives the typed keys a target.
    ed.SetCurrentCell(0, 0);
    bool readOnlySeen = false;
    int made = 0;
    // Counts how many progress objects the export asks for and hands it the meddling one.
    SetEditorProgressFactory([&](QWidget *) {
        ++made;
        return std::make_unique<TMeddlingProgress>(&ed, &readOnlySeen);
    });
    const TSheet before = sheet;
    // Called directly, with no file dialog, so the meddling progress is the only outside input.
    ASSERT_TRUE(ed.ExportExcelFile(dir.filePath(QStringLiteral("busy.xlsx")), false));
    // One export makes exactly one progress object.
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(readOnlySeen);
    EXPECT_TRUE(ed.isVisible()) << "closing is refused while the export runs";
    EXPECT_EQ(sheet, before) << "keys typed meanwhile change nothing";
    // The editor is no longer busy once the export has returned.
    EXPECT_FALSE(ed.Busy());
    // With the export done, closing works again.
    ed.close();
    EXPECT_FALSE(ed.isVisible());
}

} // namespace
} // namespace fw
