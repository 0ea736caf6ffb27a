// The unit test analysis report read back from the written .docx: the test points in table 1, the
// exam figures, the stem-and-leaf, section and item tables, the pictures, and the failures.

#include "reports/unit_report.h"

#include "word_report_fixture.h"

#include <QFile>
#include <QFileInfo>

using namespace fw;
using namespace fw::test;
using namespace fw::sample;

namespace {

// Each test builds a unit report input, writes it to a .docx and reads the result back as XML.
class UnitReport : public TReportWriterTest<12> {
protected:
    // Kept so a test can compare the embedded PNG bytes with the ones passed in.
    TReportPicture bars = SectionBars();

    TUnitReportInput FullInput()
    {
        // The input is built from the fixture's exam and item results, and then the section
        // picture is set.
        TUnitReportInput in = ClassUnitReport(*exam, items.get());
        in.SectionPicture = bars;
        return in;
    }

    TWrittenReport Write(const TUnitReportInput &in)
    {
        // WriteWith runs WriteUnitReport with its progress steps and returns the written document
        // for inspection.
        return WriteWith(UnitReportSteps, WriteUnitReport, in);
    }
};

TEST_F(UnitReport, TheClassReportHoldsEveryPart)
{
    const TWrittenReport r = Write(FullInput());

    // Table 1: heading, 3 + 2 + 1 point rows, column 1 merged beside each group of more than one.
    const auto points = r.Rows(1);
    // One heading row plus six point rows.
    ASSERT_EQ(points.size(), 7u);
    const struct {
        const char *label, *text, *merge;
    } want[] = {{"知识点", "函数概念", "restart"}, {"", "函数单调性", "continue"}, {"", "函数奇偶性", "continue"},
                {"技能", "运算求解", "restart"},   {"", "数形结合", "continue"},   {"思想方法", "分类讨论", ""}};
    // points[i + 1] skips the heading. In the label column, "restart" opens a vertical merge and
    // "continue" extends it, while a group of one has no merge at all.
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.CellText(points[i + 1], 1), QString::fromUtf8(want[i].label));
        EXPECT_EQ(r.CellText(points[i + 1], 2), QString::fromUtf8(want[i].text));
        EXPECT_EQ(r.VMerge(points[i + 1], 1), QString::fromUtf8(want[i].merge));
    }

    const QString text = r.AllText();
    // The author, writing date, title and 数学 figures for 2班 must all appear somewhere in the text.
    for (const char *s : {"撰写人：王老师", "撰写时间：2026年4月20日", "高一期中考试数学单元测试分析报告", "92.05", "90%",
                          "50%", "16.29", "265.47", "45.5", "贡献度：13.38%", "排名：1", "2班"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;

    // Inserted: the stem-and-leaf table (heading + 13 stems) and the item table (heading + 12).
    ASSERT_EQ(r.TableCount(), 5);
    const auto stems = r.Rows(4);
    ASSERT_EQ(stems.size(), 14u);
    EXPECT_EQ(r.CellText(stems[0], 3), QStringLiteral("叶"));
    EXPECT_EQ(r.CellText(stems[8], 1) + QLatin1Char('|') + r.CellText(stems[8], 2) + QLatin1Char('|') + r.CellText(stems[8], 3),
              QStringLiteral("3|7|229"));
    const auto itemRows = r.Rows(5);
    ASSERT_EQ(itemRows.size(), 13u);
    EXPECT_EQ(r.CellText(itemRows[0], 8), QStringLiteral("简评"));
    // Each item row mirrors column i of the item sheet: sheet rows 0, 1 and 5 fill cells 1, 3 and
    // 7, and cell 2 stays blank.
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.CellText(itemRows[size_t(i + 1)], 1), items->Sheet1.DisplayText(0, i));
        EXPECT_EQ(r.CellText(itemRows[size_t(i + 1)], 2), QString());
        EXPECT_EQ(r.CellText(itemRows[size_t(i + 1)], 3), items->Sheet1.DisplayText(1, i));
        EXPECT_EQ(r.CellText(itemRows[size_t(i + 1)], 7), items->Sheet1.DisplayText(5, i));
    }
    // The reliability is written through its own formatter with two decimals.
    EXPECT_TRUE(text.contains(QStringLiteral("信度：") + items->Stats.ReliabilityText(QStringLiteral("0.00"))));

    // The section table nested in the layout table beside the section picture.
    const pugi::xpath_node_set nested = r.Table(3).select_nodes(".//w:tbl");
    ASSERT_EQ(nested.size(), 1u);
    const auto sections = TWrittenReport::Rows(nested[0].node());
    ASSERT_EQ(sections.size(), 7u);
    EXPECT_EQ(r.CellText(sections[0], 1), QStringLiteral("0-30"));
    EXPECT_EQ(r.Pictures(), 3);
    TOoxmlPackage package;
    ASSERT_TRUE(package.Open(word->ResultPath(), nullptr));
    QByteArray picture;
    bool found = false;
    // The package's word/media/ parts are scanned for bytes equal to the PNG, since the test does
    // not fix the part name.
    for (const QString &part : package.PartNames())
        if (part.startsWith(QStringLiteral("word/media/")) && package.Read(part, picture, nullptr) && picture == bars.Png)
            found = true;
    EXPECT_TRUE(found) << "the section picture is the one passed in";
}

