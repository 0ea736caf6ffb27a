// A filled template opened by LibreOffice: the values, tables, merges and pictures come through,
// and a template that LibreOffice saved itself (its own run splits) fills the same way.

#include "reports/word_export.h"

#include "docx_fixture.h"
#include "foundation/files.h"
#include "office_check.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fw;
using namespace fw::test;

namespace {

// Builds one run whose ASCII and East Asian fonts are both set to font. xml:space preserve keeps
// any leading and trailing spaces in the text.
QString Run(const QString &text, const QString &font)
{
    return QStringLiteral("<w:r><w:rPr><w:rFonts w:ascii=\"%2\" w:eastAsia=\"%2\"/></w:rPr>"
                          "<w:t xml:space=\"preserve\">%1</w:t></w:r>")
        .arg(text, font);
}
QString Para(const QString &runs) { return QStringLiteral("<w:p>%1</w:p>").arg(runs); }
// Builds a 2000-twip cell. Empty text still gives a paragraph, without a run, because a table cell
// must hold at least one paragraph.
QString Cell(const QString &text)
{
    return QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>%1</w:tc>")
        .arg(Para(text.isEmpty() ? QString() : Run(text, QStringLiteral("Noto Sans CJK SC"))));
}

const QString kFont = QStringLiteral("Noto Sans CJK SC");

// Builds the template body. It has a heading whose placeholder #考试名称# is split over three runs in
// different fonts, and a line with three placeholders. Then come a table placeholder, two picture
// placeholders, a bordered three-column item table with a header row and one row marked #行#, and a
// closing line.
QString FixtureBody()
{
    // Three 2000-twip grid columns add up to the 6000-twip table width.
    const QString borders = QStringLiteral(
        "<w:tblPr><w:tblW w:w=\"6000\" w:type=\"dxa\"/><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/>"
        "<w:left w:val=\"single\" w:sz=\"4\"/><w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
        "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr>"
        "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>");
    // Because the placeholder is split across runs, a replacement must find text that no single
    // run holds.
    return Para(Run(QStringLiteral("报告：#考"), kFont) + Run(QStringLiteral("试名"), QStringLiteral("DejaVu Serif")) +
                Run(QStringLiteral("称#"), QStringLiteral("DejaVu Sans"))) +
           Para(Run(QStringLiteral("科目：#科目#，平均分 #平均分#，满分 #满分#"), kFont)) +
           Para(Run(QStringLiteral("成绩表：#成绩表#"), kFont)) + Para(Run(QStringLiteral("#图1#"), kFont)) +
           Para(Run(QStringLiteral("#图2#"), kFont)) +
           QStringLiteral("<w:tbl>%1<w:tr>%2%3%4</w:tr><w:tr>%5%6%7</w:tr></w:tbl>")
               .arg(borders, Cell(QStringLiteral("题号")), Cell(QStringLiteral("知识点")), Cell(QStringLiteral("得分率")),
                    Cell(QStringLiteral("#行#")), Cell(QString()), Cell(QString())) +
           Para(Run(QStringLiteral("结束"), kFont));
}

// Makes a PNG of one solid colour at the given size. The PDF check compares picture sizes, not
// pixels.
QByteArray Png(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Fills a template into folder, with the same calls in the same order for both templates, and
// leaves the result as folder/Temp.docx.
void Fill(const QString &tpl, const QString &folder)
{
    TWordExport word({[folder](QString *error) { return EnsurePrivateFolder(folder, error) ? folder : QString(); },
                      [](const QUrl &) { return true; }, {}, {}});
    word.Reset();
    word.OpenTemplate(tpl);
    word.ReplaceFirst(QStringLiteral("#考试名称#"), QStringLiteral("期中考试"));
    word.ReplaceAll(QStringLiteral("#科目#"), QStringLiteral("数学"));
    word.ReplaceAll(QStringLiteral("#平均分#"), 87.5);
    word.ReplaceAll(QStringLiteral("#满分#"), 120);
    // A header row and two student rows replace #成绩表#. This score table comes before the item
    // table, which is why the item table is table 2.
    word.InsertTable(QStringLiteral("#成绩表#"),
                     {{QStringLiteral("姓名"), QStringLiteral("成绩")}, {QStringLiteral("张三"), QStringLiteral("98")},
                      {QStringLiteral("李四"), QStringLiteral("76")}},
                     {60, 0}, 1, 1, 1);
    word.PasteAt(QStringLiteral("#图1#"), Png(120, 80, 0xff3366cc), 120, 80);
    word.PasteAt(QStringLiteral("#图2#"), Png(64, 48, 0xffcc6633), 64, 48);
    // FindText puts the position in the #行# cell, so InsertRowsBelow adds two rows under it and
    // the item table grows to four rows.
    word.FindText(QStringLiteral("#行#"));
    word.InsertRowsBelow(2);
    ASSERT_EQ(word.TableCount(), 2);
    // SetCellText takes table, row and column, each counted from 1. Setting row 2, column 1
    // replaces the #行# marker with the item number.
    word.SetCellText(2, 2, 1, QStringLiteral("1"));
    word.SetCellText(2, 2, 2, QStringLiteral("函数"));
    word.SetCellText(2, 3, 2, QStringLiteral("方程"));
    word.SetCellText(2, 4, 2, QStringLiteral("几何"));
    word.SetCellText(2, 2, 3, QStringLiteral("0.75"));
    // Rows 2 to 4 of column 1 merge vertically under the item number. Columns 2 and 3 of the
    // header row then merge, and their texts join into 知识点得分率.
    word.MergeCells(2, 2, 1, 4, 1);
    word.MergeCells(2, 1, 2, 1, 3);
    word.ShowResult();
    word.CloseWord(false, false);
}

} // namespace

TEST(WordFillInOffice, TheFilledTemplateShowsEveryValueTableAndPicture)
{
    // The test needs LibreOffice's soffice, so it is skipped where that command is not found.
    if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v soffice >/dev/null")}) != 0)
        GTEST_SKIP() << "soffice is not installed (scripts/install-deps --test)";
    QTemporaryDir dir;
    const QString tpl = dir.filePath(QStringLiteral("Fixture.docx"));
    // An empty result from OfficeConvert means success. The resaved copy lands in lo/Fixture.docx
    // and carries LibreOffice's own run splits.
    ASSERT_TRUE(WriteDocx(tpl, FixtureBody()));
    // The template as LibreOffice saves it.
    ASSERT_EQ(OfficeConvert({tpl}, QStringLiteral("docx"), dir.filePath(QStringLiteral("lo")), dir.path()), QString());

    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    // Each template fills into its own folder, since both results are named Temp.docx. b's result
    // is then copied beside a's as FromOffice.docx, so both convert into one PDF folder and one
    // HTML folder under distinct names.
    Fill(tpl, a);
    Fill(dir.filePath(QStringLiteral("lo/Fixture.docx")), b);
    const QString filledA = a + QStringLiteral("/Temp.docx");
    QFile::copy(b + QStringLiteral("/Temp.docx"), a + QStringLiteral("/FromOffice.docx"));
    const QStringList filled = {filledA, a + QStringLiteral("/FromOffice.docx")};

    // Every part is well-formed XML.
    TOoxmlPackage package;
    ASSERT_TRUE(package.Open(filledA, nullptr));
    // Only the XML and relationship parts of the first result are checked. Each is written to a
    // scratch file for xmllint, and the pictures are skipped.
    for (const QString &part : package.PartNames()) {
        if (!part.endsWith(QStringLiteral(".xml")) && !part.endsWith(QStringLiteral(".rels")))
            continue;
        QByteArray bytes;
        ASSERT_TRUE(package.Read(part, bytes, nullptr));
        QFile f(dir.filePath(QStringLiteral("part.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        EXPECT_EQ(QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--noout"), f.fileName()}), 0) << part.toStdString();
    }

