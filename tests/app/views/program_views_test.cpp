// The program's views inside the main window, driven the way a teacher walks them: the sheet pasted
// into the table editor, the compute menu, the archive with its save dialog, the message boxes and
// the file dialogs, each modal window answered while it runs modally.

#include "../../statistics/ui/section_chart_check.h"
#include "child_wait.h"
#include "program_fixture.h"

#include "reports/ui/admin_test_form.h"
#include "reports/ui/save_test_form.h"
#include "sheet/ui/sheet_look.h"
#include "shell/database_setup.h"
#include "tables/ui/normal_curve_view.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPieSeries>
#include <QPieSlice>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

using namespace fw;
using namespace fw::test;

namespace {

QStringList TabTexts(const QTabBar *tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

QPushButton *ButtonWithRole(QWidget *box, QDialogButtonBox::ButtonRole role)
{
    for (auto *buttons : box->findChildren<QDialogButtonBox *>())
        for (QAbstractButton *b : buttons->buttons())
            if (buttons->buttonRole(b) == role)
                return qobject_cast<QPushButton *>(b);
    return nullptr;
}

// The frames of the windows of a class, each time the window or a part of it is painted.
class TPaintedWindows final : public QObject {
public:
    explicit TPaintedWindows(const char *className) : FClass(className) { qApp->installEventFilter(this); }
    std::vector<QRect> Frames;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            QWidget *window = static_cast<QWidget *>(watched)->window();
            if (window->inherits(FClass))
                Frames.push_back(window->frameGeometry());
        }
        return false;
    }

private:
    const char *FClass;
};

} // namespace

TEST_F(ProgramWindow, ArchiveOpensFromTheGeneralStatisticsView)
{
    QAction *admin = ViewAction("ac_AdminTest");
    ASSERT_TRUE(admin->isEnabled());
    QString opened;
    TModalScript script;
    script.Then([](QWidget *) { return true; }, [&opened](QWidget *w) {
        opened = w->objectName();
        qobject_cast<QDialog *>(w)->reject();
    });
    admin->trigger();
    EXPECT_EQ(opened, QStringLiteral("frmAdminTest"));
}

// The save dialog runs over the archive window; whether it saved or was cancelled, the archive is
// there again afterwards, still modal, and lists what the database holds.
TEST_F(ProgramWindow, ArchiveStaysOpenAndModalAfterTheSaveDialog)
{
    PasteSheet(FixtureText());
    ComputeAll();
    ASSERT_TRUE(CurrentExam());
    const struct {
        const char *Button;
        int Listed;
    } cases[] = {{"ac_Close", 0}, {"ac_Save", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Button);
        bool visible = false, modal = false;
        int listed = -1;
        QString name;
        TModalScript script;
        script.Then<TfrmAdminTest>([](TfrmAdminTest *archive) { archive->Action(QStringLiteral("ac_Save"))->trigger(); });
        script.Then<TfrmSaveTest>([&c](TfrmSaveTest *dialog) {
            dialog->findChild<QComboBox *>(QStringLiteral("selStartYear"))->setEditText(QStringLiteral("2026"));
            dialog->findChild<QAction *>(QLatin1String(c.Button))->trigger();
        });
        script.Then<TfrmAdminTest>([&](TfrmAdminTest *archive) {
            visible = archive->isVisible();
            modal = archive->isModal() && QApplication::activeModalWidget() == archive;
            listed = archive->List()->topLevelItemCount();
            if (listed > 0)
                name = archive->List()->topLevelItem(0)->text(5);
            archive->reject();
        });
        ViewAction("ac_AdminTest")->trigger();
        EXPECT_TRUE(script.Done());
        EXPECT_FALSE(script.TimedOut()) << script.Stuck().toStdString();
        EXPECT_TRUE(visible);
        EXPECT_TRUE(modal);
        EXPECT_EQ(listed, c.Listed);
        if (c.Listed > 0) {
            EXPECT_EQ(name, QStringLiteral("高一期中考试"));
        }
    }
}

