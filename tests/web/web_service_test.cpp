/*
 * Tests for the web service: how it resolves its template folders, how it fills and loads page
 * templates, how it maps request paths to static files, and how it writes the browser script file.
 * Most tests use a fixture that builds a fresh temporary application folder and an in-memory
 * template source for each test. Other tests read the shipped pages from the source tree, either
 * directly or through a newly created misc database. Each test builds its own service, calling
 * Reload before reading any page so the current source contents are used.
 */
#include "web/web_service.h"

#include "foundation/text_codec.h"
#include "storage/misc_db.h"
#include "web/browser_script.h"
#include "web/misc_template_source.h"
#include "web_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace fw;
using namespace fwtest;

namespace {

// Gives each test an empty application folder and an in-memory template source. Tests may edit the
// source and call Reload to see the change.
class WebServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The trailing slash matters, because every expected path below is built by plain
        // concatenation onto app_.
        app_ = dir_.path() + u'/';
        // The small templates are added before any test builds its service.
        AddSmallTemplates(source_);
    }
    QTemporaryDir dir_;
    QString app_;
    TMapTemplateSource source_;
};

TEST_F(WebServiceTest, FoldersNavigationBarAndProductTitle)
{
    TWebService web(app_, QStringLiteral("Blue"), &source_);
    // Before SetTemplate, TemplateDir reflects the name passed to the constructor.
    EXPECT_EQ(web.TemplateDir(), app_ + "Web/Template/Blue/");
    // With no argument the test expects the service to fall back to the Default template, as the
    // next checks show.
    web.SetTemplate();
    web.Reload();
    EXPECT_EQ(web.WebRoot(), app_ + "Web/");
    EXPECT_EQ(web.TemplateSubdir(), QStringLiteral("Template/Default/"));
    EXPECT_EQ(web.TemplateDir(), app_ + "Web/Template/Default/");
    EXPECT_EQ(web.NavBarOffline(), QStringLiteral("<a href=\"/\"><img src=\"Home.gif\" Border=\"0\"></a><a href=\"Help.htm\">"
                                                  "<img src=\"Help.gif\" Border=\"0\"></a><a href=\"About.htm\"><img "
                                                  "src=\"About.gif\" Border=\"0\"></a>"));
    EXPECT_EQ(web.ProductTitle(), QStringLiteral("【Fenwick成绩统计】 v8.0"));
}

TEST_F(WebServiceTest, TemplatesAreFilledKeyByKey)
{
    // A value holding a later key is changed by that later step; every occurrence is replaced.
    EXPECT_EQ(TWebService::FillTemplate(QStringLiteral("#a# #b# #a#"), {QStringLiteral("#a#"), QStringLiteral("#b#")},
                                        {QStringLiteral("x#b#"), QStringLiteral("y")}),
              QStringLiteral("xy y xy"));
    // A key that is not in the text leaves it unchanged, even when the key shares characters with
    // a placeholder that is there.
    EXPECT_EQ(TWebService::FillTemplate(QStringLiteral("#标题#"), {QStringLiteral("#子标题#")}, {QStringLiteral("x")}),
              QStringLiteral("#标题#"));

    TWebService web(app_, QStringLiteral("Default"), &source_);
    web.Reload();
    // Reload has filled the page placeholders from the fixture's source, so the title and product
    // name appear here already substituted.
    EXPECT_EQ(web.AboutPage(), QStringLiteral("<title>Fenwick软件 - Fenwick成绩统计</title>【Fenwick成绩统计】 v8.0"));
    EXPECT_TRUE(web.HelpPage().startsWith(QStringLiteral("<html><title>常见问题 - Fenwick成绩统计</title>")));
    EXPECT_TRUE(web.HelpPage().contains(QStringLiteral("外部表不是预期的格式")));
    EXPECT_EQ(web.TestListTemplate(),
              QStringLiteral("<title>测验库 - Fenwick成绩统计</title>#顶部导航#<div id=\"TestList\"></div>"));

    // A missing row gives an empty template.
    source_.Files.remove(QStringLiteral("About.htm"));
    // Without this Reload the service would still hold the page it loaded before the removal.
    web.Reload();
    EXPECT_EQ(web.AboutPage(), QString());
}

