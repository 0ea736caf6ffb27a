// The two Word-report views inside the main window: "数据获取" and "数据清除", the clear when the
// general statistics view discards its exam, the missing test-point database, the reports' guard
// (error box, main window enabled again, progress window gone) and the pictures they paste.

#include "clipped_texts.h"
#include "program_fixture.h"

#include "../../reports/docx_fixture.h"
#include "../../reports/item_sheet_sample.h"
#include "../../statistics/ui/section_chart_check.h"
#include "foundation/ui/background_frame.h"
#include "reports/ui/subject_stats_page.h"
#include "reports/ui/term_report_view.h"
#include "reports/ui/unit_report_view.h"
#include "sheet/csv_file.h"
#include "shell/ui/progress_dialog.h"
#include "statistics/item_sheet.h"
#include "statistics/ui/item_curve.h"
#include "statistics/ui/multi_class_form.h"
#include "statistics/ui/teacher_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace fw;
using namespace fw::test;

namespace {

// One case per report view: its object name, the main-window action that shows it, the text after
// the program name in the main window's title, the caption the view itself must carry, and the
// tabs expected once an exam is fetched.
struct TViewCase {
    const char *View;
    const char *Action;
    const char *ActionCaption;
    const char *Caption;
    QStringList Tabs;   // the visible tabs after "数据获取" with an exam
};

// The unit view comes first. Tests tell the unit case from the term case by comparing c.View with
// kViews[0].View. That pointer comparison holds because both sides point into this same array
// element.
const TViewCase kViews[] = {
    {"frmReport", "ac_UnitTestReport", "单元测验分析报告", "单元测试分析报告", {"统计", "考点"}},
    {"frmTermTestReport", "ac_TermTestReport", "学期测验分析报告", "学期测试分析报告", {"考点"}},
};

// Gathers the captions of the tabs whose visible flag is set, in tab order, so hidden tabs drop
// out. A widget with no tabs gives an empty list.
QStringList VisibleTabs(const QTabWidget *tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            texts << tabs->tabText(i);
    return texts;
}

// Matches the progress window by its meta-object class name and counts it only while visible. A
// progress window that still exists but is hidden therefore reads as gone.
bool ProgressShown()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("fw::TfrmProgress") && w->isVisible())
            return true;
    return false;
}

