// The class comparison window offscreen on the fixture exam: its tabs, menu and fit, and the two
// reports handed to an injected editor (and one printed through the table editor to PDF).

#include "../report_exams.h"
#include "../score_sheet_test_prompt.h"
#include "gui_test_app.h"
#include "report_pdf.h"
#include "statistics/ui/multi_class_form.h"
#include "statistics/ui/teacher_form.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace fw {
namespace {

// A fixed creation time keeps the date in the report headings stable between runs.
std::shared_ptr<TExam> Fixture() { return sample::FixtureExam(QDateTime(QDate(2026, 11, 5), QTime(8, 0))); }

class MultiClassForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A screen that holds the main window: the form stays on the screen.
        test::EnsureApplication(QSize(1920, 1080));
        mainWindow = std::make_unique<QWidget>();
        mainWindow->setGeometry(40, 30, 1200, 800);
    }
    // A window whose editor records what it is given and the report buttons' states meanwhile.
    std::unique_ptr<TfrmMultiClass> Open(std::shared_ptr<const TExam> exam)
    {
        // The editor callback keeps each sheet and format. It also ORs in whether either report
        // action is enabled while the editor runs, and tests expect false.
        auto form = std::make_unique<TfrmMultiClass>(exam, prompt, [this](TSheet &sheet, const QString &format) {
            shown.push_back(sheet);
            formats.push_back(format);
            for (const char *name : {"ac_CurSubject", "ac_AllSubject"})
                enabledMeanwhile = enabledMeanwhile || current->Action(QString::fromLatin1(name))->isEnabled();
        }, mainWindow.get());
        // current is set after construction; the callback reads it only when a report is running.
        current = form.get();
        return form;
    }
    std::unique_ptr<QWidget> mainWindow;
    test_support::TRecordingPrompt prompt;
    std::vector<TSheet> shown;
    std::vector<QString> formats;
    bool enabledMeanwhile = false;
    TfrmMultiClass *current = nullptr;
};

TEST_F(MultiClassForm, TabsMenuAndTheFittedTable)
{
    const auto exam = Fixture();
    auto form = Open(exam);
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("高一期中考试 - 综合报表"));
    QStringList tabs;
    for (int i = 0; i < form->Tabs()->count(); ++i)
        tabs << form->Tabs()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"语文", "数学", "英语", "全科目"}));
    QStringList entries, hints;
    for (QAction *a : form->ClassInMenu()->actions()) {
        entries << a->text();
        hints << a->objectName() + QLatin1Char('/') + a->toolTip();
    }
    EXPECT_EQ(entries, (QStringList{"1-10", "11-20", "21-30"}));
    // Each entry's object name and tooltip carry its index, from N0/0 upward.
    EXPECT_EQ(hints, (QStringList{"N0/0", "N1/1", "N2/2"}));
    EXPECT_TRUE(form->findChild<QToolButton *>(QStringLiteral("btnClassIn"))->isVisible());
    EXPECT_EQ(form->Sheet().ColCount(), 21);
    EXPECT_EQ(form->Grid()->model()->columnCount(), 21);

    form->Tabs()->setCurrentIndex(1);
    EXPECT_EQ(form->Sheet().ColCount(), 19);
    EXPECT_EQ(form->Grid()->model()->columnCount(), 19);
    // On the 数学 tab the table has 19 columns, and a cell in row 0 spans 7 columns from column 2.
    EXPECT_EQ(form->Grid()->columnSpan(0, 2), 7);
    // Small table: no bars, centred over the main window, no larger than it.
    EXPECT_FALSE(form->LastFit().VerticalBar);
    EXPECT_EQ(form->geometry(), form->LastFit().Geometry);
    // The centres are compared in steps of 4 pixels, so a rounding difference of a pixel or two
    // still passes.
    EXPECT_EQ(form->geometry().center().x() / 4, mainWindow->geometry().center().x() / 4);
    test::SaveScreenshot(form.get(), QStringLiteral("multi_class_math"));
    form->Tabs()->setCurrentIndex(3);
    EXPECT_EQ(form->Sheet().DisplayText(2, 0), QStringLiteral("1-10"));
    test::SaveScreenshot(form.get(), QStringLiteral("multi_class_total"));
    // No teachers in the fixture: the teacher summary stays off.
    EXPECT_TRUE(form->Action(QStringLiteral("ac_Class"))->isEnabled());
    EXPECT_FALSE(form->Action(QStringLiteral("ac_FilterClass"))->isEnabled());

    // One subject: no total tab.
    auto one = sample::BuildExam({{"单科"}, {"学号", "班级", "姓名", "数学~100"}, {"1", "1班", "甲", "70"}, {"2", "2班", "乙", "80"}},
                                 DefaultStatsSettings());
    one->Compute();
    auto single = Open(one);
    EXPECT_EQ(single->Tabs()->count(), 1);
}

