// The general statistics view offscreen: the sheet typed in through the editor, the compute run
// with the class selection dialog, the tabs, the summary, the chart, the members and the search.

#include "gui_test_app.h"
#include "sheet/csv_file.h"
#include "sheet/ui/sheet_model.h"
#include "statistics/general_stats_summary.h"
#include "statistics/ui/general_stats_view.h"
#include "statistics/ui/select_stats.h"

#include <QAction>
#include <QApplication>
#include <QBarSeries>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "../score_sheet_test_prompt.h"

#include <set>
#include <stdexcept>

namespace fw {
namespace {

using fw::test::EnsureApplication;

using fw::test_support::TRecordingPrompt;

// A progress sink that records the maximum, position and visibility the view reports, and can
// throw partway so a test can make the compute run fail. Cancelled always answers false.
class TRecordingProgress final : public IProgress {
public:
    void Start(const QString &, int maximum) override
    {
        Maximum = maximum;
        Shown = true;
    }
    void SetCaption(const QString &) override {}
    void SetMaximum(int maximum) override { Maximum = maximum; }
    // Step adds to the position, and with FailAt above zero it throws once the total reaches
    // FailAt. For example, with FailAt 2 the second unit step throws "disk full", which the
    // failing-run test then expects inside the error prompt.
    void Step(int by) override
    {
        Position += by;
        if (FailAt > 0 && Position >= FailAt)
            throw std::runtime_error("disk full");
    }
    // Only Step checks FailAt, so a direct SetPosition never throws.
    void SetPosition(int position) override { Position = position; }
    bool Cancelled() const override { return false; }
    // Tests expect Shown to be false after both a finished and a failed run, so the view has to
    // reach Finish on both paths.
    void Finish() override { Shown = false; }
    int Maximum = 0;
    int Position = 0;
    int FailAt = 0;
    bool Shown = false;
};

// A score sheet of three classes with a sex column, as rows of typed texts.
const std::vector<QStringList> kTyped = {
    {"期中考试", "", "", "", "", ""},
    {"学号", "班别", "姓名", "性别", "语文~150", "数学~100"},
    {"101", "1班", "张丽", "女", "120", "88"},
    {"102", "1班", "王刚", "男", "99", "70"},
    {"103", "1班", "刘芳", "女", "131.5", ""},
    {"201", "2班", "陈红", "女", "140", "95"},
    {"202", "2班", "李强", "男", "60", "40"},
    {"301", "3班", "赵敏", "女", "88", "77"},
    {"302", "3班", "周杰", "男", "150", "100"},
    {"303", "3班", "吴婷", "女", "112", "66"},
};

// Types the rows into a sheet cell by cell, as the editor's grid does.
void Type(TSheet &sheet, const std::vector<QStringList> &rows)
{
    // The column count comes from the header row, rows[1], because row 0 is the title row and
    // holds only the exam name. So rows needs at least two entries.
    sheet.SetColCount(int(rows[1].size()));
    sheet.SetRowCount(int(rows.size()));
    // Texts go through the sheet model's setData with EditRole, the same path as typing into the
    // grid. Empty texts are skipped, so those cells stay untouched.
    TSheetModel model(&sheet);
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < rows[std::size_t(r)].size(); ++c)
            if (!rows[std::size_t(r)][c].isEmpty()) {
                // Inside a void function ASSERT_TRUE returns from Type at the first rejected edit
                // and leaves the rest of the rows untyped.
                ASSERT_TRUE(model.setData(model.index(r, c), rows[std::size_t(r)][c], Qt::EditRole));
            }
}

// Each test gets a fresh window, driven by a recording prompt, a recording progress and stub
// editor, busy and discard hooks whose effects are collected in the fields below.
class GeneralStatsView : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        // ComputeMode is zeroed before the view is built and again in teardown, so a mode set in
        // one test cannot reach the next one. The compute-menu test expects it still at 0 after a
        // run.
        ComputeMode = 0;
        view = std::make_unique<TfrmGeneralStats>(prompt, progress);
        view->resize(1100, 760);
        // The editor stub counts calls and keeps a copy of the sheet as it arrived, before any
        // typing. It types the pending rows only once and then clears typed, so a later ac_Edit,
        // for example on a result tab, leaves the sheet as it is.
        view->SetSheetEditor([this](TSheet &sheet) {
            ++edits;
            edited = sheet;
            if (!typed)
                return;
            Type(sheet, *typed);
            typed = nullptr;
        });
        // busy keeps every state the view passes in order. A full run is expected to give {false,
        // true}: the window is disabled, then enabled again.
        view->SetBusyHandler([this](bool enabled) { busy.push_back(enabled); });
        // discarded counts ExamDiscarded signals, which the clear step checks.
        QObject::connect(view.get(), &TfrmGeneralStats::ExamDiscarded, [this] { ++discarded; });
        view->show();
        // Processing events once lets the shown window lay out before tests ask about visibility.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The view is destroyed here, before any of the fixture's other members.
        view.reset();
        ComputeMode = 0;
    }

    void TypeSheet(const std::vector<QStringList> &rows = kTyped)
    {
        // Only a pointer is stored. The editor stub reads it during the trigger below and clears
        // it, so rows need only live through this call.
        typed = &rows;
        view->Action("ac_Edit")->trigger();
    }

    // Answers the class selection dialog once it is shown.
    void AnswerDialog(std::function<void(TfrmSelectStats &)> answer)
    {
        // The dialog runs modally inside the trigger that follows, so a timer polls every 10 ms
        // for it. Its parent is the view, so a timer that never finds a dialog goes with the view.
        auto *timer = new QTimer(view.get());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
            if (auto *dialog = qobject_cast<TfrmSelectStats *>(QApplication::activeModalWidget())) {
                // It stops and schedules its own deletion before answering, so the answer runs
                // only once even though the dialog's own event loop keeps the timer alive.
                timer->stop();
                timer->deleteLater();
                answer(*dialog);
            }
        });
        timer->start(10);
    }

    QStringList TabTexts(const QTabBar *tabs) const
    {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        return texts;
    }

    template <typename T>
    T *Child(const char *name) const
    {
        // When the child is missing, the lookup records a nonfatal failure naming it and still
        // returns nullptr, so the caller's next use must tolerate that.
        T *child = view->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    TRecordingPrompt prompt;
    TRecordingProgress progress;
    std::unique_ptr<TfrmGeneralStats> view;
    // These are the rows for the next ac_Edit. A null pointer makes the editor stub leave the
    // sheet unchanged.
    const std::vector<QStringList> *typed = nullptr;
    TSheet edited;
    int edits = 0;
    int discarded = 0;
    std::vector<bool> busy;
};