// An item analysis of 12 items numbered 1..12 (three students).
std::shared_ptr<const TItemAnalysisResult> TwelveItems()
{
    // Column 0 holds the names and columns 1..12 hold one item each, headed "c~1". Row 0 is the
    // header row, rows 1..3 are the students.
    TSheet sheet;
    sheet.SetColCount(13);
    sheet.SetRowCount(4);
    sheet.SetText(0, 0, QStringLiteral("姓名"));
    for (int c = 1; c <= 12; ++c) {
        sheet.SetText(c, 0, QStringLiteral("%1~1").arg(c));
        for (int r = 1; r <= 3; ++r)
            sheet.SetText(c, r, (c + r) % 3 == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    }
    for (int r = 1; r <= 3; ++r)
        sheet.SetText(0, r, QStringLiteral("生%1").arg(r));
    QString message;
    auto result = sample::AnalyseItems(sheet, message);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function. On failure a
    // null result is returned and the analyser's message is printed.
    EXPECT_TRUE(result != nullptr) << message.toStdString();
    return result;
}

class ReportViews : public ProgramWindow {
protected:
    void SetUp() override
    {
        ProgramWindow::SetUp();
        // Reports go to a folder of this test's own.
        Output = Home.filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(Output));
        // The old value is kept for TearDown. qgetenv gives a null array when the variable was
        // unset, which lets TearDown unset it again rather than set it empty.
        OldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", Output.toUtf8());
        TfrmMain::TDesktop desktop;
        // No external program opens the report. Each path handed to the desktop is recorded in
        // Opened, and true is returned so the window sees the open as successful.
        desktop.OpenUrl = [this](const QUrl &url) {
            Opened << url.toLocalFile();
            return true;
        };
        Window->SetDesktop(desktop);
        // The three Word templates are copied into the program's Data/Template folder. Tests
        // delete or rename these copies to make a report fail.
        Templates = QDir(Program->dir.path()).filePath(QStringLiteral("Data/Template/"));
        ASSERT_TRUE(QDir().mkpath(Templates));
        for (const char *name : {"StudentTestReport.docx", "UnitTestReport.docx", "TermTestReport.docx"})
            QFile::copy(QStringLiteral(FW_TEMPLATE_DIR "/") + QLatin1String(name), Templates + QLatin1String(name));
    }
    void TearDown() override
    {
        // Drops any item analysis a test installed, so it does not reach the next test.
        SetBaseStatsResult(nullptr);
        if (OldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", OldTemp);
        ProgramWindow::TearDown();
    }
    void LoadExam()
    {
        // The exam is imported into the general statistics view's sheet, marked loaded and
        // computed. A report view takes this exam over on ac_Edit.
        ASSERT_TRUE(ImportCsv(QStringLiteral(FW_SOURCE_DIR "/tests/statistics/data/exam.csv"), View->Sheet(), nullptr));
        View->TestLoaded();
        View->ComputeAll();
        ASSERT_TRUE(CurrentExam());
    }
    TReportView *Open(const TViewCase &c)
    {
        Window->Action(QLatin1String(c.Action))->trigger();
        // Gives null if the named view is missing or is not a TReportView.
        return qobject_cast<TReportView *>(Window->View(QLatin1String(c.View)));
    }
    static QAction *Act(TReportView *view, const char *name) { return view->Action(QLatin1String(name)); }
    static QStringList EnabledActions(TReportView *view)
    {
        QStringList on;
        // The names are checked in a fixed order, so the returned list can be compared with a
        // literal list.
        for (const char *name : {"ac_Compute", "ac_Student", "ac_Edit", "ac_Clear"})
            if (Act(view, name)->isEnabled())
                on << QLatin1String(name);
        return on;
    }
    static void SetPoints(TReportView *view, const QStringList &points)
    {
        // Fills column 0 of the picker's knowledge grid, one point per row, after resizing the
        // grid to exactly that many rows. The grid takes ownership of the new items.
        QTableWidget *grid = view->Picker()->Grid(TPointKind::Knowledge);
        grid->setRowCount(int(points.size()));
        for (int r = 0; r < points.size(); ++r)
            grid->setItem(r, 0, new QTableWidgetItem(points[r]));
    }
    // Runs a report; the box it shows (if any) is answered and its text returned. The state of the
    // main window and the progress window is noted while the report runs.
    QString RunAnswering(QAction *action)
    {
        QString text;
        TModalScript script;
        // Stays empty when no message box appears, which is how a successful report reads.
        script.ThenNamed(QStringLiteral("msgDialogBox"), [&text](QWidget *w) {
            text = w->findChild<QLabel *>(QStringLiteral("msgText"))->text();
            w->findChild<QAbstractButton *>(QStringLiteral("btnOK"))->click();
        });
        // The writer's steps let pending events run.
        DisabledDuring = ProgressDuring = false;
        QTimer watch;
        // With a zero interval the timer fires whenever the nested event processing during the
        // report goes idle. The main window's state is recorded only while the progress window is
        // up. The timer stops when it is destroyed at return.
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            if (ProgressShown()) {
                ProgressDuring = true;
                DisabledDuring = !Window->isEnabled();
            }
        });
        watch.start();
        // trigger() runs the report synchronously. The watch timer therefore fires only inside the
        // event processing the writer does on the way.
        action->trigger();
        return text;
    }
    QString Title() const { return Window->windowTitle(); }
    // The report was written, opened, and shows these texts and no placeholder.
    void ExpectWritten(TReportView *view, std::initializer_list<const char *> shown)
    {
        // After the report, the guard must have enabled the main window again and closed the
        // progress window.
        EXPECT_TRUE(Window->isEnabled());
        EXPECT_FALSE(ProgressShown());
        const QString written = view->WordExport().ResultPath();
        // Exactly one file was opened, and it is the file the export wrote.
        ASSERT_EQ(Opened, QStringList{written});
        const QString xml = QString::fromUtf8(ReadPart(written, QStringLiteral("word/document.xml")));
        for (const char *text : shown)
            EXPECT_TRUE(xml.contains(QString::fromUtf8(text))) << text;
        // A '#' left in the document body would be an unfilled placeholder.
        EXPECT_FALSE(xml.contains(QLatin1Char('#')));
    }

    QString Output, Templates;
    QByteArray OldTemp;
    QStringList Opened;
    // Set only by RunAnswering's timer. DisabledDuring holds the main window's state at the last
    // sample taken while progress was shown.
    bool DisabledDuring = false, ProgressDuring = false;
};