TEST_F(MultiClassForm, ReportsGoToTheEditorWithTheButtonsOff)
{
    const auto exam = Fixture();
    auto form = Open(exam);
    form->show();
    form->Tabs()->setCurrentIndex(1);
    const TSheet before = form->Sheet();
    form->Action(QStringLiteral("ac_CurSubject"))->trigger();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(enabledMeanwhile);
    // The report actions are on again once the editor returns, and the form's own sheet is
    // unchanged.
    EXPECT_TRUE(form->Action(QStringLiteral("ac_CurSubject"))->isEnabled());
    EXPECT_EQ(form->Sheet(), before);
    EXPECT_EQ(shown[0].Title(), QStringLiteral("高一期中考试-数学科-考试质量分析表"));
    EXPECT_EQ(shown[0].DisplayText(0, 0), QStringLiteral("《高一期中考试》数学科考试质量分析表        2026.11.5"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("analysis.pdf"));
    // The report is printed to a PDF through the table editor, and the extracted text must contain
    // the title, a class and a value.
    EXPECT_GE(test::PrintSheetToPdf(shown[0], pdf), 1);
    const QString text = test::PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("数学科考试质量分析表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2班"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("92.05"))) << text.toStdString();

    form->Action(QStringLiteral("ac_AllSubject"))->trigger();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_EQ(shown[1].Title(), QStringLiteral("高一期中考试-学科汇总"));
    EXPECT_EQ(shown[1].RowCount(), 3 * 7);
    // Screenshots and the extra PDF are made only when FW_SCREENSHOTS names a directory.
    if (!qEnvironmentVariable("FW_SCREENSHOTS").isEmpty()) {
        const QString all = qEnvironmentVariable("FW_SCREENSHOTS") + QStringLiteral("/all_subjects.pdf");
        test::PrintSheetToPdf(shown[1], all);
        TXLSheetDesigner editor(&shown[1]);
        editor.resize(1200, 700);
        editor.show();
        test::SaveScreenshot(&editor, QStringLiteral("editor_all_subjects"));
    }
}

// Runs f on the teacher window once it shows modally, while the returned object lives.
std::unique_ptr<test::TWhenFound> WhenTeacherShows(std::function<void(TfrmTeacher *)> f)
{
    // The returned object watches for the modal teacher window and runs f on it once. Dropping it
    // stops the watch.
    return std::make_unique<test::TWhenFound>(test::ActiveModal<TfrmTeacher>,
                                              [f](QWidget *w) { f(static_cast<TfrmTeacher *>(w)); });
}