TEST_F(GeneralStatsView, SelectedClassesAndSexThroughTheDialog)
{
    // With no data, Compute is off and the tab bar is hidden. Typing the sheet turns both on.
    EXPECT_FALSE(view->Action("ac_Compute")->isEnabled());
    EXPECT_FALSE(Child<QTabBar>("tcInfo")->isVisible());
    TypeSheet();
    EXPECT_TRUE(Child<QTabBar>("tcInfo")->isVisible());
    EXPECT_TRUE(view->Action("ac_Compute")->isEnabled());
    // In the title row, column 0 spans through column 5, the last of the six columns.
    EXPECT_EQ(view->Sheet().SpanAt(0, 0).Right, 5);   // the exam name spans the sheet

    // This answer drops 2班, drags 3班 above 1班 and picks sex index 2. The tabs below follow that
    // order, and only the rows of the female students remain.
    AnswerDialog([](TfrmSelectStats &dialog) {
        TClassList *list = dialog.ClassList();
        list->item(1)->setCheckState(Qt::Unchecked);   // 2班
        list->MoveClass(2, 0);                         // 3班 dragged to the top
        dialog.SexBox()->setCurrentIndex(2);           // 女
        QTest::mouseClick(dialog.ComputeButton(), Qt::LeftButton);
    });
    view->findChild<QAction *>("mnuComputeSelect")->trigger();

    EXPECT_TRUE(prompt.Texts.isEmpty()) << prompt.Texts.join("|").toStdString();
    QTabBar *tabs = view->InfoTabs();
    // The tab order follows the dialog's list order, and the unchecked 2班 gets no tab. The grade
    // tab, index 1, is selected after the run.
    EXPECT_EQ(TabTexts(tabs), (QStringList{"数据源", "全年级", "3班", "1班"}));
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(ClassSelectionChanged, 1);
    EXPECT_EQ(SexFilter, 2);
    // In both runs shown, the progress maximum equals the tab count: four here, two for the
    // one-class sheet.
    EXPECT_EQ(progress.Maximum, 4);
    EXPECT_FALSE(progress.Shown);
    EXPECT_EQ(busy, (std::vector<bool>{false, true}));
    // After a successful run Compute stays off until the data changes, while Edit stays on.
    EXPECT_FALSE(view->Action("ac_Compute")->isEnabled());
    EXPECT_TRUE(view->Action("ac_Edit")->isEnabled());

    const std::shared_ptr<const TExam> exam = CurrentExam();
    ASSERT_TRUE(exam);
    EXPECT_EQ(exam, view->Exam());
    std::multiset<QString> names;
    // Classes[0] is the grade, and column 2 of its rows holds the names. Only the four female
    // students of 1班 and 3班 remain.
    for (const QStringList &row : exam->Classes[0].Stats.Rows)
        names.insert(row.value(2));
    EXPECT_EQ(names, (std::multiset<QString>{"张丽", "刘芳", "赵敏", "吴婷"}));
    // Classes keeps the dialog order after the grade: index 1 is 3班 with 赵敏 and 吴婷, and index 2 is
    // 1班 with 张丽 and 刘芳.
    EXPECT_EQ(exam->Classes[1].Stats.StudentCount, 2);   // 3班
    EXPECT_EQ(exam->Classes[2].Stats.StudentCount, 2);   // 1班

    // The grade's table, highest total first, and the row of means.
    ASSERT_EQ(view->ResultSheetCount(), 3);
    EXPECT_EQ(view->ShownSheet(), view->ResultSheet(0));
    EXPECT_EQ(view->ResultSheet(0)->Name(), "Sheet0");
    // There are five rows: the four students plus the row of means. 张丽 comes first with 120 + 88 =
    // 208, ahead of 吴婷 178, 赵敏 165 and 刘芳 131.5, who has no 数学 score.
    EXPECT_EQ(view->Grid()->model()->rowCount(), 5);
    EXPECT_EQ(view->ResultSheet(0)->DisplayText(2, 0), "张丽");
    EXPECT_GT(view->ResultPanelHeightNow(), 0);
    // Result grids are read-only. A later ac_Edit on a result tab hands out a copy instead.
    EXPECT_EQ(view->Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(GeneralStatsView, TabsSummaryChartMembersAndSearch)
{
    TypeSheet();
    // Triggering ac_Compute directly, with no dialog, computes every class, so all three class
    // tabs appear.
    view->Action("ac_Compute")->trigger();
    ASSERT_TRUE(view->Exam());
    QTabBar *tabs = view->InfoTabs();
    EXPECT_EQ(TabTexts(tabs), (QStringList{"数据源", "全年级", "1班", "2班", "3班"}));

    // Switching tabs shows the tables built by the run; nothing is built again.
    const TSheet *class3 = view->ResultSheet(3);
    const TSheet before = *class3;
    tabs->setCurrentIndex(4);
    EXPECT_EQ(view->ShownSheet(), class3);
    EXPECT_EQ(*view->ResultSheet(3), before);
    // The four rows are the three 3班 students plus the row of means.
    EXPECT_EQ(view->Grid()->model()->rowCount(), 4);

    auto *subjects = Child<QTabBar>("tcScoreStats");
    auto *summary = Child<QTableWidget>("sgScoreStats");
    EXPECT_EQ(TabTexts(subjects), (QStringList{"语文", "数学"}));
    // Summary texts carry a leading space. Column 0 holds the row labels and column 1 the chosen
    // subject.
    EXPECT_EQ(summary->item(3, 0)->text(), " 实考人数");
    EXPECT_EQ(summary->item(0, 1)->text(), " 语文");
    EXPECT_EQ(summary->item(6, 1)->text(), " 150");
    subjects->setCurrentIndex(1);
    EXPECT_EQ(summary->item(0, 1)->text(), " 数学");
    // 81 matches the 数学 scores of 3班: (77 + 100 + 66) / 3 = 81.
    EXPECT_EQ(summary->item(5, 1)->text(), " 81");

    // Sections of 数学 in 3班: 66 and 77 lie in 60-69 and 70-79, 100 in 100.
    auto *sections = Child<QTabBar>("tcFSD");
    auto *memo = Child<QPlainTextEdit>("MemoRM");
    ASSERT_EQ(sections->count(), 7);
    // The clipboard is primed so the test can tell that an empty section leaves it alone, while a
    // section with members replaces it with the memo text.
    QGuiApplication::clipboard()->setText("before");
    sections->setCurrentIndex(1);   // 30-59: nobody
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    sections->setCurrentIndex(3);   // 70-79
    EXPECT_EQ(memo->toPlainText(), "赵敏(77)");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "赵敏(77)");

    // The grade's members carry their class.
    tabs->setCurrentIndex(1);
    subjects->setCurrentIndex(1);
    sections->setCurrentIndex(3);
    // On the grade tab each member is prefixed with their class: 王刚 (70) from 1班 and 赵敏 (77) from
    // 3班 fall in 70-79.
    EXPECT_EQ(memo->toPlainText(), "1班王刚(70),3班赵敏(77)");

    // Bars, then a pie on a double click, then bars again.
    auto *chart = Child<QChartView>("ChartScoreStats");
    auto *bars = qobject_cast<QBarSeries *>(chart->chart()->series().value(0));
    ASSERT_NE(bars, nullptr);
    // There are seven bars, one per score section, matching the seven section tabs.
    EXPECT_EQ(bars->count(), 7);
    QTest::mouseDClick(chart->viewport(), Qt::LeftButton, {}, chart->viewport()->rect().center());
    EXPECT_TRUE(view->PieShown());
    auto *pie = qobject_cast<QPieSeries *>(chart->chart()->series().value(0));
    ASSERT_NE(pie, nullptr);
    // The grade has seven 数学 scores (刘芳's is blank), and two of them fall in 70-79: 2 / 7 =
    // 28.57%.
    EXPECT_EQ(pie->slices().value(3)->label(), "28.57%");   // 王刚 and 赵敏: 2 of the 7 scores
    view->ToggleChart();
    EXPECT_NE(qobject_cast<QBarSeries *>(chart->chart()->series().value(0)), nullptr);

    // Search: name first, then number; the row goes to the clipboard with the titles.
    auto *search = Child<QLineEdit>("txtSearch");
    EXPECT_TRUE(search->isEnabled());
    // No name contains "30", so the search falls back to the number column and lands on column 0.
    // The matched row, with the column titles, is copied through RowClipboardText.
    search->setText("30");
    const QModelIndex hit = view->Grid()->currentIndex();
    const TSheet *grade = view->ResultSheet(0);
    EXPECT_EQ(grade->DisplayText(hit.column(), hit.row()).left(2), "30");
    EXPECT_EQ(hit.column(), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), RowClipboardText(*grade, hit.row()));
    search->setText("陈");
    EXPECT_EQ(view->Grid()->currentIndex().column(), 2);
    EXPECT_EQ(grade->DisplayText(2, view->Grid()->currentIndex().row()), "陈红");
    // A search with no match leaves the clipboard empty.
    search->setText("nobody");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

    // The data-source tab: reports off, panel closed.
    tabs->setCurrentIndex(0);
    EXPECT_EQ(view->ShownSheet(), &view->Sheet());
    EXPECT_FALSE(search->isEnabled());
    // The panel height drops to zero on the data-source tab, and the search box is disabled there.
    EXPECT_EQ(view->ResultPanelHeightNow(), 0);

    // Clearing drops the exam and empties the sheet.
    const int before2 = discarded;
    // Clearing emits ExamDiscarded once, drops the shared exam, empties the sheet, removes every
    // tab and switches Compute off.
    view->Action("ac_Clear")->trigger();
    EXPECT_FALSE(CurrentExam());
    EXPECT_FALSE(view->Exam());
    EXPECT_EQ(discarded, before2 + 1);
    EXPECT_EQ(view->Sheet().RowCount(), 0);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_FALSE(view->Action("ac_Compute")->isEnabled());
}