    const QString pdfDir = dir.filePath(QStringLiteral("pdf")), htmlDir = dir.filePath(QStringLiteral("html"));
    ASSERT_EQ(OfficeConvert(filled, QStringLiteral("pdf"), pdfDir, dir.path()), QString());
    // The XHTML export gives tables whose row and column spans HtmlTables reads back.
    ASSERT_EQ(OfficeConvert(filled, QStringLiteral("html:XHTML Writer File:UTF8"), htmlDir, dir.path()), QString());

    for (const QString &name : {QStringLiteral("Temp"), QStringLiteral("FromOffice")}) {
        SCOPED_TRACE(name.toStdString());
        const QString text = PdfText(pdfDir + QLatin1Char('/') + name + QStringLiteral(".pdf"));
        for (const char *want : {"报告：期中考试", "科目：数学，平均分 87.5，满分 120", "成绩表：", "张三", "李四", "函数", "方程",
                                 "几何", "0.75", "结束"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << "\n" << text.toStdString();
        // No '#' in the PDF text means no placeholder survived in either fill.
        EXPECT_FALSE(text.contains(u'#')) << text.toStdString();

        const std::vector<TPdfImage> images = PdfImages(pdfDir + QLatin1Char('/') + name + QStringLiteral(".pdf"));
        // The pictures come back in document order with their pasted sizes, 120 × 80 and then 64 ×
        // 48.
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0].Width, 120);
        EXPECT_EQ(images[0].Height, 80);
        EXPECT_EQ(images[1].Width, 64);
        EXPECT_EQ(images[1].Height, 48);

        const std::vector<THtmlTable> tables = HtmlTables(htmlDir + QLatin1Char('/') + name + QStringLiteral(".html"));
        ASSERT_EQ(tables.size(), 2u);
        ASSERT_EQ(tables[0].size(), 3u);
        EXPECT_EQ(tables[0][1][0].Text, QStringLiteral("张三"));
        EXPECT_EQ(tables[0][2][1].Text, QStringLiteral("76"));
        const THtmlTable &items = tables[1];
        // The header row shows two cells, because columns 2 and 3 merged. The first item row shows
        // three cells, with the number spanning three rows. The two rows below show two cells
        // each, because the merged number cell is not repeated.
        ASSERT_EQ(items.size(), 4u);
        ASSERT_EQ(items[0].size(), 2u);
        EXPECT_EQ(items[0][1].ColSpan, 2);
        EXPECT_EQ(items[0][1].Text, QStringLiteral("知识点得分率"));
        ASSERT_EQ(items[1].size(), 3u);
        EXPECT_EQ(items[1][0].RowSpan, 3);
        EXPECT_EQ(items[1][0].Text, QStringLiteral("1"));
        ASSERT_EQ(items[2].size(), 2u);
        EXPECT_EQ(items[2][0].Text, QStringLiteral("方程"));
        EXPECT_EQ(items[3][0].Text, QStringLiteral("几何"));
    }
}
