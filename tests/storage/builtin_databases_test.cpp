/*
 * Checks the two databases the program builds in: Misc, whose nine web pages must match the source
 * files byte for byte, and TestPoint, with its grades, subjects, tests and three point tables. It
 * also drives the TSV catalogue loader over small hand-written folders, checking both what it
 * loads and the file:line messages it gives for each kind of bad input, and walks the shipped
 * point trees to check their counts and depth-first shape. The databases are opened at paths from
 * the StorageTest fixture with the test key.
 */
#include "storage/misc_db.h"
#include "storage/test_point_db.h"
#include "storage_fixture.h"

#include <QDir>

#include <algorithm>
#include <map>
#include <set>

using namespace fw;
using namespace fw::test;

namespace {

class BuiltInDatabasesTest : public StorageTest {};

// Collects the first column of every row as text; a null table gives an empty list.
QStringList Column(TSqliteDataBase &db, const QString &sql)
{
    QStringList values;
    auto t = db.GetTable(sql);
    if (t)
        for (t->MoveFirst(); !t->Eof(); t->Next())
            values << t->FieldAsString(0);
    return values;
}

} // namespace

TEST_F(BuiltInDatabasesTest, MiscHoldsTheNinePagesByteForByte)
{
    auto db = TDBMisc::OpenOrCreate(Path(QStringLiteral("Data/Database/Misc.db")), kTestKey);
    // The version reads as the name, the main version, a dot and the sub version concatenated.
    EXPECT_EQ(db->GetString(QStringLiteral("select Name||MainVersion||'.'||SubVersion from DBVersion")), QStringLiteral("Misc6.0"));
    auto rows = db->GetTable(QStringLiteral("select TemplateName, Filename, Content, date(CreateDate) from WebPage order by WebPageID"));
    ASSERT_EQ(rows->Count(), 9);
    // Listed in WebPageID order, each with its file name and the creation day its row must show.
    const char *expected[][2] = {{"Default.htm", "2016-11-02"}, {"Login.htm", "2020-04-05"},   {"Register.htm", "2020-04-06"},
                                 {"UserInfo.htm", "2020-04-05"}, {"TestList.htm", "2016-11-02"}, {"RawData.htm", "2016-11-02"},
                                 {"DynData.htm", "2019-11-25"},  {"Help.htm", "2019-03-02"},     {"About.htm", "2016-11-02"}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e[0]);
        EXPECT_EQ(rows->FieldAsString(0), QStringLiteral("Default"));
        EXPECT_EQ(rows->FieldAsString(1), QString::fromLatin1(e[0]));
        // The reference is the page file under the source tree's resources/web/pages; an empty
        // read fails here before the comparison.
        const QByteArray source = Bytes(QStringLiteral(FW_SOURCE_DIR "/resources/web/pages/") + QString::fromLatin1(e[0]));
        ASSERT_FALSE(source.isEmpty());
        // Compared as UTF-8 bytes, so any change of encoding, line endings or whitespace in the
        // stored page fails.
        EXPECT_EQ(rows->FieldAsString(2).toUtf8(), source);
        EXPECT_EQ(rows->FieldAsString(3), QString::fromLatin1(e[1]));
        // The cursor is advanced by hand because the expected array follows the same WebPageID
        // order.
        rows->Next();
    }
}

