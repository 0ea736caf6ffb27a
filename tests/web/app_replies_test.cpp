#include "web/app_replies.h"
#include "web/pinyin.h"

#include "foundation/number_format.h"
#include "page_html_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <unicode/translit.h>

#include <map>

using namespace fw;
using namespace fwtest;

namespace {

// Uses EXPECT rather than ASSERT, so a text that does not convert strictly marks the test failed
// but still yields whatever bytes ToGbkStrict left, and the case table below can be built in one
// expression.
QByteArray Gbk(const QString &text)
{
    QByteArray bytes;
    EXPECT_TRUE(ToGbkStrict(text, bytes)) << text.toStdString();
    return bytes;
}

// Each case gives GBK input, flags, the longest output allowed and the expected pinyin. In these
// cases flags 0 gives one initial per character and drops punctuation, 1 gives whole syllables, 4
// keeps the '-', and 2 writes '?' for a byte pair without a reading; negative flags or a zero
// length give nothing. For example, 张三 with flags 1 and max 4 stops at "zhan", and with flags 0
// and max 2 it stops at "zs".
TEST(GbkToPinyin, FollowsTheByteRules)
{
    struct Case {
        QByteArray gbk;
        int flags;
        int max;
        const char *expected;
    } cases[] = {
        {Gbk(QStringLiteral("张三abc")), 0, 20, "zsabc"},
        {Gbk(QStringLiteral("张三abc")), 0, 2, "zs"},
        {Gbk(QStringLiteral("王-1")), 0, 20, "w1"},
        {Gbk(QStringLiteral("王-1")), 4, 20, "w-1"},
        {Gbk(QStringLiteral("曾单仇长行解朴区")), 1, 60, "cengdanchouzhanghangjiepuqu"},
        {Gbk(QStringLiteral("张王李陈吕女")), 1, 60, "zhangwanglichenlvnv"},
        {Gbk(QStringLiteral("张三")), 1, 4, "zhan"},
        {QByteArray("\xA2\xB1"), 0, 20, "1"},          // ⒈
        {QByteArray("\xA2\xEE"), 0, 20, "10"},         // ㈩
        {QByteArray("\xA2\xFB\xA2\xFC"), 0, 20, ""},   // Ⅺ Ⅻ
        {QByteArray("\xA2\xA0"), 2, 20, "?"},
        {QByteArray("\xA3\xC1\xA3\xAD"), 0, 20, "a"},  // full-width A and -
        {QByteArray("\xA3\xC1\xA3\xAD"), 4, 20, "a-"},
        {QByteArray("\xA6\xC8\xA6\xD7"), 0, 20, "thps"},   // θ ψ
        {QByteArray("\xA6\xB9"), 2, 20, "?"},
        {QByteArray("\xA1\xA1"), 2, 20, "?"},          // ideographic space: no reading
        {QByteArray("\xA1\xA1"), 0, 20, ""},
        {QByteArray("\xD5"), 4, 20, ""},               // a lone lead byte
        {QByteArray("\xD5" "1"), 0, 20, "1"},          // a lead before a byte below 0x40
        {QByteArray("\xFE\xFF"), 2, 20, "?"},          // outside the table
        {QByteArray("\xFF\x42"), 2, 20, "?"},
        {QByteArray("\xFF\x42" "1"), 0, 20, "1"},
        {QByteArray("\xFF\xFF\xFF"), 6, 20, "?"},      // a pair, then a lone byte past ASCII
        {QByteArray("\x81\x40\xFE\xFE"), 3, 20, "kao?"},   // the table's first and last positions
        {Gbk(QStringLiteral("张三")), -1, 20, ""},
        {Gbk(QStringLiteral("张三")), 0, 0, ""},
    };
    for (const Case &c : cases) {
        // The trace names the input in hex along with the flags, because several cases share the
        // same bytes.
        SCOPED_TRACE(c.gbk.toHex().toStdString() + " flags " + std::to_string(c.flags));
        EXPECT_EQ(GbkToPinyin(c.gbk, c.flags, c.max), QByteArray(c.expected));
    }
    // 𠮷 is outside GBK and adds no initial, so only 田 gives the "t".
    EXPECT_EQ(NameInitials(QStringLiteral("𠮷田")), "t");
    EXPECT_EQ(NameInitials(QStringLiteral("李磊芳")), "llf");
}

TEST(GbkJson, CharactersOutsideGbkBecomeEscapes)
{
    // Text that GBK can hold comes out as plain GBK bytes, here the six bytes of 免费版.
    EXPECT_EQ(ToGbkJson(QStringLiteral("免费版")), QByteArray("\xC3\xE2\xB7\xD1\xB0\xE6"));
    EXPECT_EQ(ToGbkJson(QStringLiteral("𠮷田€")), QByteArray("\\uD842\\uDFB7\xCC\xEF\x80"));
}

// Every value of a JSON text is a string (objects and arrays hold only strings).
bool OnlyStrings(const QJsonValue &v)
{
    // Recurses through objects and arrays. An empty one counts as all strings, and a number, bool
    // or null anywhere makes the whole value fail.
    if (v.isObject()) {
        for (const QJsonValue &m : v.toObject())
            if (!OnlyStrings(m))
                return false;
        return true;
    }
    if (v.isArray()) {
        for (const QJsonValue &m : v.toArray())
            if (!OnlyStrings(m))
                return false;
        return true;
    }
    return v.isString();
}

class AppRepliesTest : public ::testing::Test {
protected:
    // Clearing the current exam keeps one test's exam from reaching the next, which the tests that
    // expect an empty exam list rely on.
    void TearDown() override { SetCurrentExam(nullptr); }
    // The reply's code and its JSON, checked for string values only.
    QJsonObject Json(const TReply &r, const char *code)
    {
        // EXPECT checks let a wrong code or body still return an object, so the caller's own
        // checks report as well; on a parse error the object is empty.
        EXPECT_EQ(r.Status, 200);
        EXPECT_EQ(r.Body.left(3), QByteArray(code));
        QJsonParseError error{};
        // The three code characters are cut off first. The rest is decoded from GB18030 and
        // re-encoded as UTF-8, because QJsonDocument reads UTF-8.
        const QJsonDocument doc = QJsonDocument::fromJson(FromGB18030(r.Body.mid(3)).toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.Body.toStdString();
        EXPECT_TRUE(OnlyStrings(doc.object())) << r.Body.toStdString();
        return doc.object();
    }
    TServedPages served_;
};

TEST_F(AppRepliesTest, VersionAndListsWithoutAnExam)
{
    // Port is positive once TServedPages is listening, and every request below depends on it.
    ASSERT_GT(served_.Port, 0);
    const TReply version = Request(served_.Port, "/App_Version");
    EXPECT_EQ(version.Body, QByteArray("105{\"server\":{\"id\":\"Quillendor\",\"online\":\"0\",\"advanced\":\"0\","
                                       "\"version\":\"\xC3\xE2\xB7\xD1\xB0\xE6 V8.0\"}}"));
    // The size is in bytes of the GBK body, where each of the three Chinese characters takes two
    // bytes.
    EXPECT_EQ(version.Body.size(), 85);
    EXPECT_EQ(version.Headers.value("content-type"), "text/html;charset=GB2312");
    EXPECT_EQ(version.Headers.value("server"), "Brantwell Quillendor Server");
    // Paths are matched without regard to case. With no exam loaded, the statistics endpoint
    // answers with code 200 and only the server object.
    EXPECT_EQ(Request(served_.Port, "/app_getstudentstats?Keyword1=1&Keyword2=a").Body, "200{\"server\":{\"online\":\"0\"}}");
    const QByteArray empty = "102{\"server\":{\"online\":\"0\"},\"examgroups\":[],\"exams\":[]}";
    EXPECT_EQ(Request(served_.Port, "/App_GetExamList").Body, empty);
    SetCurrentExam(ComputedExam(FixtureSheet()));
    // The fixture exam sits in group "0" (see the next test), so asking for group 3 gives the same
    // empty lists.
    EXPECT_EQ(Request(served_.Port, "/App_GetExamList?ExamGroupID=3").Body, empty);
}

TEST_F(AppRepliesTest, ExamListOfTheFixture)
{
    const auto exam = ComputedExam(FixtureSheet());
    SetCurrentExam(exam);
    // A group ID that is not a number still lists the fixture exam with Group "0".
    const TReply r = Request(served_.Port, "/App_GetExamList?ExamGroupID=abc");
    // Called only for its checks: status, code, valid JSON and string values.
    Json(r, "102");
    // The exam ID is not fixed in the text, so it is taken from the exam itself.
    EXPECT_EQ(FromGB18030(r.Body),
              QStringLiteral("102{\"server\":{\"online\":\"0\"},\"examgroups\":[],\"exams\":[{\"Group\":\"0\",\"ExamID\":\"")
                  + exam->IDText()
                  + QStringLiteral("\",\"ExamName\":\"高一期中考试\",\"ClassCount\":\"3\",\"SubjectCount\":\"3\",\"ExamDate\":"
                                   "\"2026-04-20\",\"SubjectNames\":\"语文,数学,英语\",\"SubjectFullMarks\":\"150,120,100\"}]}"));
}

// The figures the statistics tests hold for the fixture ("entry|subject|...<TAB>value").
std::map<QString, double> Expected()
{
    // Lines that do not split into exactly two tab-separated parts are skipped, such as a trailing
    // empty line. If the file cannot be opened, the test fails and the map stays empty.
    std::map<QString, double> out;
    QFile f(QStringLiteral(FW_SOURCE_DIR "/tests/statistics/data/expected.tsv"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() == 2)
            out[QString::fromUtf8(parts[0])] = parts[1].toDouble();
    }
    return out;
}

TEST_F(AppRepliesTest, StudentFiguresMatchTheStatistics)
{
    SetCurrentExam(ComputedExam(FixtureSheet()));
    const std::map<QString, double> e = Expected();
    auto at = [&e](const QString &key) {
        // A missing key fails the test and gives -999, which cannot match a real figure, instead
        // of the exception map::at would throw.
        EXPECT_TRUE(e.count(key)) << key.toStdString();
        return e.count(key) ? e.at(key) : -999.0;
    };
    // Averages, standard scores and percentile ranks are compared in this format of at most two
    // decimals.
    const QString r2 = QStringLiteral("0.##");
    // By the whole name, by part of it and by its initials; the name as %uXXXX and as GBK bytes.
    QByteArray first;
    for (const char *key2 : {"%u674E%u78CA%u82B3", "%C0%DA%C0%DA%B7%BC", "%C0%DA", "llf", "lf"}) {
        SCOPED_TRACE(key2);
        const TReply r = Request(served_.Port, std::string("/App_GetStudentStats?ExamID=7&Keyword1=2026005&Keyword2=") + key2);
        if (std::string(key2) == "%C0%DA%C0%DA%B7%BC") {   // 磊磊芳: not the name
            EXPECT_EQ(r.Body.left(3), "232");
            continue;
        }
        Json(r, "230");
        // The first matching reply is kept, and every other way of naming the student must give
        // the very same bytes.
        if (first.isEmpty())
            first = r.Body;
        EXPECT_EQ(r.Body, first);
    }
    // Without ExamID, and with the name as GBK bytes, the reply equals the one asked for with
    // ExamID=7.
    const TReply r = Request(served_.Port, "/App_GetStudentStats?Keyword1=2026005&Keyword2=%C0%EE%C0%DA%B7%BC");
    EXPECT_EQ(r.Body, first);
    const QJsonObject json = Json(r, "230");
    const QJsonObject student = json[QStringLiteral("student")].toObject();
    EXPECT_EQ(student[QStringLiteral("classname")].toString(), QStringLiteral("1班"));
    EXPECT_EQ(student[QStringLiteral("studentname")].toString(), QStringLiteral("李磊芳"));
    EXPECT_EQ(student[QStringLiteral("studentid")].toString(), QStringLiteral("2026005"));
    EXPECT_EQ(student[QStringLiteral("subjectcount")].toString(), QStringLiteral("3"));
    const QJsonArray scores = json[QStringLiteral("scores")].toArray();
    // Three subjects, then the summary row.
    ASSERT_EQ(scores.size(), 4);
    const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")};
    // The student's own scores in 语文, 数学 and 英语, in the order the exam lists them.
    const double own[] = {133, 114, 85};
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(subjects[j].toStdString());
        const QJsonObject s = scores[j].toObject();
        auto v = [&s](const char *name) { return s[QLatin1String(name)].toString(); };
        // Keys of expected.tsv start with 0| for grade-wide figures and 1| for class figures, as
        // the pairs below use them.
        const QString g = QStringLiteral("0|") + subjects[j], c = QStringLiteral("1|") + subjects[j];
        EXPECT_EQ(v("SubjectName"), subjects[j]);
        // Scores use the general number format, the derived figures use two decimals, and ranks
        // and counts are plain integers.
        EXPECT_EQ(v("Score"), FormatGeneral(own[j]));
        EXPECT_EQ(v("GradeAverage"), FormatFloat(r2, at(g + QStringLiteral("|Mean"))));
        EXPECT_EQ(v("ClassAverage"), FormatFloat(r2, at(c + QStringLiteral("|Mean"))));
        EXPECT_EQ(v("GradeStandard"), FormatFloat(r2, at(g + QStringLiteral("|score|2026005|Z"))));
        EXPECT_EQ(v("ClassStandard"), FormatFloat(r2, at(c + QStringLiteral("|score|2026005|Z"))));
        EXPECT_EQ(v("GradePR"), FormatFloat(r2, at(g + QStringLiteral("|score|2026005|PercentileRank"))));
        EXPECT_EQ(v("ClassPR"), FormatFloat(r2, at(c + QStringLiteral("|score|2026005|PercentileRank"))));
        EXPECT_EQ(v("GradeRank"), QString::number(at(g + QStringLiteral("|score|2026005|Rank"))));
        EXPECT_EQ(v("ClassRank"), QString::number(at(c + QStringLiteral("|score|2026005|Rank"))));
        EXPECT_EQ(v("GradeActNum"), QString::number(at(g + QStringLiteral("|Count"))));
        EXPECT_EQ(v("ClassActNum"), QString::number(at(c + QStringLiteral("|Count"))));
    }
    const QJsonObject sum = scores[3].toObject();
    auto v = [&sum](const char *name) { return sum[QLatin1String(name)].toString(); };
    EXPECT_EQ(v("SubjectName"), QStringLiteral("汇总"));
    // 370 is the sum of the full marks 150, 120 and 100.
    EXPECT_EQ(v("FullMark"), QStringLiteral("370"));
    EXPECT_EQ(v("Score"), FormatGeneral(at(QStringLiteral("0|student|2026005|Total"))));
    EXPECT_EQ(v("GradeAverage"), FormatFloat(r2, at(QStringLiteral("0|MeanSum"))));
    EXPECT_EQ(v("ClassAverage"), FormatFloat(r2, at(QStringLiteral("1|MeanSum"))));
    EXPECT_EQ(v("GradeStandard"), FormatFloat(r2, at(QStringLiteral("0|student|2026005|ZSum"))));
    EXPECT_EQ(v("ClassStandard"), FormatFloat(r2, at(QStringLiteral("1|student|2026005|ZSum"))));
    EXPECT_EQ(v("GradePR"), FormatFloat(r2, at(QStringLiteral("0|student|2026005|PercentileRank"))));
    EXPECT_EQ(v("ClassPR"), FormatFloat(r2, at(QStringLiteral("1|student|2026005|PercentileRank"))));
    EXPECT_EQ(v("GradeRank"), QString::number(at(QStringLiteral("0|student|2026005|Rank"))));
    EXPECT_EQ(v("ClassRank"), QString::number(at(QStringLiteral("1|student|2026005|Rank"))));
    // 30 students in the grade and 10 in the class took part.
    EXPECT_EQ(v("GradeActNum"), QStringLiteral("30"));
    EXPECT_EQ(v("ClassActNum"), QStringLiteral("10"));
    // The summary object closes the array, and the reply ends right after it.
    EXPECT_TRUE(r.Body.endsWith("\"}]}"));
}

TEST_F(AppRepliesTest, MatchingTakesNumberAndNameTogether)
{
    SetCurrentExam(ComputedExam(FixtureSheet()));
    struct Case {
        const char *query;
        const char *code;
        const char *name;   // the student found
    } cases[] = {
        {"Keyword1=2026005&Keyword2=LLF", "232", nullptr},        // initials are lower-case
        {"Keyword1=2026006&Keyword2=llf", "232", nullptr},        // the wrong number
        {"Keyword1=2026005&Keyword2=", "232", nullptr},
        {"Keyword1=&Keyword2=llf", "232", nullptr},
        {"Keyword1=2026017&Keyword2=%D1%EE", "230", "杨平敏"},     // 杨: four students, the number decides
        {"Keyword1=2026017&Keyword2=ypm", "230", "杨平敏"},
    };
    // A null name means no student matched, and the whole reply must then be the bare 232 answer.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        const TReply r = Request(served_.Port, std::string("/App_GetStudentStats?") + c.query);
        const QJsonObject json = Json(r, c.code);
        if (c.name)
            EXPECT_EQ(json[QStringLiteral("student")].toObject()[QStringLiteral("studentname")].toString(), QString::fromUtf8(c.name));
        else
            EXPECT_EQ(r.Body, "232{\"server\":{\"online\":\"0\"}}");
    }
    // 高霞勇 has no 数学 score: zeros there, the other subjects as usual.
    const QJsonArray scores = Json(Request(served_.Port, "/App_GetStudentStats?Keyword1=2026023&Keyword2=gxy"), "230")
                                  [QStringLiteral("scores")].toArray();
    // Index 1 is 数学, the second subject in the exam's order.
    const QJsonObject math = scores[1].toObject();
    for (const char *name : {"Score", "ClassStandard", "GradeStandard", "ClassPR", "GradePR", "ClassRank", "GradeRank"})
        EXPECT_EQ(math[QLatin1String(name)].toString(), QStringLiteral("0")) << name;
    // His 语文 score is unaffected by the gap in 数学.
    EXPECT_EQ(scores[0].toObject()[QStringLiteral("Score")].toString(), QStringLiteral("135"));
}

