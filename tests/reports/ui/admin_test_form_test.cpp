/*
 * Drives the test-archive window and the save dialog through their actions, against the fixture
 * databases and a host of callbacks owned by the test. Host() wires the window to the fixture's
 * databases, prompt and progress. Its lambdas hand out Exam and DataSheet, record calls by name in
 * Calls, and return BackupChoice or RestoreChoice as the chosen file. The window reads the list
 * when it is built, so tests insert rows first. Choices and Prompt.Answers are set before the
 * action that uses them.
 */
#include "gui_test_app.h"
#include "../reports_fixture.h"
#include "reports/ui/admin_test_form.h"
#include "reports/ui/save_test_form.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace fw;
using namespace fw::test;

namespace {

using fw::test::EnsureApplication;

class AdminTestFormTest : public ReportsTest {
protected:
    void SetUp() override
    {
        // The application object must exist before the fixture and any widget are created.
        EnsureApplication();
        ReportsTest::SetUp();
    }

    TSheet DataSheet;
    std::shared_ptr<const TExam> Exam;
    TTeacherMatrix Teachers;
    QStringList Calls;
    QString BackupChoice, RestoreChoice;

    TArchiveHost Host()
    {
        TArchiveHost h;
        h.TestData = TestData.get();
        h.TestPoint = TestPoint.get();
        h.DatabaseFiles = {Folder() + "/Misc.db", TestPointFile(), TestDataFile()};
        h.Prompt = &Prompt;
        h.Progress = &Progress;
        h.Exam = [this] { return Exam; };
        h.DataSheet = [this] { return &DataSheet; };
        // Also empties DataSheet, so the load test can see that the sheet was filled again.
        h.ClearData = [this] {
            Calls << "ClearData";
            DataSheet = TSheet();
        };
        h.SetTeachers = [this](const TTeacherMatrix &m) { Teachers = m; };
        h.TestLoaded = [this] { Calls << "TestLoaded"; };
        h.DatabaseChanged = [this] { Calls << "DatabaseChanged"; };
        h.CloseProgram = [this] { Calls << "CloseProgram"; };
        // Records only the proposed file name, so a test can check the name offered.
        h.ChooseBackupFile = [this](const QString &proposed) {
            Calls << "ChooseBackupFile " + QFileInfo(proposed).fileName();
            return BackupChoice;
        };
        h.ChooseRestoreFile = [this] { return RestoreChoice; };
        return h;
    }
    void AddTests(int n)
    {
        QStringList lines;
        for (int i = 0; i < n; ++i)
            lines << QStringLiteral("Insert Into Test(Name,StartYear,GradeID,ClassNames,ClassCount,StudentCount,SubjectID,"
                                    "Subjects,SubjectCount,TotalScore,LowRatio,PassRatio,ExcellentRatio,TestDate) "
                                    "values('测验%1',2018,8,'1班',1,'40',2,'数学=150',1,150,0.2,0.6,0.8,"
                                    "julianday('2020-01-01')+%1)")
                         .arg(i + 1);
        ASSERT_TRUE(TestData->ExecSQLList(lines));
    }
    static QString Text(QWidget *w, const char *name) { return w->findChild<QLabel *>(QLatin1String(name))->text(); }
    static std::vector<bool> Nav(TfrmAdminTest &f)
    {
        std::vector<bool> states;
        // Same order as the TNavState flags: first, previous, next, last.
        for (const char *a : {"ac_First", "ac_Prev", "ac_Next", "ac_Last"})
            states.push_back(f.Action(QLatin1String(a))->isEnabled());
        return states;
    }
    static void Select(TfrmAdminTest &f, int line)
    {
        // Makes the item both current and selected before an action reads it.
        QTreeWidgetItem *item = f.List()->topLevelItem(line);
        f.List()->setCurrentItem(item);
        item->setSelected(true);
    }
};

TEST_F(AdminTestFormTest, SixtyOneTestsPageAsThirtyThirtyAndOne)
{
    AddTests(61);
    TfrmAdminTest form(Host());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("测验管理"));
    EXPECT_EQ(form.List()->topLevelItemCount(), 30);
    // Column 5 is the test name; the newest, 测验61, opens page 1.
    EXPECT_EQ(form.List()->topLevelItem(0)->text(5), QStringLiteral("测验61"));
    EXPECT_EQ(Text(&form, "txtTotal"), QStringLiteral("共 61 条"));
    auto *pages = form.findChild<QComboBox *>(QStringLiteral("selPageNum"));
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->itemText(2), QStringLiteral("第3页"));
    EXPECT_EQ(Nav(form), (std::vector<bool>{false, false, true, true}));

    form.Action(QStringLiteral("ac_Next"))->trigger();
    EXPECT_EQ(form.CurrentPage(), 2);
    EXPECT_EQ(form.List()->topLevelItemCount(), 30);
    EXPECT_EQ(Nav(form), (std::vector<bool>{true, true, true, true}));
    // Combo index 2 is page 3, which holds only the oldest test.
    pages->setCurrentIndex(2);
    EXPECT_EQ(form.CurrentPage(), 3);
    ASSERT_EQ(form.List()->topLevelItemCount(), 1);
    EXPECT_EQ(form.List()->topLevelItem(0)->text(5), QStringLiteral("测验1"));
    EXPECT_EQ(Nav(form), (std::vector<bool>{true, true, false, false}));

    // Deleting the only test of the last page shows the new last page.
    Select(form, 0);
    form.Action(QStringLiteral("ac_Delete"))->trigger();
    // The deletion asks for confirmation naming the test. With 60 tests left there are two pages,
    // and the window moves to the new last page.
    EXPECT_EQ(Prompt.Shown.back().Text, QStringLiteral("是否要删除【测验1】"));
    EXPECT_EQ(form.PageCount(), 2);
    EXPECT_EQ(form.CurrentPage(), 2);
    EXPECT_EQ(form.List()->topLevelItemCount(), 30);
    EXPECT_EQ(Text(&form, "txtTotal"), QStringLiteral("共 60 条"));
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From Test Where Name='测验1'")), 0);
}

