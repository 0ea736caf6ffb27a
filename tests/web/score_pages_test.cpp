// The home page and the statistics table pages over the fixture exam (3 classes of 10 students;
// figures from tests/statistics/data/expected.R) and over small exams made in the test.
#include "web/score_pages.h"

#include "foundation/color.h"
#include "page_html_fixture.h"
#include "web/home_page.h"
#include "web_fixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using namespace fw;
using namespace fwtest;

namespace {

// The parts of a page built on the small content frame "<title>#标题#</title>...<b>#子标题#</b>|#内容#".
struct TPageParts {
    QString Title, SubTitle, Content;
};

TPageParts Parts(const QString &page)
{
    static const QRegularExpression re(QStringLiteral("<title>(.*)</title>.*\\|<b>(.*)</b>\\|(.*)</body>"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(page);
    return {m.captured(1), m.captured(2), m.captured(3)};
}

// An exam of the given classes, two students each (only the names of the classes matter).
std::shared_ptr<TExam> ExamOfClasses(int classes)
{
    std::vector<QStringList> sheet = {{QStringLiteral("月考")},
                                      QStringLiteral("学号,班级,姓名,语文~100").split(u',')};
    for (int c = 1; c <= classes; ++c)
        for (int s = 0; s < 2; ++s)
            sheet.push_back({QString::number(c * 10 + s), QStringLiteral("%1班").arg(c), QStringLiteral("生%1").arg(c * 10 + s),
                             QString::number(60 + 10 * s)});
    return ComputedExam(sheet);
}

class ScorePagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp clears the current exam and TearDown clears it again. The exam is set through free
        // functions, not through the fixture, so an exam left by one test would still be current
        // in the next.
        InitScoreSchemes();
        SetCurrentExam(nullptr);
        // The templates are filled in after pages_ is built. Reload then runs last, so the service
        // works from these small frames.
        AddSmallTemplates(source_);
        pages_.Reload();
    }
    void TearDown() override { SetCurrentExam(nullptr); }

    // Passes 0 as the first argument, the TestID that every generated link carries, and 0 as the
    // last argument. The page is then cut into title, subtitle and content by Parts.
    TPageParts Table(int tableIndex, int classIndex) const { return Parts(pages_.GetTablePage(0, tableIndex, classIndex, 0)); }

    // Declared before source_ and pages_ because pages_ is initialised from dir_.path() and
    // &source_. Reordering these members would construct pages_ from an unbuilt directory or
    // source.
    QTemporaryDir dir_;
    TMapTemplateSource source_;
    TWebService pages_{dir_.path() + u'/', QStringLiteral("Default"), &source_};
};

TEST_F(ScorePagesTest, WithoutAnExamTheHomePageSaysSoAndShowsTheSettings)
{
    const TPageParts home = Parts(pages_.HomePage());
    EXPECT_EQ(home.Title, QStringLiteral("Fenwick成绩统计"));
    EXPECT_EQ(home.SubTitle, QStringLiteral("<img src=\"Logo.gif\">"));
    const QStringList lines = home.Content.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("<table>"));
    EXPECT_EQ(lines[1], QStringLiteral("<tr><td style=\"color:red;\"><img src=\"info.gif\" align=\"absmiddle\"> 暂无统计数据。</td></tr>"));
    // Each settings row is looked for anywhere in the content, so their order is not checked. The
    // 120 scale row is the blue ratios applied to 120: 0.2, 0.6 and 0.8 of 120 give 24, 72 and 96.
    for (const QString &line : {
             QStringLiteral("<tr style=\"color:blue;\"><td>0.2</td><td>0.6</td><td>0.8</td><td>50</td></tr>"),
             QStringLiteral("<tr><td bgcolor=\"#f5fafe\">120分制</td><td><font color=\"red\">24</font></td><td>72</td>"
                            "<td><font color=\"green\">96</font></td></tr>"),
             QStringLiteral("<tr><td bgcolor=\"#f5fafe\">150分制</td>"),
             // fuchsia on lime, then a last section shown by its low bound alone, blue on yellow
             QStringLiteral("<td bgcolor=\"#FF00FF\"><font color=\"#00FF00\">0-49</font></td>"),
             QStringLiteral("<td bgcolor=\"#0000FF\"><font color=\"#FFFF00\">150</font></td>"),
             QStringLiteral("</table></td></tr></table><br>"),
         })
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    // The content ends in CRLF, so split leaves an empty last element. The closing tags must come
    // just before it.
    EXPECT_TRUE(home.Content.endsWith(QStringLiteral("</table></td></tr></table><br>\r\n")));

