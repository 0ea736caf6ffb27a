// The student report window offscreen on the fixture exam: caption, tab and both title rows, and
// the personal analysis copy handed to an injected editor (and printed through the editor to PDF).

#include "../report_exams.h"
#include "gui_test_app.h"
#include "report_pdf.h"
#include "statistics/ui/student_stats_form.h"

#include <QAction>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fw {
namespace {

// Builds the student window on the fixture exam, looks up one student by number, and checks the
// window's caption and grid, then hands the personal analysis copy to a recording callback and
// prints it to PDF to read its text back.
TEST(StudentStatsForm, ShowsTheStudentAndHandsTheAnalysisToTheEditor)
{
    test::EnsureApplication();
    QWidget mainWindow;
    mainWindow.setGeometry(40, 30, 1200, 800);
    const auto exam = sample::FixtureExam(QDateTime(QDate(2026, 11, 5), QTime(8, 0)));
    const TGeneralStats &grade = exam->Classes[0].Stats;
    const TScore *student = nullptr;
    // Matches on the value in the grade's number column; if several rows matched, the last one
    // would win, and if none does the pointer stays null, which the assert below stops on.
    for (const TScore &s : grade.Students)
        if (s.Info.value(grade.NumberColumn) == QStringLiteral("2026014"))
            student = &s;
    ASSERT_NE(student, nullptr);

    std::vector<TSheet> shown;
    // Starts true, so the later EXPECT_FALSE only passes if the callback really ran and saw the
    // form disabled.
    bool enabledMeanwhile = true;
    // The callback captures this by reference and is built before the form exists, so it is set
    // right after construction and before any action can fire.
    TfrmStudentStats *current = nullptr;
    TfrmStudentStats form(exam, [&](TSheet &sheet, const QString &) {
        shown.push_back(sheet);
        enabledMeanwhile = current->isEnabled();
    }, &mainWindow);
    current = &form;
    form.Student = *student;
    form.StudentNumber = QStringLiteral("2026014");
    form.StudentClass = QStringLiteral("2班");
    form.StudentName = QStringLiteral("徐英艳");
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("高一期中考试·2班·2026014·徐英艳 - 学生报表"));
    EXPECT_EQ(form.Pages()->tabText(0), QStringLiteral("徐英艳"));
    // Both title rows are model rows, the upper one with its spans.
    QAbstractItemModel *model = form.Grid()->model();
    // Six rows in all, with the two title rows counted as ordinary model rows rather than header
    // sections.
    EXPECT_EQ(model->rowCount(), 6);
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("2班·徐英艳"));
    EXPECT_EQ(form.Grid()->columnSpan(0, 2), 3);
    EXPECT_EQ(model->data(model->index(1, 2)).toString(), QStringLiteral("个人"));
    EXPECT_EQ(model->data(model->index(3, 2)).toString(), QStringLiteral("113"));
    test::SaveScreenshot(&form, QStringLiteral("student_window"));

    // The copy is handed over synchronously: exactly one sheet is recorded by the time trigger
    // returns, the form was disabled while the callback ran, and it is enabled again afterwards.
    form.Action(QStringLiteral("ac_Student"))->trigger();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(form.Sheet().TitleRows(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("analysis.pdf"));
    // A result below 1 means nothing usable was printed, so the text is only read back from the
    // file after this passes.
    ASSERT_GE(test::PrintSheetToPdf(shown[0], pdf), 1);
    const QString text = test::PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("《高一期中考试》个人分析表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("NO.2026014"))) << text.toStdString();
    // Extra copies of the PDF and the editor's picture are written only when FW_SCREENSHOTS names
    // a folder, so the test passes the same way without it.
    if (!qEnvironmentVariable("FW_SCREENSHOTS").isEmpty()) {
        test::PrintSheetToPdf(shown[0], qEnvironmentVariable("FW_SCREENSHOTS") + QStringLiteral("/analysis.pdf"));
        TXLSheetDesigner editor(&shown[0]);
        editor.resize(900, 600);
        editor.show();
        test::SaveScreenshot(&editor, QStringLiteral("editor_analysis"));
    }
}

} // namespace
} // namespace fw