TEST_F(AppRepliesTest, OneSubjectQuotesOutsideGbkAndSharedNumbers)
{
    // The rows are the title, then a header whose subject is written as name~full mark, then the
    // students. Two students share number 1, and 𠮷田 has a character GBK lacks.
    SetCurrentExam(ComputedExam({{QStringLiteral("小测")},
                                 {QStringLiteral("学号"), QStringLiteral("班级"), QStringLiteral("姓名"), QStringLiteral("物\"理~100")},
                                 {QStringLiteral("1"), QStringLiteral("1班"), QStringLiteral("张三"), QStringLiteral("90")},
                                 {QStringLiteral("1"), QStringLiteral("2班"), QStringLiteral("李四"), QStringLiteral("60")},
                                 {QStringLiteral("2"), QStringLiteral("2班"), QStringLiteral("𠮷田"), QStringLiteral("70")}}));
    const TReply list = Request(served_.Port, "/App_GetExamList");
    // The list shows only the name before ~, with its quote escaped for JSON.
    EXPECT_TRUE(FromGB18030(list.Body).contains(QStringLiteral("\"SubjectNames\":\"物\\\"理\"")));
    Json(list, "102");

    const TReply odd = Request(served_.Port, "/App_GetStudentStats?Keyword1=2&Keyword2=t");
    // On the wire the name is the surrogate escapes for 𠮷 followed by the GBK bytes of 田, and the
    // parsed JSON gives 𠮷田 back.
    EXPECT_TRUE(odd.Body.contains("\"studentname\":\"\\uD842\\uDFB7\xCC\xEF\"")) << odd.Body.toStdString();
    const QJsonObject json = Json(odd, "230");
    EXPECT_EQ(json[QStringLiteral("student")].toObject()[QStringLiteral("studentname")].toString(), QStringLiteral("𠮷田"));
    // With one subject no 汇总 summary row is added, so the array holds one object.
    EXPECT_FALSE(FromGB18030(odd.Body).contains(QStringLiteral("汇总")));
    EXPECT_TRUE(odd.Body.endsWith("\"}]}"));
    EXPECT_EQ(json[QStringLiteral("scores")].toArray().size(), 1);

    // Two students numbered 1: 李四's figures are his own, from his class.
    const QJsonObject li = Json(Request(served_.Port, "/App_GetStudentStats?Keyword1=1&Keyword2=ls"), "230");
    EXPECT_EQ(li[QStringLiteral("student")].toObject()[QStringLiteral("classname")].toString(), QStringLiteral("2班"));
    const QJsonObject s = li[QStringLiteral("scores")].toArray()[0].toObject();
    EXPECT_EQ(s[QStringLiteral("Score")].toString(), QStringLiteral("60"));
    // In 2班 the scores are 60 and 70, so his class rank is 2. Among 90, 70 and 60 in the grade he
    // ranks 3. The class average is (60 + 70) / 2 = 65.
    EXPECT_EQ(s[QStringLiteral("ClassRank")].toString(), QStringLiteral("2"));
    EXPECT_EQ(s[QStringLiteral("GradeRank")].toString(), QStringLiteral("3"));
    EXPECT_EQ(s[QStringLiteral("ClassAverage")].toString(), QStringLiteral("65"));
}

} // namespace