TEST_F(BuiltInDatabasesTest, TestPointHasTheGradesSubjectsAndTestsPerGradeAndSubject)
{
    auto db = TDBTestPoint::OpenOrCreate(Path(QStringLiteral("Data/Database/TestPoint.db")), kTestKey);
    EXPECT_EQ(db->GetString(QStringLiteral("select Name||MainVersion||'.'||SubVersion from DBVersion")),
              QStringLiteral("TestPoint3.0"));
    EXPECT_EQ(Column(*db, QStringLiteral("select Name from Grade order by GradeID")).join(QLatin1Char(' ')),
              QStringLiteral("一年级 二年级 三年级 四年级 五年级 六年级 初一 初二 初三 高一 高二 高三"));
    EXPECT_EQ(Column(*db, QStringLiteral("select Name from Subject order by SubjectID")).join(QLatin1Char(' ')),
              QStringLiteral("语文 数学 英语 物理 化学 历史 政治 地理 生物 体育 音乐 美术 科学 劳技 实验操作 听力 思想品德 "
                             "信息技术 生命生态 艺术 社会"));

    // Tests per grade (初一..高三) and subject (语文..生物).
    const int expected[6][9] = {{1, 10, 1, 0, 0, 14, 11, 8, 3}, {4, 10, 1, 13, 0, 9, 12, 6, 8}, {0, 9, 1, 7, 13, 2, 6, 0, 0},
                                {1, 3, 1, 4, 8, 9, 9, 5, 5},    {0, 1, 0, 3, 5, 8, 8, 5, 5},    {1, 1, 1, 6, 7, 4, 13, 1, 1}};
    // Zero-filled, so grade and subject pairs without tests compare as 0; GradeID 7 to 12 maps to
    // rows 0 to 5 and SubjectID 1 to 9 to columns 0 to 8, so grade 9 and subject 5 land in
    // pivot[2][4], which is expected to be 13.
    int pivot[6][9] = {};
    auto counts = db->GetTable(QStringLiteral("select GradeID, SubjectID, count(*) from Test group by GradeID, SubjectID"));
    for (counts->MoveFirst(); !counts->Eof(); counts->Next()) {
        const auto grade = counts->FieldAsInteger(0), subject = counts->FieldAsInteger(1);
        // Any group outside those ranges stops the test rather than writing outside the array.
        ASSERT_TRUE(grade >= 7 && grade <= 12 && subject >= 1 && subject <= 9) << grade << " " << subject;
        pivot[grade - 7][subject - 1] = static_cast<int>(counts->FieldAsInteger(2));
    }
    for (int g = 0; g < 6; ++g)
        for (int s = 0; s < 9; ++s)
            EXPECT_EQ(pivot[g][s], expected[g][s]) << "grade " << g + 7 << " subject " << s + 1;
    // The grid's rows add up to 48, 63, 38, 45, 35 and 35, which is 264, so the total also shows
    // that no test lies outside the grid.
    EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from Test")), 264);

    // A single uniquely named test pins its grade, subject and order.
    EXPECT_EQ(db->GetString(QStringLiteral("select GradeID||','||SubjectID||','||OrderIndex from Test where Name=?"),
                            {QStringLiteral("第一单元 走进化学世界")}),
              QStringLiteral("9,5,2"));
    const QStringList first = Column(*db, QStringLiteral("select TestID||' '||Name||' '||SubjectID||' '||GradeID||' '||OrderIndex "
                                                          "from Test where TestID<=11 order by TestID"));
    EXPECT_EQ(first.value(0), QStringLiteral("1 2011年全国新课标高考化学考试 5 12 1"));
    EXPECT_EQ(first.value(2), QStringLiteral("3 初中化学教学 5 9 1"));
    EXPECT_EQ(first.value(10), QStringLiteral("11 2011年全国新课标高考生物考试 9 12 1"));
    EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from Test where Name='知识点'")), 7);
    // No test carries a keyword.
    EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from Test where KeyWord is not null")), 0);
}

