// The class comparison window offscreen on the fixture exam: its tabs, menu and fit, and the two
// reports handed to an injected editor (and one printed through the table editor to PDF).

#include "../exam_builder.h"
#include "../score_sheet_test_prompt.h"
#include "gui_test_app.h"
#include "report_pdf.h"
#include "statistics/ui/multi_class_form.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace fw {
namespace {

std::shared_ptr<TExam> Fixture()
{
    TStatsSettings settings = DefaultStatsSettings();
    settings.RankSectionSize = 10;
    auto exam = sample::BuildExam(sample::ReadCsv(QStringLiteral(FW_SOURCE_DIR "/tests/statistics/data/exam.csv")), settings);
    exam->Date = QDateTime(QDate(2026, 11, 5), QTime(8, 0));
    exam->Compute();
    return exam;
}

class MultiClassForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        mainWindow = std::make_unique<QWidget>();
        mainWindow->setGeometry(40, 30, 1200, 800);
    }
    // A window whose editor records what it is given and the report buttons' states meanwhile.
    std::unique_ptr<TfrmMultiClass> Open(std::shared_ptr<const TExam> exam)
    {
        auto form = std::make_unique<TfrmMultiClass>(exam, prompt, [this](TSheet &sheet, const QString &format) {
            shown.push_back(sheet);
            formats.push_back(format);
            for (const char *name : {"ac_CurSubject", "ac_AllSubject"})
                enabledMeanwhile = enabledMeanwhile || current->Action(QString::fromLatin1(name))->isEnabled();
        }, mainWindow.get());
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
    EXPECT_EQ(hints, (QStringList{"N0/0", "N1/1", "N2/2"}));
    EXPECT_TRUE(form->findChild<QToolButton *>(QStringLiteral("btnClassIn"))->isVisible());
    EXPECT_EQ(form->Sheet().ColCount(), 21);
    EXPECT_EQ(form->Grid()->model()->columnCount(), 21);

    form->Tabs()->setCurrentIndex(1);
    EXPECT_EQ(form->Sheet().ColCount(), 19);
    EXPECT_EQ(form->Grid()->model()->columnCount(), 19);
    EXPECT_EQ(form->Grid()->columnSpan(0, 2), 7);
    // Small table: no bars, centred over the main window, no larger than it.
    EXPECT_FALSE(form->LastFit().VerticalBar);
    EXPECT_EQ(form->geometry(), form->LastFit().Geometry);
    EXPECT_EQ(form->geometry().center().x() / 4, mainWindow->geometry().center().x() / 4);
    test::SaveScreenshot(form.get(), QStringLiteral("multi_class_math"));
    form->Tabs()->setCurrentIndex(3);
    EXPECT_EQ(form->Sheet().DisplayText(2, 0), QStringLiteral("1-10"));
    test::SaveScreenshot(form.get(), QStringLiteral("multi_class_total"));
    // Not yet provided: the teacher and summary buttons.
    EXPECT_FALSE(form->Action(QStringLiteral("ac_Class"))->isEnabled());
    EXPECT_TRUE(form->Action(QStringLiteral("ac_CurSubject"))->isEnabled());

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
    EXPECT_TRUE(form->Action(QStringLiteral("ac_CurSubject"))->isEnabled());
    EXPECT_EQ(form->Sheet(), before);
    EXPECT_EQ(shown[0].Title(), QStringLiteral("高一期中考试-数学科-考试质量分析表"));
    EXPECT_EQ(shown[0].DisplayText(0, 0), QStringLiteral("《高一期中考试》数学科考试质量分析表        2026.11.5"));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("analysis.pdf"));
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
    if (!qEnvironmentVariable("FW_SCREENSHOTS").isEmpty()) {
        const QString all = qEnvironmentVariable("FW_SCREENSHOTS") + QStringLiteral("/all_subjects.pdf");
        test::PrintSheetToPdf(shown[1], all);
        TXLSheetDesigner editor(&shown[1]);
        editor.resize(1200, 700);
        editor.show();
        test::SaveScreenshot(&editor, QStringLiteral("editor_all_subjects"));
    }
}

} // namespace
} // namespace fw