TEST_F(ReportViews, FetchFillsTheViewAndClearReturnsItToTheStart)
{
    LoadExam();
    // Both views run in the same fixture on the one exam loaded above.
    for (const TViewCase &c : kViews) {
        SCOPED_TRACE(c.View);
        TReportView *view = Open(c);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->windowTitle(), QString::fromUtf8(c.Caption));
        EXPECT_FALSE(view->Background()->Picture().isNull());
        // The buttons, left to right, with their pictures of the main window's tool images.
        QApplication::processEvents();
        QStringList captions;
        int left = -1;
        for (const char *name : {"btnCompute", "btnStudent", "btnEdit", "btnClear"}) {
            auto *b = view->findChild<QToolButton *>(QLatin1String(name));
            ASSERT_NE(b, nullptr) << name;
            // Strictly increasing x proves the buttons sit left to right in the listed order.
            EXPECT_GT(b->x(), left) << name;
            left = b->x();
            captions << b->text();
        }
        // Only the first caption differs between the two views.
        EXPECT_EQ(captions, (QStringList{c.View == kViews[0].View ? "单元报告" : "学期报告", "反思报告", "数据获取", "数据清除"}));
        std::vector<int> images;
        for (const char *name : {"ac_Compute", "ac_Student", "ac_Edit", "ac_Clear"})
            images.push_back(Act(view, name)->property("ImageIndex").toInt());
        EXPECT_EQ(images, (std::vector<int>{0, 58, 1, 2}));
        const QString bare = QStringLiteral("Fenwick成绩统计 v8.0 - ") + QString::fromUtf8(c.ActionCaption);
        EXPECT_EQ(Title(), bare);
        // Before "数据获取" the pages are hidden and only ac_Edit is on.
        EXPECT_TRUE(view->Pages()->isHidden());
        EXPECT_EQ(EnabledActions(view), QStringList{"ac_Edit"});

        Act(view, "ac_Edit")->trigger();
        // The fetched exam's name is appended to the title.
        EXPECT_EQ(Title(), bare + QStringLiteral(" - 高一期中考试"));
        EXPECT_FALSE(view->Pages()->isHidden());
        EXPECT_EQ(VisibleTabs(view->Pages()), c.Tabs);
        EXPECT_EQ(view->Pages()->tabText(view->Pages()->currentIndex()), c.Tabs.front());
        EXPECT_EQ(EnabledActions(view), (QStringList{"ac_Compute", "ac_Student", "ac_Clear"}));
        EXPECT_GT(view->Picker()->findChild<QComboBox *>(QStringLiteral("selGrade"))->count(), 0);

        // Shown again through the side bar, the caption keeps the exam taken over.
        Window->Action(QStringLiteral("ac_GeneralStats"))->trigger();
        Open(c);
        EXPECT_EQ(Title(), bare + QStringLiteral(" - 高一期中考试"));

        // Clearing returns title, pages and actions to the state before the fetch, and empties the
        // grade list.
        Act(view, "ac_Clear")->trigger();
        EXPECT_EQ(Title(), bare);
        EXPECT_TRUE(view->Pages()->isHidden());
        EXPECT_EQ(EnabledActions(view), QStringList{"ac_Edit"});
        EXPECT_EQ(view->Picker()->findChild<QComboBox *>(QStringLiteral("selGrade"))->count(), 0);
        // After the clear, the knowledge list holds a single empty entry rather than none.
        EXPECT_EQ(view->Picker()->Points(TPointKind::Knowledge), QStringList{QString()});
    }
    // Both views are cleared by now, so neither exam name remains.
    EXPECT_TRUE(UnitReportExamName.isEmpty());
    EXPECT_TRUE(TermReportExamName.isEmpty());
}