TEST_F(BuiltInDatabasesTest, TestPointRowsKeepTheirIdsAndEmptyNotes)
{
    // A different file from the earlier tests, so this database is created afresh.
    auto db = TDBTestPoint::OpenOrCreate(Path(QStringLiteral("TestPoint.db")), kTestKey);
    const struct {
        const char *table;
        int id, parent, test;
        const char *summary;
        int order;
    } telling[] = {
        {"KPoint", 1, 0, 1, "化学科学特点和化学研究基本方法", 1},
        {"KPoint", 2, 1, 1, "了解化学的主要特点是在原子、分子水平上认识物质。了解化学可以识别、改变和创造分子。", 1},
        {"KPoint", 7, 0, 1, "化学基本概念和基本理论", 2},
        {"KPoint", 8, 7, 1, "物质的组成、性质和分类", 1},
        {"TPoint", 1, 0, 4, "识记", 1},
        {"TPoint", 7, 0, 5, "空间想像能力", 1},
        {"TPoint", 8, 7, 5, "能根据条件作出正确的图形，根据图形想像出直观形象；", 1},
        {"SPoint", 1, 0, 4, "阅读与鉴赏", 1},
        {"SPoint", 2, 0, 4, "表达与交流", 2},
    };
    for (const auto &t : telling) {
        SCOPED_TRACE(t.table + std::to_string(t.id));
        // The table name fills both %1 slots, so "KPoint" yields "from KPoint where KPointID=?".
        auto row = db->GetTable(QStringLiteral("select ParentID, TestID, Summary, OrderIndex from %1 where %1ID=?")
                                    .arg(QLatin1String(t.table)),
                                {t.id});
        ASSERT_EQ(row->Count(), 1);
        EXPECT_EQ(row->FieldAsInteger(0), t.parent);
        EXPECT_EQ(row->FieldAsInteger(1), t.test);
        EXPECT_EQ(row->FieldAsString(2), QString::fromUtf8(t.summary));
        EXPECT_EQ(row->FieldAsInteger(3), t.order);
    }
    for (const char *table : {"KPoint", "SPoint", "TPoint"}) {
        SCOPED_TRACE(table);
        const QString name = QLatin1String(table);
        EXPECT_GT(db->GetInt64(QStringLiteral("select count(*) from %1").arg(name)), 0);
        // Note has to be exactly the empty string: both null notes and non-empty notes are counted
        // as misses.
        EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from %1 where Note is null or Note<>''").arg(name)), 0);
        EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from %1 where ParentID is null").arg(name)), 0);
        // Every non-root row's parent has to exist in the same table and belong to the same test.
        EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from %1 p where ParentID<>0 and not exists "
                                              "(select 1 from %1 q where q.%1ID=p.ParentID and q.TestID=p.TestID)")
                                   .arg(name)),
                  0);
    }

    // Clearing empties the data tables but keeps the single DBVersion row.
    ASSERT_TRUE(db->ClearTables());
    EXPECT_EQ(db->GetInt64(QStringLiteral("select count(*) from Test")), 0);
    EXPECT_EQ(db->GetString(QStringLiteral("select group_concat(Name||MainVersion) from DBVersion")), QStringLiteral("TestPoint3"));
}

TEST_F(BuiltInDatabasesTest, CatalogueLoaderTakesExplicitIdsAndNamesTheBadLine)
{
    const QString folder = Path(QStringLiteral("catalogue"));
    const auto write = [&](const QString &file, const QString &body) { WriteFile(folder + QLatin1Char('/') + file, body.toUtf8()); };
    const QString header = QStringLiteral("ID\tParentID\tTestID\tSummary\tOrderIndex\n");
    const auto writeGood = [&] {
        QDir().mkpath(folder);
        write(QStringLiteral("grade.tsv"), QStringLiteral("GradeID\tName\n3\t三年级\n"));
        // This file uses CRLF line endings while the others use LF, so the loader is checked on
        // both.
        write(QStringLiteral("subject.tsv"), QStringLiteral("SubjectID\tName\r\n2\t数学\r\n"));
        // A name with a space and quotes has to come through verbatim, as checked below.
        write(QStringLiteral("test.tsv"), QStringLiteral("TestID\tName\tSubjectID\tGradeID\tOrderIndex\n40\t单元 \"一\"\t2\t3\t1\n"));
        // The child (id 20) comes before its parent (id 10); the loader still accepts it and keeps
        // both explicit ids, which gives "10:0,20:10".
        write(QStringLiteral("kpoint.tsv"), header + QStringLiteral("20\t10\t40\t子\t1\n10\t0\t40\t根\t1\n"));
        // A header with no rows is a valid, empty table.
        write(QStringLiteral("spoint.tsv"), header);
        write(QStringLiteral("tpoint.tsv"), header + QStringLiteral("5\t0\t40\t技能\t1\n"));
    };
    writeGood();
    TTestPointCatalogue catalogue;
    QString error;
    ASSERT_TRUE(LoadTestPointCatalogue(folder, catalogue, error)) << error.toStdString();
    // Six rows: one grade, one subject, one test, two knowledge points and one skill point.
    EXPECT_EQ(catalogue.RowCount(), 6u);
    TDBTestPoint db(Path(QStringLiteral("small.db")), kTestKey);
    ASSERT_TRUE(db.CreateDatabase(catalogue));
    EXPECT_EQ(db.GetString(QStringLiteral("select group_concat(KPointID||':'||ParentID) from (select * from KPoint order by KPointID)")),
              QStringLiteral("10:0,20:10"));
    EXPECT_EQ(db.GetString(QStringLiteral("select Name from Test where TestID=40")), QStringLiteral("单元 \"一\""));
    EXPECT_EQ(db.GetInt64(QStringLiteral("select GradeID from Grade")), 3);

    const struct {
        QString file, body, error;
    } bad[] = {
        {QStringLiteral("kpoint.tsv"), QStringLiteral("ID\tSummary\n"), QStringLiteral("kpoint.tsv:1: the header")},
        {QStringLiteral("kpoint.tsv"), header + QStringLiteral("1\t0\t40\t根\t1\n1\t0\t40\t又\t2\n"), QStringLiteral("kpoint.tsv:3: the id 1 appears twice")},
        {QStringLiteral("kpoint.tsv"), header + QStringLiteral("1\t9\t40\t子\t1\n"), QStringLiteral("kpoint.tsv:2: the parent 9 is not a point of test 40")},
        {QStringLiteral("kpoint.tsv"), header + QStringLiteral("1\t0\t41\t根\t1\n"), QStringLiteral("kpoint.tsv:2: no test 41")},
        {QStringLiteral("tpoint.tsv"), header + QStringLiteral("1\t0\t40\t根\n"), QStringLiteral("tpoint.tsv:2: 4 fields instead of 5")},
        {QStringLiteral("spoint.tsv"), header + QStringLiteral("x\t0\t40\t根\t1\n"), QStringLiteral("spoint.tsv:2: \"x\" is not a number from 1 up")},
        {QStringLiteral("spoint.tsv"), header + QStringLiteral("1\t0\t40\t \t1\n"), QStringLiteral("spoint.tsv:2: empty text")},
        {QStringLiteral("test.tsv"), QStringLiteral("TestID\tName\tSubjectID\tGradeID\tOrderIndex\n40\tA\t2\t4\t1\n"), QStringLiteral("test.tsv:2: no grade 4")},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.error.toStdString());
        writeGood();
        write(b.file, b.body);
        EXPECT_FALSE(LoadTestPointCatalogue(folder, catalogue, error));
        EXPECT_TRUE(error.startsWith(b.error)) << error.toStdString();
    }
    // A missing file is reported without a line number.
    QFile::remove(folder + QStringLiteral("/grade.tsv"));
    EXPECT_FALSE(LoadTestPointCatalogue(folder, catalogue, error));
    EXPECT_EQ(error, QStringLiteral("grade.tsv: cannot be read"));
}