    // Table pages show the logo and nothing else.
    for (int table : {1, 2}) {
        const TPageParts page = Table(table, 0);
        EXPECT_EQ(page.Title, QStringLiteral("Fenwick成绩统计"));
        EXPECT_EQ(page.SubTitle, QStringLiteral("<img src=\"Logo.gif\">"));
        EXPECT_EQ(page.Content, QString());
    }
}

TEST_F(ScorePagesTest, ClassLinksComeEightToARow)
{
    struct Case {
        int Classes;
        std::vector<int> Rows;   // links per grid row
    };
    // Links come eight to a grid row. For example, 9 classes make one row of 8 and one of 1, and
    // 17 classes make 8, 8 and 1. One class has no grid at all, hence the empty list.
    for (const Case &c : std::vector<Case>{{1, {}}, {2, {2}}, {8, {8}}, {9, {8, 1}}, {17, {8, 8, 1}}}) {
        SCOPED_TRACE(c.Classes);
        const QString links = TWebService::ExamTableLinks(*ExamOfClasses(c.Classes));
        EXPECT_TRUE(links.startsWith(QStringLiteral("<table align=\"left\"><tr><td width=\"32px\" valign=\"top\" height=\"30px\">"
                                                    "<img src=\"s2.gif\" align=\"absmiddle\"></td><td><a href=\"GetTable.htm?"
                                                    "TestID=0&amp;TableIndex=1\" target=\"_blank\">【数据源】</a></td></tr>\r\n")));
        EXPECT_TRUE(links.endsWith(QStringLiteral("</table>\r\n")));
        // The "all classes" link, ClassIndex=-1, exists only when there is more than one class.
        EXPECT_EQ(links.contains(QStringLiteral("ClassIndex=-1")), c.Classes > 1);
        // With a single class there is no grid, only one 【成绩统计表】 link at ClassIndex=0. The grid
        // parsing below would find nothing, so the case stops here.
        if (c.Classes == 1) {
            EXPECT_TRUE(links.contains(QStringLiteral("<td> <a href=\"GetTable.htm?TestID=0&amp;TableIndex=2&amp;ClassIndex=0\" "
                                                      "target=\"_blank\">【成绩统计表】</a></td></tr>")));
            continue;
        }
        // The grid runs from its own table tag to the first "</table></td></tr>". mid(1) below
        // drops the line holding the table tag itself.
        const qsizetype start = links.indexOf(QStringLiteral("<table class=\"myTable\" align=\"left\">\r\n"));
        const qsizetype end = links.indexOf(QStringLiteral("</table></td></tr>"));
        ASSERT_GT(start, 0);
        const QStringList grid = links.mid(start, end - start).split(QStringLiteral("\r\n")).mid(1);
        std::vector<int> rows;
        int open = 0, closed = 0;
        // A line starting with "<tr>" opens a new row, and every line, the opening one included,
        // counts one link. A row is closed by a line ending "</td></tr>", so closed == open proves
        // that a short last row is closed too.
        for (const QString &line : grid) {
            if (line.isEmpty())
                continue;
            if (line.startsWith(QStringLiteral("<tr>")))
                rows.push_back(0), ++open;
            ASSERT_FALSE(rows.empty());
            ++rows.back();
            closed += line.endsWith(QStringLiteral("</td></tr>")) ? 1 : 0;
        }
        EXPECT_EQ(rows, c.Rows);
        EXPECT_EQ(closed, open);
        // The last class is linked at ClassIndex equal to the class count. For example, with 9
        // classes "9班" is at ClassIndex=9, since index 0 is the whole grade.
        EXPECT_TRUE(links.contains(QStringLiteral("<td><a href=\"GetTable.htm?TestID=0&amp;TableIndex=2&amp;ClassIndex=%1\" "
                                                  "target=\"_blank\">%1班</a></td></tr>").arg(c.Classes)));
    }
}

