// The unit, reflection and term reports as LibreOffice shows them: the PDF's text and pictures and
// the XHTML's tables, rows and merges.

#include "reports/term_report.h"
#include "reports/unit_report.h"

#include "office_check.h"
#include "word_report_fixture.h"

#include <QFile>
#include <QProcess>

using namespace fw;
using namespace fw::test;
using namespace fw::sample;

namespace {

// Runs `command -v soffice` through the shell; a non-zero exit means no soffice is on PATH, and
// the tests below then skip instead of failing.
bool OfficeMissing()
{
    return QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v soffice >/dev/null")}) != 0;
}

// Fixture that writes reports into one temporary folder, converts them all together with
// LibreOffice to PDF and XHTML, and reads back text, images and tables from the converted files by
// report name.
class AnalysisReportsInOffice : public ::testing::Test {
protected:
    // Holds every kept .docx and the pdf/ and html/ output folders; all of it goes when the
    // fixture is destroyed.
    QTemporaryDir dir;
    // Paths of the kept .docx files, in Keep order; Convert hands the whole list to each
    // conversion, so every Keep must come before Convert.
    QStringList written;
    std::shared_ptr<TExam> exam = FixtureExam();

    // Writes one report in a folder of its own and keeps it as <name>.docx.
    template <class TWrite>
    void Keep(const QString &name, TWrite write)
    {
        // Each report gets a folder of its own so the exports' working files stay apart; only the
        // result is copied out, next to the folders.
        const QString folder = dir.filePath(name);
        auto word = MakeWordExport(folder);
        TCountingProgress progress;
        QString error;
        ASSERT_TRUE(write(*word, progress, &error)) << error.toStdString();
        // The writer must have advanced the progress all the way to its maximum, so a report that
        // skips a counted step fails here.
        EXPECT_EQ(progress.steps, progress.maximum);
        const QString kept = dir.filePath(name + QStringLiteral(".docx"));
        // QFile::copy does not overwrite an existing file, so each name can be kept only once per
        // test.
        ASSERT_TRUE(QFile::copy(word->ResultPath(), kept));
        written << kept;
    }