TEST_F(GeneralStatsView, FailedCheckKeepsTheSheetWithRedCells)
{
    std::vector<QStringList> rows = kTyped;
    // rows[4][4] is 刘芳's 语文 cell, the fifth column and fifth row. That gives the cell name E5, and
    // Cell(4, 4) is the cell painted red.
    rows[4][4] = "一百";
    TypeSheet(rows);
    view->Action("ac_Compute")->trigger();
    EXPECT_EQ(prompt.Texts, QStringList{"E5:分数出错\r"});
    EXPECT_EQ(view->Sheet().Cell(4, 4).Font.Color, clRed);
    EXPECT_FALSE(view->Exam());
    EXPECT_FALSE(CurrentExam());
    EXPECT_EQ(view->InfoTabs()->count(), 0);
    EXPECT_TRUE(view->Action("ac_Compute")->isEnabled());
    // The cell check runs before the window is disabled, so a rejected sheet never touches the
    // busy hook and builds no tabs.
    EXPECT_TRUE(busy.empty());   // the window was never disabled
}

TEST_F(GeneralStatsView, FailureDuringTheRunEnablesTheWindowAgain)
{
    TypeSheet();
    // The run throws at the second progress step. The window must still be enabled again, the
    // progress finished and the error shown once.
    progress.FailAt = 2;
    view->Action("ac_Compute")->trigger();
    EXPECT_EQ(busy, (std::vector<bool>{false, true}));
    EXPECT_FALSE(progress.Shown);
    ASSERT_EQ(prompt.Texts.size(), 1);
    EXPECT_EQ(prompt.Kinds[0], TMsgKind::Error);
    EXPECT_TRUE(prompt.Texts[0].contains("disk full"));
    EXPECT_FALSE(view->Exam());
    EXPECT_FALSE(CurrentExam());
    EXPECT_EQ(view->ResultSheetCount(), 0);
    EXPECT_TRUE(view->Action("ac_Compute")->isEnabled());
    EXPECT_TRUE(view->Action("ac_Edit")->isEnabled());

    // With the failure switched off, the same sheet computes, so the failed run left nothing that
    // blocks a retry.
    progress.FailAt = 0;
    view->Action("ac_Compute")->trigger();
    EXPECT_TRUE(CurrentExam());
}