// After a run "开始统计" stays off until the sheet is edited again, and the result panel offers every
// subject of the shown entry at once.
TEST_F(ProgramWindow, ComputeRunDisablesStartAndShowsEverySubjectTab)
{
    PasteSheet(FixtureText());
    QAction *compute = ViewAction("ac_Compute");
    auto *button = qobject_cast<QToolButton *>(View->findChild<QToolBar *>(QStringLiteral("ToolBar"))->widgetForAction(compute));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(compute->isEnabled());
    EXPECT_TRUE(button->isEnabled());

    ComputeAll();
    QApplication::processEvents();
    const std::shared_ptr<const TExam> exam = CurrentExam();
    ASSERT_TRUE(exam);
    auto *subjects = View->findChild<QTabBar *>(QStringLiteral("tcScoreStats"));
    EXPECT_EQ(TabTexts(subjects), (QStringList{"语文", "数学", "英语"}));
    EXPECT_TRUE(subjects->isVisible());
    for (int i = 0; i < subjects->count(); ++i) {
        const QRect tab = subjects->tabRect(i);
        EXPECT_FALSE(tab.isEmpty()) << i;
        EXPECT_TRUE(subjects->rect().contains(tab)) << i;
    }
    EXPECT_GT(View->ResultPanelHeightNow(), 100);

    EXPECT_FALSE(compute->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    ComputeAll();   // the menu entry cannot start another run
    EXPECT_EQ(CurrentExam(), exam);
}

// 300 bad score cells: the check's message (cut to 500 characters) is a box that fits the screen,
// scrolls its text, and whose "确定" can be clicked.
TEST_F(ProgramWindow, LongCheckMessageFitsTheScreenAndItsButtonCanBeClicked)
{
    QString text = QStringLiteral("坏成绩\n学号\t班级\t姓名\t语文~150\t数学~120\t英语~100\n");
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("%1\t1班\t学生%1\t分\t分\t分\n").arg(2026001 + i);
    PasteSheet(text);
    QRect box, ok, screen;
    bool scrolls = false, readOnly = false, clicked = false;
    QString okText;
    TModalScript script;
    script.ThenNamed(QStringLiteral("msgDialogBox"), [&](QWidget *w) {
        screen = w->screen()->availableGeometry();
        box = w->frameGeometry();
        QPushButton *button = ButtonWithRole(w, QDialogButtonBox::AcceptRole);
        ASSERT_NE(button, nullptr);
        okText = button->text();
        ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (auto *area = w->findChild<QPlainTextEdit *>()) {
            readOnly = area->isReadOnly();
            scrolls = area->toPlainText().endsWith(QStringLiteral("......")) && area->isVisible();
        }
        QTest::mouseClick(button, Qt::LeftButton);
        clicked = !w->isVisible();
    });
    ComputeAll();
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(CurrentExam());
    EXPECT_EQ(screen.size(), QSize(1366, 768));
    EXPECT_TRUE(screen.contains(box)) << box.top() << " " << box.height();
    EXPECT_TRUE(screen.contains(ok));
    EXPECT_EQ(okText, QStringLiteral("确定"));
    EXPECT_TRUE(scrolls);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(clicked);
}

// Every top-level window opens with its frame on the work area, whatever its kind: the table editor
// from the random digits and from the general statistics view, over the main window's own area
// wherever that lies on the screen, the archive window, the progress window of a computation, and the
// tool window "综合报表" with each of its tabs; with the main window maximised, restored, and dragged
// half off the screen to the bottom right.
TEST_F(ProgramWindow, WindowsOpenWithTheirFrameOnTheWorkArea)
{
    const struct {
        const char *View;
        const char *SideBar;
        const char *Action;
        bool OverMain;
    } windows[] = {
        {"frmRandNum", "ac_RandNum", "ac_Edit", true},
        {"frmGeneralStats", "ac_GeneralStats", "ac_Edit", true},
        {"frmGeneralStats", "ac_GeneralStats", "ac_AdminTest", false},
        {"frmGeneralStats", "ac_GeneralStats", "ac_MultiClass", false},
    };
    const QRect workArea = Window->screen()->availableGeometry();
    const QRect mains[] = {QRect(), QRect(100, 80, 1100, 640), QRect(700, 400, 1100, 640)};
    for (const QRect &main : mains) {
        if (main.isValid()) {
            Window->showNormal();
            QApplication::processEvents();
            Window->setGeometry(main);
        }
        QApplication::processEvents();
        const bool onScreen = workArea.contains(Window->frameGeometry());
        SCOPED_TRACE("main window at " + std::to_string(main.x()) + "," + std::to_string(main.y()));

        // The progress window, wherever it is painted, of a computation from the data source.
        Window->Action(QStringLiteral("ac_GeneralStats"))->trigger();
        if (auto *tabs = View->findChild<QTabBar *>(QStringLiteral("tcInfo")); tabs && tabs->count() > 0)
            tabs->setCurrentIndex(0);
        PasteSheet(FixtureText());
        TPaintedWindows progress("fw::TfrmProgress");
        ComputeAll();
        ASSERT_TRUE(CurrentExam());
        ASSERT_FALSE(progress.Frames.empty());
        for (const QRect &frame : progress.Frames)
            EXPECT_TRUE(workArea.contains(frame)) << "progress " << frame.left() << "," << frame.top();

        for (const auto &w : windows) {
            SCOPED_TRACE(std::string(w.SideBar) + " " + w.Action);
            std::vector<QRect> frames;
            QRect area;
            TModalScript script;
            script.Then([](QWidget *) { return true; }, [&](QWidget *shown) {
                frames.push_back(shown->frameGeometry());
                area = shown->geometry();
                if (auto *tabs = shown->findChild<QTabBar *>(QStringLiteral("tcInfo")))
                    for (int i = 1; i < tabs->count(); ++i) {
                        tabs->setCurrentIndex(i);
                        frames.push_back(shown->frameGeometry());
                    }
                if (auto *dialog = qobject_cast<QDialog *>(shown))
                    dialog->reject();
                else
                    shown->findChild<QAction *>(QStringLiteral("acClose"))->trigger();
            });
            Window->Action(QLatin1String(w.SideBar))->trigger();
            Window->View(QLatin1String(w.View))->findChild<QAction *>(QLatin1String(w.Action))->trigger();
            ASSERT_TRUE(script.Done());
            for (const QRect &frame : frames)
                EXPECT_TRUE(workArea.contains(frame)) << frame.left() << "," << frame.top() << " " << frame.width() << "x" << frame.height();
            if (w.OverMain && onScreen) {
                EXPECT_EQ(area, Window->geometry()) << area.left() << "," << area.top();
            }
        }
    }
}

// Cleared ("1", then "1e"), the normal curve's mark takes its value label off the screen with it, also
// where the axis title keeps its height (a face with both its Latin and its Chinese letters), so that
// the chart is not laid out again.
TEST_F(ProgramWindow, NormalCurveTakesTheMarksLabelAwayWhenCleared)
{
    auto *view = Program->Open<TfrmNCArea>("frmNCArea", "ac_NCArea");
    ASSERT_NE(view, nullptr);
    QChartView *upper = view->ChartNCArea();
    QAbstractSeries *mark = nullptr;
    for (QAbstractSeries *s : upper->chart()->series())
        if (s->objectName() == QLatin1String("SeriesNCMark1"))
            mark = s;
    ASSERT_NE(mark, nullptr);
    // As the screen shows it at the point z = 1, Y = 0.24197: the curve's red on the point, or the
    // label's blue right of it.
    const auto shown = [&](bool label) {
        const QImage image = Window->screen()->grabWindow(Window->winId()).toImage();
        const QPointF scene = upper->chart()->mapToPosition(QPointF(1, 0.24197), mark);
        const QPoint at = upper->viewport()->mapTo(Window, upper->mapFromScene(scene));
        const QRect where = label ? QRect(at.x() + 5, at.y() - 30, 45, 27) : QRect(at - QPoint(5, 5), QSize(11, 11));
        int n = 0;
        for (int y = where.top(); y <= where.bottom(); ++y)
            for (int x = where.left(); x <= where.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += label ? c.blue() > 150 && c.red() < 120 && c.green() < 120
                           : c.red() > 200 && c.green() < 100 && c.blue() < 100;
            }
        return n;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(false) > 0; }, fw::test::kWaitLimitMs));
    upper->chart()->axes(Qt::Horizontal).value(0)->setTitleFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    view->Edit()->setText(QStringLiteral("1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(true) > 10; }, fw::test::kWaitLimitMs));
    view->Edit()->setText(QStringLiteral("1e"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(true) == 0; }, fw::test::kWaitLimitMs)) << shown(true);
}