TEST_F(AdminTestFormTest, AnEmptyArchive)
{
    TfrmAdminTest form(Host());
    EXPECT_EQ(form.List()->topLevelItemCount(), 0);
    EXPECT_EQ(Text(&form, "txtTotal"), QStringLiteral("共 0 条"));
    EXPECT_EQ(form.findChild<QComboBox *>(QStringLiteral("selPageNum"))->count(), 0);
    // With no tests there are no page entries and every navigation action is disabled.
    EXPECT_EQ(Nav(form), (std::vector<bool>{false, false, false, false}));
    const QDate end = form.findChild<QDateEdit *>(QStringLiteral("deTestEndDate"))->date();
    EXPECT_EQ(end, QDate::currentDate());
    // The default range ends today and starts three years earlier.
    EXPECT_EQ(form.findChild<QDateEdit *>(QStringLiteral("deTestStartDate"))->date(), end.addYears(-3));
    form.show();
    // Exam is left null, and the save button stays hidden even after show().
    EXPECT_FALSE(form.findChild<QToolButton *>(QStringLiteral("btnSave"))->isVisible());
}

TEST_F(AdminTestFormTest, FindWarnsOfABadRangeAndFiltersByTheBoxes)
{
    AddTests(3);
    ASSERT_TRUE(TestData->ExecSQL(QStringLiteral("Update Test Set ClassNames='2班' Where Name='测验2'")));
    TfrmAdminTest form(Host());
    auto *start = form.findChild<QDateEdit *>(QStringLiteral("deTestStartDate"));
    auto *end = form.findChild<QDateEdit *>(QStringLiteral("deTestEndDate"));
    const QDate oldEnd = end->date();
    // An end date before the start date triggers a warning on Find, and the list keeps all three
    // tests.
    end->setDate(start->date().addDays(-1));
    form.Action(QStringLiteral("ac_Find"))->trigger();
    EXPECT_EQ(Prompt.Last(), QStringLiteral("日期范围有误"));
    EXPECT_EQ(form.List()->topLevelItemCount(), 3);

    end->setDate(oldEnd);
    auto *classes = form.findChild<QComboBox *>(QStringLiteral("selClass"));
    ASSERT_EQ(classes->count(), 2);   // 2班, 1班
    classes->setCurrentIndex(classes->findText(QStringLiteral("2班")));
    form.Action(QStringLiteral("ac_Find"))->trigger();
    ASSERT_EQ(form.List()->topLevelItemCount(), 1);
    EXPECT_EQ(form.List()->topLevelItem(0)->text(5), QStringLiteral("测验2"));

    form.Action(QStringLiteral("ac_AllTest"))->trigger();
    // Listing all tests clears the class box.
    EXPECT_EQ(classes->currentIndex(), -1);
    EXPECT_EQ(form.List()->topLevelItemCount(), 3);
    // The start date moves to the oldest test, 测验1, one day after the AddTests base date.
    EXPECT_EQ(start->date(), QDate(2020, 1, 2));
}