TEST_F(UnitReport, EmptyListsKeepTheirRowsAndOnePointMergesNothing)
{
    TUnitReportInput in = FullInput();
    in.KnowledgePoints.clear();
    in.Skills.clear();
    in.Methods.clear();
    TWrittenReport r = Write(in);
    auto rows = r.Rows(1);
    // One row per list remains even when all three lists are empty; the label stays and the text
    // cell is blank.
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 1; i < 4; ++i) {
        EXPECT_NE(r.CellText(rows[size_t(i)], 1), QString());
        EXPECT_EQ(r.CellText(rows[size_t(i)], 2), QString());
    }

    // A one-entry list fills one row with no merge, and the skills group starts right after it on
    // row 2.
    in.KnowledgePoints = {QStringLiteral("集合")};
    r = Write(in);
    rows = r.Rows(1);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(r.CellText(rows[1], 2), QStringLiteral("集合"));
    EXPECT_EQ(r.VMerge(rows[1], 1), QString());
    EXPECT_EQ(r.CellText(rows[2], 1), QStringLiteral("技能"));
}

TEST_F(UnitReport, WithoutAnExamOnlyTheListsWriterDateAndItemsAreWritten)
{
    TUnitReportInput in = FullInput();
    in.Exam = nullptr;
    const TWrittenReport r = Write(in);
    const QString text = r.AllText();
    EXPECT_TRUE(text.contains(QStringLiteral("撰写人：") + kAuthor));
    EXPECT_TRUE(text.contains(QStringLiteral("2026年4月20日")));
    EXPECT_FALSE(text.contains(QStringLiteral("贡献度：")));
    // Without an exam, the title carries no exam name in front.
    EXPECT_TRUE(text.startsWith(QStringLiteral("单元测试分析报告")));
    // No stem-and-leaf or section table, no section picture; the item part still there.
    EXPECT_EQ(r.TableCount(), 4);
    EXPECT_EQ(r.Table(3).select_nodes(".//w:tbl").size(), 0u);
    // The item table moves up to table 4.
    EXPECT_EQ(r.Rows(4).size(), 13u);
    EXPECT_EQ(r.Pictures(), 2);
}