// The one-pass fill gives what replacing key by key gives, on tricky texts and on the shipped
// templates with the values the pages put in.
TEST(FillTemplate, EqualsReplacingKeyByKey)
{
    // The reference behaviour is one replace call per key, in order. It stops at the shorter list,
    // so keys without a value are ignored.
    auto keyByKey = [](QString text, const QStringList &keys, const QStringList &values) {
        for (qsizetype i = 0; i < keys.size() && i < values.size(); ++i)
            text.replace(keys[i], values[i]);
        return text;
    };
    struct Case {
        const char *what;
        QString text;
        QStringList keys, values;
    };
    const QStringList ab = {"#a#", "#b#"};
    // Each case targets a way a single pass could differ from sequential replacing. For example,
    // in "#x#a#b#", removing #a# leaves "#x#b#", which then contains #xb# and becomes "#x!".
    const Case cases[] = {
        {"plain", "x #a# y #b# #a#", ab, {"1", "2"}},
        {"keys sharing a '#'", "#a#b# #b#a#", ab, {"1", "2"}},
        {"a value holding a later key", "#a#", ab, {"<#b#>", "2"}},
        {"a value holding its own key", "#a# #a#", ab, {"#a#", "2"}},
        {"an empty value joins its neighbours into a key", "#x#a#b#", {"#a#", "#xb#"}, {"", "!"}},
        {"a value's '#' meets the template's", "#a#b#", {"#a#", "#1b#"}, {"#1", "!"}},
        {"colours around keys", "<td bgcolor=\"#FFFFFF\">#a#</td><a href=\"#\">#b#</a>", ab, {"#000000", "#"}},
        {"an empty name", "### #a#", {"##", "#a#"}, {"h", "1"}},
        {"no key found", "#c# # ##", ab, {"1", "2"}},
        {"keys not of the #name# form", "a#b c", {"a", "#b"}, {"#b", "1"}},
        {"more keys than values", "#a# #b#", ab, {"1"}},
    };
    // The case label is streamed so a failure names the case.
    for (const Case &c : cases)
        EXPECT_EQ(TWebService::FillTemplate(c.text, c.keys, c.values), keyByKey(c.text, c.keys, c.values)) << c.what;

    const QStringList keys = {"#标题#", "#子标题#", "#内容#", "#脚本#", "#顶部导航#", "#用户信息#"};
    // These values hold later keys (#子标题#, #用户信息#) and stray '#' characters, so they test ordering
    // on real pages.
    const QStringList values = {"成绩 - <b>#子标题#</b>", "", "<td bgcolor=\"#E0E0E0\">#用户信息#</td>#", "",
                                "<a href=\"#\">首页</a>", "<img src=\"offline.gif\"> 2026年4月1日"};
    const QDir pages(QStringLiteral(FW_SOURCE_DIR "/resources/web/pages"));
    const QStringList files = pages.entryList({"*.htm"});
    // Fails if no pages are found, so the loop below cannot pass by checking nothing.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        QFile f(pages.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_EQ(TWebService::FillTemplate(text, keys, values), keyByKey(text, keys, values)) << name.toStdString();
    }
}

