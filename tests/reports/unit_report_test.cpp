/*
 * Writes the reflection report from the shipped student template and checks the two tables in the
 * result. The filler puts its copy in a private temporary folder and opens nothing. Run drives
 * each write, checks the shared progress and the closed document, then parses the main document
 * part. Rows and CellText read tables and cells counted from 1. The cases cover three knowledge
 * points with twelve items, empty lists with no item results, and a missing template.
 */
#include "reports/unit_report.h"

#include "word_report_fixture.h"

#include <QFileInfo>

using namespace fw;
using namespace fw::test;

namespace {

class ReflectionReport : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString out = dir.filePath(QStringLiteral("out"));
    // The folder service creates the private output folder, or gives an empty path when that
    // fails. The opener reports success every time, and the last two services are left empty.
    TWordExport word{{[this](QString *error) { return EnsurePrivateFolder(out, error) ? out : QString(); },
                      [](const QUrl &) { return true; }, {}, {}}};
    TCountingProgress progress;

    pugi::xml_document Run(const TReflectionInput &input)
    {
        QString error;
        EXPECT_TRUE(WriteReflectionReport(word, input, progress, &error)) << error.toStdString();
        // Every step announced as the maximum must have been taken, and the filler must have
        // closed its document once the report was written.
        EXPECT_EQ(progress.steps, progress.maximum);
        EXPECT_FALSE(word.DocumentOpen());
        pugi::xml_document x;
        const QByteArray main = ReadPart(word.ResultPath(), QStringLiteral("word/document.xml"));
        // parse_ws_pcdata keeps whitespace-only text nodes, so cell text compares exactly as
        // written.
        x.load_buffer(main.constData(), size_t(main.size()), pugi::parse_default | pugi::parse_ws_pcdata);
        // A '#' left anywhere in the XML means a placeholder was not filled.
        EXPECT_FALSE(main.contains("#")) << main.toStdString();
        return x;
    }
    // Counts only top-level tables of the body, from 1, so table 2 is the second w:tbl sibling.
    static std::vector<pugi::xml_node> Rows(const pugi::xml_document &x, int table)
    {
        std::vector<pugi::xml_node> rows;
        pugi::xml_node tbl = x.document_element().child("w:body").child("w:tbl");
        for (int i = 1; i < table; ++i)
            tbl = tbl.next_sibling("w:tbl");
        for (pugi::xml_node tr : tbl.children("w:tr"))
            rows.push_back(tr);
        return rows;
    }
    // Joins every text element in the cell, so text split over several runs or paragraphs reads as
    // one string.
    static QString CellText(pugi::xml_node tr, int col)
    {
        pugi::xml_node tc = tr.child("w:tc");
        for (int i = 1; i < col; ++i)
            tc = tc.next_sibling("w:tc");
        QString s;
        for (const pugi::xpath_node &t : tc.select_nodes(".//w:t"))
            s += QString::fromUtf8(t.node().text().get());
        return s;
    }
};

const QString kTemplate = QStringLiteral(FW_TEMPLATE_DIR "/StudentTestReport.docx");

} // namespace

TEST_F(ReflectionReport, OneRowPerKnowledgePointAndThreePerItem)
{
    QStringList items;
    for (int i = 1; i <= 12; ++i)
        items << QString::number(i);
    const pugi::xml_document x =
        Run({kTemplate, {QStringLiteral("函数"), QStringLiteral("方程"), QStringLiteral("不等式")}, QStringLiteral("高一期中考试"), items});

    const std::vector<pugi::xml_node> points = Rows(x, 1);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(CellText(points[1], 1), QStringLiteral("函数"));
    EXPECT_EQ(CellText(points[3], 1), QStringLiteral("不等式"));
    EXPECT_EQ(TWrittenReport::CellFont(points[3], 1), QStringLiteral("宋体/21"));

    const std::vector<pugi::xml_node> rows = Rows(x, 2);
    // Two header rows plus three rows per item give 2 + 12 × 3 = 38 rows. Item d (from 0)
    // therefore uses rows 3d+2 to 3d+4, and item 12 ends on row 37.
    ASSERT_EQ(rows.size(), 38u);
    for (int d = 0; d < 12; ++d) {
        SCOPED_TRACE(d);
        const pugi::xml_node first = rows[size_t(3 * d + 2)], second = rows[size_t(3 * d + 3)], third = rows[size_t(3 * d + 4)];
        EXPECT_EQ(CellText(first, 1), QString::number(d + 1));
        // The item-number cell opens a vertical merge that the item's next two rows continue.
        EXPECT_STREQ(first.child("w:tc").child("w:tcPr").child("w:vMerge").attribute("w:val").value(), "restart");
        EXPECT_TRUE(second.child("w:tc").child("w:tcPr").child("w:vMerge"));
        EXPECT_TRUE(third.child("w:tc").child("w:tcPr").child("w:vMerge"));
        EXPECT_EQ(first.select_nodes("w:tc").size(), 12u);
        ASSERT_EQ(second.select_nodes("w:tc").size(), 2u);
        EXPECT_EQ(CellText(second, 2), QStringLiteral("改正："));
        // A prompt row holds only the continued number cell and one cell spanning the other 11
        // grid columns, where the item's first row has 12 cells.
        EXPECT_STREQ(second.select_nodes("w:tc")[1].node().child("w:tcPr").child("w:gridSpan").attribute("w:val").value(), "11");
        EXPECT_EQ(CellText(third, 2), QStringLiteral("自编类似试题与解答："));
        // The prompts' cells have no formatting of their own: they take the item row's font.
        EXPECT_EQ(TWrittenReport::CellFont(second, 2), QStringLiteral("宋体/21"));
        EXPECT_EQ(TWrittenReport::CellFont(third, 2), QStringLiteral("宋体/21"));
    }
    // The exam name must be the whole text of one text element.
    EXPECT_TRUE(ReadPart(word.ResultPath(), QStringLiteral("word/document.xml")).contains(">高一期中考试<"));
}

TEST_F(ReflectionReport, EmptyListsNoExamAndNoItemResults)
{
    // With no points, no exam name and no item results, the point table keeps its header and one
    // blank row, and the item table has three rows.
    const pugi::xml_document x = Run({kTemplate, {}, QString(), std::nullopt});
    const std::vector<pugi::xml_node> points = Rows(x, 1);
    ASSERT_EQ(points.size(), 2u);   // the row stays, empty
    EXPECT_EQ(CellText(points[1], 1), QString());
    const std::vector<pugi::xml_node> rows = Rows(x, 2);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(CellText(rows[2], 1), QString());

    const pugi::xml_document one = Run({kTemplate, {QStringLiteral("函数")}, QString(), QStringList{QStringLiteral("1")}});
    EXPECT_EQ(Rows(one, 1).size(), 2u);   // one point: no row inserted
    // One item gives 2 + 3 = 5 rows in the item table.
    EXPECT_EQ(Rows(one, 2).size(), 5u);
}

TEST_F(ReflectionReport, AMissingTemplateWritesNothing)
{
    QString error;
    const QString missing = dir.filePath(QStringLiteral("Data/Template/StudentTestReport.docx"));
    // A missing template fails with the file-not-found message and leaves no copy in the output
    // folder.
    EXPECT_FALSE(WriteReflectionReport(word, {missing, {}, QString(), std::nullopt}, progress, &error));
    EXPECT_EQ(error, QStringLiteral("文件 %1 不存在").arg(missing));
    EXPECT_FALSE(word.DocumentOpen());
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/Temp.docx")));
}