// The built-in point trees as the program ships them: ids in file order, each test's rows together,
// depth-first with parents before children, sibling order counted from 1, clean distinct texts.
TEST_F(BuiltInDatabasesTest, BuiltInPointTreesHaveTheirFiguresAndShape)
{
    TTestPointCatalogue catalogue;
    QString error;
    ASSERT_TRUE(LoadTestPointCatalogue(BuiltInTestPointFolder(), catalogue, error)) << error.toStdString();
    // Maps each test id to its subject's name; the size check below fails if some test names a
    // subject that is not in the catalogue.
    std::map<int, QString> subjectOfTest;
    for (const TTestRow &test : catalogue.Tests)
        for (const TNamedRow &subject : catalogue.Subjects)
            if (subject.Id == test.SubjectId)
                subjectOfTest[test.Id] = subject.Name;
    ASSERT_EQ(subjectOfTest.size(), catalogue.Tests.size());
    // The tests that the skill and thinking-method tables have to cover exactly.
    const std::set<int> wholeExamsAndCourse = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11};

    const struct {
        const char *table;
        const std::vector<TPointRow> &rows;
        size_t rowCount, topLevel, testsCovered;
        int maxDepth;
        int longest;                     // exact longest summary, 0: only the 119 limit
        std::vector<int> leadingTests;   // the tests whose rows come first, in this order
    } tables[] = {
        {"KPoint", catalogue.KPoints, 3188, 1589, 260, 4, 119, {1}},
        {"SPoint", catalogue.SPoints, 43, 43, 10, 1, 0, {4}},
        {"TPoint", catalogue.TPoints, 117, 45, 10, 3, 0, {4, 5}},
    };
    for (const auto &t : tables) {
        SCOPED_TRACE(t.table);
        ASSERT_FALSE(t.rows.empty());
        // The loop rebuilds each tree from the flat rows: path is the branch from the current root
        // to the last row.
        std::vector<const TPointRow *> path;              // the open branch, root first
        std::map<int, QStringList> children;       // parent id -> sibling texts so far (per test for roots)
        std::set<int> finishedTests;
        std::vector<int> testOrder;
        int deepest = 0;
        qsizetype longest = 0;
        size_t topLevel = 0;
        for (size_t i = 0; i < t.rows.size(); ++i) {
            const TPointRow &row = t.rows[i];
            SCOPED_TRACE(row.Id);
            // Ids run 1, 2, 3 … in file order.
            ASSERT_EQ(row.Id, static_cast<int>(i) + 1);
            // A change of TestId starts that test's block; finding the test already finished means
            // its rows are split. The branch and the root sibling list are reset because roots are
            // numbered per test.
            if (testOrder.empty() || testOrder.back() != row.TestId) {
                ASSERT_TRUE(finishedTests.insert(row.TestId).second) << "the rows of test " << row.TestId << " are split";
                testOrder.push_back(row.TestId);
                path.clear();
                children.erase(0);
            }
            // Branches are closed until the row's parent is on top; a root has to empty the path
            // and a child has to find its parent. With the path at ids 1 and 2, a row whose parent
            // is 1 pops 2 and ends at depth 2.
            while (!path.empty() && path.back()->Id != row.ParentId)
                path.pop_back();
            ASSERT_TRUE(row.ParentId == 0 ? path.empty() : !path.empty()) << "parent " << row.ParentId << " is not on the open branch";
            path.push_back(&row);
            deepest = std::max(deepest, static_cast<int>(path.size()));
            EXPECT_LE(static_cast<int>(path.size()), t.maxDepth);
            topLevel += row.ParentId == 0;

            // Children of a non-root parent share one list, keyed by the parent's id, which is
            // unique within the table.
            auto &siblings = children[row.ParentId];
            // The third child of a parent must have OrderIndex 3; a sibling text may not repeat.
            EXPECT_EQ(row.OrderIndex, static_cast<int>(siblings.size()) + 1);
            EXPECT_FALSE(siblings.contains(row.Summary)) << row.Summary.toStdString();
            siblings.push_back(row.Summary);
            EXPECT_EQ(row.Summary, row.Summary.trimmed());
            EXPECT_FALSE(row.Summary.contains(QLatin1Char('\t')) || row.Summary.contains(QLatin1Char('\n')) ||
                         row.Summary.contains(QLatin1Char('\r')));
            EXPECT_LE(row.Summary.size(), 119) << row.Summary.toStdString();
            longest = std::max(longest, row.Summary.size());
        }
        EXPECT_EQ(t.rows.size(), t.rowCount);
        EXPECT_EQ(topLevel, t.topLevel);
        EXPECT_EQ(finishedTests.size(), t.testsCovered);
        EXPECT_EQ(deepest, t.maxDepth);
        // A zero skips the exact check and leaves only the 119-character limit.
        if (t.longest) {
            EXPECT_EQ(longest, t.longest);
        }
        // Only the first tests in block order are compared, as many as leadingTests lists.
        EXPECT_EQ(std::vector<int>(testOrder.begin(), testOrder.begin() + static_cast<long>(t.leadingTests.size())), t.leadingTests);
        // Only KPoint reaches depth 4, so this separates the skill and thinking-method tables from
        // the knowledge points.
        if (t.maxDepth < 4) {
            // Skills and thinking methods belong to the whole exams and the one whole course.
            EXPECT_EQ(finishedTests, wholeExamsAndCourse);
        } else {
            // The tests without knowledge points are 历史 and 政治 lessons.
            EXPECT_EQ(subjectOfTest.size() - finishedTests.size(), 4u);
            // The tests with no knowledge point are each expected to be a 历史 or 政治 test.
            for (const auto &[test, subject] : subjectOfTest) {
                if (!finishedTests.count(test)) {
                    EXPECT_TRUE(subject == QStringLiteral("历史") || subject == QStringLiteral("政治")) << test;
                }
            }
        }
    }
    // Test 4's skill points end at the sixth row and test 5's begin at the seventh, matching
    // TPoint id 7 being a root of test 5 in the earlier check.
    ASSERT_GE(catalogue.TPoints.size(), 7u);
    EXPECT_EQ(catalogue.TPoints[5].TestId, 4);
    EXPECT_EQ(catalogue.TPoints[6].TestId, 5);
}