TEST_F(ReportViews, UnitViewShowsTheExamOnItsStatisticsTab)
{
    LoadExam();
    auto *view = qobject_cast<TfrmReport *>(Open(kViews[0]));
    Act(view, "ac_Edit")->trigger();
    TSubjectStatsPage *page = view->StatsPage();
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("lblExamName"))->text(), QStringLiteral("高一期中考试"));
    // A fresh fetch starts on the first entry and the first subject.
    EXPECT_EQ(page->Entry(), 0);
    EXPECT_EQ(page->Subject(), 0);
    EXPECT_GT(page->SheetSubject().RowCount(), 0);
    EXPECT_EQ(UnitReportExamName, QStringLiteral("高一期中考试"));
    // Numbers shown in the unit view, not in the term view.
    EXPECT_TRUE(view->Picker()->findChild<QCheckBox *>(QStringLiteral("chkShowIndex"))->isChecked());
    // The term view is shown without fetching, so its picker is in its initial state.
    auto *term = Open(kViews[1]);
    EXPECT_FALSE(term->Picker()->findChild<QCheckBox *>(QStringLiteral("chkShowIndex"))->isChecked());
    QTabWidget *inner = term->Picker()->Tabs();
    EXPECT_EQ(VisibleTabs(inner), QStringList{"知识点"});

    // Cleared, the view shows "统计" again next time and the picker its knowledge points.
    Open(kViews[0]);
    // Another page and another picker tab are chosen first, so the checks below prove the clear
    // resets both.
    view->Pages()->setCurrentIndex(1);
    view->Picker()->Tabs()->setCurrentIndex(2);
    Act(view, "ac_Clear")->trigger();
    EXPECT_EQ(view->Pages()->currentWidget(), page);
    EXPECT_EQ(view->Picker()->Tabs()->currentIndex(), 0);
    EXPECT_EQ(page->SheetSubject().RowCount(), 0);
}

