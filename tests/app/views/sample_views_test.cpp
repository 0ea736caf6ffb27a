// The sample generator and the two-sample check inside the program's main window: their states,
// the sample of the built-in template, and the messages of bad input.

#include "foundation/ui/background_frame.h"
#include "grid_cut_texts.h"
#include "psychometrics/ui/factor_analysis_view.h"
#include "psychometrics/ui/gen_sample_view.h"
#include "psychometrics/ui/test_sample_view.h"
#include "views_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTableView>
#include <QToolButton>

#include <functional>

using namespace fw;
using test::DialogText;
using test::OnNextModal;

namespace {

bool Enabled(QWidget *view, const char *action)
{
    // Searches every descendant of the view by object name.
    return view->findChild<QAction *>(QLatin1String(action))->isEnabled();
}

void Trigger(QWidget *view, const char *action)
{
    view->findChild<QAction *>(QLatin1String(action))->trigger();
}

// The opaque pixels of the picture stand in the view as it is drawn: nothing covers them.
bool PictureShows(QWidget *view, const QPixmap &picture)
{
    // Checks every fourth pixel in each direction, so a 128 × 128 picture gives 32 × 32 = 1024
    // samples. Only fully opaque pixels are compared, because partly transparent ones blend with
    // what lies under them. One differing sample makes the result false, and a picture with no
    // opaque sample never counts as shown.
    const auto *image = view->findChild<QWidget *>(QStringLiteral("Image"));
    const QPoint at = image->mapTo(view, QPoint(0, 0));
    const QImage shot = view->grab().toImage();
    const QImage expected = picture.toImage();
    int opaque = 0;
    for (int y = 0; y < expected.height(); y += 4)
        for (int x = 0; x < expected.width(); x += 4)
            if (expected.pixelColor(x, y).alpha() == 255) {
                ++opaque;
                if (shot.pixelColor(at + QPoint(x, y)).rgb() != expected.pixelColor(x, y).rgb())
                    return false;
            }
    return opaque > 0;
}

bool AnyRedCell(const TSheet &sheet)
{
    // Stops at the first cell whose font colour is clRed.
    for (int r = 0; r < sheet.RowCount(); ++r)
        for (int c = 0; c < sheet.ColCount(); ++c)
            if (sheet.Cell(c, r).Font.Color == clRed)
                return true;
    return false;
}

} // namespace

TEST(PsychometricViews, EachShowsItsOwnPictureUntilItHoldsASheet)
{
    test::TProgram program;
    struct TCase {
        const char *View;
        const char *Action;   // none: the view has no side-bar entry
        int Picture;
    };
    // Each case gives the view, its side-bar action, and the index of the window picture it should
    // show.
    for (const TCase &c : {TCase{"frmGenSample", "ac_GenSample", 6}, TCase{"frmFactorAnalysis", "ac_FactorAnalysis", 1},
                           TCase{"frmTestSample", nullptr, 1}}) {
        SCOPED_TRACE(c.View);
        QWidget *view = program.window.View(QLatin1String(c.View));
        ASSERT_NE(view, nullptr);
        if (c.Action)
            program.window.Action(QLatin1String(c.Action))->trigger();
        else
            program.window.ShowView(view->windowTitle(), view, false);
        auto *frame = view->findChild<TfrmBackground *>();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->size(), view->size());
        const QPixmap picture = program.window.Picture(c.Picture).pixmap(128, 128);
        // QPixmap has no equality operator, so the two are compared as QImage.
        EXPECT_EQ(frame->Picture().toImage(), picture.toImage());
        EXPECT_TRUE(PictureShows(view, picture));
    }
    // A sheet in the grid covers the picture; clearing it gives the picture back.
    auto *gen = program.Open<TfrmGenSample>("frmGenSample", "ac_GenSample");
    const QPixmap dice = program.window.Picture(6).pixmap(128, 128);
    // ac_Sample puts the template sheet into the grid, which is expected to hide the picture.
    Trigger(gen, "ac_Sample");
    EXPECT_FALSE(PictureShows(gen, dice));
    Trigger(gen, "ac_Clear");
    EXPECT_TRUE(PictureShows(gen, dice));
}

