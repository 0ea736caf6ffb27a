/*
 * Checks the point picker's helpers and its database reads. The helpers build a tree of points
 * from (id, parent, text) rows, number entries, add rows to the point grid with duplicate checks,
 * delete and load rows, and find catalogue names inside a text. With the database fixture it also
 * reads tests and point trees from the point database. Node texts carry a sibling number per
 * level. Texts prefixes one '>' per depth, so each expected list shows order and nesting together.
 */
#include "reports/test_point_picker.h"
#include "reports_fixture.h"

using namespace fw;
using namespace fw::test;

namespace {

// 1 A (children 3 C (child 5 E), 2 B), 4 D at the top; rows in sibling order.
TPointTree SampleTree()
{
    // Children of 1 appear as 3 then 2, and C is numbered 1 and B 2, so sibling order follows row
    // order, not id.
    return BuildPointTree({{1, 0, "A"}, {4, 0, "D"}, {3, 1, "C"}, {2, 1, "B"}, {5, 3, "E"}});
}

QStringList Texts(const TPointTree &tree)
{
    QStringList texts;
    // Nodes is the flattened tree in depth-first order.
    for (const TPointNode &n : tree.Nodes)
        texts << QString(n.Depth, QLatin1Char('>')) + n.Text();
    return texts;
}

TEST(PointTreeTest, NodesFollowSiblingOrderDepthFirst)
{
    EXPECT_EQ(Texts(SampleTree()), (QStringList{"1.A", ">1.C", ">>1.E", ">2.B", "2.D"}));
}

TEST(PointTreeTest, LoopsAndOrphansAreLeftOut)
{
    // 7 and 8 are each other's parent; 9 hangs under the missing 99; 10 under the orphan 9.
    const TPointTree tree = BuildPointTree({{1, 0, "A"}, {7, 8, "loop"}, {8, 7, "loop"}, {9, 99, "orphan"},
                                            {10, 9, "under orphan"}, {2, 1, "B"}, {11, 11, "self"}});
    // Only rows reachable from a top-level row (parent 0) are kept. The loop pair, the
    // self-parented row, the row under a missing parent and that row's child are all dropped.
    EXPECT_EQ(Texts(tree), (QStringList{"1.A", ">1.B"}));
}

TEST(PointTreeTest, EntryTextsByShowIndex)
{
    // Node 2 under node 3 under top-level node 1, and top-level node 4.
    const TPointTree tree = BuildPointTree({{1, 0, "a"}, {2, 0, "b"}, {3, 0, "c"}, {4, 0, "摘要"}, {11, 1, "x"},
                                            {12, 1, "y"}, {13, 1, "z"}, {21, 13, "w"}, {22, 13, "摘要"}});
    int deep = -1, top = -1;
    for (int i = 0; i < int(tree.Nodes.size()); ++i) {
        if (tree.Nodes[i].Id == 22)
            deep = i;
        if (tree.Nodes[i].Id == 4)
            top = i;
    }
    ASSERT_GE(deep, 0);
    ASSERT_GE(top, 0);
    // The numbered form joins the sibling numbers with '-' and indents two spaces per depth: depth
    // 2 gives four spaces. A top-level entry has no indent, and the plain form is the text alone.
    EXPECT_EQ(PointEntryText(tree, deep, true), "    1-3-2.摘要");
    EXPECT_EQ(PointEntryText(tree, deep, false), "摘要");
    EXPECT_EQ(PointEntryText(tree, top, true), "4.摘要");
    EXPECT_EQ(PointEntryText(tree, top, false), "摘要");
}

// When an existing row matches, AddPointToGrid adds nothing and moves Current to that row. A row
// matches when it equals the node text or when its part after the first '.' equals it. A new row
// is inserted after Current and becomes current.
TEST(PointListTest, DuplicateCheck)
{
    const TPointTree tree = BuildPointTree({{1, 0, "甲"}, {2, 1, "1.5倍"}});
    struct {
        QStringList Rows;
        int Node;
        bool Added;
        int Current;
    } cases[] = {
        {{"1.甲"}, 0, false, 0},                 // numbered form
        {{"x", "甲"}, 0, false, 1},              // plain form
        {{"x", "  1-1.1.5倍"}, 1, false, 1},     // numbered, summary with a dot
        {{"1.5倍"}, 1, true, 1},                 // plain with a dot: compared by "5倍", added again
        {{"手写.甲"}, 0, false, 0},              // a row typed by hand
        {{"甲 "}, 0, true, 1},                   // exact comparison
    };
    for (const auto &c : cases) {
        TPointList list;
        list.Rows = c.Rows;
        list.Current = 0;
        // The last argument picks the numbered (true) or plain (false) text for a new row.
        EXPECT_EQ(AddPointToGrid(list, tree, c.Node, false), c.Added) << c.Rows.join('|').toStdString();
        EXPECT_EQ(list.Current, c.Current) << c.Rows.join('|').toStdString();
        EXPECT_EQ(list.Rows.size(), c.Rows.size() + (c.Added ? 1 : 0));
    }
}

TEST(PointListTest, InsertsAfterTheCurrentRowOrIntoTheBlankRow)
{
    const TPointTree tree = SampleTree();
    TPointList list;
    ASSERT_TRUE(list.IsEmpty());
    // Node indexes follow depth-first order: 0 is A, 2 is E and 4 is D. The first add fills the
    // blank row, and later adds go after Current.
    ASSERT_TRUE(AddPointToGrid(list, tree, 0, true));
    EXPECT_EQ(list.Rows, QStringList{"1.A"});
    ASSERT_TRUE(AddPointToGrid(list, tree, 4, true));
    EXPECT_EQ(list.Rows, (QStringList{"1.A", "2.D"}));
    list.Current = 0;
    ASSERT_TRUE(AddPointToGrid(list, tree, 2, true));
    EXPECT_EQ(list.Rows, (QStringList{"1.A", "    1-1-1.E", "2.D"}));
    // E was inserted at Current + 1, and Current moved onto it.
    EXPECT_EQ(list.Current, 1);
    // A blank row among filled rows is not an empty list.
    TPointList gap;
    gap.Rows = QStringList{"", "x"};
    // The new row goes after Current 0, so the blank row stays at the top.
    ASSERT_TRUE(AddPointToGrid(gap, tree, 0, false));
    EXPECT_EQ(gap.Rows, (QStringList{"", "A", "x"}));
}

TEST(PointListTest, DeleteLoadAllAndClear)
{
    TPointList list;
    list.Rows = QStringList{"a", "b", "c"};
    list.Current = 2;
    // Deleting the last row moves Current up to the new last row.
    DeleteGridRow(list);
    EXPECT_EQ(list.Rows, (QStringList{"a", "b"}));
    EXPECT_EQ(list.Current, 1);
    list.Current = 0;
    DeleteGridRow(list);
    DeleteGridRow(list);
    // Deleting the only row leaves one blank row, and that counts as empty.
    EXPECT_EQ(list.Rows, QStringList{""});
    EXPECT_TRUE(list.IsEmpty());

    LoadAllPoints(list, SampleTree(), true);
    // LoadAllPoints replaces all rows with every node in numbered form and leaves Current on the
    // last row.
    EXPECT_EQ(list.Rows, (QStringList{"1.A", "  1-1.C", "    1-1-1.E", "  1-2.B", "2.D"}));
    EXPECT_EQ(list.Current, 4);
    // An empty tree and ClearPointGrid both leave a single blank row.
    LoadAllPoints(list, TPointTree(), true);
    EXPECT_EQ(list.Rows, QStringList{""});
    list.Rows = QStringList{"x", "y"};
    ClearPointGrid(list);
    EXPECT_EQ(list.Rows, QStringList{""});
}

TEST(PointPickerTest, FirstContainedEntry)
{
    const TCatalogue grades{{12, "高三"}, {10, "高一"}, {9, "初三"}};
    // FirstContainedIn returns the index of the first catalogue entry whose name occurs in the
    // text, or -1 when none does.
    EXPECT_EQ(FirstContainedIn(grades, "高一期中考试"), 1);
    EXPECT_EQ(FirstContainedIn(grades, "高一高三联考"), 0);   // list order wins
    EXPECT_EQ(FirstContainedIn(grades, "期中考试"), -1);
    EXPECT_EQ(FirstContainedIn(grades, "  "), -1);
}

class PointQueryTest : public ReportsTest {};

TEST_F(PointQueryTest, TestsAndTreesFromTheDatabase)
{
    const TCatalogue tests = ReadTests(*TestPoint, 9, 5);   // 初三 化学
    ASSERT_GE(tests.size(), 2u);
    EXPECT_EQ(tests[0].Name, "初中化学教学");
    EXPECT_EQ(tests[1].Name, "第一单元 走进化学世界");
    // The same subject in grade 1 has no tests.
    EXPECT_TRUE(ReadTests(*TestPoint, 1, 5).empty());

    // Equal (and NULL) OrderIndex values keep id order; a loop row stays out.
    ASSERT_TRUE(TestPoint->ExecSQLList(
        {"delete from KPoint where TestID=3", "delete from TPoint where TestID=3", "delete from SPoint where TestID=3",
         "insert into KPoint(KPointID,ParentID,TestID,Summary,OrderIndex) values(800901,0,3,'b',1)",
         "insert into KPoint(KPointID,ParentID,TestID,Summary,OrderIndex) values(800900,0,3,'a',1)",
         "insert into KPoint(KPointID,ParentID,TestID,Summary,OrderIndex) values(800905,800900,3,'n',NULL)",
         "insert into KPoint(KPointID,ParentID,TestID,Summary,OrderIndex) values(800904,800900,3,'m',NULL)",
         "insert into KPoint(KPointID,ParentID,TestID,Summary,OrderIndex) values(800906,800907,3,'loop',1)",
         "insert into KPoint(KPointID,ParentID,TestID,Summary,OrderIndex) values(800907,800906,3,'loop',1)"}));
    // a and b share OrderIndex 1, so id order puts a (800900) first. m and n both have NULL and
    // likewise follow id order. The two rows that parent each other are dropped.
    EXPECT_EQ(Texts(LoadPointTree(*TestPoint, TPointKind::Knowledge, 3)),
              (QStringList{"1.a", ">1.m", ">2.n", "2.b"}));
    // The rows for test 3 were deleted above, so its skill tree is empty. The counts for test 4
    // come from the fixture's point data.
    EXPECT_TRUE(LoadPointTree(*TestPoint, TPointKind::Skill, 3).Empty());
    EXPECT_EQ(LoadPointTree(*TestPoint, TPointKind::Skill, 4).Nodes.size(), 6u);
    EXPECT_EQ(LoadPointTree(*TestPoint, TPointKind::Method, 4).Nodes.size(), 3u);
}

} // namespace
