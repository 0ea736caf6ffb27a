/*
 * Exercises TTestPointPicker through its combo boxes, trees, grids and buttons. The fixture's
 * Prompt records shown messages in Shown and takes replies from Answers. SetUp replaces the stored
 * points of one catalogue test with a small known set of knowledge, skill and method nodes, so
 * expected texts and numbering can be exact. Make builds, shows and fills a picker of a given
 * kind. The helpers choose combo entries, double-click tree nodes or grid rows with the mouse, and
 * read item texts back. The tests cover list order, adding, duplicate and removal rules, keyboard
 * editing, loading and clearing everything, the two kinds and preselection from an exam.
 */
#include "gui_test_app.h"
#include "child_wait.h"
#include "../reports_fixture.h"
#include "reports/ui/test_point_picker.h"
#include "statistics/exam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace fw;
using namespace fw::test;

namespace {

constexpr int kUnitFive = 144;   // 初三 化学 "第五单元 化学方程式"

class PickerTest : public ReportsTest {
protected:
    std::unique_ptr<TTestPointPicker> Picker;

    void SetUp() override
    {
        EnsureApplication();
        ReportsTest::SetUp();
        // Three trees for one test of the built-in catalogue.
        // The test's own points only: the built-in ones of this test go first.
        QStringList lines;
        // The test's rows are deleted from all three point tables first, so only the inserts below
        // belong to it.
        for (const char *t : {"KPoint", "TPoint", "SPoint"})
            lines << QStringLiteral("delete from %1 where TestID=%2").arg(QLatin1String(t)).arg(kUnitFive);
        const auto add = [&](const char *t, int id, int parent, const QString &summary, int order) {
            // %1 is used twice, giving both the table and its ID column, such as KPointID. The
            // remaining placeholders take id, parent, test, summary and order in that sequence.
            lines << QStringLiteral("insert into %1(%1ID,ParentID,TestID,Summary,OrderIndex) values(%2,%3,%4,'%5',%6)")
                         .arg(QLatin1String(t)).arg(id).arg(parent).arg(kUnitFive).arg(summary).arg(order);
        };
        // 801001 and 801004 are roots (parent 0). 801006 hangs under 801005, which hangs under
        // 801004, so its dashed index reads 2-1-1. The same IDs reappear in the other two tables,
        // each table keeping its own.
        add("KPoint", 801001, 0, "质量守恒定律", 1);
        add("KPoint", 801002, 801001, "质量守恒定律的内容", 1);
        add("KPoint", 801003, 801001, "质量守恒的原因", 2);
        add("KPoint", 801004, 0, "化学方程式", 2);
        add("KPoint", 801005, 801004, "化学方程式的意义", 1);
        add("KPoint", 801006, 801005, "表示反应物、生成物和条件", 1);
        add("TPoint", 801001, 0, "书写化学方程式", 1);
        add("TPoint", 801002, 0, "根据化学方程式计算", 2);
        add("SPoint", 801001, 0, "守恒思想", 1);
        // All statements go through TestPoint as one list, and setup stops if it reports failure.
        ASSERT_TRUE(TestPoint->ExecSQLList(lines));
    }
    void TearDown() override
    {
        // The picker was built on TestPoint.get() and Prompt, so it is released before the base
        // fixture tears down.
        Picker.reset();
        ReportsTest::TearDown();
    }