TEST_F(MultiClassForm, TeacherSetupPublishesAnEditedCopy)
{
    const auto exam = Fixture();
    auto form = Open(exam);
    std::shared_ptr<TExam> published;
    form->SetExamEdited([&published](std::shared_ptr<TExam> e) { published = std::move(e); });
    form->show();
    form->Tabs()->setCurrentIndex(1);
    EXPECT_FALSE(form->Action(QStringLiteral("ac_FilterClass"))->isEnabled());

    // A refused sheet: one warning, the window closes, the exam stays.
    bool hidden = false;
    auto teacherShown = WhenTeacherShows([&](TfrmTeacher *teacher) {
        hidden = !form->isVisible();
        // A class name in the title column that differs from the source (1班) is refused with one
        // warning. The teacher window closes, the form shows again, and nothing is published.
        teacher->Sheet().SetText(-1, 0, QStringLiteral("9班"));
        teacher->close();
    });
    form->Action(QStringLiteral("ac_Teacher"))->trigger();
    EXPECT_TRUE(teacherShown->Ran());
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(prompt.Texts, (QStringList{"班级名称【9班】不符合源数据名称【1班】"}));
    EXPECT_EQ(published, nullptr);
    EXPECT_EQ(form->Exam(), exam);

    // Every teacher set: "进行设置" closes the window once and the summary comes on.
    bool closed = false;
    teacherShown = WhenTeacherShows([&](TfrmTeacher *teacher) {
        // Each cell gets a padded name " 师rc ". For example, row 1 column 1 becomes 师21 on
        // Classes[2] subject 1, and row 2 column 3 becomes Classes[3]'s head teacher, with the
        // spaces trimmed.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                teacher->Sheet().SetText(c, r, QStringLiteral(" 师%1%2 ").arg(r + 1).arg(c));
        teacher->Action(QStringLiteral("ac_Compute"))->trigger();
        closed = !teacher->isVisible();
    });
    form->Action(QStringLiteral("ac_Teacher"))->trigger();
    EXPECT_TRUE(teacherShown->Ran());
    EXPECT_TRUE(closed);
    EXPECT_EQ(prompt.Texts.size(), 1);
    ASSERT_NE(published, nullptr);
    // The published exam is a separate copy with the same ID. The form switches to it while the
    // original's teacher stays empty.
    EXPECT_EQ(published->ID, exam->ID);
    EXPECT_EQ(form->Exam(), published);
    EXPECT_TRUE(exam->Classes[1].Stats.Subjects[1].Teacher.isEmpty());
    EXPECT_EQ(published->Classes[2].Stats.Subjects[1].Teacher, QStringLiteral("师21"));
    EXPECT_EQ(published->Classes[3].HeadTeacher, QStringLiteral("师33"));
    EXPECT_TRUE(form->Action(QStringLiteral("ac_FilterClass"))->isEnabled());
    EXPECT_EQ(form->Sheet().DisplayText(18, 3), QStringLiteral("师21"));   // 数学's 任课教师

    form->Action(QStringLiteral("ac_FilterClass"))->trigger();
    form->Action(QStringLiteral("ac_Class"))->trigger();
    form->ClassInMenu()->actions().at(2)->trigger();
    // The filter, class and class-range reports each reach the editor once, in that order.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_EQ(shown[0].Title(), QStringLiteral("高一期中考试-任课教师统计表"));
    EXPECT_EQ(shown[0].DisplayText(5, 6), QStringLiteral("师11  1班"));
    EXPECT_EQ(shown[1].Title(), QStringLiteral("高一期中考试-各班成绩统计表"));
    EXPECT_EQ(shown[2].Title(), QStringLiteral("高一期中考试-前30名年级入围人数表"));
    if (!qEnvironmentVariable("FW_SCREENSHOTS").isEmpty()) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            TXLSheetDesigner editor(&shown[i]);
            editor.resize(1100, 500);
            editor.show();
            test::SaveScreenshot(&editor, QStringLiteral("editor_summary_%1").arg(i));
        }
        TfrmTeacher teacher(published, prompt, {}, mainWindow.get());
        teacher.show();
        test::SaveScreenshot(&teacher, QStringLiteral("teacher_window"));
        teacher.Action(QStringLiteral("ac_Compute"))->trigger();
    }
}

TEST_F(MultiClassForm, TeacherCopyInTheEditor)
{
    const auto exam = Fixture();
    // The editor renames a class row: refused, the teacher sheet stays; a typed name is taken.
    int round = 0;
    TfrmTeacher teacher(exam, prompt, [&round](TSheet &copy, const QString &) {
        copy.SetText(1, 1, QStringLiteral("钱"));
        // Only the first edit renames the row for 2班, which is refused, so the teacher sheet stays
        // empty. The second edit is taken, and 钱 set at copy cell (1, 1) shows at sheet cell (0,
        // 0).
        if (round++ == 0)
            copy.SetText(0, 2, QStringLiteral("二班"));
    }, mainWindow.get());
    teacher.show();
    teacher.Action(QStringLiteral("ac_Edit"))->trigger();
    EXPECT_EQ(prompt.Texts, (QStringList{"班级名称【二班】不符合源数据名称【2班】"}));
    EXPECT_TRUE(teacher.Sheet().DisplayText(0, 0).isEmpty());
    teacher.Action(QStringLiteral("ac_Edit"))->trigger();
    EXPECT_EQ(prompt.Texts.size(), 1);
    EXPECT_EQ(teacher.Sheet().DisplayText(0, 0), QStringLiteral("钱"));
    // An edit alone publishes nothing: Edited stays null until ac_Compute builds the edited exam.
    EXPECT_EQ(teacher.Edited(), nullptr);
    teacher.Action(QStringLiteral("ac_Compute"))->trigger();
    ASSERT_NE(teacher.Edited(), nullptr);
    EXPECT_EQ(teacher.Edited()->Classes[1].Stats.Subjects[0].Teacher, QStringLiteral("钱"));
}

} // namespace
} // namespace fw