TEST_F(GeneralStatsView, OneClassAndTheCopyOfAResultSheet)
{
    // These are the title row, the header row and the three 1班 students.
    std::vector<QStringList> rows(kTyped.begin(), kTyped.begin() + 5);   // 1班 only
    TypeSheet(rows);
    view->Action("ac_Compute")->trigger();
    EXPECT_EQ(progress.Maximum, 2);
    // With a single class there is no grade tab: only the data source and 1班.
    EXPECT_EQ(TabTexts(view->InfoTabs()), (QStringList{"数据源", "1班"}));
    ASSERT_EQ(view->ResultSheetCount(), 1);

    // Members carry no class in an exam of one class.
    Child<QTabBar>("tcFSD")->setCurrentIndex(5);   // 120-129
    EXPECT_EQ(Child<QPlainTextEdit>("MemoRM")->toPlainText(), "张丽(120)");

    const TSheet result = *view->ResultSheet(0);
    const int editsBefore = edits;
    // On a result tab, ac_Edit hands the editor a TempSheet titled from the exam name and the
    // class. It holds two more rows than the result, with the exam name in row 0 and the headers
    // in row 1, such as 总分 in column G.
    view->Action("ac_Edit")->trigger();   // on the class tab: a copy for printing
    EXPECT_EQ(edits, editsBefore + 1);
    EXPECT_EQ(edited.Name(), "TempSheet");
    EXPECT_EQ(edited.Title(), "期中考试-1班-成绩统计表");
    EXPECT_EQ(edited.RowCount(), result.RowCount() + 2);
    EXPECT_EQ(edited.DisplayText(0, 0), "期中考试");
    EXPECT_EQ(edited.DisplayText(6, 1), "总分");
    EXPECT_EQ(edited.ColTitle(6), "G");
    EXPECT_EQ(edited.Cell(6, 1).Fill, TColor(0xF1E4E4));
    // The editor worked on a copy, so the result sheet and the shared exam are unchanged.
    EXPECT_EQ(*view->ResultSheet(0), result);   // the results stay
    EXPECT_TRUE(CurrentExam());

    // The student report reads the grid's current row back.
    TStudentRow reported;
    view->SetStudentReport([&](const TStudentRow &row, const TGeneralStats &) { reported = row; });
    view->Grid()->setCurrentIndex(view->Grid()->model()->index(0, 0));
    // Row 0 of the 1班 grid is 张丽, the highest total, so the report receives her row.
    EXPECT_TRUE(view->StudentStatsExecute());
    EXPECT_EQ(reported.Name, "张丽");
    view->Grid()->setCurrentIndex(view->Grid()->model()->index(3, 0));   // the row of means
    // Row 3 is the row of means, not a student, so the report is refused with a prompt.
    EXPECT_FALSE(view->StudentStatsExecute());
    EXPECT_EQ(prompt.Texts.value(0), "请在表格中右键选择学生");
}

