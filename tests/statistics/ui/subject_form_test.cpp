// The subject report window offscreen on the fixture exam: caption and tabs, the search with the
// clipboard, the copies handed to an injected editor (one printed to PDF) and the chart picture.

#include "../report_exams.h"
#include "gui_test_app.h"
#include "report_pdf.h"
#include "statistics/general_stats_summary.h"
#include "statistics/ui/section_chart.h"
#include "statistics/ui/subject_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fw {
namespace {

// Each test gets a fresh exam, form and record of hand-offs, because the callback appends to shown
// and formats and folds the action states into enabledMeanwhile.
class SubjectForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        mainWindow = std::make_unique<QWidget>();
        mainWindow->setGeometry(40, 30, 1200, 800);
        exam = sample::FixtureExam(QDateTime(QDate(2026, 11, 5), QTime(8, 0)));
        // Entry 2 and subject 1 are the same pair that BuildSheets(2, 1, …) and Chart read.
        exam->Classes[2].Stats.Subjects[1].Teacher = QStringLiteral("教师甲");
        // Every hand-off appends the sheet and its format in call order.
        form = std::make_unique<TfrmSubject>(exam, [this](TSheet &sheet, const QString &format) {
            shown.push_back(sheet);
            formats.push_back(format);
            // The flag becomes true if any of the three copy actions is enabled during any
            // hand-off, so it stays false only if all three were off every time.
            for (const char *name : {"ac_CurSubject", "ac_ScoreSection", "ac_StreamLeaf"})
                enabledMeanwhile = enabledMeanwhile || form->Action(QString::fromLatin1(name))->isEnabled();
        }, mainWindow.get());
    }
    // Builds the section picture from the same class and subject at 350 by 250; those sizes come
    // back in the picture's Width and Height and in the chart cell of the second sheet.
    TPicture Chart(bool pie) const
    {
        return SectionChartPicture(SectionBars(exam->Settings, exam->Classes[2].Stats.Subjects[1]), pie, QSize(350, 250));
    }
    std::unique_ptr<QWidget> mainWindow;
    std::shared_ptr<TExam> exam;
    std::unique_ptr<TfrmSubject> form;
    std::vector<TSheet> shown;
    std::vector<QString> formats;
    bool enabledMeanwhile = false;
};

TEST_F(SubjectForm, TabsSearchAndClipboard)
{
    form->BuildSheets(2, 1, Chart(false));
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("高一期中考试·2班·数学(120) - 学科报表"));
    EXPECT_EQ(form->Tabs()->tabText(0), QStringLiteral("数学科"));
    EXPECT_EQ(form->SubjectReportEntry, 2);
    EXPECT_EQ(form->SubjectReportSubject, 1);
    test::SaveScreenshot(form.get(), QStringLiteral("subject_tab0"));

    QClipboard *clip = QGuiApplication::clipboard();
    // The clipboard is primed with a value, so the checks below show that the search replaced it
    // rather than left it alone.
    clip->setText(QStringLiteral("old"));
    form->SearchBox()->setText(QStringLiteral("英"));   // 徐英艳 (113) comes before 杨英玉 (90)
    const QModelIndex current = form->Grid()->currentIndex();
    EXPECT_EQ(form->Grid()->model()->data(current).toString(), QStringLiteral("徐英艳"));
    const QString text = clip->text();
    // A hit puts two CRLF-separated lines on the clipboard: the column header and the matching
    // student's row, with fields separated by tabs.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("学号\t班级\t姓名\t性别\t数学\t标准分\t百分等级\t名次"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2026014\t2班\t徐英艳\t女\t113\t")));
    // A search by student number selects a match as well, here another student's row.
    form->SearchBox()->setText(QStringLiteral("2026021"));
    EXPECT_TRUE(clip->text().contains(QStringLiteral("杨静磊")));
    // With no match the clipboard is emptied, not left holding the previous hit.
    form->SearchBox()->setText(QStringLiteral("无此人"));
    EXPECT_TRUE(clip->text().isEmpty());

    // Leaving the first tab hides the search box and clears its text; events are processed before
    // the visibility check.
    form->Tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_FALSE(form->SearchBox()->isVisible());
    EXPECT_TRUE(form->SearchBox()->text().isEmpty());
    test::SaveScreenshot(form.get(), QStringLiteral("subject_tab1"));
    form->Tabs()->setCurrentIndex(2);
    test::SaveScreenshot(form.get(), QStringLiteral("subject_tab2"));
    form->Tabs()->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_TRUE(form->SearchBox()->isVisible());
}

TEST_F(SubjectForm, CopiesGoToTheEditorWithTheButtonsOff)
{
    form->BuildSheets(2, 1, Chart(false));
    form->show();
    form->Action(QStringLiteral("ac_CurSubject"))->trigger();
    // Besides handing over its copy, this action also switches the form to the second tab.
    form->Action(QStringLiteral("ac_ScoreSection"))->trigger();
    EXPECT_EQ(form->Tabs()->currentIndex(), 1);
    form->Action(QStringLiteral("ac_StreamLeaf"))->trigger();
    // One recorded sheet per action, in the order they were triggered.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_TRUE(form->Action(QStringLiteral("ac_CurSubject"))->isEnabled());
    EXPECT_EQ(shown[0].Title(), QStringLiteral("高一期中考试-2班-数学科-成绩统计表"));
    EXPECT_EQ(shown[1].Title(), QStringLiteral("高一期中考试-2班-数学科-分数段"));
    EXPECT_EQ(shown[2].Title(), QStringLiteral("高一期中考试-2班-数学科-茎叶图"));
    // Only the stem-and-leaf copy is handed over with a format, "@"; the other two get a null
    // string.
    EXPECT_EQ(formats, (std::vector<QString>{QString(), QString(), QStringLiteral("@")}));
    // The section sheet holds the chart picture in its first cell, at the 350 width that Chart
    // uses.
    EXPECT_EQ(form->SheetAt(1).Cell(0, 0).Picture.Width, 350);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sections.pdf"));
    ASSERT_GE(test::PrintSheetToPdf(shown[1], pdf), 1);
    // pdfimages -list prints two header lines and then one line per image, so three or more
    // non-empty lines means at least one image was printed.
    const QString images = test::RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_GE(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3) << images.toStdString();
    const QString text = test::PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("96-110"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("徐英艳(113)"))) << text.toStdString();
    if (!qEnvironmentVariable("FW_SCREENSHOTS").isEmpty()) {
        test::PrintSheetToPdf(shown[1], qEnvironmentVariable("FW_SCREENSHOTS") + QStringLiteral("/sections.pdf"));
        TXLSheetDesigner editor(&shown[1]);
        editor.resize(1000, 600);
        editor.show();
        test::SaveScreenshot(&editor, QStringLiteral("editor_sections"));
    }
}

TEST_F(SubjectForm, PieAndBarsGiveDifferentPictures)
{
    const TPicture bars = Chart(false);
    const TPicture pie = Chart(true);
    EXPECT_FALSE(bars.IsNull());
    EXPECT_EQ(bars.Width, 350);
    EXPECT_EQ(bars.Height, 250);
    // Pie and bars are drawn at the same size, so differing data shows that the choice of pie
    // really changes the picture.
    EXPECT_NE(bars.Data, pie.Data);
}

} // namespace
} // namespace fw