TEST_F(AdminTestFormTest, LoadPutsTheRowsTeachersAndTestNumberIntoTheDataSheet)
{
    TSheet sheet = MakeScoreSheet();
    TTeacherMatrix m;
    m.ClassNames = {QStringLiteral("1班"), QStringLiteral("2班")};
    m.SubjectNames = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")};
    m.Teachers = {{QStringLiteral("王语"), QString(), QString(), QStringLiteral("赵班")}, {QString(), QString(), QString(), QString()}};
    const std::int64_t id = Save(*ExamOf(sheet, m), sheet);
    // A 3x3 sheet and PendingExamId 0 make it visible that loading replaced both.
    DataSheet.SetColCount(3);
    DataSheet.SetRowCount(3);
    PendingExamId = 0;

    TfrmAdminTest form(Host());
    ASSERT_EQ(form.List()->topLevelItemCount(), 1);
    Select(form, 0);
    form.Action(QStringLiteral("ac_Load"))->trigger();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Loading clears the data sheet before reporting the load, accepts the dialog, and copies the
    // rows, title span and teacher matrix into the host's sheet and teachers.
    EXPECT_EQ(Calls, (QStringList{"ClearData", "TestLoaded"}));
    ASSERT_EQ(DataSheet.RowCount(), sheet.RowCount());
    ASSERT_EQ(DataSheet.ColCount(), sheet.ColCount());
    EXPECT_EQ(SheetCellText(DataSheet, 6, 5), SheetCellText(sheet, 6, 5));
    EXPECT_EQ(DataSheet.SpanAt(0, 0).Width(), sheet.ColCount());
    EXPECT_EQ(Teachers.Teachers, m.Teachers);
    EXPECT_EQ(PendingExamId, int(id));
    EXPECT_EQ(PendingExamDate, QDateTime(QDate(2020, 2, 19), QTime(8, 0)));

    // A test without raw rows.
    ASSERT_TRUE(TestData->ExecSQL(QStringLiteral("Delete From RawData")));
    TfrmAdminTest again(Host());
    Select(again, 0);
    again.Action(QStringLiteral("ac_Load"))->trigger();
    EXPECT_EQ(Prompt.Last(), QStringLiteral("测验不存在，无法加载。"));
    EXPECT_EQ(Prompt.Shown.back().Kind, TMsgKind::Information);
    EXPECT_EQ(again.result(), QDialog::Accepted);
}

TEST_F(AdminTestFormTest, TheSaveDialogFillsItselfAndSavesThroughTheArchive)
{
    AddTests(1);   // start year 2018
    TSheet sheet = MakeScoreSheet();
    sheet.SetText(0, 0, QStringLiteral("2020年初二期中考试"));
    DataSheet = sheet;
    Exam = ExamOf(DataSheet);

    // The dialog fills itself from the sheet. The name is the title cell's text, the class text is
    // "年级" and the subject text is "多科". The grade is the catalogue name found in the title, the
    // start year is 2018, and the date is today.
    TfrmSaveTest dialog(*Exam, DataSheet, *TestData, ReadGradeTable(*TestPoint), Subjects, Prompt, Progress);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("测验保存"));
    EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("txtName"))->text(), QStringLiteral("2020年初二期中考试"));
    EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("txtClass"))->text(), QStringLiteral("年级"));
    EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("txtSubject"))->text(), QStringLiteral("多科"));
    EXPECT_EQ(dialog.findChild<QComboBox *>(QStringLiteral("selStartYear"))->currentText(), QStringLiteral("2018"));
    EXPECT_EQ(dialog.findChild<QComboBox *>(QStringLiteral("selGrade"))->currentText(), QStringLiteral("初二"));
    EXPECT_EQ(dialog.findChild<QDateEdit *>(QStringLiteral("deTestDate"))->date(), QDate::currentDate());

    // Through the archive: the dialog runs over the window, which lists the new test after.
    TfrmAdminTest form(Host());
    form.show();
    // The zero-delay timer fires inside the modal dialog's event loop. It checks that the dialog
    // is parented to the window, then saves it so the blocking trigger below returns.
    QTimer::singleShot(0, [&] {
        auto *open = qobject_cast<TfrmSaveTest *>(QApplication::activeModalWidget());
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->parentWidget(), &form);
        open->findChild<QAction *>(QStringLiteral("ac_Save"))->trigger();
    });
    form.Action(QStringLiteral("ac_Save"))->trigger();
    EXPECT_TRUE(form.isVisible());
    // Dated today: the default range (newest test back three years) leaves the 2020 test out.
    ASSERT_EQ(form.List()->topLevelItemCount(), 1);
    // Both tests are stored, even though the list shows only the new one.
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From Test")), 2);
    EXPECT_EQ(form.List()->topLevelItem(0)->text(5), QStringLiteral("2020年初二期中考试"));
    EXPECT_EQ(form.List()->topLevelItem(0)->text(2), QStringLiteral("初二"));
    EXPECT_EQ(form.List()->topLevelItem(0)->text(3), QStringLiteral("年级"));
}