TEST_F(WebServiceTest, StaticFilesStayInsideTheServedFolders)
{
    ASSERT_TRUE(WriteFile(app_ + "Config.ini", "secret"));
    ASSERT_TRUE(WriteFile(app_ + "Web/Template/Default/Top.png", "t"));
    ASSERT_TRUE(WriteFile(app_ + "Web/Template/Default/both.gif", "template"));
    ASSERT_TRUE(WriteFile(app_ + "Web/both.gif", "web"));
    ASSERT_TRUE(WriteFile(app_ + "Web/Public/Images/Other/lineBg.gif", "l"));
    // Two symbolic links: one pointing out of the Web folder to the config file, and one pointing
    // from the template folder to a file inside Web.
    ASSERT_TRUE(QFile::link(app_ + "Config.ini", app_ + "Web/out.gif"));
    ASSERT_TRUE(QFile::link(app_ + "Web/both.gif", app_ + "Web/Template/Default/in.gif"));
    TWebService web(app_, QStringLiteral("Default"), &source_);
    const QString t = app_ + "Web/Template/Default/", w = app_ + "Web/";

    struct Case {
        const char *name;
        QString file;   // empty: maps to nothing
    } cases[] = {
        {"top.png", t + "Top.png"},
        {"both.gif", t + "both.gif"},
        {"public/images/other/linebg.gif", w + "Public/Images/Other/lineBg.gif"},
        {"public\\images\\other\\linebg.gif", w + "Public/Images/Other/lineBg.gif"},
        {"template/default/./top.png", t + "Top.png"},
        {"public/x/../images/other/linebg.gif", w + "Public/Images/Other/lineBg.gif"},
        {"in.gif", w + "both.gif"},                  // a link that stays inside
        {"../config.ini", {}},
        {"public/../../config.ini", {}},
        {"..\\config.ini", {}},
        {"/etc/passwd", {}},
        {"c:/config.ini", {}},
        {"out.gif", {}},                             // a link that leads out
        {"public", {}},                              // a folder
        {"", {}},
        {"nothing.gif", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(web.MapStaticFile(QString::fromUtf8(c.name)), c.file) << c.name;
    // A name with an embedded NUL character must map to nothing, not to the Top.png prefix.
    EXPECT_EQ(web.MapStaticFile(QStringLiteral("top.png") + QChar(0) + QStringLiteral(".gif")), QString());
}

TEST_F(WebServiceTest, ScriptFileIsWrittenWithCrLfAndEmptied)
{
    // The file is read back raw so the line endings can be checked before decoding.
    WriteScriptFile(app_);
    QFile f(ScriptFileName(app_));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    EXPECT_TRUE(bytes.endsWith("}\r\n"));
    // The script is decoded as GB18030, so the Chinese message below only matches if it was
    // written in that encoding.
    const QString text = FromGB18030(bytes);
    for (const char *name : {"function trim(", "function MM_preloadImages(", "function MM_swapImgRestore(", "function MM_findObj(",
                             "function MM_swapImage(", "function getTodayDate(", "function checkDate(", "function isIE(",
                             "function ShowMessage(", "function SetTabs(", "function Preview(", "function GetTestList(",
                             "function CheckGetTestList(", "Msxml2.XMLHTTP", "Microsoft.XMLHTTP"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name;
    EXPECT_TRUE(text.contains(QStringLiteral("不能创建XMLHttpRequest对象实例！")));
    // Clearing truncates the file to zero bytes but leaves it in place.
    ClearScriptFile(app_);
    EXPECT_TRUE(QFileInfo::exists(ScriptFileName(app_)));
    EXPECT_EQ(QFileInfo(ScriptFileName(app_)).size(), 0);

    // A folder that cannot be written raises.
    ASSERT_TRUE(WriteFile(app_ + "blocked/Web", "a file where the folder should be"));
    EXPECT_THROW(WriteScriptFile(app_ + "blocked/"), std::runtime_error);
}

// The shipped templates: every row exists and the four used ones carry their frame.
TEST(ShippedTemplates, CarryTheirPlaceholdersAndElements)
{
    // Pages load from the shipped folder. Every page must contain the shared frame plus its own
    // listed pieces.
    TFolderTemplateSource source(QStringLiteral(FW_SOURCE_DIR "/resources/web/pages"));
    const QStringList frame = {"#标题#", "#顶部导航#", "#用户信息#", "charset=gb2312", "style.css", "/Public/Images/Other/",
                               "background=\"top-bg.gif\""};
    struct Case {
        const char *file;
        QStringList needs;
    } cases[] = {
        {"RawData.htm", {"<b>#子标题#</b>", "#内容#"}},
        {"TestList.htm", {"/Template/Default/inc", "GetTestList(1)", "TestList-Title.gif", "id=\"Form1\"", "id=\"TestList\"",
                          "id=\"divLoading\"", "loading.gif", "id=\"tblMessage\"", "t1.png", "t2.png", "t3.png", "message.gif",
                          "id=\"divResult\""}},
        {"Help.htm", {"Help-Title.gif", "#内容#", "width=\"800\"", "id=\"Form1\""}},
        {"About.htm", {"/Template/Default/inc", "SetTabs(1,6);", "About-Title.gif", "top.png", "id=\"menubar\"", "id=\"menu6\"",
                       "SetTabs(6,6)", "id=\"content1\"", "id=\"content6\""}},
        {"Default.htm", {}}, {"Login.htm", {}}, {"Register.htm", {}}, {"UserInfo.htm", {}}, {"DynData.htm", {"#脚本#"}},
    };
    for (const Case &c : cases) {
        const QString text = source.LoadTemplate(QStringLiteral("Default"), QString::fromUtf8(c.file));
        // Stops at the first missing page, because the content checks would be meaningless on
        // empty text.
        ASSERT_FALSE(text.isEmpty()) << c.file;
        QByteArray gbk;
        // Each page must convert to GBK without loss, matching its charset=gb2312 declaration.
        EXPECT_TRUE(ToGbkStrict(text, gbk)) << c.file;
        for (const QString &needed : frame + c.needs)
            EXPECT_TRUE(text.contains(needed)) << c.file << " lacks " << needed.toStdString();
    }
}

} // namespace

namespace {

TEST(MiscDbTemplates, PagesComeFromTheWebPageRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A new database is created in the temporary folder. The test expects it to hold the shipped
    // pages.
    auto misc = TDBMisc::OpenOrCreate(dir.filePath(QStringLiteral("Misc.db")), QStringLiteral("k"));
    ASSERT_TRUE(misc);
    TMiscDbTemplateSource source(*misc);
    QFile shipped(QStringLiteral(FW_SOURCE_DIR "/resources/web/pages/Help.htm"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // The stored Help page must match the shipped file byte for byte once encoded as UTF-8.
    EXPECT_EQ(source.LoadTemplate(QStringLiteral("Default"), QStringLiteral("Help.htm")).toUtf8(), shipped.readAll());
    EXPECT_EQ(source.LoadTemplate(QStringLiteral("Default"), QStringLiteral("Nothing.htm")), QString());
    // Rows are looked up by template name as well as file name, so an unknown template gives empty
    // text.
    EXPECT_EQ(source.LoadTemplate(QStringLiteral("Blue"), QStringLiteral("Help.htm")), QString());

    // The service accepts the database source the same way it accepts the in-memory one.
    TWebService web(dir.path() + u'/', QStringLiteral("Default"), &source);
    web.Reload();
    EXPECT_TRUE(web.HelpPage().contains(QStringLiteral("<title>常见问题 - Fenwick成绩统计</title>")));
}

} // namespace
