// The raw data page of a saved test read from a temporary test database.
#include "web/raw_data.h"

#include "page_html_fixture.h"

#include <gtest/gtest.h>

using namespace fw;
using namespace fwtest;

namespace {

// Saved rows as the archive stores them: a title row, a header of subjects with their maximum
// scores, then students; one name is a script tag to check escaping, and the other row has empty
// cells inside it.
const QStringList kSavedRows = {
    QStringLiteral("2026春季期中考试``````"),
    QStringLiteral("学号`班级`姓名`性别`语文~150`数学~120`英语~100"),
    QStringLiteral("2026001`1班`<script>alert(1)</script>`男`101`59`"),
    QStringLiteral("2026002`1班`何强芳``60.1``0"),
};

TEST(RawDataRows, CutAtTheReservedCharacter)
{
    struct Case {
        QString Row;
        QStringList Cells;
    };
    // Only the last cell is dropped when empty: "a``" keeps one empty cell, and "" gives no cells
    // at all.
    for (const Case &c : std::vector<Case>{{"a`b`c", {"a", "b", "c"}},
                                           {"a``c", {"a", "", "c"}},
                                           {"a`b`", {"a", "b"}},      // a trailing empty cell is dropped
                                           {"a``", {"a", ""}},
                                           {"`", {""}},
                                           {"", {}}})
        EXPECT_EQ(SplitRawRow(c.Row), c.Cells) << c.Row.toStdString();
}

// Renders raw data pages from small in-memory templates while reading tests from a temporary
// database.
class RawDataTest : public ::testing::Test {
protected:
    // Templates are added before Reload so it sees them; the database is attached afterwards.
    void SetUp() override
    {
        ASSERT_TRUE(db_.Db);
        AddSmallTemplates(source_);
        pages_.Reload();
        pages_.SetTestData(db_.Db.get());
    }
    // Members build in declaration order, so dir_ and source_ exist before pages_ uses them, and
    // pages_ is destroyed before the database it points to.
    TTestDatabase db_;
    QTemporaryDir dir_;
    TMapTemplateSource source_;
    TWebService pages_{dir_.path() + u'/', QStringLiteral("Default"), &source_};
};

TEST_F(RawDataTest, ShowsTheSavedRowsUnderTheTestTitle)
{
    // Another test is saved first, so the page must pick rows by TestID rather than taking the
    // first rows in the table.
    db_.AddTest(QStringLiteral("其他测验"), QStringLiteral("2026-01-01"), {QStringLiteral("其他测验`"), QStringLiteral("x`y")});
    const long long id = db_.AddTest(QStringLiteral("2026春季期中考试"), QStringLiteral("2026-04-20"), kSavedRows);
    // The title row gives the page title, and the header row becomes shaded cells. The first
    // student has six cells because his trailing empty cell is dropped, and the script name comes
    // out escaped.
    EXPECT_EQ(pages_.RawDataPage(int(id)),
              QStringLiteral("<html><title>2026春季期中考试 - 数据源 - Fenwick成绩统计</title><body>#顶部导航#|#用户信息#|"
                             "<b>2026春季期中考试</b>|<table class=\"myTable\">\r\n"
                             "<tr><td align=center bgcolor=#f5fafe>学号</td><td align=center bgcolor=#f5fafe>班级</td>"
                             "<td align=center bgcolor=#f5fafe>姓名</td><td align=center bgcolor=#f5fafe>性别</td>"
                             "<td align=center bgcolor=#f5fafe>语文~150</td><td align=center bgcolor=#f5fafe>数学~120</td>"
                             "<td align=center bgcolor=#f5fafe>英语~100</td></tr>\r\n"
                             "<tr><td>2026001</td><td>1班</td><td>&lt;script&gt;alert(1)&lt;/script&gt;</td><td>男</td>"
                             "<td>101</td><td>59</td></tr>\r\n"
                             "<tr><td>2026002</td><td>1班</td><td>何强芳</td><td></td><td>60.1</td><td></td><td>0</td></tr>\r\n"
                             "</table><br>\r\n</body></html>"));
}

// Unsaved, unknown or negative ids, and a service with no test data attached, all give an empty
// page.
TEST_F(RawDataTest, ATestWithoutRowsGivesAnEmptyText)
{
    const long long empty = db_.AddTest(QStringLiteral("空测验"), QStringLiteral("2026-01-01"));
    EXPECT_EQ(pages_.RawDataPage(int(empty)), QString());
    EXPECT_EQ(pages_.RawDataPage(999999), QString());
    EXPECT_EQ(pages_.RawDataPage(-1), QString());
    TWebService without(dir_.path() + u'/', QStringLiteral("Default"), &source_);
    EXPECT_EQ(without.RawDataPage(1), QString());
}

TEST_F(RawDataTest, ServedPagesParseAndAMissingTestIsAnEmptyReply)
{
    const long long id = db_.AddTest(QStringLiteral("2026春季期中考试"), QStringLiteral("2026-04-20"), kSavedRows);
    TServedPages served(db_.Db.get());
    ASSERT_GT(served.Port, 0);

    // A missing test still answers 200, with an empty body.
    const TReply missing = Request(served.Port, "/rawdata.htm?TestID=999999");
    EXPECT_EQ(missing.Status, 200);
    EXPECT_EQ(missing.Body, QByteArray());

    const TReply page = Request(served.Port, "/RawData.htm?TestID=" + std::to_string(id));
    EXPECT_EQ(page.Status, 200);
    // The body is decoded as GB18030, and xmllint must then report no problems.
    const QString text = FromGB18030(page.Body);
    EXPECT_TRUE(text.contains(QStringLiteral("<title>2026春季期中考试 - 数据源 - Fenwick成绩统计</title>")));
    EXPECT_FALSE(text.contains(QStringLiteral("<script>")));
    EXPECT_EQ(HtmlProblems(text), QString());
}

} // namespace
