// The program's views inside the main window: the archive opens from the general statistics view.

#include "app/program_views.h"
#include "gui_test_app.h"
#include "shell/data_module.h"
#include "statistics/ui/general_stats_view.h"
#include "statistics/ui/item_analysis_view.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace fw;

namespace {

// The program's main window with its views, over a fresh folder.
class ProgramViews : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
    void SetUp() override
    {
        TShellEnvironment env;
        env.AppFolder = dir.path();
        ASSERT_TRUE(window.Create(env));
        InitStatistics();
        window.CreateViews(fw::ProgramViews(window));
    }

    QTemporaryDir dir;
    TdmMain dm;
    TfrmMain window{dm};
};

} // namespace

TEST_F(ProgramViews, ArchiveOpensFromTheGeneralStatisticsView)
{

    QWidget *view = window.View(QStringLiteral("frmGeneralStats"));
    ASSERT_NE(view, nullptr);
    auto *admin = view->findChild<QAction *>(QStringLiteral("ac_AdminTest"));
    ASSERT_NE(admin, nullptr);
    ASSERT_TRUE(admin->isEnabled());

    QString opened;
    QTimer::singleShot(200, [&opened] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = box->objectName();
            box->reject();
        }
    });
    admin->trigger();
    EXPECT_EQ(opened, QStringLiteral("frmAdminTest"));
    dm.Shutdown(true);
}

// Only the view shown at start is made with the window; another one is made when its action
// shows it, inside the page the window holds for it.
TEST_F(ProgramViews, ViewsNotShownAtStartAreMadeOnFirstUse)
{
    window.show();
    QCoreApplication::processEvents();

    EXPECT_NE(window.findChild<TfrmGeneralStats *>(), nullptr);
    EXPECT_EQ(window.findChild<TfrmBaseStats *>(), nullptr);
    QWidget *page = window.View(QStringLiteral("frmBaseStats"));
    ASSERT_NE(page, nullptr);

    QAction *show = window.findChild<QAction *>(QStringLiteral("ac_BaseStats"));
    ASSERT_NE(show, nullptr);
    show->trigger();
    QCoreApplication::processEvents();
    auto *made = window.findChild<TfrmBaseStats *>();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(MadeView(page), made);
    EXPECT_TRUE(made->isVisible());
    EXPECT_TRUE(page->isAncestorOf(made));
    window.close();
}