// Student numbers of nine digits whole on "统计", for the grade and for a class.
TEST_F(ReportViews, StatisticsTabShowsNineDigitNumbersWhole)
{
    ASSERT_TRUE(ImportCsv(QStringLiteral(FW_SOURCE_DIR "/tests/statistics/data/exam.csv"), View->Sheet(), nullptr));
    // From row 2 on, column 0 becomes "2026002" plus the row as two digits. Row 5 gives
    // "202600205", nine characters.
    for (int r = 2; r < View->Sheet().RowCount(); ++r)
        View->Sheet().SetText(0, r, QStringLiteral("2026002%1").arg(r, 2, 10, QLatin1Char('0')));
    View->TestLoaded();
    View->ComputeAll();
    ASSERT_TRUE(CurrentExam());
    auto *view = qobject_cast<TfrmReport *>(Open(kViews[0]));
    Act(view, "ac_Edit")->trigger();
    TSubjectStatsPage *page = view->StatsPage();
    auto *grid = page->findChild<QTableView *>(QStringLiteral("GridSubject"));
    auto *classes = page->findChild<QComboBox *>(QStringLiteral("selStatsClass"));
    // Entry 0 is the grade and entry 1 a class. Both are checked, since each builds its own
    // subject sheet.
    for (int entry : {0, 1}) {
        SCOPED_TRACE(entry);
        classes->setCurrentIndex(entry);
        EXPECT_EQ(page->SheetSubject().DisplayText(0, 0).size(), 9);
        EXPECT_EQ(page->SheetSubject().ColWidth(CurrentExam()->Classes[0].Stats.FirstScoreColumn + 4), 1);
        // ClippedTexts returns the grid texts that do not fit their cells. An empty list means
        // every number shows whole.
        const QStringList cut = ClippedTexts(grid);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(ReportViews, WithoutAnExamTheUnitViewShowsOnlyItsTestPoints)
{
    TReportView *view = Open(kViews[0]);
    // Before any fetch the picker is the current page.
    EXPECT_EQ(view->Pages()->currentWidget(), view->Picker());
    Act(view, "ac_Edit")->trigger();
    EXPECT_EQ(VisibleTabs(view->Pages()), QStringList{"考点"});
    EXPECT_EQ(Title(), QStringLiteral("Fenwick成绩统计 v8.0 - 单元测验分析报告"));
    EXPECT_TRUE(UnitReportExamName.isEmpty());
}

TEST_F(ReportViews, DiscardingTheExamInTheGeneralViewClearsBothViews)
{
    LoadExam();
    // Both views take over the exam, so the discard below must clear both.
    for (const TViewCase &c : kViews)
        Act(Open(c), "ac_Edit")->trigger();
    // The sheet edited again and computed anew.
    const std::shared_ptr<const TExam> before = CurrentExam();
    Window->Action(QStringLiteral("ac_GeneralStats"))->trigger();
    View->InfoTabs()->setCurrentIndex(0);
    PasteSheet(FixtureText());
    ComputeAll();
    ASSERT_TRUE(CurrentExam());
    // A new exam object after the recomputation is what makes both views drop what they fetched.
    ASSERT_NE(CurrentExam(), before);
    for (const TViewCase &c : kViews) {
        SCOPED_TRACE(c.View);
        auto *view = qobject_cast<TReportView *>(Window->View(QLatin1String(c.View)));
        EXPECT_TRUE(view->Pages()->isHidden());
        EXPECT_EQ(EnabledActions(view), QStringList{"ac_Edit"});
    }
    EXPECT_TRUE(UnitReportExamName.isEmpty());
    EXPECT_TRUE(TermReportExamName.isEmpty());
    // The recomputation's caption stays.
    EXPECT_EQ(Title(), QStringLiteral("Fenwick成绩统计 v8.0 - 常规统计项与图表 - 高一期中考试"));
    Window->Action(QStringLiteral("ac_UnitTestReport"))->trigger();
    // Shown again, the unit view's title carries no exam name.
    EXPECT_EQ(Title(), QStringLiteral("Fenwick成绩统计 v8.0 - 单元测验分析报告"));
}

// A report that fails (its template missing) shows its message once the main window is usable again.
TEST_F(ReportViews, AFailedReportShowsItsMessageWithTheWindowUsableAgain)
{
    LoadExam();
    // An item analysis is installed, and only the unit and term templates are removed. The student
    // template stays, so the reflection report can run until it is renamed below.
    SetBaseStatsResult(TwelveItems());
    for (const char *name : {"UnitTestReport.docx", "TermTestReport.docx"})
        QFile::remove(Templates + QLatin1String(name));
    for (const TViewCase &c : kViews) {
        SCOPED_TRACE(c.View);
        TReportView *view = Open(c);
        Act(view, "ac_Edit")->trigger();
        const QString text = RunAnswering(Act(view, "ac_Compute"));
        const QString missing = QStringLiteral("文件 %1 不存在")
                                    .arg(Templates + (c.View == kViews[0].View ? "UnitTestReport.docx" : "TermTestReport.docx"));
        EXPECT_EQ(text, missing);
        // The progress window was up while the main window was disabled, before the error box
        // appeared.
        EXPECT_TRUE(DisabledDuring);
        EXPECT_TRUE(ProgressDuring);
        EXPECT_TRUE(Window->isEnabled());
        EXPECT_FALSE(ProgressShown());

        // The student template is renamed away to make the reflection report fail, then renamed
        // back so the next view's loop starts with it in place.
        ASSERT_TRUE(QFile::rename(Templates + "StudentTestReport.docx", Templates + "Student.docx"));
        EXPECT_EQ(RunAnswering(Act(view, "ac_Student")),
                  QStringLiteral("文件 %1 不存在").arg(Templates + "StudentTestReport.docx"));
        EXPECT_TRUE(Window->isEnabled());
        EXPECT_FALSE(ProgressShown());
        ASSERT_TRUE(QFile::rename(Templates + "Student.docx", Templates + "StudentTestReport.docx"));
    }
    // No failed report reached the desktop.
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(ReportViews, ReflectionReportOfEachViewTakesItsOwnKnowledgePoints)
{
    LoadExam();
    SetBaseStatsResult(TwelveItems());
    // The lists share no entry, so each document can be checked to hold its own points and none of
    // the other view's.
    const QStringList lists[] = {{"单元甲", "单元乙"}, {"学期丙"}};
    TReportView *views[2];
    for (int i = 0; i < 2; ++i) {
        views[i] = Open(kViews[i]);
        Act(views[i], "ac_Edit")->trigger();
        SetPoints(views[i], lists[i]);
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kViews[i].View);
        // The view is shown again before its run. Opened is cleared so only this run's file
        // counts.
        Open(kViews[i]);
        Opened.clear();
        EXPECT_EQ(RunAnswering(Act(views[i], "ac_Student")), QString());
        EXPECT_TRUE(DisabledDuring);
        EXPECT_TRUE(Window->isEnabled());
        EXPECT_FALSE(ProgressShown());
        const QString written = views[i]->WordExport().ResultPath();
        ASSERT_EQ(Opened, QStringList{written});
        // The written path starts with Output because SetUp pointed TMPDIR at it.
        EXPECT_TRUE(written.startsWith(Output));
        const QString xml = QString::fromUtf8(ReadPart(written, QStringLiteral("word/document.xml")));
        for (const QString &point : lists[i])
            EXPECT_TRUE(xml.contains(point)) << point.toStdString();
        for (const QString &point : lists[1 - i])
            EXPECT_FALSE(xml.contains(point)) << point.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("高一期中考试")));
        EXPECT_TRUE(xml.contains(QStringLiteral("自编类似试题与解答：")));
        EXPECT_FALSE(xml.contains(QLatin1Char('#')));
    }
}