TEST_F(UnitReport, ContributionAndRankOnlyForAClassOfSeveral)
{
    // A grade whose mean is 0: the contribution has nothing to divide by.
    std::vector<QStringList> rows = {{QStringLiteral("零分测验")},
                                     {QStringLiteral("学号"), QStringLiteral("班级"), QStringLiteral("姓名"), QStringLiteral("数学~100")}};
    // Four students alternate between 1班 and 2班, all scoring 0, so the grade mean is 0.
    for (int i = 0; i < 4; ++i)
        rows.push_back({QString::number(i), QStringLiteral("%1班").arg(1 + i % 2), QStringLiteral("生%1").arg(i), QStringLiteral("0")});
    auto zero = BuildExam(rows, DefaultStatsSettings());
    zero->Compute();
    auto one = SmallExam(1, 6);

    const struct {
        const char *name;
        const TExam *exam;
        int entry;
        const char *contribution, *rank;
    } cases[] = {
        {"2班", exam.get(), 2, "贡献度：13.38%", "排名：1"},
        {"the grade", exam.get(), 0, nullptr, nullptr},
        {"the class of a one-class exam", one.get(), 0, nullptr, nullptr},
        {"a grade mean of 0", zero.get(), 1, "贡献度：", "排名：1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TUnitReportInput in = FullInput();
        in.Exam = c.exam;
        in.Entry = c.entry;
        // SubjectNamed finds 数学 in the full exam; the other exams use subject 0.
        in.Subject = c.exam == exam.get() ? SubjectNamed(*exam, QStringLiteral("数学")) : 0;
        const TWrittenReport r = Write(in);
        const auto figures = r.Rows(2);
        // Contribution and rank share column 3 of the last row of the figures table.
        const QString cell = r.CellText(figures.back(), 3);
        if (!c.contribution) {
            EXPECT_EQ(cell.trimmed(), QString());
        } else {
            // A full-width space separates contribution from rank. With a grade mean of 0 the
            // contribution value is empty, so the cell starts with the bare label and the space.
            EXPECT_TRUE(cell.startsWith(QString::fromUtf8(c.contribution) + QStringLiteral("　"))) << cell.toStdString();
            EXPECT_TRUE(cell.endsWith(QString::fromUtf8(c.rank))) << cell.toStdString();
        }
    }
}

TEST_F(UnitReport, WithoutItemResultsTheItemTableHasOneEmptyRow)
{
    TUnitReportInput in = FullInput();
    in.Items = nullptr;
    const TWrittenReport r = Write(in);
    const auto rows = r.Rows(5);
    // One heading row plus a single row of eight empty cells.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].select_nodes("w:tc").size(), 8u);
    EXPECT_EQ(r.Text(rows[1]), QString());
    // The reliability value is empty, so its label runs straight into the following text.
    EXPECT_TRUE(r.AllText().contains(QStringLiteral("试卷信度：题号")));
    EXPECT_EQ(r.Pictures(), 1);
}

TEST_F(UnitReport, FailuresWriteNothing)
{
    // A path in the test folder where no template exists.
    const QString missing = dir.filePath(QStringLiteral("Data/Template/UnitTestReport.docx"));
    const QString noTable = dir.filePath(QStringLiteral("NoTable.docx"));
    // A .docx holding the placeholders in a paragraph but with no table 1.
    ASSERT_TRUE(WriteDocx(noTable, QStringLiteral("<w:p><w:r><w:t>#知识点# #撰写时间#</w:t></w:r></w:p>")));
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    {
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        const char *name;
        QString templatePath, folder, message;
    } cases[] = {
        {"template missing", missing, out, QStringLiteral("文件 %1 不存在").arg(missing)},
        {"no table 1", noTable, out, QString()},
        {"a file where the output folder goes", FullInput().TemplatePath, blocked, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto w = MakeWordExport(c.folder);
        TUnitReportInput in = FullInput();
        in.TemplatePath = c.templatePath;
        QString error;
        EXPECT_FALSE(WriteUnitReport(*w, in, progress, &error));
        EXPECT_FALSE(error.isEmpty());
        // Only the missing template has a fixed message to compare.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(error, c.message);
        }
        // Every failure still finishes the progress, closes the document and leaves neither a
        // result path nor Temp.docx behind.
        EXPECT_TRUE(progress.finished);
        EXPECT_FALSE(w->DocumentOpen());
        EXPECT_TRUE(w->ResultPath().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/Temp.docx")));
    }
}

} // namespace