TEST(GenSampleView, TemplateRunClearAndTheSampleInTheFactorAnalysis)
{
    test::TProgram program;
    auto *view = program.Open<TfrmGenSample>("frmGenSample", "ac_GenSample");
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->Grid()->isVisible());
    EXPECT_FALSE(Enabled(view, "ac_Compute"));
    EXPECT_FALSE(Enabled(view, "ac_Clear"));
    // B1, B2, B4, B3 from the left.
    QList<int> lefts;
    // The buttons are listed in the order they should appear from the left. is_sorted also accepts
    // two buttons at the same x.
    for (const char *b : {"B1", "B2", "B4", "B3"})
        lefts << view->findChild<QToolButton *>(QLatin1String(b))->x();
    EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end()));

    Trigger(view, "ac_Sample");
    EXPECT_TRUE(view->Grid()->isVisible());
    EXPECT_TRUE(view->ResultPanel()->isVisible());
    EXPECT_GT(view->ResultPanel()->height(), 0);
    EXPECT_TRUE(Enabled(view, "ac_Compute"));
    EXPECT_EQ(view->Sheet().ColCount(), 25);
    EXPECT_EQ(view->findChild<QLabel *>("lblTopic2")->text(), "0.7");
    view->findChild<QSlider *>("tbTopic2")->setValue(35);
    // The label shows the slider value divided by 100: 35 → 0.35.
    EXPECT_EQ(view->findChild<QLabel *>("lblTopic2")->text(), "0.35");
    view->findChild<QLineEdit *>("txtCount")->setText("60");
    view->findChild<QLineEdit *>("txtStuID")->setText("G");

    Trigger(view, "ac_Compute");
    // 60 students plus the header row give 61 rows. One column more than the template, 26 against
    // 25, holds the "G"-prefixed IDs in column 0.
    EXPECT_EQ(view->Sheet().RowCount(), 61);
    EXPECT_EQ(view->Sheet().ColCount(), 26);
    EXPECT_EQ(view->Sheet().DisplayText(0, 1), "G1");
    EXPECT_EQ(view->Sheet().DisplayText(25, 0), "25~14");
    // Two-digit full scores (19~10, 21~12) and the labels show whole.
    EXPECT_EQ(test::CutTexts(view->Grid()), QStringList());
    // After the run, Compute turns off and the result panel hides, while the toolbar stays usable.
    EXPECT_FALSE(Enabled(view, "ac_Compute"));
    EXPECT_FALSE(view->ResultPanel()->isVisible());
    EXPECT_TRUE(view->findChild<QWidget *>("ToolBar")->isEnabled());
    // The slider tbTopic2 sets Difficulty[2].
    EXPECT_DOUBLE_EQ(view->SampleSettings().Difficulty[2], 0.35);

    // The sample pasted into the factor analysis passes its check and computes.
    const TSheet sample = view->Sheet();
    auto *fa = program.Open<TfrmFactorAnalysis>("frmFactorAnalysis", "ac_FactorAnalysis");
    // The editor function is what ac_Edit runs on the view's sheet.
    fa->SetSheetEditor([&](TSheet &sheet) { sheet = sample; });
    Trigger(fa, "ac_Edit");
    QString dialog;
    // Registered before ac_Compute, which opens the window. Accepting it lets the computation go
    // on.
    OnNextModal([&](QDialog *d) {
        dialog = d->objectName();
        d->accept();
    });
    Trigger(fa, "ac_Compute");
    EXPECT_EQ(dialog, "frmChoiceAcc");

    // Clearing also brings the count and the slider label back to their starting values.
    Trigger(view, "ac_Clear");
    EXPECT_FALSE(view->Grid()->isVisible());
    EXPECT_FALSE(Enabled(view, "ac_Compute"));
    EXPECT_EQ(view->Sheet().ColCount(), 0);
    EXPECT_EQ(view->findChild<QLineEdit *>("txtCount")->text(), "500");
    EXPECT_EQ(view->findChild<QLabel *>("lblTopic2")->text(), "0.7");
}