namespace {

// ICU's Han-Latin transliteration without tones, ü as v.
QString IcuSyllable(icu::Transliterator &t, const QString &ch)
{
    // The QString's UTF-16 units are handed to ICU as they are, and ICU transliterates the string
    // in place.
    icu::UnicodeString u(reinterpret_cast<const UChar *>(ch.utf16()), int32_t(ch.size()));
    t.transliterate(u);
    QString latin = QString::fromUtf16(reinterpret_cast<const char16_t *>(u.getBuffer()), u.length());
    // NFD splits tone marks off as combining marks. A u followed by the combining diaeresis turns
    // into v before the marks are dropped; otherwise ü would end up as a plain u.
    latin = latin.normalized(QString::NormalizationForm_D).replace(QStringLiteral("u\u0308"), QStringLiteral("v"));
    QString out;
    for (const QChar c : latin)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    // Lower case, to match GbkToPinyin's output.
    return out.toLower();
}

TEST(GbkToPinyin, AgreesWithIcuOnGb2312)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
    ASSERT_TRUE(U_SUCCESS(status));
    int compared = 0;
    QStringList differ;
    // Every position with lead 0xB0 to 0xF7 and trail 0xA1 to 0xFE is tried, 72 by 94 pairs.
    for (int lead = 0xB0; lead <= 0xF7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            QByteArray gbk;
            gbk.append(char(lead)).append(char(trail));
            const QString ch = FromGB18030(gbk);
            // Positions that decode to more or fewer than one character, to NUL, or to code points
            // from 0xE000 up are not compared.
            if (ch.size() != 1 || ch[0].isNull() || ch[0].unicode() >= 0xE000)
                continue;
            ++compared;
            if (QString::fromLatin1(GbkToPinyin(gbk, pyWholeSyllables, 20)) != IcuSyllable(*t, ch))
                differ << ch;
        }
    // The count guards the loop itself: if decoding skipped or added positions, the comparison
    // would quietly cover a different set.
    EXPECT_EQ(compared, 6763);
    // Exactly these two characters differ from ICU. A change either way, whether a new difference
    // or one of these two agreeing, fails the test.
    EXPECT_EQ(differ, (QStringList{QStringLiteral("行"), QStringLiteral("呒")}));
}

} // namespace
