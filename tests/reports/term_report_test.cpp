// The term test analysis report read back from the written .docx: the knowledge points, the
// grade's figures, the class rows of table 4, the item rows of table 6, and the cases where the
// exam lacks the picker's subject, has one class or has no item results.

#include "reports/term_report.h"

#include "foundation/number_format.h"
#include "word_report_fixture.h"

#include <QFileInfo>

using namespace fw;
using namespace fw::test;
using namespace fw::sample;

namespace {

// Every exam figure placeholder the term report fills.
const char *const kExamPlaceholders[] = {"#考试名称#", "#科目#", "#分制#", "#班别#", "#参考人数#", "#实考人数#",
                                         "#缺考人数#", "#平均分#", "#最高分#", "#最低分#", "#低分人数#", "#低分率#",
                                         "#及格人数#", "#及格率#", "#优秀人数#", "#优秀率#", "#平均差#", "#标准差#",
                                         "#方差#", "#偏度#", "#峰度#", "#全距#", "#众数#", "#中位数#", "#差异系数#",
                                         "#四分差#", "#难度#", "#各班#", "#分数段表#", "#分数段图#"};

class TermReport : public TReportWriterTest<10> {
protected:

    // Builds the input for the given subject from the shared exam and item results; tests then
    // replace its Exam, Items, KnowledgePoints or TemplatePath.
    TTermReportInput Input(const QString &subject = QStringLiteral("数学"))
    {
        return TermReportInput(exam.get(), subject, items.get());
    }

    TWrittenReport Write(const TTermReportInput &in)
    {
        return WriteWith(TermReportSteps, WriteTermReport, in);
    }

    // Table 6: a heading row, then four rows per item, its number over them.
    void ExpectItemRows(const TWrittenReport &r, int n)
    {
        // n items need 1 + 4n rows, so ten items give 41.
        const auto rows = r.Rows(6);
        ASSERT_EQ(rows.size(), size_t(1 + 4 * n));
        const char *prompts[] = {"考查要点", "最优解答", "典型错误", "教学启示"};
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            for (int k = 0; k < 4; ++k) {
                const pugi::xml_node tr = rows[size_t(1 + 4 * i + k)];
                EXPECT_EQ(r.CellText(tr, 2), QString::fromUtf8(prompts[k]));
                // Column 1 is merged down each item's four rows: restart on the first, continue on
                // the other three.
                EXPECT_EQ(r.VMerge(tr, 1), k == 0 ? QStringLiteral("restart") : QStringLiteral("continue"));
            }
            EXPECT_EQ(r.CellText(rows[size_t(1 + 4 * i)], 1), items->Sheet1.DisplayText(0, i));
        }
    }
};