TEST(GenSampleView, BadTemplatesAreExplainedAtTheRun)
{
    struct TCase {
        const char *Name;
        std::vector<std::vector<QString>> Rows;
        QString Count;
        QString Message;
    };
    const std::vector<TCase> cases = {
        {"kind 4", {{"1", "2"}, {"3", "9"}, {"4", "3"}}, "500", "A3:题目类型有误"},
        {"no count", {{"1", "2"}, {"3", "9"}, {"1", "3"}}, "0", "请输入生成样本数"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh program for each case, so no sheet or message carries over.
        test::TProgram program;
        auto *view = program.Open<TfrmGenSample>("frmGenSample", "ac_GenSample");
        view->SetSheetEditor([&](TSheet &sheet) {
            for (int r = 0; r < int(c.Rows.size()); ++r)
                for (int col = 0; col < int(c.Rows[r].size()); ++col)
                    sheet.SetText(col, r, c.Rows[r][col]);
        });
        Trigger(view, "ac_Edit");
        // A bad template is still accepted by the edit. Its fault is only reported when the run
        // starts.
        EXPECT_TRUE(Enabled(view, "ac_Compute"));
        view->findChild<QLineEdit *>("txtCount")->setText(c.Count);
        QString shown;
        OnNextModal([&](QDialog *d) {
            shown = DialogText(d);
            d->reject();
        });
        Trigger(view, "ac_Compute");
        EXPECT_TRUE(shown.contains(c.Message)) << shown.toStdString();
        // The toolbar is usable again once the message is rejected.
        EXPECT_TRUE(view->findChild<QWidget *>("ToolBar")->isEnabled());
    }
}

// An edit that leaves anything but a template of digits, three rows and more than one column just
// stops: no message, no red cells, nothing enabled.
TEST(GenSampleView, AnEditThatLeavesNoTemplateStopsSilently)
{
    const std::vector<std::pair<const char *, std::vector<std::vector<QString>>>> cases = {
        {"a word in a cell", {{"1", "2"}, {"3", "x"}, {"1", "3"}}},
        {"four rows", {{"1", "2"}, {"3", "9"}, {"1", "3"}, {"1", "1"}}},
        {"one column", {{"1"}, {"3"}, {"1"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        const auto &rows = c.second;
        test::TProgram program;
        auto *view = program.Open<TfrmGenSample>("frmGenSample", "ac_GenSample");
        view->SetSheetEditor([&](TSheet &sheet) {
            for (int r = 0; r < int(rows.size()); ++r)
                for (int col = 0; col < int(rows[r].size()); ++col)
                    sheet.SetText(col, r, rows[r][col]);
        });
        QStringList shown;
        test::TModalScript script;
        // The step matches any window, so any message box that opened would be recorded and
        // closed.
        script.Then([](QWidget *) { return true; }, [&](QWidget *w) {
            shown << test::DialogText(w);
            w->close();
        });
        Trigger(view, "ac_Edit");
        // Lets a window that was only queued still show before the checks.
        QApplication::processEvents();
        EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
        EXPECT_TRUE(!AnyRedCell(view->Sheet()));
        EXPECT_FALSE(Enabled(view, "ac_Compute"));
        EXPECT_FALSE(Enabled(view, "ac_Clear"));
        EXPECT_FALSE(view->ResultPanel()->isVisible());
    }

    // A generated sample opened in the table editor and closed again: the labels are no digits.
    test::TProgram program;
    auto *view = program.Open<TfrmGenSample>("frmGenSample", "ac_GenSample");
    Trigger(view, "ac_Sample");
    view->findChild<QLineEdit *>("txtCount")->setText("40");
    Trigger(view, "ac_Compute");
    // 40 students plus the header row.
    ASSERT_EQ(view->Sheet().RowCount(), 41);
    const TSheet sample = view->Sheet();
    QStringList windows;
    // The first catch-all step takes the first window that opens, and the second takes any window
    // after it. Expecting only the editor's class name means the second step never ran.
    test::TModalScript script;
    script.Then([](QWidget *) { return true; }, [&](QWidget *w) {
        windows << QString::fromLatin1(w->metaObject()->className());
        w->close();
    });
    script.Then([](QWidget *) { return true; }, [&](QWidget *w) {
        windows << test::DialogText(w);
        w->close();
    });
    Trigger(view, "ac_Edit");
    QApplication::processEvents();
    EXPECT_EQ(windows, QStringList{"fw::TXLSheetDesigner"}) << "only the editor opens";
    EXPECT_TRUE(!AnyRedCell(view->Sheet()));
    // The first ID label is kept as it was, and not turned into a digit value.
    EXPECT_EQ(view->Sheet().DisplayText(0, 1), sample.DisplayText(0, 1));
    EXPECT_FALSE(Enabled(view, "ac_Compute"));
    EXPECT_TRUE(view->Grid()->isVisible());
}

TEST(TestSampleView, EditWelchRunRefusalAndClear)
{
    test::TProgram program;
    auto *view = qobject_cast<TfrmTestSample *>(program.window.View("frmTestSample"));
    ASSERT_NE(view, nullptr);
    // The view has no visible side-bar action, so it is shown directly below.
    EXPECT_FALSE(program.window.Action("ac_TestSample")->isVisible());
    program.window.ShowView(view->windowTitle(), view, false);
    EXPECT_FALSE(view->Grid()->isVisible());
    EXPECT_FALSE(Enabled(view, "ac_Compute"));
    EXPECT_EQ(view->findChild<QComboBox *>("chkFP")->currentText(), "0.05");

    // Samples of 8 and 12 values go into columns 0 and 1 of the sheet.
    const std::vector<double> a = {66, 76, 72, 69, 78, 70, 75, 68};
    const std::vector<double> b = {60, 85, 75, 66, 90, 72, 58, 80, 77, 64, 88, 70};
    view->SetSheetEditor([&](TSheet &sheet) {
        for (int r = 0; r < int(a.size()); ++r)
            sheet.SetNumber(0, r, a[r]);
        for (int r = 0; r < int(b.size()); ++r)
            sheet.SetNumber(1, r, b[r]);
    });
    Trigger(view, "ac_Edit");
    EXPECT_TRUE(view->Grid()->isVisible());
    EXPECT_TRUE(view->ResultPanel()->isVisible());
    // The t result stays hidden and the F level choice stays shown until the test runs.
    EXPECT_FALSE(view->findChild<QLabel *>("txtTV")->isVisible());
    EXPECT_TRUE(view->findChild<QComboBox *>("chkFP")->isVisible());

    Trigger(view, "ac_Compute");
    // Welch's test at the F level 0.05 (R: t.test(a, b) gives t = -0.5836, df = 15.450, p = 0.568).
    EXPECT_EQ(view->findChild<QLabel *>("txtTV")->text(), "-0.5836");
    // The degrees of freedom are shown without the trailing zero.
    EXPECT_EQ(view->findChild<QLabel *>("txtDF")->text(), "15.45");
    EXPECT_EQ(view->findChild<QLabel *>("txtTP")->text(), "0.568");
    EXPECT_TRUE(view->findChild<QLabel *>("txtTV")->isVisible());
    EXPECT_FALSE(view->findChild<QComboBox *>("chkFP")->isVisible());
    EXPECT_FALSE(Enabled(view, "ac_Compute"));
    // After a run, the sheet is read-only.
    EXPECT_TRUE(view->Sheet().ReadOnly());

    // A sheet edited in, then 开始统计: the text of the information box it shows.
    const auto computeEdited = [view](const std::function<void(TSheet &)> &editor) {
        view->SetSheetEditor(editor);
        Trigger(view, "ac_Edit");
        QString shown;
        OnNextModal([&](QDialog *d) {
            shown = DialogText(d);
            d->reject();
        });
        Trigger(view, "ac_Compute");
        return shown;
    };

    // Constant samples: an information box, the F level choice back, the view usable.
    QString shown = computeEdited([](TSheet &sheet) {
        sheet.Clear();
        for (int r = 0; r < 3; ++r) {
            sheet.SetNumber(0, r, 5);
            sheet.SetNumber(1, r, 5);
        }
        sheet.SetNumber(1, 3, 5);
    });
    EXPECT_TRUE(shown.contains("样本数据没有变化")) << shown.toStdString();
    // The F level choice comes back and the view stays usable after the box is rejected.
    EXPECT_TRUE(view->findChild<QComboBox *>("chkFP")->isVisible());
    EXPECT_TRUE(view->findChild<QWidget *>("ToolBar")->isEnabled());
    EXPECT_TRUE(view->Grid()->isEnabled());

    // A 4 + 4 paired sheet with a lone "." is refused at that cell, not run as 3 + 4.
    shown = computeEdited([](TSheet &sheet) {
        sheet.Clear();
        for (int r = 0; r < 4; ++r) {
            sheet.SetNumber(0, r, 60 + 3 * r);
            sheet.SetNumber(1, r, 62 + r * r);
        }
        sheet.SetText(0, 2, QStringLiteral("."));
    });
    // Sheet cell (0, 2) is reported as A3, with the column as a letter and the row 1-based. The
    // cell is also marked red.
    EXPECT_TRUE(shown.contains("A3:数据不合法")) << shown.toStdString();
    EXPECT_FALSE(view->findChild<QLabel *>("txtTV")->isVisible());
    EXPECT_EQ(view->Sheet().Cell(0, 2).Font.Color, clRed);

    // Clear hides the grid and the results and turns itself off.
    Trigger(view, "ac_Clear");
    EXPECT_FALSE(view->Grid()->isVisible());
    EXPECT_FALSE(view->ResultPanel()->isVisible());
    EXPECT_FALSE(Enabled(view, "ac_Clear"));
}