TEST_F(GeneralStatsView, EngineFixtureTabsPieAndSearch)
{
    // The engine's fixture (30 students, 3 classes) imported in the editor.
    view->SetSheetEditor([](TSheet &sheet) {
        ASSERT_TRUE(ImportCsv(QStringLiteral(FW_SOURCE_DIR "/tests/statistics/data/exam.csv"), sheet, nullptr));
    });
    view->Action("ac_Edit")->trigger();
    view->findChild<QAction *>("mnuComputeAll")->trigger();
    ASSERT_TRUE(view->Exam());
    EXPECT_EQ(TabTexts(view->InfoTabs()), (QStringList{"数据源", "全年级", "1班", "2班", "3班"}));
    // There are 31 rows: the 30 students plus the row of means.
    EXPECT_EQ(view->Grid()->model()->rowCount(), 31);

    auto *subjects = Child<QTabBar>("tcScoreStats");
    auto *summary = Child<QTableWidget>("sgScoreStats");
    view->InfoTabs()->setCurrentIndex(3);   // 2班
    EXPECT_EQ(view->ShownSheet(), view->ResultSheet(2));
    subjects->setCurrentIndex(2);   // 英语
    EXPECT_EQ(summary->item(0, 1)->text(), " 英语");
    EXPECT_EQ(summary->item(2, 1)->text(), " 10");

    auto *chart = Child<QChartView>("ChartScoreStats");
    // Each double click toggles the chart, so two clicks end back on bars.
    QTest::mouseDClick(chart->viewport(), Qt::LeftButton, {}, chart->viewport()->rect().center());
    ASSERT_NE(qobject_cast<QPieSeries *>(chart->chart()->series().value(0)), nullptr);
    QTest::mouseDClick(chart->viewport(), Qt::LeftButton, {}, chart->viewport()->rect().center());
    EXPECT_NE(qobject_cast<QBarSeries *>(chart->chart()->series().value(0)), nullptr);

    // In the class tab the search finds 2026012 (刘超娟) by its number.
    Child<QLineEdit>("txtSearch")->setText("12");
    const QModelIndex hit = view->Grid()->currentIndex();
    EXPECT_EQ(view->ResultSheet(2)->DisplayText(0, hit.row()), "2026012");
    // The copied row follows CRLF as tab-separated cells. Its last field, 257, is 96 + 117 + 44.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("\r\n2026012\t2班\t刘超娟\t男\t96\t117\t44\t257"));
}