TEST_F(AdminTestFormTest, MaintenanceToolsTellTheOutcome)
{
    AddTests(2);
    TfrmAdminTest form(Host());

    BackupChoice = TestDataFile();
    form.Action(QStringLiteral("ac_BackupData"))->trigger();
    // A backup onto the live file is refused with a message that quotes the path. The offered name
    // is TestData_ plus today's date in yyyyMMdd form plus .bak.
    EXPECT_EQ(Prompt.Last(), QStringLiteral("不能覆盖数据库文件 \"") + TestDataFile() + QLatin1Char('"'));
    EXPECT_TRUE(Calls.contains("ChooseBackupFile TestData_" + QDate::currentDate().toString("yyyyMMdd") + ".bak"));
    BackupChoice = Path("b.bak");
    form.Action(QStringLiteral("ac_BackupData"))->trigger();
    EXPECT_EQ(Prompt.Last(), QStringLiteral("数据库备份完成"));

    RestoreChoice = TestPointFile();
    Prompt.Shown.clear();
    form.Action(QStringLiteral("ac_RestoreData"))->trigger();
    // Restoring the wrong database gives two prompts: the one naming the invalid file, then the
    // window's error prompt.
    ASSERT_EQ(Prompt.Shown.size(), 2u);
    EXPECT_TRUE(Prompt.Shown[0].Text.contains(QStringLiteral("非法")));
    EXPECT_EQ(Prompt.Shown[1].Text, QStringLiteral("未知故障，可尝试将已备份的数据库文件直接覆盖错误文件：\n"));
    EXPECT_EQ(Prompt.Shown[1].Kind, TMsgKind::Error);

    // The queued Yes answers the confirmation that Clear asks for.
    Prompt.Answers = {TMsgResult::Yes};
    form.Action(QStringLiteral("ac_ClearData"))->trigger();
    EXPECT_EQ(Prompt.Last(), QStringLiteral("数据库清空完成"));
    EXPECT_EQ(form.List()->topLevelItemCount(), 0);
    EXPECT_TRUE(Calls.contains("DatabaseChanged"));

    RestoreChoice = Path("b.bak");
    form.Action(QStringLiteral("ac_RestoreData"))->trigger();
    EXPECT_EQ(Prompt.Last(), QStringLiteral("数据库还原完成。"));
    // The restore brings back the two tests the clear removed.
    EXPECT_EQ(form.List()->topLevelItemCount(), 2);

    form.Action(QStringLiteral("ac_ZipData"))->trigger();
    EXPECT_EQ(Prompt.Last(), QStringLiteral("数据库压缩完成"));
    // After compacting, the window is enabled again.
    EXPECT_TRUE(form.isEnabled());

    // A backup of an older version: restored, then the program must restart.
    Connect(Path("b.bak"))->ExecSQL(QStringLiteral("Update DBVersion Set MainVersion=6"));
    form.show();
    form.Action(QStringLiteral("ac_RestoreData"))->trigger();
    EXPECT_EQ(Prompt.Last(), QStringLiteral("数据库还原完成，需要重启程序升级数据库。"));
    EXPECT_EQ(Calls.last(), QStringLiteral("CloseProgram"));
    EXPECT_FALSE(form.isVisible());
}

} // namespace
