// The factor analysis view inside the program's main window: its states, the modal factor-count
// dialog, the result tabs, the progress of a long run, and the messages of data it cannot analyse.

#include "foundation/number_format.h"
#include "grid_cut_texts.h"
#include "psychometrics/ui/factor_analysis_view.h"
#include "views_fixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <random>

using namespace fw;

namespace {

using test::CutTexts;
using test::DialogText;
using test::OnNextModal;

// Row 0 holds the headings: the examinee column, then one "n~10" heading per item, where the
// number after the tilde is the item's maximum. Each examinee fills row r + 1. The item count
// comes from scores[0], so scores must be non-empty and every row must be at least that long.
// Example: scores[1][0] = 11 goes to SetNumber(1, 2), which is cell B3 in the warning below.
void Fill(TSheet &sheet, const std::vector<std::vector<double>> &scores)
{
    sheet.SetText(0, 0, "考号");
    const int items = int(scores[0].size());
    for (int c = 1; c <= items; ++c)
        sheet.SetText(c, 0, FormatFloat("0", c) + "~10");
    for (int r = 0; r < int(scores.size()); ++r) {
        sheet.SetText(0, r + 1, "s" + FormatFloat("0", r + 1));
        for (int c = 0; c < items; ++c)
            sheet.SetNumber(c + 1, r + 1, scores[r][c]);
    }
}

// Eight examinees by four items. With this data the default factor count is 1 and a second factor
// can be chosen.
const std::vector<std::vector<double>> kScores = {
    {5, 6, 2, 3}, {7, 8, 3, 2}, {3, 4, 6, 7}, {8, 7, 5, 5}, {2, 3, 8, 9}, {6, 5, 4, 6}, {9, 9, 1, 2}, {4, 5, 7, 6}};

// Constructing the program opens the factor analysis view through its side-bar action. Action
// looks up that view's own actions by name.
struct TProgram : test::TProgram {
    TfrmFactorAnalysis *view = Open<TfrmFactorAnalysis>("frmFactorAnalysis", "ac_FactorAnalysis");
    QAction *Action(const char *name) const { return view->Action(QLatin1String(name)); }
};

} // namespace