    void Convert()
    {
        // Both conversions must return an empty error string; Pdf and Tables then look for
        // "<name>.pdf" and "<name>.html" in these folders, named after the kept .docx.
        ASSERT_EQ(OfficeConvert(written, QStringLiteral("pdf"), dir.filePath(QStringLiteral("pdf")), dir.path()), QString());
        ASSERT_EQ(OfficeConvert(written, QStringLiteral("html:XHTML Writer File:UTF8"), dir.filePath(QStringLiteral("html")),
                                dir.path()),
                  QString());
    }
    QString Pdf(const QString &name) const { return dir.filePath(QStringLiteral("pdf/") + name + QStringLiteral(".pdf")); }
    // The PDF's text without white space (LibreOffice spaces Chinese from digits, and the layout
    // puts the cells of a row apart).
    QString Text(const QString &name) const
    {
        // For example, "平均分 92.05" comes back as "平均分92.05", which is the form all the expected
        // strings below are written in.
        return PdfText(Pdf(name)).remove(QRegularExpression(QStringLiteral("\\s+")));
    }
    std::vector<THtmlTable> Tables(const QString &name) const
    {
        return HtmlTables(dir.filePath(QStringLiteral("html/") + name + QStringLiteral(".html")));
    }
    static void ExpectNoPlaceholder(const QString &text)
    {
        // A '#' left in the text means a template placeholder stayed unreplaced; none of the
        // expected values contain one.
        EXPECT_FALSE(text.contains(u'#')) << text.toStdString();
    }
};

TEST_F(AnalysisReportsInOffice, UnitAndReflectionReports)
{
    if (OfficeMissing())
        GTEST_SKIP() << "soffice is not installed (scripts/install-deps --test)";
    // Item analysis of 12 items; both the unit report and the reflection report's item numbers
    // come from it.
    const auto items = ItemAnalysis(12);
    const TUnitReportInput in = ClassUnitReport(*exam, items.get());
    Keep(QStringLiteral("unit"), [&](TWordExport &w, IProgress &p, QString *e) { return WriteUnitReport(w, in, p, e); });
    QStringList numbers;
    // Row 0 of the analysis sheet holds the item numbers as displayed, one per column; the
    // reflection table's item cells must match these texts.
    for (int i = 0; i < 12; ++i)
        numbers << items->Sheet1.DisplayText(0, i);
    // The reflection report reuses the unit report's knowledge points, so its placeholders are
    // filled from the same data.
    const TReflectionInput reflection{QStringLiteral(FW_TEMPLATE_DIR "/StudentTestReport.docx"), in.KnowledgePoints, exam->Name,
                                      numbers};
    Keep(QStringLiteral("reflection"),
         [&](TWordExport &w, IProgress &p, QString *e) { return WriteReflectionReport(w, reflection, p, e); });
    Convert();

    const QString text = Text(QStringLiteral("unit"));
    for (const char *s : {"平均分92.05", "及格率90%", "优秀率50%", "标准差16.29", "贡献度：13.38%", "排名：1",
                          "撰写时间：2026年4月20日", "撰写人：王老师", "函数单调性"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    ExpectNoPlaceholder(text);
    ExpectNoPlaceholder(Text(QStringLiteral("reflection")));

    // The unit report holds three pictures, two of which must be the 555 by 206 curves.
    const std::vector<TPdfImage> images = PdfImages(Pdf(QStringLiteral("unit")));
    ASSERT_EQ(images.size(), 3u);
    int curves = 0;
    for (const TPdfImage &i : images)
        curves += i.Width == 555 && i.Height == 206;
    EXPECT_EQ(curves, 2);

    const std::vector<THtmlTable> tables = Tables(QStringLiteral("unit"));
    ASSERT_GE(tables.size(), 6u);
    // Knowledge points: 7 rows, with category cells merged downwards; row 1 spans 3 rows, row 4
    // spans 2 and row 6 stands alone.
    const THtmlTable &points = tables[0];
    ASSERT_EQ(points.size(), 7u);
    EXPECT_EQ(points[1][0].Text, QStringLiteral("知识点"));
    EXPECT_EQ(points[1][0].RowSpan, 3);
    EXPECT_EQ(points[4][0].Text, QStringLiteral("技能"));
    EXPECT_EQ(points[4][0].RowSpan, 2);
    EXPECT_EQ(points[6][0].RowSpan, 1);
    EXPECT_EQ(points[6][1].Text, QStringLiteral("分类讨论"));

    // The stem-and-leaf and item tables, found by their headings.
    const THtmlTable *stems = nullptr, *itemTable = nullptr;
    // These two tables are matched by their header rows, not by index: a three-column one starting
    // with 频数 and an eight-column one ending with 简评. If several match, the last one wins.
    for (const THtmlTable &t : tables) {
        if (!t.empty() && t[0].size() == 3 && t[0][0].Text == QStringLiteral("频数"))
            stems = &t;
        if (!t.empty() && t[0].size() == 8 && t[0][7].Text == QStringLiteral("简评"))
            itemTable = &t;
    }
    ASSERT_TRUE(stems && itemTable);
    EXPECT_EQ(stems->size(), 14u);
    bool found = false;
    // A single row holding 3, 7 and 229 in that order is enough to pass.
    for (const auto &row : *stems)
        found = found || (row.size() == 3 && row[0].Text == QStringLiteral("3") && row[1].Text == QStringLiteral("7") &&
                          row[2].Text == QStringLiteral("229"));
    EXPECT_TRUE(found);
    // 13 rows, one more than the 12 items.
    EXPECT_EQ(itemTable->size(), 13u);

    // The reflection report: three rows per item from row 3.
    const std::vector<THtmlTable> r = Tables(QStringLiteral("reflection"));
    // The item table has 38 rows: 2 before the items plus 3 per item. Item d starts at row 3d+2,
    // so d=0 uses rows 2 to 4 and d=11 uses rows 35 to 37, the last ones.
    ASSERT_EQ(r.size(), 2u);
    ASSERT_EQ(r[1].size(), 38u);
    for (int d = 0; d < 12; ++d) {
        SCOPED_TRACE(d);
        const auto &first = r[1][size_t(3 * d + 2)];
        EXPECT_EQ(first[0].Text, numbers[d]);
        EXPECT_EQ(first[0].RowSpan, 3);
        // The number cell is merged down from the item's first row and so is absent from the HTML
        // row; that leaves one cell spanning the other 11 columns.
        ASSERT_EQ(r[1][size_t(3 * d + 3)].size(), 1u);
        EXPECT_EQ(r[1][size_t(3 * d + 3)][0].Text, QStringLiteral("改正："));
        EXPECT_EQ(r[1][size_t(3 * d + 3)][0].ColSpan, 11);
        EXPECT_EQ(r[1][size_t(3 * d + 4)][0].Text, QStringLiteral("自编类似试题与解答："));
        EXPECT_EQ(r[1][size_t(3 * d + 4)][0].ColSpan, 11);
    }
}

TEST_F(AnalysisReportsInOffice, TermReports)
{
    if (OfficeMissing())
        GTEST_SKIP() << "soffice is not installed (scripts/install-deps --test)";
    // Ten items this time; the item-row table below has four rows per item.
    const auto items = ItemAnalysis(10);
    const TTermReportInput in = TermReportInput(exam.get(), QStringLiteral("数学"), items.get());
    Keep(QStringLiteral("term"), [&](TWordExport &w, IProgress &p, QString *e) { return WriteTermReport(w, in, p, e); });
    // The same input with a subject the exam does not contain; the checks at the end show what the
    // report keeps without exam data.
    TTermReportInput other = in;
    other.SubjectText = QStringLiteral("物理");
    Keep(QStringLiteral("physics"), [&](TWordExport &w, IProgress &p, QString *e) { return WriteTermReport(w, other, p, e); });
    Convert();

    const QString text = Text(QStringLiteral("term"));
    // The rates are taken over the 28 students present: 17/28 gives 60.71% and 11/28 gives 39.29%,
    // and 30 enrolled minus 28 present leaves 2 absent.
    for (const char *s : {"平均分81.19", "及格率60.71%", "优秀率39.29%", "标准差28.17", "中位数85", "众数113(2)", "参考人数30",
                          "实考人数28", "缺考人数2", "撰写时间：2026年4月20日", "撰写人：李文"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    ExpectNoPlaceholder(text);
    EXPECT_EQ(PdfImages(Pdf(QStringLiteral("term"))).size(), 3u);

    // In document order: 1 points, 2 figures, 3 layout, its nested section table, 4 classes,
    // 5 items, 6 item rows.
    const std::vector<THtmlTable> t = Tables(QStringLiteral("term"));
    ASSERT_EQ(t.size(), 7u);
    ASSERT_EQ(t[0].size(), 6u);
    EXPECT_EQ(t[0][2][0].Text, QStringLiteral("集合"));
    EXPECT_EQ(t[0][2].back().RowSpan, 4);
    QStringList counts;
    // The last cell of each row of the nested section table is a band count; 2+2+7+6+5+5+1 = 28,
    // which is every student present.
    for (const auto &row : t[3])
        counts << row.back().Text;
    EXPECT_EQ(counts.join(u','), QStringLiteral("2,2,7,6,5,5,1"));   // 71.5 in "51-71": all 28 present
    EXPECT_TRUE(t[2][0][0].Text.contains(QStringLiteral("0-30")));

    // Rows 2 to 4 are classes 1 to 3 and row 5 is the whole grade.
    const THtmlTable &classes = t[4];
    ASSERT_EQ(classes.size(), 6u);
    const char *want[][3] = {{"1班", "77.86", "2"}, {"2班", "92.05", "1"}, {"3班", "72.44", "3"}};
    ASSERT_EQ(classes[2].size(), 10u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(classes[size_t(k + 2)][0].Text, QString::fromUtf8(want[k][0]));
        // Later rows lack the merged cells of columns 4, 7 and 10.
        const size_t mean = k == 0 ? 4 : 3, rank = k == 0 ? 5 : 4;
        EXPECT_EQ(classes[size_t(k + 2)][mean].Text, QString::fromUtf8(want[k][1]));
        EXPECT_EQ(classes[size_t(k + 2)][rank].Text, QString::fromUtf8(want[k][2]));
    }
    for (size_t c : {3u, 6u, 9u})
        EXPECT_EQ(classes[2][c].RowSpan, 4) << c;
    EXPECT_EQ(classes[3].size(), 7u);
    EXPECT_EQ(classes[5][0].Text, QStringLiteral("全年级"));

    // 11 rows, one more than the 10 items.
    EXPECT_EQ(t[5].size(), 11u);
    const THtmlTable &rows = t[6];
    // 41 = 1 + 4 × 10. Item i occupies rows 4i+1 to 4i+4. Its number cell spans all four rows, so
    // only the first row starts with it, and the others start with their label.
    ASSERT_EQ(rows.size(), 41u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const auto &first = rows[size_t(4 * i + 1)];
        EXPECT_EQ(first[0].Text, items->Sheet1.DisplayText(0, i));
        EXPECT_EQ(first[0].RowSpan, 4);
        EXPECT_EQ(first[1].Text, QStringLiteral("考查要点"));
        EXPECT_EQ(rows[size_t(4 * i + 2)][0].Text, QStringLiteral("最优解答"));
        EXPECT_EQ(rows[size_t(4 * i + 3)][0].Text, QStringLiteral("典型错误"));
        EXPECT_EQ(rows[size_t(4 * i + 4)][0].Text, QStringLiteral("教学启示"));
    }

    // 物理 is not in the exam: the exam part vanishes, the numbered tables stay right.
    const QString physics = Text(QStringLiteral("physics"));
    ExpectNoPlaceholder(physics);
    EXPECT_FALSE(physics.contains(QString::fromUtf8("81.19")));
    EXPECT_TRUE(physics.contains(QString::fromUtf8("2026年4月20日")));
    EXPECT_EQ(PdfImages(Pdf(QStringLiteral("physics"))).size(), 2u);
    const std::vector<THtmlTable> p = Tables(QStringLiteral("physics"));
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0][5][0].Text, QStringLiteral("三角"));
    EXPECT_EQ(p[3].size(), 4u);
    EXPECT_EQ(p[3][2][0].Text, QString());
    ASSERT_EQ(p[5].size(), 41u);
    // Row 37 = 4 × 9 + 1 is the first row of the tenth item, so every item's rows are still there.
    EXPECT_EQ(p[5][37][1].Text, QStringLiteral("考查要点"));
}

} // namespace
