// The report windows open from the general statistics view inside the program's main window.

#include "clipped_texts.h"
#include "program_fixture.h"
#include "sheet/csv_file.h"
#include "sheet/ui/editor_grid.h"
#include "sheet/ui/table_editor.h"
#include "statistics/score_scheme.h"
#include "statistics/ui/general_stats_view.h"
#include "statistics/ui/subject_form.h"
#include "statistics/ui/teacher_form.h"

#include <QScrollBar>
#include <QTableView>
#include <QTabWidget>

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QDialog>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>

using namespace fw;

namespace {

// The main window with its views and the engine's fixture computed in the general view.
class ProgramReports : public ::testing::Test {
protected:
    // Builds a fresh program for each test and imports the engine's CSV fixture into the general
    // view's sheet. It then runs TestLoaded and ComputeAll, the same order Recompute and the
    // teacher test use. Any ASSERT here stops the test before its body runs.
    void SetUp() override
    {
        program = std::make_unique<test::TProgram>();
        ASSERT_TRUE(program->started);
        TfrmMain *window = &program->window;
        // A global setting, set before the import and the computation so that the computed results
        // are built with it.
        StatsSettings.RankSectionSize = 10;
        view = qobject_cast<TfrmGeneralStats *>(window->View(QStringLiteral("frmGeneralStats")));
        ASSERT_NE(view, nullptr);
        // FW_SOURCE_DIR is compiled in, so the fixture is read from the source tree whatever the
        // working folder is. The third argument is passed as null.
        ASSERT_TRUE(ImportCsv(QStringLiteral(FW_SOURCE_DIR "/tests/statistics/data/exam.csv"), view->Sheet(), nullptr));
        view->TestLoaded();
        view->ComputeAll();
        ASSERT_TRUE(view->Exam());
    }
    void TearDown() override
    {
        // The program goes first, so its windows are gone before InitScoreSchemes puts the global
        // score schemes back for the next test.
        program.reset();
        InitScoreSchemes();
    }
    // findChild searches every descendant of the view by object name and gives nullptr when no
    // action has that name.
    QAction *ViewAction(const char *name) const { return view->findChild<QAction *>(QString::fromLatin1(name)); }
    // The data sheet changed by edit and computed again.
    void Recompute(const std::function<void(TSheet &)> &edit)
    {
        // The old results are dropped before the edit, so the edit works on the bare sheet.
        // Because Recompute is a void helper, a failing ASSERT inside it only returns from the
        // helper: the calling test goes on.
        view->ResetResults();
        edit(view->Sheet());
        view->TestLoaded();
        view->ComputeAll();
        ASSERT_TRUE(view->Exam());
    }

