// The saved-test list fragment and its pager over a temporary test database.
#include "web/test_list.h"

#include "page_html_fixture.h"

#include <QRegularExpression>

#include <climits>
#include <gtest/gtest.h>

using namespace fw;
using namespace fwtest;

namespace {

// The tail of the search box after the keyword value. Its image button calls GetTestList(1).
const QString kSearchBoxEnd =
    QStringLiteral("\"> <input type=\"Image\" style=\"width:60px;height:20px;vertical-align:middle\" src=\"search.gif\" "
                   "onmouseover=\"MM_swapImage('btnSearch','','search-over.gif',1)\" onmouseout=\"MM_swapImgRestore()\" "
                   "id=\"btnSearch\" onclick=\"GetTestList(1);return false;\"></div>\r\n");
const QString kHeadRow = QStringLiteral("<table class=\"myTable\" width=550><tr style=\"background-color:#f5fafe;color:#003366;\">"
                                        "<td width=30>序号</td><td>名称</td><td width=60>日期</td></tr>\r\n");

// The keyword is placed as given inside value="...", so callers pass it already escaped.
QString SearchBox(const QString &escapedKeyword)
{
    return QStringLiteral("<div style=\"line-height:32px;width:200px;\"><input type=\"text\" style=\"width:120px;"
                          "vertical-align:middle\" id=\"txtKeyword\" value=\"")
           + escapedKeyword + kSearchBoxEnd;
}

// The test ids of the rows of a fragment, in order.
QStringList ListedIds(const QString &fragment)
{
    // Only data rows begin with the shaded id cell. The head row's style sits on the <tr>, so it
    // is not matched.
    static const QRegularExpression id(QStringLiteral("<tr><td style=\"background-color:#f5fafe\">(\\d+)</td>"));
    QStringList ids;
    for (auto it = id.globalMatch(fragment); it.hasNext();)
        ids << it.next().captured(1);
    return ids;
}

TEST(Pager, ButtonsFollowThePage)
{
    const QString first = QStringLiteral("<img src=\"first.gif\" style=\"cursor:pointer\" onclick=\"F(1);\">");
    const QString last = QStringLiteral("<img src=\"last.gif\" style=\"cursor:pointer;\" onclick=\"F(3);\">");
    const auto prev = [](int p) { return QStringLiteral("<img src=\"prev.gif\" style=\"cursor:pointer\" onclick=\"F(%1);\">").arg(p); };
    const auto next = [](int p) { return QStringLiteral("<img src=\"next.gif\" style=\"cursor:pointer\" onclick=\"F(%1);\">").arg(p); };
    const QString off = QStringLiteral("<img src=\"first-disabled.gif\"> <img src=\"prev-disabled.gif\"> "
                                       "<img src=\"next-disabled.gif\"> <img src=\"last-disabled.gif\">");
    struct Case {
        int Page;
        QString Buttons;
    };
    // With 3 pages, page 1 disables first and previous, and page 3 disables next and last. Page 4
    // is past the end and gets all four disabled.
    const std::vector<Case> cases = {
        {1, QStringLiteral("<img src=\"first-disabled.gif\"> <img src=\"prev-disabled.gif\"> ") + next(2) + u' ' + last},
        {2, first + u' ' + prev(1) + u' ' + next(3) + u' ' + last},
        {3, first + u' ' + prev(2) + QStringLiteral(" <img src=\"next-disabled.gif\"> <img src=\"last-disabled.gif\">")},
        {4, off},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Page);
        QString options;
        // The option matching the page is marked selected. Page 4 matches none, yet it still gets
        // the select.
        for (int k = 1; k <= 3; ++k)
            options += QStringLiteral("<option %1value=\"%2\">第%2页</option>").arg(k == c.Page ? "selected " : "").arg(k);
        EXPECT_EQ(TWebService::Pager(c.Page, 3, QStringLiteral("F")),
                  QStringLiteral("<div style=\"float:left;padding-top:2px\">") + c.Buttons
                      + QStringLiteral("</div><div style=\"float:left;\">&nbsp;<select size=\"1\" id=\"selPage\" "
                                       "onChange=\"F(this.options[this.options.selectedIndex].value)\">")
                      + options + QStringLiteral("</select></div>"));
    }
    // With one page or none, only the four disabled buttons come back, with no wrapping divs or
    // select.
    EXPECT_EQ(TWebService::Pager(1, 1, QStringLiteral("F")), off);
    EXPECT_EQ(TWebService::Pager(1, 0, QStringLiteral("F")), off);
}

class TestListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db_.Db);
        // Runs only if the database opened. Otherwise the ASSERT returns from SetUp and the test
        // fails.
        pages_.SetTestData(db_.Db.get());
    }
    // 61 tests named with 期中 (ids 1 to 61, one a day from 2025-01-01), then 期末, 100%达标 and a
    // test with markup in its name, all on later days.
    void AddTests()
    {
        for (int i = 1; i <= 61; ++i)
            db_.AddTest(QStringLiteral("高一期中考试%1").arg(i), QDate(2025, 1, 1).addDays(i - 1).toString(Qt::ISODate));
        db_.AddTest(QStringLiteral("高一期末考试"), QStringLiteral("2026-01-10"));
        db_.AddTest(QStringLiteral("100%达标"), QStringLiteral("2026-01-10"));
        db_.AddTest(QStringLiteral("<b>月考</b>"), QStringLiteral("2026-01-09"));
    }
    TTestDatabase db_;
    QTemporaryDir dir_;
    TWebService pages_{dir_.path() + u'/', QStringLiteral("Default"), nullptr};
};