TEST_F(GeneralStatsView, MainWindowsComputeMenuAndLaterReports)
{
    QMenu menu;
    menu.addAction("全部统计")->setObjectName("mnuComputeAll");
    menu.addAction("选择统计")->setObjectName("mnuComputeSelect");
    // The main window's menu becomes the Compute button's drop-down, and its mnuComputeAll entry
    // runs the same computation.
    view->UseComputeMenu(&menu);
    EXPECT_EQ(view->ButtonMenu("ac_Compute"), &menu);

    int opened = 0;
    view->SetActionHandler("ac_SubjectStats", [&] { ++opened; });
    // A second handler for the same action replaces the first, so one trigger adds 10 and never 1.
    view->SetActionHandler("ac_SubjectStats", [&] { opened += 10; });   // replaces, runs once
    EXPECT_FALSE(view->Action("ac_SubjectStats")->isEnabled());
    EXPECT_FALSE(view->Action("ac_MultiClass")->isEnabled());

    TypeSheet();
    menu.findChild<QAction *>("mnuComputeAll")->trigger();
    ASSERT_TRUE(view->Exam());
    EXPECT_EQ(ComputeMode, 0);
    EXPECT_TRUE(view->Action("ac_SubjectStats")->isEnabled());
    // ac_MultiClass stays off after the run because no handler was set for it.
    EXPECT_FALSE(view->Action("ac_MultiClass")->isEnabled());   // nobody provides it yet
    view->Action("ac_SubjectStats")->trigger();
    EXPECT_EQ(opened, 10);
}