TEST_F(TermReport, TheGradeReportOfASubjectWithThreeClasses)
{
    const TWrittenReport r = Write(Input());
    const QString text = r.AllText();
    for (const char *s : {"高一期中考试数学学期测试分析报告", "撰写人：李文", "撰写时间：2026年4月20日", "全年级", "81.19",
                          "60.71%", "39.29%", "28.17", "113(2)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;

    // Table 1: the four points from row 3, column 7 one cell beside them.
    const auto points = r.Rows(1);
    ASSERT_EQ(points.size(), 6u);
    for (int i = 0; i < 4; ++i) {
        // Rows 0 and 1 are headings, so point i sits on row i + 2, which makes six rows for four
        // points.
        EXPECT_EQ(r.CellText(points[size_t(i + 2)], 1), Input().KnowledgePoints[i]);
        EXPECT_EQ(r.CellFont(points[size_t(i + 2)], 1), QStringLiteral("宋体/21"));   // the template row's font
        EXPECT_EQ(r.VMerge(points[size_t(i + 2)], 7), i == 0 ? QStringLiteral("restart") : QStringLiteral("continue"));
    }

    // Table 3 holds the section table; table 4 the classes (R's means and ranks) and the grade.
    ASSERT_EQ(r.Table(3).select_nodes(".//w:tbl").size(), 1u);
    const auto classes = r.Rows(4);
    ASSERT_EQ(classes.size(), 6u);
    // Ranks follow the means from high to low: 2班 at 92.05 is 1, 1班 at 77.86 is 2 and 3班 at 72.44
    // is 3.
    const char *want[][3] = {{"1班", "77.86", "2"}, {"2班", "92.05", "1"}, {"3班", "72.44", "3"}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const pugi::xml_node tr = classes[size_t(k + 2)];
        EXPECT_EQ(r.CellText(tr, 1), QString::fromUtf8(want[k][0]));
        EXPECT_EQ(r.CellText(tr, 5), QString::fromUtf8(want[k][1]));
        EXPECT_EQ(r.CellText(tr, 6), QString::fromUtf8(want[k][2]));
        // Columns 4, 7 and 10 merge down the class rows and continue into the grade row (row 5);
        // the mean in column 5 stays unmerged.
        for (int c : {4, 7, 10})
            EXPECT_EQ(r.VMerge(tr, c), k == 0 ? QStringLiteral("restart") : QStringLiteral("continue")) << c;
        EXPECT_EQ(r.VMerge(tr, 5), QString());
    }
    for (int c : {4, 7, 10})
        EXPECT_EQ(r.VMerge(classes[5], c), QStringLiteral("continue")) << c;
    EXPECT_EQ(r.CellText(classes[5], 1), QStringLiteral("全年级"));
    EXPECT_EQ(r.CellText(classes[5], 5), QStringLiteral("81.19"));

    // Table 5 the item table without remarks, table 6 the item rows.
    const auto itemRows = r.Rows(5);
    // The table has a heading and ten item rows, with seven cells per row ending in 区分度, because
    // the remarks column is left out.
    ASSERT_EQ(itemRows.size(), 11u);
    EXPECT_EQ(itemRows[0].select_nodes("w:tc").size(), 7u);
    EXPECT_EQ(r.CellText(itemRows[0], 7), QStringLiteral("区分度"));
    EXPECT_STREQ(r.Table(5).child("w:tblGrid").first_child().attribute("w:w").value(), "660");
    ExpectItemRows(r, 10);
    EXPECT_EQ(r.Pictures(), 3);
}

TEST_F(TermReport, ASubjectTheExamLacksLeavesEveryTableInPlace)
{
    const TWrittenReport r = Write(Input(QStringLiteral("物理")));
    const QString text = r.AllText();
    // Without the subject the title loses its exam and subject prefix, while the author and date
    // still come from the input.
    EXPECT_TRUE(text.startsWith(QStringLiteral("学期测试分析报告")));
    EXPECT_TRUE(text.contains(QStringLiteral("撰写人：李文")));
    EXPECT_TRUE(text.contains(QStringLiteral("2026年4月20日")));
    // The figures' value cells (every second cell of table 2) are empty.
    for (const pugi::xml_node tr : r.Rows(2))
        for (int c = 2; TWrittenReport::Cell(tr, c); c += 2)
            EXPECT_EQ(r.CellText(tr, c), QString()) << r.CellText(tr, c - 1).toStdString();
    // Knowledge points come from the input, not the exam, so 集合 is still written.
    EXPECT_EQ(r.CellText(r.Rows(1)[2], 1), QStringLiteral("集合"));
    // There is no nested section table, and table 4 keeps two headings, one blank class row and a
    // grade row with no mean.
    EXPECT_EQ(r.Table(3).select_nodes(".//w:tbl").size(), 0u);
    const auto classes = r.Rows(4);
    ASSERT_EQ(classes.size(), 4u);
    EXPECT_EQ(r.Text(classes[2]), QString());
    EXPECT_EQ(r.CellText(classes[3], 5), QString());
    // Item rows come from the item results, which do not depend on the exam's subject.
    ExpectItemRows(r, 10);
    EXPECT_EQ(r.Pictures(), 2);
}

TEST_F(TermReport, ASubjectWithoutTestPointsGetsTheFullStatistics)
{
    // Adds a 书法 column to the sample exam and scores row i at 60 + i % 30 (row 2 scores 62), then
    // clears the knowledge points.
    std::vector<QStringList> sheet = ReadCsv(QStringLiteral(FW_SOURCE_DIR "/tests/statistics/data/exam.csv"));
    sheet[1] << QStringLiteral("书法~100");
    for (size_t i = 2; i < sheet.size(); ++i)
        sheet[i] << QString::number(60 + int(i) % 30);
    TStatsSettings settings = DefaultStatsSettings();
    auto withArt = BuildExam(sheet, settings);
    withArt->Compute();
    TTermReportInput in = Input(QStringLiteral("书法"));
    in.Exam = withArt.get();
    in.KnowledgePoints.clear();
    const TWrittenReport r = Write(in);
    EXPECT_TRUE(r.AllText().contains(QStringLiteral("书法学期测试分析报告")));
    const auto points = r.Rows(1);
    // With no points, table 1 keeps its two headings and one blank row, while the class table and
    // section table stay full.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(r.Text(points[2]), QString());
    EXPECT_EQ(r.Rows(4).size(), 6u);
    EXPECT_EQ(r.Table(3).select_nodes(".//w:tbl").size(), 1u);
}

TEST_F(TermReport, OneClassGetsOneRowRankedFirstWithoutMerges)
{
    auto one = SmallExam(1, 8);
    // Teachers in the exam leave the writer the author.
    one->Classes[0].Stats.Subjects[0].Teacher = QStringLiteral("王老师");
    TTermReportInput in = Input(QStringLiteral("科1"));
    in.Exam = one.get();
    const TWrittenReport r = Write(in);
    EXPECT_TRUE(r.AllText().contains(QStringLiteral("撰写人：李文")));
    const auto classes = r.Rows(4);
    ASSERT_EQ(classes.size(), 4u);
    EXPECT_EQ(r.CellText(classes[2], 1), QStringLiteral("1班"));
    EXPECT_EQ(r.CellText(classes[2], 5), FormatFloat(QStringLiteral("0.00"), one->Classes[0].Stats.Subjects[0].Mean));
    EXPECT_EQ(r.CellText(classes[2], 6), QStringLiteral("1"));
    // The XPath takes rows from position 3 on, so no vMerge exists anywhere below the two heading
    // rows.
    EXPECT_EQ(r.Table(4).select_nodes(".//w:tr[position() > 2]//w:vMerge").size(), 0u);
}

TEST_F(TermReport, WithoutItemResults)
{
    TTermReportInput in = Input();
    in.Items = nullptr;
    const TWrittenReport r = Write(in);
    const auto itemTable = r.Rows(5);
    // Without item results, tables 5 and 6 each keep one blank row under the heading, and the
    // report holds only one picture.
    ASSERT_EQ(itemTable.size(), 2u);
    EXPECT_EQ(r.Text(itemTable[1]), QString());
    const auto rows = r.Rows(6);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(r.Text(rows[1]), QString());
    EXPECT_EQ(r.Pictures(), 1);
}

TEST_F(TermReport, BlankExamPlaceholdersTakesEveryExamPlaceholder)
{
    word->Reset();
    word->OpenTemplate(Input().TemplatePath);
    TCountingProgress p;
    BlankExamPlaceholders(*word, p);
    // One progress step per exam placeholder, 30 in all; the placeholders that other steps fill
    // stay in the document for them.
    EXPECT_EQ(p.steps, int(std::size(kExamPlaceholders)));
    for (const char *placeholder : kExamPlaceholders)
        EXPECT_FALSE(word->Document().Contains(QString::fromUtf8(placeholder))) << placeholder;
    for (const char *kept : {"#撰写人#", "#知识点#", "#各题#", "#题组分析#", "#信度#"})
        EXPECT_TRUE(word->Document().Contains(QString::fromUtf8(kept))) << kept;
    word->CloseWord(true, false);
}

TEST_F(TermReport, AMissingTemplateWritesNothing)
{
    TTermReportInput in = Input();
    // dir holds no TermTestReport.docx, so the template is missing.
    in.TemplatePath = dir.filePath(QStringLiteral("TermTestReport.docx"));
    QString error;
    EXPECT_FALSE(WriteTermReport(*word, in, progress, &error));
    EXPECT_EQ(error, QStringLiteral("文件 %1 不存在").arg(in.TemplatePath));
    // Progress is marked finished even on this early failure, and no Temp.docx appears in out.
    EXPECT_TRUE(progress.finished);
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/Temp.docx")));
}

} // namespace