TEST_F(ScorePagesTest, TablePagesPickTheEntriesOfTheClassIndex)
{
    ASSERT_TRUE(SetCurrentExam(ComputedExam(FixtureSheet())));
    const QString exam = QStringLiteral("高一期中考试");
    struct Case {
        int Table, Class;
        QString SubTitle;          // empty: no table, the logo
        QStringList Captions;      // the score tables in order
    };
    // Entry -1 lists the grade and then every class, 0 is the grade, and k is class k. Index 4
    // with three classes, index -2, table 0 and table 3 fall outside, and the page keeps only the
    // logo.
    const std::vector<Case> cases = {
        {2, -1, QStringLiteral("全部成绩统计表"), {"全年级", "1班", "2班", "3班"}},
        {2, 0, QStringLiteral("全年级成绩统计表"), {"全年级"}},
        {2, 3, QStringLiteral("3班成绩统计表"), {"3班"}},
        {2, 4, {}, {}},
        {2, -2, {}, {}},
        {0, 0, {}, {}},
        {3, 1, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.Table).arg(c.Class).toStdString());
        const TPageParts page = Table(c.Table, c.Class);
        if (c.SubTitle.isEmpty()) {
            EXPECT_EQ(page.Title, exam + QStringLiteral(" - Fenwick成绩统计"));
            EXPECT_EQ(page.SubTitle, QStringLiteral("<img src=\"Logo.gif\">"));
            EXPECT_EQ(page.Content, QString());
            continue;
        }
        EXPECT_EQ(page.Title, c.SubTitle + QStringLiteral(" - ") + exam + QStringLiteral(" - Fenwick成绩统计"));
        EXPECT_EQ(page.SubTitle, c.SubTitle);
        QStringList captions;
        // Inverted greediness stops each capture at the first "成绩统计表</td>". For example,
        // "《高一期中考试》3班成绩统计表</td>" yields "3班".
        static const QRegularExpression caption(QStringLiteral("》(.*)成绩统计表</td>"), QRegularExpression::InvertedGreedinessOption);
        for (auto it = caption.globalMatch(page.Content); it.hasNext();)
            captions << it.next().captured(1);
        EXPECT_EQ(captions, c.Captions);
    }

    // One class: only entry 0, and "all" shows nothing.
    ASSERT_TRUE(SetCurrentExam(ComputedExam(FilterRows(FixtureSheet(), [](const QStringList &r) { return r[1] == "2班"; }))));
    EXPECT_EQ(Table(2, 0).SubTitle, QStringLiteral("2班成绩统计表"));
    EXPECT_EQ(Table(2, -1).Content, QString());
    EXPECT_EQ(Table(2, 1).Content, QString());
    EXPECT_FALSE(pages_.HomePage().contains(QStringLiteral("ClassIndex=-1")));
}