TEST(SelectStatsDialog, RefusesToCloseUntilTheChoiceIsComplete)
{
    EnsureApplication();
    TRecordingPrompt prompt;
    // With these arguments the sex box is not shown.
    TfrmSelectStats dialog(prompt, {QStringLiteral("期中"), {"1班", "2班"}, 0}, false);
    dialog.show();
    EXPECT_FALSE(dialog.SexBox()->isVisible());
    EXPECT_EQ(dialog.windowTitle(), "选择统计项目");

    struct {
        const char *name;
        bool tick;
        const char *warning;
    } cases[] = {
        {"  ", true, "测验名称不能为空"},
        {"期`中", true, "【`】为成绩表格保留字符，请用其他字符代替"},
        {"期中", false, "请选择班级"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.warning);
        prompt.Texts.clear();
        dialog.ExamNameEdit()->setText(QString::fromUtf8(c.name));
        for (int i = 0; i < dialog.ClassList()->count(); ++i)
            dialog.ClassList()->item(i)->setCheckState(c.tick ? Qt::Checked : Qt::Unchecked);
        // Esc goes through the same checks as closing. Each case keeps the dialog open and gives
        // exactly one warning: a blank name, a reserved backtick in the name, and no class ticked.
        QTest::keyClick(&dialog, Qt::Key_Escape);   // Esc runs the same checks
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(prompt.Texts, QStringList{QString::fromUtf8(c.warning)});
    }
    // Only 2班 is ticked, because the last case cleared both. Moving it to the top makes it the
    // current row.
    dialog.ClassList()->item(1)->setCheckState(Qt::Checked);
    dialog.ClassList()->MoveClass(1, 0);
    EXPECT_EQ(dialog.ClassList()->currentRow(), 0);
    EXPECT_TRUE(dialog.TryClose());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TExamSelection s = dialog.Selection();
    EXPECT_EQ(s.ExamName, "期中");
    // The selection lists only ticked classes in list order, so 1班 is absent.
    EXPECT_EQ(s.Classes, QStringList{"2班"});
    EXPECT_EQ(s.Sex, 0);
}

} // namespace
} // namespace fw