TEST(FactorAnalysisView, EditComputeWithTheFactorCountDialogEditAgainAndClear)
{
    TProgram program;
    TfrmFactorAnalysis *view = program.view;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    // Before any data, Compute and Clear are disabled and the result tabs are hidden.
    EXPECT_FALSE(program.Action("ac_Compute")->isEnabled());
    EXPECT_FALSE(program.Action("ac_Clear")->isEnabled());
    EXPECT_FALSE(view->findChild<QWidget *>("tcInfo")->isVisible());

    // ac_Edit runs this callback on the view's sheet instead of an interactive editor.
    view->SetSheetEditor([](TSheet &sheet) { Fill(sheet, kScores); });
    program.Action("ac_Edit")->trigger();
    EXPECT_TRUE(program.Action("ac_Compute")->isEnabled());
    EXPECT_TRUE(program.Action("ac_Clear")->isEnabled());
    EXPECT_TRUE(view->findChild<QWidget *>("tcInfo")->isVisible());
    EXPECT_EQ(view->Tabs()->count(), 0);

    QString preselected, afterChange, title;
    bool modal = false;
    // The handler runs while the dialog that ac_Compute opens is showing. The values it captures
    // are read only after trigger returns.
    OnNextModal([&](QDialog *dialog) {
        title = dialog->windowTitle();
        modal = dialog->isModal();
        auto *count = dialog->findChild<QLabel *>("lblM");
        auto *list = dialog->findChild<QComboBox *>("cbxLH1");
        preselected = count->text();
        // List index 1 selects two factors and changes the count label from 1 to 2. That choice is
        // why the orthogonal-rotation tab exists and why the fsOfs sheet has 3 columns.
        emit list->activated(1);
        afterChange = count->text();
        dialog->findChild<QPushButton *>("btnOK")->click();
    });
    program.Action("ac_Compute")->trigger();
    EXPECT_EQ(title, "选择主成分数");
    EXPECT_TRUE(modal);
    EXPECT_EQ(preselected, "1");
    EXPECT_EQ(afterChange, "2");

    ASSERT_EQ(view->Tabs()->count(), 9);
    EXPECT_EQ(view->Tabs()->tabText(5), "正交旋转矩阵");
    EXPECT_EQ(view->Tabs()->currentIndex(), 6);
    EXPECT_EQ(view->ShownSheet(), &view->ResultSheet(fsOfs));
    EXPECT_EQ(view->ResultSheet(fsOfs).ColCount(), 3);   // labels and two factors
    EXPECT_FALSE(program.Action("ac_Compute")->isEnabled());
    EXPECT_TRUE(view->findChild<QWidget *>("ToolBar")->isEnabled());
    EXPECT_TRUE(view->Grid()->isEnabled());
    ASSERT_NE(view->CurrentFactorAnalysis(), nullptr);
    EXPECT_EQ(view->CurrentFactorAnalysis()->FactorCount, 2);

    // Editing again discards every result tab and empties the result sheet, and Compute becomes
    // available again.
    program.Action("ac_Edit")->trigger();
    EXPECT_EQ(view->Tabs()->count(), 0);
    EXPECT_EQ(view->ResultSheet(fsOfs).ColCount(), 0);
    EXPECT_TRUE(program.Action("ac_Compute")->isEnabled());

    program.Action("ac_Clear")->trigger();
    EXPECT_FALSE(program.Action("ac_Compute")->isEnabled());
    EXPECT_FALSE(program.Action("ac_Clear")->isEnabled());
    EXPECT_FALSE(view->findChild<QWidget *>("tcInfo")->isVisible());
    EXPECT_EQ(view->Sheet().ColCount(), 0);
}

// Headings, notes and values of every result tab show whole, with one factor and with two.
TEST(FactorAnalysisView, ResultTabsShowTheirTextsWhole)
{
    // List index factors - 1 picks that factor count, since index 0 gives one factor as the
    // previous test showed.
    for (int factors : {1, 2}) {
        SCOPED_TRACE(factors);
        TProgram program;
        TfrmFactorAnalysis *view = program.view;
        view->SetSheetEditor([](TSheet &sheet) { Fill(sheet, kScores); });
        program.Action("ac_Edit")->trigger();
        QStringList choiceCut;
        OnNextModal([&](QDialog *dialog) {
            emit dialog->findChild<QComboBox *>("cbxLH1")->activated(factors - 1);
            choiceCut = CutTexts(dialog->findChild<QTableView *>("Grid"));
            dialog->findChild<QPushButton *>("btnOK")->click();
        });
        program.Action("ac_Compute")->trigger();
        EXPECT_EQ(choiceCut, QStringList());
        ASSERT_EQ(view->Tabs()->count(), 9);
        // Starting at tab 1, the loop checks every tab after the first one.
        for (int tab = 1; tab < view->Tabs()->count(); ++tab) {
            view->Tabs()->setCurrentIndex(tab);
            EXPECT_EQ(CutTexts(view->Grid()), QStringList()) << view->Tabs()->tabText(tab).toStdString();
        }
        EXPECT_EQ(view->CurrentFactorAnalysis()->FactorCount, factors);
    }
}