// Qt's own dialogs speak Chinese, the boxes the program builds carry Chinese buttons, and the backup
// dialogs open in the databases' folder, proposing today's backup name, until a backup file was
// chosen somewhere else.
TEST_F(ProgramWindow, DialogsSpeakChineseAndFileDialogsRememberTheirFolder)
{
    // The table editor's "新建" question.
    QStringList questionButtons;
    TModalScript editor;
    editor.Then([](QWidget *w) { return w->inherits("fw::TXLSheetDesigner"); }, [](QWidget *w) {
        w->findChild<QAction *>(QStringLiteral("acNew"))->trigger();
    });
    editor.Then<QMessageBox>([&questionButtons](QMessageBox *box) {
        for (QAbstractButton *b : box->buttons())
            questionButtons << b->text();
        box->button(QMessageBox::Cancel)->click();
    });
    editor.Then([](QWidget *w) { return w->inherits("fw::TXLSheetDesigner"); },
                [](QWidget *w) { w->findChild<QAction *>(QStringLiteral("acClose"))->trigger(); }, true);
    ViewAction("ac_Edit")->trigger();
    ASSERT_TRUE(editor.Done());
    questionButtons.sort();
    EXPECT_EQ(questionButtons, (QStringList{"取消", "确定"}));

    // The archive's restore and backup dialogs, cancelled, then a backup into a folder of the user's,
    // then the restore dialog opens in that folder.
    const QString backups = Home.filePath(QStringLiteral("备份"));
    ASSERT_TRUE(QDir().mkpath(backups));
    QString cancelText, firstRestoreFolder, firstFolder, firstName, restoreFolder, info;
    TModalScript script;
    script.Then<TfrmAdminTest>([](TfrmAdminTest *archive) { archive->Action(QStringLiteral("ac_RestoreData"))->trigger(); });
    script.Then<QFileDialog>([&](QFileDialog *dialog) {
        firstRestoreFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    script.Then<TfrmAdminTest>([](TfrmAdminTest *archive) { archive->Action(QStringLiteral("ac_BackupData"))->trigger(); }, true);
    script.Then<QFileDialog>([&](QFileDialog *dialog) {
        firstFolder = dialog->directory().absolutePath();
        firstName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
        QPushButton *cancel = ButtonWithRole(dialog, QDialogButtonBox::RejectRole);
        ASSERT_NE(cancel, nullptr);
        cancelText = cancel->text();
        cancel->click();
    });
    script.Then<TfrmAdminTest>([](TfrmAdminTest *archive) { archive->Action(QStringLiteral("ac_BackupData"))->trigger(); });
    script.Then<QFileDialog>([&](QFileDialog *dialog) {
        dialog->setDirectory(backups);
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("TestData_copy.bak"));
        ButtonWithRole(dialog, QDialogButtonBox::AcceptRole)->click();
    });
    script.ThenNamed(QStringLiteral("msgDialogBox"), [&info](QWidget *w) {
        if (auto *label = w->findChild<QLabel *>(QStringLiteral("msgText")))
            info = label->text();
        ButtonWithRole(w, QDialogButtonBox::AcceptRole)->click();
    });
    script.Then<TfrmAdminTest>([](TfrmAdminTest *archive) { archive->Action(QStringLiteral("ac_RestoreData"))->trigger(); }, true);
    script.Then<QFileDialog>([&](QFileDialog *dialog) {
        restoreFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    script.Then<TfrmAdminTest>([](TfrmAdminTest *archive) { archive->reject(); }, true);
    ViewAction("ac_AdminTest")->trigger();
    EXPECT_TRUE(script.Done()) << script.Stuck().toStdString();
    EXPECT_EQ(cancelText, QStringLiteral("取消"));
    const QString databases = QDir(AppFolder + QStringLiteral("Data/Database")).absolutePath();
    EXPECT_EQ(firstRestoreFolder, databases);
    EXPECT_EQ(firstFolder, databases);
    EXPECT_EQ(firstName, QStringLiteral("TestData_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                             QStringLiteral(".bak"));
    EXPECT_EQ(info, QStringLiteral("数据库备份完成"));
    EXPECT_TRUE(QFileInfo::exists(backups + QStringLiteral("/TestData_copy.bak")));
    EXPECT_EQ(restoreFolder, QFileInfo(backups).absoluteFilePath());
}

// "还原数据库" with a text file named like a backup: both messages are shown with no progress
// window in front of them, and the test database stays as it was.
TEST_F(ProgramWindow, ARefusedRestoreShowsItsMessagesWithNoProgressWindowInFront)
{
    const QString notABackup = Home.filePath(QStringLiteral("x.bak"));
    {
        QFile f(notABackup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("这不是数据库\n");
    }
    const QString live = AppFolder + QStringLiteral("Data/Database/TestData.db");
    auto hash = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
    };
    const QByteArray before = hash(live);
    ASSERT_FALSE(before.isEmpty());

    struct TShown {
        QString Text;
        bool ProgressInFront;
    };
    std::vector<TShown> shown;
    auto answer = [&shown](QWidget *box) {
        const auto *label = box->findChild<QLabel *>(QStringLiteral("msgText"));
        bool progress = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            progress = progress || (w->inherits("fw::TfrmProgress") && w->isVisible());
        shown.push_back({label ? label->text() : QString(), progress});
        ButtonWithRole(box, QDialogButtonBox::AcceptRole)->click();
    };
    TModalScript script;
    script.Then<TfrmAdminTest>([](TfrmAdminTest *archive) { archive->Action(QStringLiteral("ac_RestoreData"))->trigger(); });
    script.Then<QFileDialog>([&](QFileDialog *dialog) {
        dialog->setDirectory(QFileInfo(notABackup).absolutePath());
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QFileInfo(notABackup).fileName());
        ButtonWithRole(dialog, QDialogButtonBox::AcceptRole)->click();
    });
    script.ThenNamed(QStringLiteral("msgDialogBox"), answer);
    script.ThenNamed(QStringLiteral("msgDialogBox"), answer, true);
    script.Then<TfrmAdminTest>([](TfrmAdminTest *archive) { archive->reject(); }, true);
    ViewAction("ac_AdminTest")->trigger();
    EXPECT_TRUE(script.Done()) << script.Stuck().toStdString();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].Text.contains(QStringLiteral("非法"))) << shown[0].Text.toStdString();
    EXPECT_TRUE(shown[1].Text.startsWith(QStringLiteral("未知故障"))) << shown[1].Text.toStdString();
    for (const TShown &s : shown)
        EXPECT_FALSE(s.ProgressInFront) << s.Text.toStdString();
    EXPECT_EQ(hash(live), before);
}

// A result sheet of 7-digit student numbers and the data sheet with its subject titles: no shown
// text is wider than its column, and the default width stays 55.
// The teacher's own sheet keeps its widths: an exam name longer than the columns it is merged over
// widens none of them, before and after a run.
TEST_F(ProgramWindow, DataSourceSheetKeepsTheTeachersColumnWidths)
{
    QString text = FixtureText();
    text.replace(0, text.indexOf(QLatin1Char('\t')), QStringLiteral("二〇二六学年第一学期高一年级期中考试语文数学英语三科成绩统计与质量分析用表"));
    PasteSheet(text);
    const TSheet &sheet = View->Sheet();
    ASSERT_EQ(sheet.SpanAt(0, 0).Width(), sheet.ColCount());
    auto widths = [&sheet] {
        std::vector<int> w;
        for (int c = 0; c < sheet.ColCount(); ++c)
            w.push_back(sheet.HasOwnColWidth(c) ? sheet.ColWidth(c) : -1);
        return w;
    };
    const std::vector<int> teachers(std::size_t(sheet.ColCount()), -1);
    EXPECT_EQ(widths(), teachers);
    ComputeAll();
    ASSERT_TRUE(CurrentExam());
    View->InfoTabs()->setCurrentIndex(0);
    EXPECT_EQ(widths(), teachers);
    EXPECT_EQ(View->Grid()->columnWidth(1), sheet.DefaultColWidth());
}

TEST_F(ProgramWindow, ShownTextsFitTheirColumns)
{
    PasteSheet(FixtureText());
    ComputeAll();
    ASSERT_TRUE(CurrentExam());
    QTableView *grid = View->Grid();
    const int margin = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin);
    auto check = [&](const TSheet &sheet) {
        EXPECT_EQ(sheet.DefaultColWidth(), 55);
        const QFontMetrics header(grid->horizontalHeader()->font());
        for (int c = 0; c < sheet.ColCount(); ++c) {
            if (grid->isColumnHidden(c))
                continue;
            const int width = grid->columnWidth(c);
            const QString title = sheet.DisplayText(c, -1);
            EXPECT_LE(header.horizontalAdvance(title) + margin, width) << title.toStdString();
            for (int r = 0; r < sheet.RowCount(); ++r) {
                if (sheet.SpanAt(c, r).Width() > 1)
                    continue;
                const QString text = sheet.DisplayText(c, r);
                EXPECT_LE(QFontMetrics(SheetFont(sheet.Cell(c, r).Font)).horizontalAdvance(text) + 4, width)
                    << c << "," << r << " " << text.toStdString();
            }
        }
    };
    for (int tab = 1; tab < View->InfoTabs()->count(); ++tab) {
        SCOPED_TRACE(tab);
        View->InfoTabs()->setCurrentIndex(tab);
        check(*View->ShownSheet());
    }
    View->InfoTabs()->setCurrentIndex(0);
    check(View->Sheet());
}

// On the screen of 1366 x 768 the result panel shows every subject's whole summary, down to "优秀率",
// and a legend entry for each of its score sections.
TEST_F(ProgramWindow, ResultPanelShowsTheWholeSummaryAndEverySectionInTheLegend)
{
    PasteSheet(FixtureText());
    ComputeAll();
    ASSERT_TRUE(CurrentExam());
    auto *subjects = View->findChild<QTabBar *>(QStringLiteral("tcScoreStats"));
    auto *sections = View->findChild<QTabBar *>(QStringLiteral("tcFSD"));
    auto *summary = View->findChild<QTableWidget *>(QStringLiteral("sgScoreStats"));
    auto *chart = View->findChild<QChartView *>(QStringLiteral("ChartScoreStats"));
    for (int subject = 0; subject < subjects->count(); ++subject) {
        SCOPED_TRACE(subject);
        subjects->setCurrentIndex(subject);
        QApplication::processEvents();
        const QModelIndex last = summary->model()->index(11, 0);
        EXPECT_EQ(summary->item(11, 0)->text(), QStringLiteral(" 优秀率"));
        EXPECT_LE(summary->visualRect(last).bottom(), summary->viewport()->height());
        const QStringList labels = TabTexts(sections);
        EXPECT_GE(labels.size(), 5);
        test::ExpectLegendReadable(*chart, labels);
    }
    // Between the grid's tabs and the panel's the view's picture never shows, wherever the handle is.
    auto *splitter = View->findChild<QSplitter *>(QStringLiteral("nsResult"));
    for (int panel : {View->ResultPanelHeightNow(), splitter->height() / 2}) {
        splitter->setSizes({splitter->height() - panel, panel});
        QApplication::processEvents();
        const QImage shot = View->grab().toImage();   // the view's picture behind the splitter too
        const QWidget *handle = splitter->handle(1);
        EXPECT_EQ(shot.pixelColor(handle->mapTo(View, QPoint(4, handle->height() / 2))),
                  splitter->palette().color(QPalette::Window))
            << panel;
        const QWidget *tabs = View->InfoTabs();
        EXPECT_EQ(shot.pixelColor(tabs->mapTo(View, QPoint(tabs->width() - 4, tabs->height() / 2))),
                  splitter->palette().color(QPalette::Window))
            << panel;
    }
}

// The pie of the section chart labels its slices with their shares and draws no leader lines.
TEST_F(ProgramWindow, PieLabelsWithoutLeaderLines)
{
    PasteSheet(FixtureText());
    ComputeAll();
    ASSERT_TRUE(CurrentExam());
    auto *chart = View->findChild<QChartView *>(QStringLiteral("ChartScoreStats"));
    QTest::mouseDClick(chart->viewport(), Qt::LeftButton, {}, chart->viewport()->rect().center());
    ASSERT_TRUE(View->PieShown());
    auto *pie = qobject_cast<QPieSeries *>(chart->chart()->series().value(0));
    ASSERT_NE(pie, nullptr);
    QStringList shares;
    for (QPieSlice *slice : pie->slices()) {
        EXPECT_FALSE(slice->isLabelVisible() && slice->labelPosition() == QPieSlice::LabelOutside)
            << slice->label().toStdString();
        if (slice->value() > 0)
            shares << slice->label();
    }
    QStringList shown;
    for (QGraphicsItem *item : chart->scene()->items())
        if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item); text && text->isVisible()
            && text->text().endsWith(QLatin1Char('%')))
            shown << text->text();
    shares.sort();
    shown.sort();
    EXPECT_FALSE(shares.isEmpty());
    EXPECT_EQ(shown, shares);
}

