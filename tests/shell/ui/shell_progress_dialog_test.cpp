/*
 * Checks the progress dialog's window by driving its owner object. Each test calls Show, inspects
 * the widget that Window returns or that it finds by object name, and then calls Hide, which
 * destroys that window. The fixture sets a 32-pixel icon before every test, so the expected
 * positions all count the icon's height. The tests cover the frameless 81-pixel layout, the
 * refusal of Alt+F4 and of outside close requests, a second Show replacing the window, when the
 * status line appears, and bar settings made while shown being undone at Hide.
 */
#include "shell/ui/progress_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

#include "gui_app.h"

using namespace fw;
using fw::test::EnsureApp;

namespace {

QIcon Icon32()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::blue);
    return QIcon(pm);
}

// Counts top-level widgets by their object name alone. A leftover or doubled progress window shows
// up as a count other than 0 or 1.
int ProgressWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmProgress"))
            ++n;
    return n;
}

class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        // Set before any Show, so every expected offset below includes the 32-pixel icon height.
        dialog.SetPicture(Icon32());
    }
    TProgressDialog dialog;
};

} // namespace

TEST_F(ProgressDialogTest, BorderlessWindowWithIconIs81High)
{
    dialog.Show();
    TfrmProgress *w = dialog.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->height(), 81);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    auto *bar = w->findChild<QProgressBar *>(QStringLiteral("pbProgress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->size(), QSize(281, 13));
    // 12 + 32 + 8 = 52: the top margin, the icon height and the gap, so the bar sits below the
    // picture.
    EXPECT_EQ(bar->y(), 12 + 32 + 8);
    dialog.Hide();
}

TEST_F(ProgressDialogTest, AltF4LeavesTheWindowOpen)
{
    dialog.Show();
    // QPointer turns null once the window is deleted, so the test can tell a window that is still
    // open from one that was destroyed.
    QPointer<TfrmProgress> w = dialog.Window();
    QTest::keyClick(w.data(), Qt::Key_F4, Qt::AltModifier);
    w->close();   // a close request from outside is refused too
    QCoreApplication::processEvents();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(dialog.Cancelled());
    dialog.Hide();
    EXPECT_TRUE(w.isNull());
}

TEST_F(ProgressDialogTest, SecondShowReplacesTheFirstWindow)
{
    dialog.Show();
    QPointer<TfrmProgress> first = dialog.Window();
    dialog.Show();
    // Lets any deferred deletion of the first window run before the count is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(ProgressWindows(), 1);
    dialog.Hide();
    EXPECT_EQ(ProgressWindows(), 0);
}

TEST_F(ProgressDialogTest, StatusLineShownOnlyWhenTextSetBeforeShow)
{
    dialog.Show();
    auto *label = dialog.Window()->findChild<QLabel *>(QStringLiteral("lblStatus"));
    EXPECT_FALSE(label->isVisible());
    dialog.SetText(QStringLiteral("正在统计..."));
    EXPECT_FALSE(label->isVisible());
    dialog.Hide();

    dialog.SetText(QStringLiteral("初始化..."));
    dialog.Show();
    label = dialog.Window()->findChild<QLabel *>(QStringLiteral("lblStatus"));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("初始化..."));
    // Across, 12 + 32 + 10 = 54 puts the label to the right of the icon; down, 12 + 10 = 22. The
    // window stays 81 high with the label shown.
    EXPECT_EQ(label->pos(), QPoint(12 + 32 + 10, 12 + 10));
    EXPECT_EQ(dialog.Window()->height(), 81);
    dialog.Hide();
}

TEST_F(ProgressDialogTest, SettingsNotedAtShowComeBackAtHide)
{
    dialog.SetMaximumValue(0);
    dialog.SetPositionValue(3);
    dialog.Show();
    auto *bar = dialog.Window()->findChild<QProgressBar *>(QStringLiteral("pbProgress"));
    dialog.SetMaximumValue(100);
    dialog.SetPositionValue(57);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 57);
    dialog.Hide();
    // Values set while the window was open went only to the bar; after Hide the dialog reports the
    // 3 and 0 it held at Show.
    EXPECT_EQ(dialog.Position(), 3);
    EXPECT_EQ(dialog.Maximum(), 0);

    // The IProgress face: Start shows a fresh run, Step moves the bar, Finish hides it.
    dialog.Start(QStringLiteral("导出"), 10);
    dialog.Step();
    dialog.Step(2);
    bar = dialog.Window()->findChild<QProgressBar *>(QStringLiteral("pbProgress"));
    // Step adds 1 and Step(2) adds 2, giving 3 out of the maximum 10 passed to Start.
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(bar->maximum(), 10);
    dialog.Finish();
    EXPECT_EQ(dialog.Window(), nullptr);
}