// The curves are the report's size with the red line and the light green points over their
// gradient; the section picture follows the page's chart form.
TEST_F(ReportViews, PicturesForTheReports)
{
    const std::shared_ptr<const TItemAnalysisResult> items = TwelveItems();
    const struct {
        int Kind;
        QColor Top;
    } curves[] = {{0, QColor(0xED, 0xF0, 0xFA)}, {1, QColor(0xD8, 0xEB, 0xEB)}};
    for (const auto &c : curves) {
        const TPicture picture = ItemCurvePicture(items->Sheet1, c.Kind);
        // The PNG data and the size the picture reports must both be 555 by 206.
        const QImage image = QImage::fromData(picture.Data, "PNG");
        ASSERT_EQ(image.size(), QSize(555, 206));
        EXPECT_EQ(QSize(picture.Width, picture.Height), QSize(555, 206));
        // Each channel may differ by up to 3 from the expected value.
        const auto near = [](QRgb p, int r, int g, int b) {
            return std::abs(qRed(p) - r) <= 3 && std::abs(qGreen(p) - g) <= 3 && std::abs(qBlue(p) - b) <= 3;
        };
        EXPECT_TRUE(near(image.pixel(2, 2), c.Top.red(), c.Top.green(), c.Top.blue())) << std::hex << image.pixel(2, 2);
        int red = 0, green = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Counts strongly red pixels (red above 200, green and blue below 100) as the red
                // line.
                red += qRed(p) > 200 && qGreen(p) < 100 && qBlue(p) < 100;
                // Counts pixels near 80FF80 as the light green points.
                green += near(p, 0x80, 0xFF, 0x80);
            }
        EXPECT_GT(red, 20);
        EXPECT_GT(green, 12);
    }

    LoadExam();
    auto *view = qobject_cast<TfrmReport *>(Open(kViews[0]));
    Act(view, "ac_Edit")->trigger();
    // The page's chart, as the window shows it, names each section with its share, whole.
    const auto *chart = view->StatsPage()->findChild<TScoreChartView *>();
    ASSERT_TRUE(chart->isVisible());
    const TSubject &subject = CurrentExam()->Classes[std::size_t(view->StatsPage()->Entry())]
                                  .Stats.Subjects[std::size_t(view->StatsPage()->Subject())];
    // The expected legend captions are computed from the exam settings and the subject the page
    // shows.
    const QStringList captions = LegendCaptions(SectionBars(CurrentExam()->Settings, subject), true);
    QApplication::processEvents();
    ExpectLegendReadable(*chart, captions);
    const TReportPicture bars = view->SectionPicture();
    // The double click switches the chart form. The picture taken afterwards must differ from the
    // bars.
    view->StatsPage()->ChartScoreStatsDblClick();
    QApplication::processEvents();
    ExpectLegendReadable(*chart, captions);
    const TReportPicture pie = view->SectionPicture();
    ASSERT_FALSE(bars.IsEmpty());
    EXPECT_NE(bars.Png, pie.Png);
    // The report input takes the picture of the chart's current form, here the pie.
    const TUnitReportInput input = view->ReportInput();
    EXPECT_EQ(input.Exam, CurrentExam().get());
    EXPECT_EQ(input.SectionPicture.Png, pie.Png);
    EXPECT_EQ(input.Today, QDate::currentDate());

    // The picture has one size however large the window makes the chart, so the page prints its
    // legend and counts at one size too.
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        Window->resize(screen);
        QApplication::processEvents();
        SCOPED_TRACE(QStringLiteral("chart %1x%2").arg(chart->width()).arg(chart->height()).toStdString());
        if (screen.width() == 1920) {
            EXPECT_GT(chart->width(), 400);
        }
        const TReportPicture shown = view->SectionPicture();
        EXPECT_EQ(shown.Size, QSize(400, 280));
        EXPECT_EQ(QImage::fromData(shown.Png, "PNG").size(), QSize(400, 280));
    }
}