// The program's own start: the databases open ahead (Prepare) while the window and the views shown
// at start are made between the two halves of the window's create. It ends as a start by Create:
// the first view shown over open databases, or, over a damaged database, one error box naming the
// file and no window.
TEST(ProgramStart, ViewsMadeWhileTheDatabasesOpenEndAsAfterThem)
{
    class TPrompt final : public IPrompt {
    public:
        QStringList Shown;
        TMsgResult Show(TMsgKind, const QString &text, TMsgButtons) override
        {
            Shown << text;
            return TMsgResult::OK;
        }
    };
    for (const bool damaged : {false, true}) {
        TProgramHome programHome;
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        const QString testPoint = folder + QStringLiteral("Data/Database/TestPoint.db");
        if (damaged) {
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("Data/Database")));
            QFile f(testPoint);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        TPrompt prompt;
        TdmMain dm;
        dm.Prepare(folder);
        TfrmMain window(dm);
        TShellEnvironment env;
        env.AppFolder = folder;
        env.Prompt = &prompt;
        ASSERT_TRUE(window.BeginCreate(env)) << damaged;
        InitStatistics();
        window.CreateViews(ProgramViews(window));
        ASSERT_NE(window.View(QStringLiteral("frmGeneralStats")), nullptr);
        EXPECT_TRUE(prompt.Shown.isEmpty()) << damaged;
        const bool created = window.EndCreate();
        EXPECT_EQ(created, !damaged);
        if (damaged) {
            EXPECT_TRUE(dm.Halted());
            ASSERT_EQ(prompt.Shown.size(), 1);
            EXPECT_TRUE(prompt.Shown[0].startsWith(QStringLiteral("非法数据库 \"%1\" ").arg(testPoint)))
                << prompt.Shown[0].toStdString();
            EXPECT_FALSE(window.isVisible());
            continue;
        }
        ASSERT_NE(TestDataDB, nullptr);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Fenwick成绩统计 v8.0 - 常规统计项与图表"));
        const auto *panel = window.findChild<QStackedWidget *>(QStringLiteral("EmbeddedFormPanel"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->currentWidget(), window.View(QStringLiteral("frmGeneralStats")));
        EXPECT_TRUE(prompt.Shown.isEmpty()) << prompt.Shown.join(QLatin1Char('\n')).toStdString();
        window.close();
    }
}