TEST(FactorAnalysisView, DataItCannotAnalyseGivesAWarningAndLeavesTheViewUsable)
{
    struct TCase {
        const char *Name;
        std::vector<std::vector<double>> Scores;
        QString Message;
    };
    // In the out-of-range case, 11 is above the maximum of 10 in the item's heading. It sits at
    // scores[1][0], which is sheet cell B3.
    const std::vector<TCase> cases = {
        {"constant item", {{1, 5}, {2, 5}, {3, 5}, {4, 5}}, "“2~10”一题所有考生得分相同，无法进行因素分析"},
        {"identical items", {{1, 1}, {2, 2}, {3, 3}, {5, 5}}, "相关系数矩阵不可逆"},
        {"fewer examinees than items", {{1, 2, 3}, {2, 1, 4}}, "考生人数不多于题目数"},
        {"score above the points", {{1, 2}, {11, 3}, {4, 5}}, "B3:数据不合法"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TProgram program;
        TfrmFactorAnalysis *view = program.view;
        view->SetSheetEditor([&](TSheet &sheet) { Fill(sheet, c.Scores); });
        program.Action("ac_Edit")->trigger();
        QString shown, name;
        OnNextModal([&](QDialog *dialog) {
            name = dialog->objectName();
            shown = DialogText(dialog);
            // Rejecting closes the message box. The checks after it show that the view stays
            // usable with no tabs.
            dialog->reject();
        });
        program.Action("ac_Compute")->trigger();
        EXPECT_EQ(name, "msgDialogBox");
        EXPECT_TRUE(shown.contains(c.Message)) << shown.toStdString();
        EXPECT_EQ(view->Tabs()->count(), 0);
        EXPECT_TRUE(view->findChild<QWidget *>("ToolBar")->isEnabled());
        EXPECT_TRUE(view->Grid()->isEnabled());
        EXPECT_TRUE(program.Action("ac_Edit")->isEnabled());
    }
}

// A run that lasts (400 items) shows the progress window until the factor count is asked, and none
// in front of the dialog; a short one (four items) shows none at all.
TEST(FactorAnalysisView, ALongRunShowsItsProgressUntilTheFactorCountIsAsked)
{
    // A fixed seed keeps the 450 by 400 data the same on every run. Each item loads on one of four
    // factors, cycling with j % 4, and each score is rounded and clamped to the 0 to 10 range.
    // Example: a factor value of 1 with zero noise gives 5 + 2 × 0.7 = 6.4, which rounds to 6.
    std::mt19937 random(20261217);
    std::normal_distribution<double> normal;
    std::vector<std::vector<double>> many(450, std::vector<double>(400));
    for (auto &row : many) {
        const double f[4] = {normal(random), normal(random), normal(random), normal(random)};
        for (std::size_t j = 0; j < row.size(); ++j)
            row[j] = std::clamp(std::round(5 + 2 * (0.7 * f[j % 4] + 0.7 * normal(random))), 0.0, 10.0);
    }
    const struct {
        const char *Name;
        const std::vector<std::vector<double>> &Scores;
        bool Progress;
    } cases[] = {{"400 items", many, true}, {"4 items", kScores, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TProgram program;
        TfrmFactorAnalysis *view = program.view;
        view->SetSheetEditor([&](TSheet &sheet) { Fill(sheet, c.Scores); });
        program.Action("ac_Edit")->trigger();
        const auto progressShown = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("fw::TfrmProgress") && w->isVisible())
                    return true;
            return false;
        };
        // shownWithDialog starts true, so the check fails if no factor-count dialog ever appears.
        bool shownBefore = false, shownWithDialog = true;
        // A zero-interval timer polls on each pass of the event loop during the computation.
        // Progress windows seen while a modal widget is up do not count toward shownBefore.
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!QApplication::activeModalWidget())
                shownBefore = shownBefore || progressShown();
        });
        watch.start();
        OnNextModal([&](QDialog *dialog) {
            shownWithDialog = progressShown();
            dialog->findChild<QPushButton *>("btnOK")->click();
        });
        program.Action("ac_Compute")->trigger();
        watch.stop();
        EXPECT_EQ(shownBefore, c.Progress);
        EXPECT_FALSE(shownWithDialog);
        EXPECT_FALSE(progressShown());
        EXPECT_EQ(view->Tabs()->count(), 9);
    }
}