// The unit and term reports written from the views.
TEST_F(ReportViews, UnitReportIsWrittenFromTheView)
{
    LoadExam();
    SetBaseStatsResult(TwelveItems());
    auto *view = qobject_cast<TfrmReport *>(Open(kViews[0]));
    Act(view, "ac_Edit")->trigger();
    auto *entry = view->StatsPage()->findChild<QComboBox *>(QStringLiteral("selStatsClass"));
    auto *subject = view->StatsPage()->findChild<QComboBox *>(QStringLiteral("selStatsSubject"));
    // 2班 and 数学 are chosen on the statistics page. The report below must reflect that choice.
    entry->setCurrentIndex(entry->findText(QStringLiteral("2班")));
    subject->setCurrentIndex(subject->findText(QStringLiteral("数学")));
    SetPoints(view, {"知识一", "知识二", "知识三"});
    const QString text = RunAnswering(Act(view, "ac_Compute"));
    EXPECT_EQ(text, QString());
    // The report holds the chosen points, the class, its figures and its ranking.
    ExpectWritten(view, {"知识一", "知识三", "2班", "92.05", "90%", "贡献度：13.38%", "排名：1"});
}

// A teacher set in "教师设置" after "数据获取" reaches the page and the report written next.
TEST_F(ReportViews, UnitViewFollowsTheTeachersSetAfterItTookTheExam)
{
    LoadExam();
    auto *view = qobject_cast<TfrmReport *>(Open(kViews[0]));
    Act(view, "ac_Edit")->trigger();
    TSubjectStatsPage *page = view->StatsPage();
    auto *entry = page->findChild<QComboBox *>(QStringLiteral("selStatsClass"));
    auto *subject = page->findChild<QComboBox *>(QStringLiteral("selStatsSubject"));
    entry->setCurrentIndex(entry->findText(QStringLiteral("2班")));
    subject->setCurrentIndex(subject->findText(QStringLiteral("数学")));
    // Reads each row's label from the second-to-last column. The value sits in the last column.
    auto labels = [page] {
        QStringList texts;
        const TSheet &sheet = page->SheetSubject();
        for (int r = 0; r < sheet.RowCount(); ++r)
            texts << sheet.DisplayText(sheet.ColCount() - 2, r);
        return texts;
    };
    ASSERT_FALSE(labels().contains(QStringLiteral("任课教师")));
    // Remembered to show that the teacher adds exactly one row.
    const int rows = page->SheetSubject().RowCount();

    // 常规统计 → 综合报表 → 教师设置: the teacher of 2班 数学 typed into its cell.
    Window->Action(QStringLiteral("ac_GeneralStats"))->trigger();
    // The steps run in order: the multi-class form opens the teacher form, the teacher is typed
    // and computed there, and then the multi-class form is closed.
    TModalScript script;
    script.Then<TfrmMultiClass>([](TfrmMultiClass *form) { form->Action(QStringLiteral("ac_Teacher"))->trigger(); });
    script.Then<TfrmTeacher>([](TfrmTeacher *teacher) {
        auto *grid = teacher->findChild<QTableView *>(QStringLiteral("Grid"));
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(1, 1));
        // Characters past ASCII as an input method hands them over: one key event a character,
        // the first opening the cell editor.
        for (const QChar ch : QStringLiteral("王老师")) {
            // The first character goes to the grid and opens the cell editor. The later ones go to
            // whatever has focus, the editor.
            QWidget *target = ch == u'王' ? grid : QApplication::focusWidget();
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        // Return commits the cell before the teacher form's compute runs.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        teacher->Action(QStringLiteral("ac_Compute"))->trigger();
    });
    script.Then<TfrmMultiClass>([](TfrmMultiClass *form) { form->close(); }, true);
    ViewAction("ac_MultiClass")->trigger();
    // Done() fails when a step never ran, and Stuck() tells which.
    ASSERT_TRUE(script.Done()) << script.Stuck().toStdString();
    // The computed exam now holds the typed teacher for 2班 数学.
    ASSERT_EQ(CurrentExam()->Classes[2].Stats.Subjects[1].Teacher, QStringLiteral("王老师"));

    // Back in the unit view: the same class and subject, now with the teacher's row.
    Open(kViews[0]);
    // Shown again, the page holds the recomputed exam without a new "数据获取" and keeps its class and
    // subject choice.
    EXPECT_EQ(page->Exam(), CurrentExam());
    EXPECT_EQ(entry->currentText(), QStringLiteral("2班"));
    EXPECT_EQ(subject->currentText(), QStringLiteral("数学"));
    const QStringList shown = labels();
    const int row = int(shown.indexOf(QStringLiteral("任课教师")));
    ASSERT_EQ(row, 2);
    EXPECT_EQ(page->SheetSubject().DisplayText(page->SheetSubject().ColCount() - 1, row), QStringLiteral("王老师"));
    EXPECT_EQ(page->SheetSubject().RowCount(), rows + 1);   // the block, longer than 2班's list, by that row

    EXPECT_EQ(RunAnswering(Act(view, "ac_Compute")), QString());
    ExpectWritten(view, {"王老师", "2班", "92.05", "排名：1"});
}