    TTestPointPicker &Make(TPickerKind kind)
    {
        // Assigning a new picker destroys the earlier one, so one test may call Make again for
        // another kind.
        Picker = std::make_unique<TTestPointPicker>(kind, TestPoint.get(), Prompt);
        Picker->resize(900, 500);
        Picker->show();
        Picker->FillLists();
        return *Picker;
    }
    QComboBox *Box(const char *name) const { return Picker->findChild<QComboBox *>(QLatin1String(name)); }
    QPushButton *Button(const char *name) const { return Picker->findChild<QPushButton *>(QLatin1String(name)); }
    static QStringList Items(QComboBox *box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    // Chooses an entry as the user does, running the change handler.
    void Choose(const char *box, const QString &text)
    {
        // findText needs the whole text; a result of -1 fails the assertion and prints the missing
        // entry.
        const int i = Box(box)->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        Box(box)->setCurrentIndex(i);
    }
    // The order matters: each choice refills the next box, so grade comes before subject and
    // subject before test.
    void OpenUnitFive()
    {
        Choose("selGrade", "初三");
        Choose("selSubject", "化学");
        Choose("selTest", "第五单元 化学方程式");
    }
    QTreeWidget *Tree(const char *name) const { return Picker->findChild<QTreeWidget *>(QLatin1String(name)); }
    QTableWidget *Grid(const char *name) const { return Picker->findChild<QTableWidget *>(QLatin1String(name)); }
    static QStringList TreeTexts(QTreeWidget *tree)
    {
        QStringList texts;
        // The iterator walks in pre-order, so each nested node follows its parent, matching the
        // expected lists.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            texts << (*it)->text(0);
        return texts;
    }
    static QStringList Rows(QTableWidget *grid)
    {
        QStringList rows;
        for (int r = 0; r < grid->rowCount(); ++r)
            rows << (grid->item(r, 0) ? grid->item(r, 0)->text() : QString());
        return rows;
    }
    // Double-clicks a tree's node with the mouse (its tab shown first).
    void DoubleClick(QTreeWidget *tree, const QString &text)
    {
        // The tree's parent widget is its tab page; with the tab hidden, the node would have no
        // usable rect to click.
        Picker->Tabs()->setCurrentWidget(tree->parentWidget());
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        // Ancestors are expanded so the node has a visual rect, and it is scrolled into view so
        // the click lands on it.
        for (QTreeWidgetItem *p = found[0]->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree->scrollToItem(found[0]);
        const QPoint at = tree->visualItemRect(found[0]).center();
        // A single click precedes the double click, as with a real mouse, so the node is current
        // when the double click arrives.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }
    // Whether an in-place editor of the grid has the focus.
    static bool Editing(QTableWidget *grid)
    {
        QWidget *focus = QApplication::focusWidget();
        // An in-place editor is a descendant of the grid but not the grid itself; a null focus
        // counts as not editing.
        return focus && focus != grid && grid->isAncestorOf(focus);
    }
    void DoubleClickRow(QTableWidget *grid, int row)
    {
        Picker->Tabs()->setCurrentWidget(grid->parentWidget());
        // The row must already have an item in column 0 for its rect to be taken.
        const QPoint at = grid->visualItemRect(grid->item(row, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(PickerTest, ListsTestsByOrderAndFillsTheThreeTrees)
{
    Make(TPickerKind::Unit);
    // Grades are listed from 高三 down to 一年级.
    EXPECT_EQ(Items(Box("selGrade")).first(), "高三");
    EXPECT_EQ(Items(Box("selGrade")).last(), "一年级");
    EXPECT_EQ(Items(Box("selSubject")).first(), "语文");
    Choose("selGrade", "初三");
    Choose("selSubject", "化学");
    const QStringList tests = Items(Box("selTest"));
    ASSERT_GE(tests.size(), 6);
    EXPECT_EQ(tests.mid(0, 2), (QStringList{"初中化学教学", "第一单元 走进化学世界"}));
    // Each test entry carries its test id as item data.
    EXPECT_EQ(Box("selTest")->itemData(1).toInt(), 140);
    // A fresh subject choice selects the first test.
    EXPECT_EQ(Box("selTest")->currentIndex(), 0);

    Choose("selTest", "第五单元 化学方程式");
    // Each node reads order, a dot, then summary, in pre-order.
    EXPECT_EQ(TreeTexts(Tree("lstKPoint")), (QStringList{"1.质量守恒定律", "1.质量守恒定律的内容", "2.质量守恒的原因",
                                                         "2.化学方程式", "1.化学方程式的意义", "1.表示反应物、生成物和条件"}));
    EXPECT_EQ(TreeTexts(Tree("lstTPoint")), (QStringList{"1.书写化学方程式", "2.根据化学方程式计算"}));
    EXPECT_EQ(TreeTexts(Tree("lstSPoint")), QStringList{"1.守恒思想"});
    EXPECT_EQ(Tree("lstKPoint")->indentation(), 19);

    // A grade without tests: no test, empty trees.
    Choose("selGrade", "一年级");
    // 一年级 lists no test for 化学, so the test box empties and the trees with it.
    EXPECT_EQ(Box("selTest")->count(), 0);
    EXPECT_EQ(Tree("lstKPoint")->topLevelItemCount(), 0);
    // None of these changes shows a message.
    EXPECT_TRUE(Prompt.Shown.empty());
}

TEST_F(PickerTest, DoubleClicksAddInBothFormsAndFindDuplicates)
{
    Make(TPickerKind::Unit);
    OpenUnitFive();
    auto *chk = Picker->findChild<QCheckBox *>("chkShowIndex");
    // The unit kind starts with numbering on.
    ASSERT_TRUE(chk->isChecked());
    QTableWidget *grid = Grid("KPointGrid");
    DoubleClick(Tree("lstKPoint"), "1.表示反应物、生成物和条件");
    // With numbering on, a row shows the node's orders joined by dashes, indented two spaces per
    // level below the top. Order 2 for 化学方程式, 1 for 化学方程式的意义 and 1 for the node itself give 2-1-1
    // with four spaces.
    EXPECT_EQ(Rows(grid), QStringList{"    2-1-1.表示反应物、生成物和条件"});
    chk->setChecked(false);
    // With numbering off, only the plain summary is added.
    DoubleClick(Tree("lstKPoint"), "2.质量守恒的原因");
    DoubleClick(Tree("lstKPoint"), "1.质量守恒定律");
    EXPECT_EQ(Rows(grid), (QStringList{"    2-1-1.表示反应物、生成物和条件", "质量守恒的原因", "质量守恒定律"}));
    // The row just added becomes current.
    EXPECT_EQ(grid->currentRow(), 2);

    // Again, in either form: the existing row is selected, nothing added.
    DoubleClick(Tree("lstKPoint"), "1.表示反应物、生成物和条件");
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->currentRow(), 0);
    DoubleClick(Tree("lstKPoint"), "2.质量守恒的原因");
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->currentRow(), 1);
    // A row edited by hand takes part in the check.
    grid->item(2, 0)->setText("手写.化学方程式的意义");
    // The hand-edited row's text after the dot matches this node, so it counts as the same point
    // and becomes current.
    DoubleClick(Tree("lstKPoint"), "1.化学方程式的意义");
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->currentRow(), 2);

    // The other pairs have their own lists.
    DoubleClick(Tree("lstSPoint"), "1.守恒思想");
    EXPECT_EQ(Rows(Grid("SPointGrid")), QStringList{"守恒思想"});
    // A grid nothing was added to still holds one blank row.
    EXPECT_EQ(Rows(Grid("TPointGrid")), QStringList{""});

    // A double click on a row removes it and opens no editor; the last row is blanked.
    DoubleClickRow(grid, 1);
    EXPECT_EQ(Rows(grid), (QStringList{"    2-1-1.表示反应物、生成物和条件", "手写.化学方程式的意义"}));
    EXPECT_FALSE(Editing(grid));
    DoubleClickRow(grid, 0);
    // The second removal hits the last remaining row, which is blanked rather than deleted.
    DoubleClickRow(grid, 0);
    EXPECT_EQ(Rows(grid), QStringList{""});
    EXPECT_TRUE(Prompt.Shown.empty());
}

TEST_F(PickerTest, EditingStartsFromTheKeyboard)
{
    Make(TPickerKind::Unit);
    Picker->activateWindow();
    // Key presses reach the grid only once its window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Picker.get(), fw::test::kWaitLimitMs));
    QTableWidget *grid = Grid("KPointGrid");
    // F2 and Return each open an editor; Escape closes it again before the next key is tried.
    for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Return}) {
        grid->setFocus();
        grid->setCurrentCell(0, 0);
        QTest::keyClick(grid, key);
        ASSERT_TRUE(Editing(grid)) << key;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    grid->setCurrentCell(0, 0);
    grid->setFocus();
    // A printable key opens an editor that keeps the typed character, so "a" then "bc" gives
    // "abc".
    QTest::keyClicks(grid, "a");
    ASSERT_TRUE(Editing(grid));
    QTest::keyClicks(QApplication::focusWidget(), "bc");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();   // the editor commits through a queued call
    EXPECT_EQ(Rows(grid), QStringList{"abc"});
}

TEST_F(PickerTest, LoadAllAsksBeforeOverwritingAndClearAllAsksOnlyWhenFilled)
{
    Make(TPickerKind::Unit);
    OpenUnitFive();
    // Empty lists: "清除全部" asks nothing, "加载全部" loads at once.
    Button("btnClearData")->click();
    EXPECT_TRUE(Prompt.Shown.empty());
    Button("btnLoadAllTreeData")->click();
    EXPECT_TRUE(Prompt.Shown.empty());
    const QStringList all{"1.质量守恒定律", "  1-1.质量守恒定律的内容", "  1-2.质量守恒的原因", "2.化学方程式",
                          "  2-1.化学方程式的意义", "    2-1-1.表示反应物、生成物和条件"};
    // Load all writes every node in pre-order, each prefixed by its dashed index and indented two
    // spaces per level.
    EXPECT_EQ(Rows(Grid("KPointGrid")), all);
    EXPECT_EQ(Rows(Grid("TPointGrid")), (QStringList{"1.书写化学方程式", "2.根据化学方程式计算"}));
    // Loading leaves the tree's current item on the last node written, with its branch expanded.
    EXPECT_EQ(Tree("lstKPoint")->currentItem()->text(0), "1.表示反应物、生成物和条件");
    EXPECT_TRUE(Tree("lstKPoint")->topLevelItem(1)->child(0)->isExpanded());

    // Filled lists: Cancel keeps them, OK writes every node again.
    Grid("KPointGrid")->item(0, 0)->setText("自己的");
    // One queued answer, so only the first click is cancelled.
    Prompt.Answers = {TMsgResult::Cancel};
    Button("btnLoadAllTreeData")->click();
    ASSERT_EQ(Prompt.Shown.size(), 1u);
    EXPECT_EQ(Prompt.Shown[0].Kind, TMsgKind::Warning);
    EXPECT_EQ(Prompt.Shown[0].Text, "全部加载将会覆盖现有考点数据，是否继续？");
    EXPECT_EQ(Rows(Grid("KPointGrid")).first(), "自己的");
    // The queued answer is used up, so this click goes ahead and overwrites the hand edit.
    Button("btnLoadAllTreeData")->click();
    EXPECT_EQ(Rows(Grid("KPointGrid")), all);

    // Another test: its whole trees replace the lists.
    Choose("selGrade", "高三");
    Choose("selSubject", "化学");
    Choose("selTest", "2011年全国新课标高考化学考试");
    // With no answer queued, this load still replaces the lists with the other test's trees.
    Button("btnLoadAllTreeData")->click();
    const qsizetype knowledgeRows = Rows(Grid("KPointGrid")).size();
    EXPECT_GT(knowledgeRows, 1);

    // Earlier messages are dropped so the count below sees only the clear prompt.
    Prompt.Shown.clear();
    Prompt.Answers = {TMsgResult::Cancel};
    Button("btnClearData")->click();
    ASSERT_EQ(Prompt.Shown.size(), 1u);
    EXPECT_EQ(Prompt.Shown[0].Text, "确定清除所有考点数据 ？");
    EXPECT_EQ(Rows(Grid("KPointGrid")).size(), knowledgeRows);
    // With nothing queued, the second click clears all three lists to one blank row each.
    Button("btnClearData")->click();
    for (const char *grid : {"KPointGrid", "TPointGrid", "SPointGrid"})
        EXPECT_EQ(Rows(Grid(grid)), QStringList{""}) << grid;
    // Clearing also collapses the knowledge tree and puts its current item back on the first node.
    EXPECT_FALSE(Tree("lstKPoint")->topLevelItem(0)->isExpanded());
    EXPECT_EQ(Tree("lstKPoint")->currentItem(), Tree("lstKPoint")->topLevelItem(0));
}

TEST_F(PickerTest, ChangingTheChoicesLeavesTheListsAlone)
{
    Make(TPickerKind::Unit);
    OpenUnitFive();
    Button("btnLoadAllTreeData")->click();
    const QStringList before = Rows(Grid("KPointGrid"));
    // Changing test, subject and grade refills the trees but never touches the grids.
    Choose("selTest", "初中化学教学");
    Choose("selSubject", "语文");
    Choose("selGrade", "一年级");
    EXPECT_EQ(Rows(Grid("KPointGrid")), before);
    // "数据清除" empties everything.
    Picker->ClearAll();
    // ClearAll empties the combo boxes as well, not only the lists.
    EXPECT_EQ(Box("selGrade")->count(), 0);
    EXPECT_EQ(Rows(Grid("KPointGrid")), QStringList{""});
}

TEST_F(PickerTest, KindsDifferInTabsAndNumbers)
{
    struct {
        TPickerKind Kind;
        bool ThreeTabs, Numbers;
    } cases[] = {{TPickerKind::Unit, true, true}, {TPickerKind::Term, false, false}};
    for (const auto &c : cases) {
        Make(c.Kind);
        EXPECT_TRUE(Picker->Tabs()->isTabVisible(0));
        EXPECT_EQ(Picker->Tabs()->isTabVisible(1), c.ThreeTabs);
        EXPECT_EQ(Picker->Tabs()->isTabVisible(2), c.ThreeTabs);
        // A hidden tab keeps its title.
        EXPECT_EQ(Picker->Tabs()->tabText(2), "思想方法");
        EXPECT_EQ(Picker->findChild<QCheckBox *>("chkShowIndex")->isChecked(), c.Numbers);
        // The hidden pairs are still filled.
        OpenUnitFive();
        Button("btnLoadAllTreeData")->click();
        // The method grid's text follows the numbering setting of each kind.
        EXPECT_EQ(Rows(Grid("SPointGrid")), QStringList{c.Numbers ? "1.守恒思想" : "守恒思想"});
    }
}

TEST_F(PickerTest, PreselectionFollowsTheExam)
{
    TExam exam;
    exam.Name = "高一期中考试";
    exam.Subjects = {{"书法", 100, 0}, {"物理", 100, 0}};
    exam.Classes.resize(1);

    Make(TPickerKind::Unit);
    // The grade comes from the exam name 高一期中考试. Neither exam subject changes the selection here,
    // so the box stays on its first entry, 语文, among 21.
    Picker->Preselect(&exam);
    EXPECT_EQ(Box("selGrade")->currentText(), "高一");
    EXPECT_EQ(Box("selSubject")->currentText(), "语文");
    EXPECT_EQ(Box("selSubject")->count(), 21);
    // The statistics page's subject: one that names a picker subject is followed, another is not.
    Picker->FollowExamSubject("物理(选考)");
    EXPECT_EQ(Box("selSubject")->currentText(), "物理");
    Picker->FollowExamSubject("书法");
    EXPECT_EQ(Box("selSubject")->currentText(), "物理");

    // The term kind appends the exam's unknown subjects with the value 0; they list no test.
    exam.Name = "初三化学期末";
    // The new term picker appends 书法, which the 21 entries lack, while 物理 is already there, giving
    // 22.
    Make(TPickerKind::Term);
    Picker->Preselect(&exam);
    EXPECT_EQ(Items(Box("selSubject")).last(), "书法");
    EXPECT_EQ(Box("selSubject")->itemData(Box("selSubject")->count() - 1).toInt(), 0);
    EXPECT_EQ(Box("selSubject")->count(), 22);
    // The name 初三化学期末 supplies both grade and subject, and the first test for them is chosen.
    EXPECT_EQ(Box("selGrade")->currentText(), "初三");
    EXPECT_EQ(Box("selSubject")->currentText(), "化学");
    EXPECT_EQ(Box("selTest")->currentText(), "初中化学教学");
    // 书法 carries value 0 and has no tests, so the test box and trees stay empty.
    Choose("selSubject", "书法");
    EXPECT_EQ(Box("selTest")->count(), 0);
    EXPECT_EQ(Tree("lstKPoint")->topLevelItemCount(), 0);

    // A blank name chooses nothing in the unit kind.
    exam.Name = "  ";
    Make(TPickerKind::Unit);
    Picker->Preselect(&exam);
    // The grade box stays on its first entry.
    EXPECT_EQ(Box("selGrade")->currentText(), "高三");
}

} // namespace