TEST_F(TestListTest, KeywordPagesOfThirtyNewestFirst)
{
    AddTests();
    const QString keyword = QStringLiteral("期中");
    // 61 tests match 期中, so 30 to a page gives 3 pages of 30, 30 and 1.
    const QString page1 = pages_.TestListFragment(keyword, 1, 30);
    EXPECT_TRUE(page1.startsWith(SearchBox(keyword) + kHeadRow));
    QStringList ids;
    for (int id = 61; id > 31; --id)
        ids << QString::number(id);
    EXPECT_EQ(ListedIds(page1), ids);
    EXPECT_TRUE(page1.contains(QStringLiteral("<tr><td style=\"background-color:#f5fafe\">61</td><td style=\"text-align:left;\">"
                                              "<a href=\"RawData.htm?TestID=61\" target=\"_Blank\">高一期中考试61</a></td>"
                                              "<td>2025-3-2</td></tr>\r\n")));
    EXPECT_TRUE(page1.endsWith(QStringLiteral("</table>\r\n<div style=\"padding-top:10px;vertical-align:middle\">")
                               + TWebService::Pager(1, 3, QStringLiteral("GetTestList")) + QStringLiteral("</div>\r\n")));

    const QString page3 = pages_.TestListFragment(keyword, 3, 30);
    EXPECT_EQ(ListedIds(page3), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(page3.contains(TWebService::Pager(3, 3, QStringLiteral("GetTestList"))));

    // Beyond the last page: the search box and the head row alone.
    EXPECT_EQ(pages_.TestListFragment(keyword, 5, 30), SearchBox(keyword) + kHeadRow + QStringLiteral("</table>\r\n"));
    // Page numbers below 1 count as 1.
    EXPECT_EQ(pages_.TestListFragment(keyword, 0, 30), page1);
    EXPECT_EQ(pages_.TestListFragment(keyword, -5, 30), page1);
    // INT_MAX, far past the last page, lists nothing.
    EXPECT_EQ(ListedIds(pages_.TestListFragment(keyword, INT_MAX, 30)), QStringList());
}

TEST_F(TestListTest, WithoutAKeywordEveryTestEqualDatesByIdDescending)
{
    AddTests();
    const QString all = pages_.TestListFragment(QString(), 1, 30);
    // The newest come first. 63 and 62 share 2026-01-10 and the higher id leads, then 64 on
    // 2026-01-09, then 61. 64 tests make 3 pages.
    EXPECT_EQ(ListedIds(all).mid(0, 4), (QStringList{"63", "62", "64", "61"}));
    EXPECT_TRUE(all.contains(QStringLiteral(">&lt;b&gt;月考&lt;/b&gt;</a>")));
    EXPECT_FALSE(all.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(all.contains(TWebService::Pager(1, 3, QStringLiteral("GetTestList"))));
}

TEST_F(TestListTest, KeywordsAreTextNotPatternsOrMarkup)
{
    AddTests();
    // "%" matches only "100%达标". "期_考试" would match 期中考试 if "_" stood for any character, but it
    // matches nothing, so both are taken literally.
    EXPECT_EQ(ListedIds(pages_.TestListFragment(QStringLiteral("%"), 1, 30)), QStringList{QStringLiteral("63")});
    EXPECT_EQ(ListedIds(pages_.TestListFragment(QStringLiteral("期_考试"), 1, 30)), QStringList());
    const QString quote = pages_.TestListFragment(QStringLiteral("\"><script>x"), 1, 30);
    EXPECT_TRUE(quote.startsWith(SearchBox(QStringLiteral("&quot;&gt;&lt;script&gt;x"))));
    // A keyword full of quotes and dashes matches no name, so the list is empty.
    EXPECT_EQ(ListedIds(pages_.TestListFragment(QStringLiteral("') or 1=1 --"), 1, 30)), QStringList());
    // No database: the empty list.
    TWebService without(dir_.path() + u'/', QStringLiteral("Default"), nullptr);
    EXPECT_EQ(without.TestListFragment(QString(), 1, 30), SearchBox(QString()) + kHeadRow + QStringLiteral("</table>\r\n"));
}

TEST_F(TestListTest, ThePostOfTheBrowserScriptIsServed)
{
    AddTests();
    TServedPages served(db_.Db.get());
    ASSERT_GT(served.Port, 0);
    const auto post = [&](const std::string &body) {
        return Request(served.Port, "/Get_TestList", "POST", "Content-Type: application/x-www-form-urlencoded\r\n", body);
    };
    // This is the form the browser script posts, with the keyword in %u escapes. The search box
    // below expects it as 期中.
    const TReply first = post("seed=0.25&Keyword=%u671F%u4E2D&PageIndex=1");
    EXPECT_EQ(first.Status, 200);
    const QString text = FromGB18030(first.Body);
    EXPECT_TRUE(text.startsWith(SearchBox(QStringLiteral("期中"))));
    EXPECT_EQ(ListedIds(text).size(), 30);
    // Three options mean three pages of 30.
    EXPECT_EQ(text.count(QStringLiteral("<option ")), 3);
    EXPECT_TRUE(text.contains(QStringLiteral("<option selected value=\"1\">第1页</option>")));
    EXPECT_EQ(HtmlProblems(text), QString());

    const QString fifth = FromGB18030(post("seed=0.5&Keyword=%u671F%u4E2D&PageIndex=5").Body);
    EXPECT_EQ(fifth, SearchBox(QStringLiteral("期中")) + kHeadRow + QStringLiteral("</table>\r\n"));
    EXPECT_EQ(HtmlProblems(fifth), QString());
}

} // namespace