TEST_F(ReportViews, TermReportIsWrittenFromTheView)
{
    LoadExam();
    SetBaseStatsResult(TwelveItems());
    TReportView *view = Open(kViews[1]);
    Act(view, "ac_Edit")->trigger();
    auto *subject = view->Picker()->findChild<QComboBox *>(QStringLiteral("selSubject"));
    // Asserted first, since a not-found index of -1 would leave the box without a current item.
    ASSERT_GE(subject->findText(QStringLiteral("数学")), 0);
    subject->setCurrentIndex(subject->findText(QStringLiteral("数学")));
    SetPoints(view, {"学期一", "学期二"});
    const QString text = RunAnswering(Act(view, "ac_Compute"));
    EXPECT_EQ(text, QString());
    // The term report holds the points and the whole grade's figures.
    ExpectWritten(view, {"学期一", "学期二", "全年级", "81.19", "60.71%", "39.29%", "92.05"});
}

// The report views' tool bars stay off for the run when TestPoint.db is missing at start; each view
// warns once, when it is first shown.
class ReportViewsWithoutTestPoints : public ReportViews {
protected:
    void BeforeViews() override
    {
        // TestPoint.db is removed before the views exist.
        ASSERT_TRUE(QFile::remove(TestPointDBFile));
        Script = std::make_unique<TModalScript>();
        // Two steps, one per view: each answers one box and records its text.
        for (int i = 0; i < 2; ++i)
            Script->ThenNamed(QStringLiteral("msgDialogBox"), [this](QWidget *w) {
                Warnings << w->findChild<QLabel *>(QStringLiteral("msgText"))->text();
                w->findChild<QAbstractButton *>(QStringLiteral("btnOK"))->click();
            });
    }
    // Kept as a member so the steps stay live while the views are shown during the test.
    std::unique_ptr<TModalScript> Script;
    QStringList Warnings;
};

TEST_F(ReportViewsWithoutTestPoints, WarnAndKeepTheirToolBarsOff)
{
    // No warning appears before any view is shown.
    EXPECT_EQ(Warnings, QStringList());
    LoadExam();
    QStringList expected;
    for (const TViewCase &c : kViews) {
        SCOPED_TRACE(c.View);
        TReportView *view = Open(c);
        // One warning more is expected for each view, added when it is first shown.
        expected << QStringLiteral("数据库 TestPoint.db 不存在");
        EXPECT_EQ(Warnings, expected);
        EXPECT_TRUE(view->ToolsOff());
        EXPECT_EQ(EnabledActions(view), QStringList());
        // A discard of the exam clears the view and leaves the tools off.
        view->ac_ClearExecute();
        EXPECT_EQ(EnabledActions(view), QStringList());
        Window->Action(QStringLiteral("ac_GeneralStats"))->trigger();
        EXPECT_EQ(Open(c), view);   // shown again: no second warning
        EXPECT_EQ(Warnings, expected);
    }
    // Both steps were used, so each view warned exactly once.
    EXPECT_TRUE(Script->Done());
}

} // namespace