    // Held by unique_ptr so TearDown can destroy the program at a chosen point, before the score
    // schemes are reset.
    std::unique_ptr<test::TProgram> program;
    // Not owned; it points into the program's main window and is only valid while program lives.
    TfrmGeneralStats *view = nullptr;
};

// Runs f on the modal window once it shows, however long its building takes.
void WhenModal(std::function<void(QWidget *)> f)
{
    // Must be called before the trigger that opens the window, because that trigger runs the modal
    // window and returns only after it closes. For that reason each callback in this file ends by
    // closing its form.
    test::OnNextModal([f](QDialog *form) { f(form); });
}

TEST_F(ProgramReports, ClassComparisonOpensModallyAndHandsACopyToTheEditor)
{
    QAction *multi = ViewAction("ac_MultiClass");
    ASSERT_NE(multi, nullptr);
    // The comparison action is expected to be enabled only because SetUp computed the fixture.
    ASSERT_TRUE(multi->isEnabled());
    QString caption;
    QStringList tabs;
    QString editorTitle;
    bool offMeanwhile = false;
    WhenModal([&](QWidget *form) {
        ASSERT_NE(form, nullptr);
        caption = form->windowTitle();
        auto *bar = form->findChild<QTabBar *>(QStringLiteral("tcInfo"));
        // The null check sits in the loop condition, so a missing tab bar leaves tabs empty and
        // fails the comparison below instead of crashing.
        for (int i = 0; bar && i < bar->count(); ++i)
            tabs << bar->tabText(i);
        QAction *analysis = form->findChild<QAction *>(QStringLiteral("ac_CurSubject"));
        // The watcher is set up before the trigger that shows the editor, and Ran() is asked after
        // it. analysis is captured by value because the callback runs while the editor is shown,
        // inside trigger().
        const test::TWhenFound editorShown(test::ShownWindow<TXLSheetDesigner>, [&, analysis](QWidget *w) {
            auto *editor = static_cast<TXLSheetDesigner *>(w);
            editorTitle = editor->Sheet()->Title();
            // Records whether the comparison window's analysis action is off while the editor it
            // opened is still on screen.
            offMeanwhile = !analysis->isEnabled();
            editor->close();
        });
        analysis->trigger();
        // EXPECT rather than ASSERT, so form->close() below still runs and the modal loop ends.
        EXPECT_TRUE(editorShown.Ran()) << "the table editor did not open";
        form->close();
    });
    multi->trigger();
    EXPECT_EQ(caption, QStringLiteral("高一期中考试 - 综合报表"));
    // Three subject tabs of the fixture and one closing all-subjects tab, in that order.
    EXPECT_EQ(tabs, (QStringList{"语文", "数学", "英语", "全科目"}));
    EXPECT_EQ(editorTitle, QStringLiteral("高一期中考试-语文科-考试质量分析表"));
    EXPECT_TRUE(offMeanwhile);
}

// Every figure of the comparison table fits its column: a clipped "66.67%" reads as "56.67%".
TEST_F(ProgramReports, ClassComparisonShowsEveryFigureWhole)
{
    QStringList clipped;
    int checked = 0;
    WhenModal([&](QWidget *form) {
        ASSERT_NE(form, nullptr);
        auto *bar = form->findChild<QTabBar *>(QStringLiteral("tcInfo"));
        auto *grid = form->findChild<QTableView *>();
        ASSERT_TRUE(bar && grid);
        // Each tab is made current and events are processed, so the grid has been refilled before
        // its model is read.
        for (int tab = 0; tab < bar->count(); ++tab) {
            bar->setCurrentIndex(tab);
            QApplication::processEvents();
            // The model is fetched again for every tab, because switching the tab may give the
            // grid another model.
            const QAbstractItemModel *model = grid->model();
            for (int r = 0; r < model->rowCount(); ++r)
                for (int c = 0; c < model->columnCount(); ++c) {
                    // A spanned cell's text can use several columns, but columnWidth(c) measures
                    // only the first of them, so measuring it would report false clippings.
                    if (grid->columnSpan(r, c) > 1)
                        continue;
                    const QString text = model->index(r, c).data().toString();
                    if (text.isEmpty())
                        continue;
                    // The cell's own font is used, because a bold font needs more room. If the
                    // model gives no font, value<QFont>() yields a default QFont.
                    const QFont font = model->index(r, c).data(Qt::FontRole).value<QFont>();
                    ++checked;
                    // The cell painter keeps a few pixels of padding around the text.
                    if (QFontMetrics(font).horizontalAdvance(text) + 6 > grid->columnWidth(c))
                        clipped << bar->tabText(tab) + QLatin1Char(':') + text;
                }
        }
        form->close();
    });
    ViewAction("ac_MultiClass")->trigger();
    // Without cells checked, an empty clipped list would pass even if no tab or cell had been
    // looked at.
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ProgramReports, TeacherSetupPublishesTheNamesAndARecomputationKeepsThem)
{
    // Holding the shared_ptr keeps the old exam alive so it can be compared with the one published
    // afterwards.
    const std::shared_ptr<const TExam> before = view->Exam();
    WhenModal([&](QWidget *form) {
        ASSERT_NE(form, nullptr);
        // Class filtering is off until teachers are set.
        EXPECT_FALSE(form->findChild<QAction *>(QStringLiteral("ac_FilterClass"))->isEnabled());
        // The second WhenModal is registered inside the first window's callback, because the
        // teacher form only opens from the ac_Teacher trigger below.
        WhenModal([](QWidget *w) {
            auto *teacher = qobject_cast<TfrmTeacher *>(w);
            ASSERT_NE(teacher, nullptr);
            // Fills 3 rows × 4 columns with "师", the row number and the column index: row 1,
            // column 0 gives "师20".
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    teacher->Sheet().SetText(c, r, QStringLiteral("师%1%2").arg(r + 1).arg(c));
            teacher->Action(QStringLiteral("ac_Compute"))->trigger();
        });
        form->findChild<QAction *>(QStringLiteral("ac_Teacher"))->trigger();
        // Checked after ac_Teacher returns, that is, after the teacher form has closed.
        EXPECT_TRUE(form->findChild<QAction *>(QStringLiteral("ac_FilterClass"))->isEnabled());
        form->close();
    });
    ViewAction("ac_MultiClass")->trigger();
    const std::shared_ptr<const TExam> after = view->Exam();
    // A new exam object is published rather than the old one changed, but it keeps the same ID.
    // The next line shows the old one still has no teacher.
    ASSERT_NE(after, before);
    EXPECT_EQ(after->ID, before->ID);
    EXPECT_EQ(CurrentExam(), after);
    // "师20" came from row 1, column 0, so teacher row r lands in Classes[r + 1] and column c in
    // Subjects[c].
    EXPECT_EQ(after->Classes[2].Stats.Subjects[0].Teacher, QStringLiteral("师20"));
    EXPECT_TRUE(before->Classes[2].Stats.Subjects[0].Teacher.isEmpty());

    // Only an edited copy of the view's own exam is taken.
    EXPECT_FALSE(view->PublishEditedExam(std::make_shared<TExam>()));
    EXPECT_EQ(CurrentExam(), after);

    // The sheet edited and computed again: the teachers stay with their classes and subjects.
    view->ResetResults();
    view->TestLoaded();
    view->ComputeAll();
    ASSERT_TRUE(view->Exam());
    EXPECT_NE(view->Exam()->ID, after->ID);
    // Row 2, column 2 → Classes[3].Subjects[2].
    EXPECT_EQ(view->Exam()->Classes[3].Stats.Subjects[2].Teacher, QStringLiteral("师32"));
    // Row 0, column 3 → Classes[1]: the fourth column of the teacher sheet holds the head teacher
    // rather than a subject.
    EXPECT_EQ(view->Exam()->Classes[1].HeadTeacher, QStringLiteral("师13"));
}

TEST_F(ProgramReports, SubjectReportOfTheShownClassAndSubject)
{
    view->InfoTabs()->setCurrentIndex(3);   // 2班
    view->findChild<QTabBar *>(QStringLiteral("tcScoreStats"))->setCurrentIndex(1);   // 数学
    // The subject report takes the class and subject from the tabs just selected.
    QAction *subject = ViewAction("ac_SubjectStats");
    ASSERT_TRUE(subject->isEnabled());
    QString caption, tab, copyTitle;
    bool offMeanwhile = false;
    WhenModal([&](QWidget *form) {
        ASSERT_NE(form, nullptr);
        caption = form->windowTitle();
        tab = form->findChild<QTabBar *>(QStringLiteral("tcInfo"))->tabText(0);
        QAction *copy = form->findChild<QAction *>(QStringLiteral("ac_StreamLeaf"));
        const test::TWhenFound editorShown(test::ShownWindow<TXLSheetDesigner>, [&, copy](QWidget *w) {
            auto *editor = static_cast<TXLSheetDesigner *>(w);
            copyTitle = editor->Sheet()->Title();
            // Records whether the copy action is off while the editor opened from it is still up.
            offMeanwhile = !copy->isEnabled();
            editor->close();
        });
        copy->trigger();
        EXPECT_TRUE(editorShown.Ran()) << "the table editor did not open";
        form->close();
    });
    subject->trigger();
    EXPECT_EQ(caption, QStringLiteral("高一期中考试·2班·数学(120) - 学科报表"));
    EXPECT_EQ(tab, QStringLiteral("数学科"));
    EXPECT_EQ(copyTitle, QStringLiteral("高一期中考试-2班-数学科-茎叶图"));
    EXPECT_TRUE(offMeanwhile);
}

TEST_F(ProgramReports, StudentReportOfTheGridsCurrentRow)
{
    view->InfoTabs()->setCurrentIndex(3);   // 2班
    const TSheet *table = view->ShownSheet();
    ASSERT_NE(table, nullptr);
    // Classes[2] holds the stats of the class on tab 3, which the grid now shows.
    const int nameCol = view->Exam()->Classes[2].Stats.NameColumn;
    int row = -1;
    // Searches the displayed texts. If the name appears more than once the last row wins; if it is
    // absent, row stays -1 and the ASSERT below stops the test.
    for (int r = 0; r < table->RowCount(); ++r)
        if (table->DisplayText(nameCol, r) == QStringLiteral("徐英艳"))
            row = r;
    ASSERT_GE(row, 0);
    // The sheet row is used as the model row, so this relies on the grid showing the sheet's rows
    // one to one. The current row picks the student for the report.
    view->Grid()->setCurrentIndex(view->Grid()->model()->index(row, nameCol));
    QString caption, tab, upper, copyTitle;
    bool disabledMeanwhile = false;
    WhenModal([&](QWidget *form) {
        ASSERT_NE(form, nullptr);
        caption = form->windowTitle();
        tab = form->findChild<QTabWidget *>(QStringLiteral("pcInfo"))->tabText(0);
        auto *grid = form->findChild<QTableView *>(QStringLiteral("Grid"));
        // Cell (0, 2) is expected to hold the heading that is checked below.
        upper = grid->model()->data(grid->model()->index(0, 2)).toString();
        const test::TWhenFound editorShown(test::ShownWindow<TXLSheetDesigner>, [&, form](QWidget *w) {
            auto *editor = static_cast<TXLSheetDesigner *>(w);
            copyTitle = editor->Sheet()->Title();
            // Here the whole report window is expected to be disabled while its copy is in the
            // editor, not just one action.
            disabledMeanwhile = !form->isEnabled();
            editor->close();
        });
        form->findChild<QAction *>(QStringLiteral("ac_Student"))->trigger();
        EXPECT_TRUE(editorShown.Ran()) << "the table editor did not open";
        form->close();
    });
    ViewAction("ac_StudentStats")->trigger();
    EXPECT_EQ(caption, QStringLiteral("高一期中考试·2班·2026014·徐英艳 - 学生报表"));
    EXPECT_EQ(tab, QStringLiteral("徐英艳"));
    EXPECT_EQ(upper, QStringLiteral("成绩"));
    EXPECT_EQ(copyTitle, QStringLiteral("高一期中考试-2班-徐英艳(2026014)-个人分析表"));
    EXPECT_TRUE(disabledMeanwhile);
}

// Student numbers of nine digits and the members' class names whole in the subject report of the
// whole grade, on its tabs and in its printable copy.
TEST_F(ProgramReports, SubjectReportShowsNineDigitNumbersWhole)
{
    // Rewrites column 0 from row 2 down as "2026002" plus the row number padded to two digits: row
    // 5 → "202600205", nine characters.
    Recompute([](TSheet &sheet) {
        for (int r = 2; r < sheet.RowCount(); ++r)
            sheet.SetText(0, r, QStringLiteral("2026002%1").arg(r, 2, 10, QLatin1Char('0')));
    });
    // Switching to the whole-grade tab makes the report carry a class column next to the
    // nine-digit numbers.
    view->InfoTabs()->setCurrentIndex(1);   // 全年级: the class column and the class names shown
    QStringList cut, copyCut;
    QString first;
    int bar = 0;
    WhenModal([&](QWidget *form) {
        auto *subject = qobject_cast<TfrmSubject *>(form);
        ASSERT_NE(subject, nullptr);
        first = subject->SheetAt(0).DisplayText(0, 0);
        // This column is four past the first score column. By the assertion message, it holds only
        // a colour bar, so a width of 1 is expected.
        bar = subject->SheetAt(0).ColWidth(view->Exam()->Classes[0].Stats.FirstScoreColumn + 4);
        auto *tabs = form->findChild<QTabBar *>(QStringLiteral("tcInfo"));
        auto *grid = form->findChild<QTableView *>(QStringLiteral("Grid"));
        // Only the first two tabs are checked, and events are processed after each switch so the
        // grid shows that tab.
        for (int tab : {0, 1}) {
            tabs->setCurrentIndex(tab);
            QApplication::processEvents();
            for (const QString &text : test::ClippedTexts(grid))
                cut << tabs->tabText(tab) + QLatin1Char(':') + text;
        }
        // Going back to the first tab means the printable copy taken next is of that tab.
        tabs->setCurrentIndex(0);
        const test::TWhenFound editorShown(test::ShownWindow<TXLSheetDesigner>, [&](QWidget *w) {
            auto *editor = static_cast<TXLSheetDesigner *>(w);
            copyCut = test::ClippedTexts(editor->Grid());
            editor->close();
        });
        form->findChild<QAction *>(QStringLiteral("ac_CurSubject"))->trigger();
        EXPECT_TRUE(editorShown.Ran()) << "the table editor did not open";
        form->close();
    });
    ViewAction("ac_SubjectStats")->trigger();
    EXPECT_EQ(first.size(), 9);
    EXPECT_EQ(bar, 1) << "the colour bar has no text to make room for";
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(copyCut.isEmpty()) << copyCut.join(QLatin1Char(' ')).toStdString();
}

// "学科综合" stacks tables of 9 and of 7 sections: no column keeps a narrower table's width where a
// wider table has "最低分" or a rate.
TEST_F(ProgramReports, AllSubjectsCopyShowsEveryTitleWhole)
{
    QStringList cut;
    QString title;
    WhenModal([&](QWidget *form) {
        ASSERT_NE(form, nullptr);
        const test::TWhenFound editorShown(test::ShownWindow<TXLSheetDesigner>, [&](QWidget *w) {
            auto *editor = static_cast<TXLSheetDesigner *>(w);
            title = editor->Sheet()->Title();
            cut = test::ClippedTexts(editor->Grid());
            editor->close();
        });
        // ac_AllSubject lives in the comparison window, so the copy is reached through
        // ac_MultiClass below.
        form->findChild<QAction *>(QStringLiteral("ac_AllSubject"))->trigger();
        EXPECT_TRUE(editorShown.Ran()) << "the table editor did not open";
        form->close();
    });
    ViewAction("ac_MultiClass")->trigger();
    EXPECT_EQ(title, QStringLiteral("高一期中考试-学科汇总"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char(' ')).toStdString();
}

// A student of ten subjects: the total row shows under the two title rows without scrolling, and
// the window stays on the screen.
TEST_F(ProgramReports, StudentReportShowsTheTotalRowWithoutScrolling)
{
    const QStringList subjects = {"语文", "数学", "英语", "物理", "化学", "生物", "政治", "历史", "地理", "信息"};
    // Replaces the fixture with a new sheet: a title row, a header row of three info columns plus
    // ten subjects, and six students split 3 + 3 over two classes. Scores are 50 + (k·7 + s·3) mod
    // 50, which keeps them between 50 and 99; for example, k = 1, s = 2 gives 63.
    Recompute([&subjects](TSheet &sheet) {
        sheet.Clear();
        sheet.SetText(0, 0, QStringLiteral("高一期末考试"));
        const QStringList info = {"学号", "班级", "姓名"};
        for (int c = 0; c < info.size(); ++c)
            sheet.SetText(c, 1, info[c]);
        for (int s = 0; s < subjects.size(); ++s)
            sheet.SetText(3 + s, 1, subjects[s] + QStringLiteral("~100"));
        for (int k = 0; k < 6; ++k) {
            const int r = 2 + k;
            sheet.SetText(0, r, QStringLiteral("202600%1").arg(k + 1));
            sheet.SetText(1, r, k < 3 ? QStringLiteral("1班") : QStringLiteral("2班"));
            sheet.SetText(2, r, QStringLiteral("学生%1").arg(k + 1));
            for (int s = 0; s < subjects.size(); ++s)
                sheet.SetText(3 + s, r, QString::number(50 + (k * 7 + s * 3) % 50));
        }
        // The third value, 2 + 10 = 12, is the index of the last subject column, since subjects
        // occupy columns 3 to 12.
        sheet.Merge({0, 0, 2 + int(subjects.size()), 0});
    });
    view->InfoTabs()->setCurrentIndex(1);
    const int nameCol = view->Exam()->Classes[0].Stats.NameColumn;
    // Row 0 of the whole-grade grid picks the first student for the report.
    view->Grid()->setCurrentIndex(view->Grid()->model()->index(0, nameCol));
    QString total;
    // The starting values -1 make the checks fail if the callback never ran.
    int totalBottom = -1, viewportHeight = 0, scrolled = -1;
    QRect frame;
    WhenModal([&](QWidget *form) {
        ASSERT_NE(form, nullptr);
        auto *grid = form->findChild<QTableView *>(QStringLiteral("Grid"));
        const int last = grid->model()->rowCount() - 1;
        total = grid->model()->index(last, 0).data().toString();
        // rowViewportPosition is measured from the top of the viewport, so the bottom edge of the
        // last row must not pass the viewport height.
        totalBottom = grid->rowViewportPosition(last) + grid->rowHeight(last);
        viewportHeight = grid->viewport()->height();
        // A value of 0 shows the total row is visible without the view having been scrolled away
        // from the title rows.
        scrolled = grid->verticalScrollBar()->value();
        frame = form->frameGeometry();
        form->close();
    });
    ViewAction("ac_StudentStats")->trigger();
    EXPECT_EQ(total, QStringLiteral("汇总"));
    EXPECT_EQ(scrolled, 0) << "the title rows stay in view";
    EXPECT_GT(totalBottom, 0);
    EXPECT_LE(totalBottom, viewportHeight);
    // frameGeometry includes the window frame, and availableGeometry excludes the screen's panels,
    // so the whole window must fit in the usable area.
    EXPECT_TRUE(QApplication::primaryScreen()->availableGeometry().contains(frame)) << frame.height();
}

TEST_F(ProgramReports, SubjectReportPictureFollowsTheChartsForm)
{
    view->InfoTabs()->setCurrentIndex(3);
    // Each call opens the subject report once and copies the picture from cell (0, 0) of its
    // second sheet. The qobject_cast skips any other modal window.
    auto pictureNow = [this] {
        TPicture picture;
        WhenModal([&picture](QWidget *form) {
            if (auto *subject = qobject_cast<TfrmSubject *>(form)) {
                picture = subject->SheetAt(1).Cell(0, 0).Picture;
                subject->close();
            }
        });
        ViewAction("ac_SubjectStats")->trigger();
        return picture;
    };
    const TPicture bars = pictureNow();
    // Switches the general view's chart form; the report opened afterwards is expected to carry a
    // different picture.
    view->ToggleChart();
    ASSERT_TRUE(view->PieShown());
    const TPicture pie = pictureNow();
    EXPECT_FALSE(bars.IsNull());
    EXPECT_EQ(bars.Width, 350);
    // Different bytes show the report follows the chart form that is currently shown, rather than
    // keeping one picture.
    EXPECT_NE(pie.Data, bars.Data);
}

} // namespace
