/*
 * Drives a shown TSubjectStatsPage linked to a unit-kind TTestPointPicker, which is built on the
 * fixture's TestPoint and Prompt. The tests fill the page with a two-class exam and read back its
 * combo boxes, sheets, chart and splitters. SetUp fills the picker's lists before the page
 * receives it through SetPicker. TearDown releases the page before the picker it points to. The
 * tests check that the class and subject switches rebuild the subject sheet and move the picker's
 * subject, that a one-class exam narrows the choices, that the chart toggles between bar and pie,
 * and how the right panel is shared.
 */
#include "gui_test_app.h"
#include "../reports_fixture.h"
#include "../../statistics/exam_builder.h"
#include "reports/ui/subject_stats_page.h"
#include "reports/ui/test_point_picker.h"

#include <QAbstractBarSeries>
#include <QAbstractScrollArea>
#include <QChart>
#include <QComboBox>
#include <QLabel>
#include <QPieSeries>
#include <QSplitter>
#include <QTableView>
#include <QTest>

using namespace fw;
using namespace fw::test;

namespace {

class SubjectStatsPageTest : public ReportsTest {
protected:
    std::unique_ptr<TTestPointPicker> Picker;
    std::unique_ptr<TSubjectStatsPage> Page;

    void SetUp() override
    {
        EnsureApplication();
        ReportsTest::SetUp();
        Picker = std::make_unique<TTestPointPicker>(TPickerKind::Unit, TestPoint.get(), Prompt);
        Picker->FillLists();
        Page = std::make_unique<TSubjectStatsPage>();
        Page->SetPicker(Picker.get());
        // A fixed size and a shown window give the splitters and panels real geometry for the
        // layout checks.
        Page->resize(1000, 600);
        Page->show();
    }
    void TearDown() override
    {
        Page.reset();
        Picker.reset();
        ReportsTest::TearDown();
    }
    // Two classes; 数学(理) and 书法.
    static std::shared_ptr<TExam> Exam()
    {
        // The first row is the exam name that lblExamName later shows, and the second row holds
        // the headers. Students 0 to 11 go to 1班 and 12 to 29 to 2班. The math score is (i*37)%101,
        // so student 3 gets 111 % 101 = 10. Calligraphy runs from 40 to 69.
        std::vector<QStringList> rows{{"高一期中考试"}, {"学号", "班级", "姓名", "数学(理)~100", "书法~100"}};
        for (int i = 0; i < 30; ++i)
            rows.push_back({QString::number(100 + i), i < 12 ? "1班" : "2班", QStringLiteral("生%1").arg(i),
                            QString::number((i * 37) % 101), QString::number(40 + i)});
        auto exam = sample::BuildExam(rows, DefaultStatsSettings());
        // Fill is given an exam whose statistics are already computed.
        exam->Compute();
        return exam;
    }
    // Looks up a combo box by object name anywhere under the widget, giving null if there is none.
    QComboBox *Box(QWidget *w, const char *name) const { return w->findChild<QComboBox *>(QLatin1String(name)); }
};

TEST_F(SubjectStatsPageTest, SwitchesRebuildAndMoveThePicker)
{
    // The picker starts on 语文, so the check below shows that Fill itself moved it.
    Box(Picker.get(), "selSubject")->setCurrentIndex(Box(Picker.get(), "selSubject")->findText("语文"));
    Page->Fill(Exam());
    EXPECT_EQ(Page->findChild<QLabel *>("lblExamName")->text(), "高一期中考试");
    QComboBox *cls = Box(Page.get(), "selStatsClass");
    QComboBox *subject = Box(Page.get(), "selStatsSubject");
    // 全年级 plus the two classes.
    EXPECT_EQ(cls->count(), 3);
    EXPECT_EQ(cls->currentText(), "全年级");
    // The first subject "数学(理)" moved the picker to 数学.
    EXPECT_EQ(Box(Picker.get(), "selSubject")->currentText(), "数学");
    EXPECT_EQ(Page->SheetSubject().RowCount(), 30);
    EXPECT_EQ(Page->SheetSubject().DisplayText(3 + 6, 0), "全年级");

    // Index 2 is 2班, the 18 students numbered 12 to 29.
    cls->setCurrentIndex(2);
    EXPECT_EQ(Page->SheetSubject().DisplayText(3 + 6, 0), "2班");
    EXPECT_EQ(Page->SheetSubject().RowCount(), 29);   // 18 scores, 29 block rows
    // Index 1 is 书法, the second subject column.
    subject->setCurrentIndex(1);
    EXPECT_EQ(Page->SheetSubject().DisplayText(3 + 6, 1), "书法");
    EXPECT_EQ(Box(Picker.get(), "selSubject")->currentText(), "数学");   // no picker subject in "书法"
    EXPECT_EQ(Page->SheetStemLeaf().RowCount(), 11);

    // Clear empties the class box, the subject sheet and the chart together.
    Page->Clear();
    EXPECT_EQ(cls->count(), 0);
    EXPECT_EQ(Page->SheetSubject().RowCount(), 0);
    EXPECT_TRUE(Page->Chart()->series().isEmpty());
}

TEST_F(SubjectStatsPageTest, OneClassExamOffersOnlyItsOneEntry)
{
    std::vector<QStringList> rows{{"单班测验"}, {"学号", "班级", "姓名", "数学~100"}};
    for (int i = 0; i < 5; ++i)
        rows.push_back({QString::number(100 + i), "1班", QStringLiteral("生%1").arg(i), QString::number(50 + 10 * i)});
    auto exam = sample::BuildExam(rows, DefaultStatsSettings());
    exam->Compute();
    // A teacher on the only class's first subject is what makes the sheet add its teacher row.
    exam->Classes[0].Stats.Subjects[0].Teacher = "李";
    Page->Fill(exam);
    QComboBox *cls = Box(Page.get(), "selStatsClass");
    ASSERT_EQ(cls->count(), 1);
    EXPECT_EQ(cls->currentText(), "1班");
    EXPECT_EQ(Page->SheetSubject().RowCount(), 28);   // the teacher's row, no rank or contribution
    EXPECT_EQ(Page->SheetSubject().DisplayText(3 + 5, 2), "任课教师");
    // In a one-class exam, column 1 of the subject sheet is hidden rather than dropped.
    EXPECT_TRUE(Page->SheetSubject().ColHidden(1));
}

TEST_F(SubjectStatsPageTest, ChartTogglesAndLeafColumnFillsThePanel)
{
    Page->Fill(Exam());
    ASSERT_EQ(Page->Chart()->series().size(), 1);
    EXPECT_TRUE(qobject_cast<QAbstractBarSeries *>(Page->Chart()->series()[0]));
    auto *chart = Page->findChild<QAbstractScrollArea *>("ChartScoreStats");
    // A double click on the chart's viewport swaps the bar series for a pie, still leaving exactly
    // one series.
    QTest::mouseDClick(chart->viewport(), Qt::LeftButton, {}, chart->viewport()->rect().center());
    ASSERT_EQ(Page->Chart()->series().size(), 1);
    EXPECT_TRUE(qobject_cast<QPieSeries *>(Page->Chart()->series()[0]));
    // Calling the handler directly toggles back to bars.
    Page->ChartScoreStatsDblClick();
    EXPECT_TRUE(qobject_cast<QAbstractBarSeries *>(Page->Chart()->series()[0]));

    auto *splitter = Page->findChild<QSplitter *>("Splitter3");
    auto *panel = Page->findChild<QWidget *>("pnlStatsRight");
    splitter->setSizes({400, 600});
    QApplication::processEvents();
    // After the pending events settle, the handler is called directly so the widths are recomputed
    // for the new sizes.
    Page->Splitter3Moved();
    // The leaf column takes the panel width less 30 + 30 + 2, so a 500-pixel panel leaves 438.
    EXPECT_EQ(Page->SheetStemLeaf().ColWidth(2), panel->width() - 30 - 30 - 2);
    auto *grid = Page->findChild<QTableView *>("GridStemLeaf");
    // The table view itself must carry the same width, not only the sheet.
    EXPECT_EQ(grid->columnWidth(2), panel->width() - 62);
}

// The chart shares the right panel evenly with the stem grid instead of shrinking to its legend.
TEST_F(SubjectStatsPageTest, ChartSharesThePanelWithTheStemGrid)
{
    Page->Fill(Exam());
    QApplication::processEvents();
    const QList<int> sizes = Page->findChild<QSplitter *>("Splitter4")->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // A 2-pixel tolerance allows for rounding when the space is split.
    EXPECT_NEAR(sizes[0], sizes[1], 2);
}

} // namespace
