/*
 * Checks the archive helpers that page the test list, pick the default date range, build filter
 * queries with bound values, format list lines and filter lists, and propose a start year for
 * saving. The fixture inserts Test rows with plain SQL and reads back the Name column of whatever
 * query a helper builds. Each case therefore checks both the query's selection and its order. Rows
 * from AddTest share fixed scores and a single-subject subject string; only name, start year,
 * grade, classes, class count, subject id and date vary.
 */
#include "reports/test_archive.h"
#include "reports_fixture.h"

using namespace fw;
using namespace fw::test;

namespace {

class TestArchiveTest : public ReportsTest {
protected:
    // A Test row written directly: name, start year, grade, classes, class count, subject id, date.
    void AddTest(const QString &name, int startYear, int grade, const QString &classes, int classCount, int subjectId,
                 const QDate &date)
    {
        // StudentCount is written as the string '1', and the date goes in through DateParam and
        // kStoredDateSQL so it is stored the way the archive stores it. A failed ASSERT here
        // returns only from this helper, so the calling test goes on.
        ASSERT_TRUE(TestData->ExecSQL(
            QStringLiteral("Insert Into Test(Name,StartYear,GradeID,ClassNames,ClassCount,StudentCount,SubjectID,"
                           "Subjects,SubjectCount,TotalScore,LowRatio,PassRatio,ExcellentRatio,TestDate) "
                           "values(?,?,?,?,?,'1',?,'语文=150',1,150,0.2,0.6,0.8,") + kStoredDateSQL + QStringLiteral(")"),
            {name, startYear, grade, classes, classCount, subjectId, DateParam(date)}));
    }
    // Runs the query with its own bound parameters and returns the Name column in row order. If
    // the query fails, it records a failure that shows the SQL and returns an empty list.
    QStringList Names(const TListQuery &q)
    {
        QStringList names;
        auto t = TestData->GetTable(q.Sql, q.Params);
        EXPECT_TRUE(t) << q.Sql.toStdString();
        if (t)
            for (t->MoveFirst(); !t->Eof(); t->Next())
                names << t->FieldAsString(t->FieldIndex(QStringLiteral("Name")));
        return names;
    }
};

// Pages hold 30 rows, and First and Last are 0-based inclusive row indexes: 61 rows give 0..29,
// 30..59 and 60..60. The four navigation flags are first, previous, next and last.
TEST_F(TestArchiveTest, SixtyOneTestsPageAsThirtyThirtyAndOne)
{
    EXPECT_EQ(PageCountOf(61), 3);
    const struct {
        int page, first, last;
        TNavState nav;
    } pages[] = {
        {1, 0, 29, {false, false, true, true}},
        {2, 30, 59, {true, true, true, true}},
        {3, 60, 60, {true, true, false, false}},
        {7, 60, 60, {true, true, false, false}},   // clamped to the last page
        {0, 0, 29, {false, false, true, true}},
    };
    for (const auto &p : pages) {
        // PageRows clamps the asked page into 1..page count: page 7 becomes 3 and page 0 becomes
        // 1.
        const TPageRows rows = PageRows(p.page, 61);
        EXPECT_EQ(rows.First, p.first) << p.page;
        EXPECT_EQ(rows.Last, p.last) << p.page;
        // NavState gets the clamped rows.Page, not the asked page, which is why page 7 shows the
        // last page's flags.
        EXPECT_EQ(NavState(rows.Page, 3), p.nav) << p.page;
    }
    EXPECT_EQ(TotalText(61), QStringLiteral("共 61 条"));
    EXPECT_EQ(PageText(3), QStringLiteral("第3页"));
    EXPECT_EQ(PageCountOf(30), 1);
    // With one page every flag is off, which equals a default TNavState.
    EXPECT_EQ(NavState(1, 1), TNavState());
    // An empty list: no page, no row, nothing to navigate.
    EXPECT_EQ(PageCountOf(0), 0);
    // With no rows Last is -1, so the range First..Last is empty.
    EXPECT_EQ(PageRows(1, 0).Last, -1);
    EXPECT_EQ(TotalText(0), QStringLiteral("共 0 条"));
}

// With no tests the range ends today. Otherwise it ends at the newest test's date. It starts three
// years before the end, or at the oldest test when the second argument is true.
TEST_F(TestArchiveTest, DateRangeFollowsTheNewestAndOldestTests)
{
    const QDate today(2026, 5, 4);
    TDateRange r = DefaultDateRange(*TestData, false, today);
    EXPECT_EQ(r.End, today);
    EXPECT_EQ(r.Start, QDate(2023, 5, 4));
    EXPECT_TRUE(Names(DefaultListQuery(r)).isEmpty());

    AddTest(QStringLiteral("旧"), 2010, 1, QStringLiteral("1班"), 1, 1, QDate(2012, 3, 1));
    AddTest(QStringLiteral("中"), 2018, 8, QStringLiteral("1班,2班"), 2, 0, QDate(2019, 2, 28));
    // Two tests on the same date check the tie order.
    AddTest(QStringLiteral("新"), 2018, 9, QStringLiteral("2班"), 1, 2, QDate(2020, 2, 29));
    AddTest(QStringLiteral("新2"), 2018, 9, QStringLiteral("2班"), 1, 2, QDate(2020, 2, 29));
    r = DefaultDateRange(*TestData, false, today);
    EXPECT_EQ(r.End, QDate(2020, 2, 29));
    // Three years back from a 29 February falls on 28 February, as QDate::addYears clamps to the
    // month's last day.
    EXPECT_EQ(r.Start, QDate(2017, 2, 28));
    // A test dated on the end date is listed; same dates: higher TestID first.
    EXPECT_EQ(Names(DefaultListQuery(r)), (QStringList{"新2", "新", "中"}));
    r = DefaultDateRange(*TestData, true, today);
    EXPECT_EQ(r.Start, QDate(2012, 3, 1));
    EXPECT_EQ(Names(DefaultListQuery(r)), (QStringList{"新2", "新", "中", "旧"}));
    // AllTestsQuery ignores any date range.
    EXPECT_EQ(Names(AllTestsQuery()), (QStringList{"新2", "新", "中", "旧"}));
}

// Each filter holds a start-year text, an optional grade id, a class text, an optional subject id
// and a date range. The start-year text ends in 届, and "00届" selects start year 0. Both ends of
// the range are inclusive.
TEST_F(TestArchiveTest, FiltersSelectByBoundValues)
{
    AddTest(QStringLiteral("A"), 0, 8, QStringLiteral("1班"), 1, -1, QDate(2020, 1, 10));
    AddTest(QStringLiteral("B"), 2018, 8, QStringLiteral("1班,2班"), 2, 0, QDate(2020, 1, 11));
    AddTest(QStringLiteral("C"), 2018, 9, QStringLiteral("2班"), 1, 2, QDate(2020, 1, 12));
    // D's class text is shaped like an SQL condition; filtering by it must match that text
    // literally and select only D.
    AddTest(QStringLiteral("D"), 2019, 9, QStringLiteral("x' or '1'='1"), 1, 2, QDate(2021, 6, 1));
    const TDateRange all{QDate(2019, 1, 1), QDate(2022, 1, 1)};
    const struct {
        TArchiveFilter filter;
        QStringList names;
    } cases[] = {
        {{QString(), {}, QString(), {}, all}, {"D", "C", "B", "A"}},
        {{QStringLiteral("00届"), {}, QString(), {}, all}, {"A"}},
        {{QStringLiteral("2018届"), {}, QString(), {}, all}, {"C", "B"}},
        {{QString(), 8, QString(), {}, all}, {"B", "A"}},
        {{QString(), {}, QStringLiteral("年级"), {}, all}, {"B"}},
        {{QString(), {}, QStringLiteral("2班"), {}, all}, {"C"}},
        {{QString(), {}, QStringLiteral("x' or '1'='1"), {}, all}, {"D"}},
        {{QString(), {}, QString(), 0, all}, {"B"}},
        {{QString(), {}, QString(), -1, all}, {"A"}},
        {{QString(), {}, QString(), 2, all}, {"D", "C"}},
        {{QStringLiteral("2018届"), 9, QStringLiteral("2班"), 2, all}, {"C"}},
        {{QString(), {}, QString(), {}, {QDate(2020, 1, 11), QDate(2020, 1, 12)}}, {"C", "B"}},
    };
    for (const auto &c : cases) {
        const TListQuery q = FindQuery(c.filter);
        // Filter values must reach the database as parameters, so none of the class, year or date
        // texts may appear in the SQL itself.
        EXPECT_FALSE(q.Sql.contains(QStringLiteral("班")) || q.Sql.contains(QStringLiteral("2018")) ||
                     q.Sql.contains(QStringLiteral("2020")))
            << q.Sql.toStdString();
        EXPECT_EQ(Names(q), c.names) << q.Sql.toStdString();
    }
}

// The list line columns are TestID, start year, grade name, classes, subject, name and date,
// newest test first. Start year 0 shows as "00". An unknown grade (99) or subject (77) shows as
// empty text, two classes show as "年级", subject 0 as "多科" and -1 as "综合".
TEST_F(TestArchiveTest, ListLinesAndFilterLists)
{
    AddTest(QStringLiteral("一班综合"), 0, 8, QStringLiteral("1班"), 1, -1, QDate(2020, 1, 10));
    AddTest(QStringLiteral("年级考试"), 2018, 8, QStringLiteral("1班,2班"), 2, 0, QDate(2020, 1, 11));
    AddTest(QStringLiteral("旧学科"), 2019, 99, QStringLiteral("2班"), 1, 77, QDate(2020, 1, 12));
    AddTest(QStringLiteral("数学"), 2019, 9, QStringLiteral("2班"), 1, 2, QDate(2020, 1, 13));
    auto t = TestData->GetTable(AllTestsQuery().Sql);
    std::vector<QStringList> lines;
    for (t->MoveFirst(); !t->Eof(); t->Next())
        lines.push_back(ListLineTexts(*t, Grades, Subjects));
    // Grade names come from the catalogue, so the expected lines do not hard-code them.
    const QString grade8 = CatalogueName(Grades, 8), grade9 = CatalogueName(Grades, 9);
    ASSERT_FALSE(grade8.isEmpty());
    EXPECT_EQ(lines, (std::vector<QStringList>{
                         {"4", "2019", grade9, "2班", "数学", "数学", "2020-01-13"},
                         {"3", "2019", "", "2班", "", "旧学科", "2020-01-12"},
                         {"2", "2018", grade8, "年级", "多科", "年级考试", "2020-01-11"},
                         {"1", "00", grade8, "1班", "综合", "一班综合", "2020-01-10"},
                     }));

    // Every filter list is in descending order. Start years get the 届 suffix, with 0 as "00届". The
    // unknown grade 99 and the unknown subject 77 are left out. Classes start with "年级" and carry
    // value 0, and subjects keep their ids, with 0 for 多科 and -1 for 综合.
    const TFilterLists f = ReadFilterLists(*TestData, Grades, Subjects);
    EXPECT_EQ(f.StartYears, (std::vector<TFilterEntry>{{"2019届", 2019}, {"2018届", 2018}, {"00届", 0}}));
    EXPECT_EQ(f.Grades, (std::vector<TFilterEntry>{{grade9, 9}, {grade8, 8}}));
    EXPECT_EQ(f.Classes, (std::vector<TFilterEntry>{{"年级", 0}, {"2班", 0}, {"1班", 0}}));
    EXPECT_EQ(f.Subjects, (std::vector<TFilterEntry>{{"多科", 0}, {"数学", 2}, {"综合", -1}}));

    // The save dialog's start years and the one an exam name proposes.
    const QStringList years = SavedStartYears(*TestData);
    EXPECT_EQ(years, (QStringList{"2019", "2018", "00"}));
    // A name that starts with a year picks an index into the years list. 2020 gives index 1
    // ("2018") and 2021 gives index 0 ("2019"), two years earlier in both cases. A name without a
    // year gives -1.
    EXPECT_EQ(ProposedStartYear(years, QStringLiteral("2020年春季期中考试")), 1);
    EXPECT_EQ(ProposedStartYear(years, QStringLiteral("2021年期末")), 0);
    EXPECT_EQ(ProposedStartYear(years, QStringLiteral("期末")), -1);
}

} // namespace