TEST_F(ScorePagesTest, ScoreTableRowsFollowTheTotalsWithShadedNames)
{
    ASSERT_TRUE(SetCurrentExam(ComputedExam(FixtureSheet())));
    const QStringList lines = Table(2, 0).Content.split(QStringLiteral("\r\n"));
    // Six parts in all: the caption line, the head row, 30 student rows, the averages row, the
    // closing tags, and the empty string after the final CRLF.
    ASSERT_EQ(lines.size(), 1 + 1 + 30 + 1 + 1 + 1);
    EXPECT_EQ(lines[0], QStringLiteral("<table><tr><td align=\"center\">《高一期中考试》全年级成绩统计表</td></tr><tr><td>"
                                       "<table class=\"myTable\">"));
    EXPECT_EQ(lines[1], QStringLiteral("<tr style=\"background-color:#f5fafe;color:#003366;\"><td>学号</td><td>班级</td>"
                                       "<td>姓名</td><td>性别</td><td>语文</td><td>数学</td><td>英语</td><td>总分</td>"
                                       "<td>平均分</td><td>标准分</td><td>百分等级</td><td>名次</td></tr>"));

    // The order of the totals as expected.R ranks them (ties in sheet order).
    QFile expected(QStringLiteral(FW_SOURCE_DIR "/tests/statistics/data/expected.tsv"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    QStringList order;
    // "0|order\t" is 8 characters, so mid(8) leaves only the comma-separated student ids.
    for (const QByteArray &line : expected.readAll().split('\n'))
        if (line.startsWith("0|order\t"))
            order = QString::fromUtf8(line.mid(8)).trimmed().split(u',');
    ASSERT_EQ(order.size(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(lines[2 + i].startsWith(QStringLiteral("<tr><td>") + order[i] + QStringLiteral("</td>"))) << i;

    // Hue and lightness change while saturation stays at 240. Hue 80 at lightness 50 shades the
    // best student and hue 0 at lightness 90 the weakest one shown.
    const auto shade = [](int hue, int lightness) { return ColorToHtml(HSLToColor(hue, 240, lightness)); };
    // The best standard-score sum: dark green; the weakest: mid red; nobody present: no style.
    EXPECT_EQ(lines[2], QStringLiteral("<tr><td>2026029</td><td>3班</td><td style=\"background-color:%1;\">刘敏红</td>"
                                       "<td>女</td><td>150</td><td>120</td><td>100</td><td>370</td><td>123.33</td>"
                                       "<td><font color=\"Green\">4.21</font></td><td>98.33</td><td>1</td></tr>")
                            .arg(shade(80, 50)));
    // A student with no scores keeps empty subject cells and an unshaded name. That student gets 0
    // for total, average and standard score, 1.67 as 百分等级 and rank 30.
    EXPECT_TRUE(lines.contains(QStringLiteral("<tr><td>2026007</td><td>1班</td><td>罗霞刚</td><td>男</td><td></td><td></td>"
                                              "<td></td><td>0</td><td>0</td><td>0</td><td>1.67</td><td>30</td></tr>")));
    // lines[30] is the second-to-last student row, the weakest student who has a shade.
    EXPECT_TRUE(lines[30].contains(QStringLiteral("<td style=\"background-color:%1;\">徐涛霞</td>").arg(shade(0, 90))));
    // A score of 0 is shown; a negative sum is red.
    static const QRegularExpression zero(QStringLiteral("^<tr><td>2026002</td><td>1班</td><td style=\"background-color:#[0-9A-F]{6};\">"
                                                        "何强芳</td><td>男</td><td>60.1</td><td>64.1</td><td>0</td><td>124.2</td>"
                                                        "<td>41.4</td><td><font color=\"Red\">-3.96</font></td><td>11.67</td>"
                                                        "<td>27</td></tr>$"));
    // Rank 27 is at index 2 + 26 = 28. For example, 60.1 + 64.1 + 0 = 124.2 and 124.2 / 3 = 41.4,
    // so the score of 0 is counted and shown.
    EXPECT_EQ(lines.indexOf(zero), 28);

    // The averages row has blue figures under the subjects, the total and the average only. For
    // example, 98.26 + 81.19 + 63.98 = 243.43 and 243.43 / 3 = 81.14.
    EXPECT_EQ(lines[32], QStringLiteral("<tr><td></td><td></td><td></td><td></td><td style=\"color:blue;\">98.26</td>"
                                        "<td style=\"color:blue;\">81.19</td><td style=\"color:blue;\">63.98</td>"
                                        "<td style=\"color:blue;\">243.43</td><td style=\"color:blue;\">81.14</td>"
                                        "<td></td><td></td><td></td></tr>"));
    EXPECT_EQ(lines[33], QStringLiteral("</table></td></tr></table><br>"));
}

TEST_F(ScorePagesTest, DataSourceTableShowsTheSheetRows)
{
    ASSERT_TRUE(SetCurrentExam(ComputedExam(FixtureSheet())));
    const TPageParts page = Table(1, 0);
    EXPECT_EQ(page.Title, QStringLiteral("数据源 - 高一期中考试 - Fenwick成绩统计"));
    EXPECT_EQ(page.SubTitle, QStringLiteral("数据源"));
    const QStringList lines = page.Content.split(QStringLiteral("\r\n"));
    // The parts are the title row, the head row, 30 sheet rows, "</table><br>" and the empty
    // string after the last CRLF.
    ASSERT_EQ(lines.size(), 1 + 1 + 30 + 1 + 1);
    // colspan 7 matches the seven sheet columns. Unlike the score table, the head row keeps the
    // "~150" style full-mark suffixes.
    EXPECT_EQ(lines[0], QStringLiteral("<table class=\"myTable\"><tr style=\"background-color:#f5fafe;color:#003366;\">"
                                       "<td colspan=\"7\">高一期中考试&nbsp;&nbsp;2026.4.20</td></tr>"));
    EXPECT_EQ(lines[1], QStringLiteral("<tr style=\"background-color:#f5fafe;color:#003366;\"><td>学号</td><td>班级</td>"
                                       "<td>姓名</td><td>性别</td><td>语文~150</td><td>数学~120</td><td>英语~100</td></tr>"));
    EXPECT_EQ(lines[2], QStringLiteral("<tr><td>2026001</td><td>1班</td><td>李娜萍</td><td>男</td><td>101</td><td>59</td>"
                                       "<td>85</td></tr>"));
    // The seventh student, at index 2 + 6, has empty cells where the sheet has no scores.
    EXPECT_EQ(lines[8], QStringLiteral("<tr><td>2026007</td><td>1班</td><td>罗霞刚</td><td>男</td><td></td><td></td>"
                                       "<td></td></tr>"));
    EXPECT_EQ(lines[32], QStringLiteral("</table><br>"));
}

TEST_F(ScorePagesTest, SheetTextsAreEscapedInEveryPage)
{
    std::vector<QStringList> sheet = FixtureSheet();
    // Row 0 of the sheet holds the exam name. Student rows start at index 2, after the head row,
    // so sheet[2][2] is the first student's name.
    sheet[0][0] = QStringLiteral("期中&\"考试\"");
    for (std::size_t r = 2; r < sheet.size(); ++r)
        if (sheet[r][1] == QStringLiteral("2班"))
            sheet[r][1] = QStringLiteral("<i>2班</i>");
    sheet[2][2] = QStringLiteral("<script>alert(1)</script>");
    ASSERT_TRUE(SetCurrentExam(ComputedExam(sheet)));

    // These are the home page, the data source, the "all" score table and class 2's table. Each of
    // them prints the exam name, so each must show it escaped.
    const QString pages[] = {pages_.HomePage(), pages_.GetTablePage(0, 1, 0, 0), pages_.GetTablePage(0, 2, -1, 0),
                             pages_.GetTablePage(0, 2, 2, 0)};
    for (const QString &page : pages) {
        EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
        EXPECT_FALSE(page.contains(QStringLiteral("<i>")));
        EXPECT_FALSE(page.contains(QStringLiteral("\"考试\"")));
        EXPECT_TRUE(page.contains(QStringLiteral("期中&amp;&quot;考试&quot;")));
    }
    EXPECT_TRUE(pages[0].contains(QStringLiteral("target=\"_blank\">&lt;i&gt;2班&lt;/i&gt;</a>")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>")));
    // In the score table the name cell carries a shading style, so the escaped name follows ';">'.
    EXPECT_TRUE(pages[2].contains(QStringLiteral(";\">&lt;script&gt;alert(1)&lt;/script&gt;</td>")));
    EXPECT_EQ(Parts(pages[3]).SubTitle, QStringLiteral("&lt;i&gt;2班&lt;/i&gt;成绩统计表"));
}

TEST_F(ScorePagesTest, EveryServedPageParsesAsHtml)
{
    TServedPages served;
    ASSERT_GT(served.Port, 0);
    std::vector<QStringList> sheet = FixtureSheet();
    sheet[2][2] = QStringLiteral("<script>alert(1)</script>");
    const auto check = [&](const char *what) {
        // ClassIndex=9 is out of range with three classes and in range with nine. The nine-class
        // exam also gives the home page a second grid row.
        for (const char *target : {"/", "/help.htm", "/about.htm", "/testlist.htm", "/gettable.htm",
                                   "/gettable.htm?TableIndex=1", "/gettable.htm?TableIndex=2&ClassIndex=-1",
                                   "/gettable.htm?TableIndex=2&ClassIndex=1", "/gettable.htm?TableIndex=2&ClassIndex=9",
                                   "/Get_TestList", "/missing%3Cb%3E.htm"}) {
            SCOPED_TRACE(std::string(what) + " " + target);
            const TReply reply = Request(served.Port, target);
            // Every target but the "/missing" one must answer 200. The 404 body must still be
            // non-empty, well-formed HTML.
            EXPECT_EQ(reply.Status, QByteArray(target).startsWith("/missing") ? 404 : 200);
            ASSERT_FALSE(reply.Body.isEmpty());
            EXPECT_EQ(HtmlProblems(FromGB18030(reply.Body)).toStdString(), "");
        }
    };
    check("no exam");
    ASSERT_TRUE(SetCurrentExam(ComputedExam(sheet)));
    check("three classes");
    // This exam is the small one from ExamOfClasses, with one subject and two students a class.
    ASSERT_TRUE(SetCurrentExam(ExamOfClasses(9)));
    check("nine classes");
}

TEST_F(ScorePagesTest, APageKeepsTheExamItStartedWith)
{
    // Two exams that differ in name and class names, swapped while pages are built.
    std::vector<QStringList> other = FixtureSheet();
    other[0][0] = QStringLiteral("高一期末考试");
    for (std::size_t r = 2; r < other.size(); ++r) {
        other[r][1] = QStringLiteral("甲") + other[r][1];
    }
    // a and b differ in exam name and carry a "甲" prefix on every class name in b. A page can
    // therefore be told apart by its text alone.
    const auto a = ComputedExam(FixtureSheet()), b = ComputedExam(other);
    ASSERT_TRUE(SetCurrentExam(a));
    std::atomic<bool> done{false};
    // The publisher starts with b and alternates until done is set. Every page request below races
    // with a publication.
    std::thread publisher([&] {
        for (int i = 0; !done; ++i)
            SetCurrentExam(i % 2 ? a : b);
    });
    int torn = 0, seenA = 0, seenB = 0;
    for (int i = 0; i < 300; ++i) {
        const QString page = pages_.GetTablePage(0, 2, -1, 0);
        const bool isA = page.contains(QStringLiteral("高一期中考试")) && !page.contains(QStringLiteral("高一期末考试"))
                         && !page.contains(QStringLiteral("甲"));
        // The "all" page of b shows 甲 in each of the 30 student rows and in the 3 class captions,
        // so 3*10 + 3 = 33. Fewer would mean parts came from a.
        const bool isB = page.contains(QStringLiteral("高一期末考试")) && !page.contains(QStringLiteral("高一期中考试"))
                         && page.count(QStringLiteral("甲")) >= 3 * 10 + 3;
        // A page that is both or neither exam mixes two publications. seenA and seenB make sure
        // the race really showed both exams.
        torn += isA == isB ? 1 : 0;
        seenA += isA, seenB += isB;
    }
    done = true;
    publisher.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(seenA, 0);
    EXPECT_GT(seenB, 0);
}

// The server keeps the bodies of table pages; every reply must still be what a server that never
// saw a page builds from the exam and templates published when the request came.
TEST_F(ScorePagesTest, ServedTablePagesFollowEveryPublication)
{
    std::vector<QStringList> higher = FixtureSheet();
    for (std::size_t r = 2; r < higher.size(); ++r)
        higher[r][5] = QString::number(higher[r][5].toDouble() / 2 + 50);   // 数学: other figures, same names
    const auto a = ComputedExam(FixtureSheet()), b = ComputedExam(higher);
    THttpServerQuillendor server(false, &pages_, nullptr);
    // Calls CommandGet directly with a built request, without a socket. Repeated calls on the same
    // server can therefore reuse its kept bodies.
    const auto served = [&](THttpServerQuillendor &by, const char *query) {
        TWebRequest request;
        request.Method = QStringLiteral("GET");
        request.Document = QStringLiteral("/gettable.htm");
        request.Params.AddEncoded(query);
        TWebReply reply;
        by.CommandGet(request, reply);
        return reply.Body;
    };
    // A fresh server each time has kept nothing, so its reply is the reference built from the
    // current exam and templates.
    const auto built = [&](const char *query) {
        THttpServerQuillendor fresh(false, &pages_, nullptr);
        return served(fresh, query);
    };
    const char *const queries[] = {"TableIndex=2&ClassIndex=1", "TableIndex=2&ClassIndex=-1", "TableIndex=1",
                                   "TableIndex=2&ClassIndex=9"};

    std::map<std::pair<int, std::string>, QByteArray> expected;   // (exam, query) -> body
    for (int round = 0; round < 3; ++round) {
        // Alternating a, b, a within each of three rounds checks that a kept body is replaced on
        // every publication. Each query is served twice to check repeats too.
        for (int e : {0, 1, 0}) {
            ASSERT_TRUE(SetCurrentExam(e ? b : a));
            for (const char *query : queries) {
                SCOPED_TRACE(std::to_string(round) + " " + std::to_string(e) + " " + query);
                const QByteArray body = served(server, query);
                EXPECT_EQ(body, served(server, query));
                EXPECT_EQ(body, built(query));
                expected[{e, query}] = body;
            }
        }
        // An exam freed, then one built in its place (often at its address), and a new content frame
        // are new publications too.
        ASSERT_TRUE(SetCurrentExam(ComputedExam(higher)));
        EXPECT_EQ(served(server, queries[0]), expected.at({1, queries[0]}));
        SetCurrentExam(nullptr);
        ASSERT_TRUE(SetCurrentExam(ComputedExam(FixtureSheet())));
        EXPECT_EQ(served(server, queries[0]), expected.at({0, queries[0]}));
        // Each round prepends a new marker to the content frame. After Reload the served page must
        // start with this round's marker, so a template change also replaces kept bodies.
        source_.Files[QStringLiteral("RawData.htm")].prepend(QStringLiteral("<!-- %1 -->").arg(round));
        pages_.Reload();
        const QByteArray reframed = served(server, queries[0]);
        EXPECT_TRUE(reframed.startsWith(QStringLiteral("<!-- %1 -->").arg(round).toLatin1()));
        EXPECT_EQ(reframed, built(queries[0]));
        ASSERT_TRUE(SetCurrentExam(a));
        // The saved bodies used the old frame, so they are rebuilt for a under the new one.
        expected.clear();
        for (const char *query : queries)
            expected[{0, query}] = built(query);
    }
    // Class 2's page must not be class 1's, so kept bodies are told apart by their query.
    EXPECT_NE(expected.at({0, queries[0]}), served(server, "TableIndex=2&ClassIndex=2"));

    // Handler threads share the bodies while exams are published: every reply is the page of an exam
    // that was published, and the first request after a publication gets that exam's page.
    ASSERT_TRUE(SetCurrentExam(b));
    // b's body is rebuilt because the frame changed in the rounds above.
    expected[{1, queries[0]}] = built(queries[0]);
    std::atomic<bool> done{false};
    std::atomic<int> foreign{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!done) {
                const QByteArray body = served(server, queries[0]);
                // foreign counts replies that match neither published exam.
                foreign += body != expected.at({0, queries[0]}) && body != expected.at({1, queries[0]});
            }
        });
    int stale = 0;
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(SetCurrentExam(i % 2 ? b : a));
        // Odd i publishes b (key 1) and even i publishes a (key 0). stale counts a reply that does
        // not match the exam published just before it.
        stale += served(server, queries[0]) != expected.at({i % 2, queries[0]});
    }
    done = true;
    for (std::thread &t : readers)
        t.join();
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(foreign, 0);

    // Served: a kept page is answered at once, in order behind a page that runs (the home page), and
    // a HEAD request gets its headers alone.
    const int port = FreePort();
    server.SetBinding(QStringLiteral("127.0.0.1"), port, 0);
    ASSERT_TRUE(server.Start(port, 60));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(SetCurrentExam(i % 2 ? b : a));
        const QByteArray page = built(queries[0]);
        const std::string target = std::string("/gettable.htm?") + queries[0];
        EXPECT_EQ(Request(server.Port(), target).Body, page);
        const int s = Connect(server.Port());
        // Three requests are pipelined on one connection, and the last one asks to close.
        // ReadToEnd then returns when the server closes it.
        SendAll(s, "GET / HTTP/1.1\r\nHost: a\r\n\r\nGET " + target + " HTTP/1.1\r\nHost: a\r\n\r\nHEAD " + target
                       + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        const QByteArray all = ReadToEnd(s);
        // Each reply: its headers, then as many bytes as they announce (none for HEAD).
        qsizetype at = 0;
        // Parses one reply's headers from position at and takes content-length body bytes, or none
        // for HEAD. It then moves at past them, so the replies are read in order.
        const auto next = [&](bool withBody) {
            const qsizetype end = all.indexOf("\r\n\r\n", at) + 4;
            TReply reply = ParseReply(all.mid(at, end - at));
            const qsizetype length = withBody ? reply.Headers.value("content-length").toInt() : 0;
            reply.Body = all.mid(end, length);
            at = end + length;
            return reply;
        };
        // a and b share the name 高一期中考试, so the home page shows it whichever exam is current.
        EXPECT_TRUE(FromGB18030(next(true).Body).contains(QStringLiteral("高一期中考试")));
        const TReply table = next(true);
        EXPECT_EQ(table.Body, page);
        EXPECT_EQ(table.Headers.value("keep-alive"), "timeout=2, max=98");
        const TReply head = next(false);
        // HEAD announces the full page length, yet no body bytes follow. at == all.size() below
        // confirms nothing is left over.
        EXPECT_EQ(head.Headers.value("content-length").toInt(), page.size());
        EXPECT_EQ(head.Headers.value("connection"), "close");
        EXPECT_EQ(at, all.size());
        ::close(s);
    }
    server.Stop();
}

} // namespace
