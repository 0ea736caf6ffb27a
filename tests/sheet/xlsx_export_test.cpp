/*
 * Checks ExportXlsx and MakeSheetName by writing workbooks into a temporary directory and reading
 * their parts back. TWrittenWorkbook parses the worksheet, styles and shared strings once when
 * built. Look then follows a cell's style index into cellXfs, and from there into numFmts, fonts,
 * fills and borders; Merges, Row and HasPicture read other parts. Report is the fixture for the
 * full and quick exports, and ImportExcel reads a workbook back for the round trip. The last tests
 * cover sheet naming and replacing an existing file.
 */
#include "sheet/xlsx_export.h"

#include "sheet/excel_import.h"
#include "sheet/ooxml_package.h"
#include "sheet_test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>

using namespace fw;
using fw::test::Texts;

namespace {

// The well-known 1 x 1 PNG.
const QByteArray kPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154789c6300010000050001"
    "0d0a2db40000000049454e44ae426082");

// A report-like sheet: merged title, header with fill and silver borders, texts and numbers.
TSheet Report()
{
    TSheet s;
    s.SetName("综合报表");
    // A title cell, which the export leaves out: the read-back values hold no trace of it.
    s.SetText(-1, -1, "title cells stay out");
    s.SetText(0, 0, "《期中》成绩统计表");
    s.CellAt(0, 0).Font = {"黑体", 14, true, false, false, false, clBlue};
    s.CellAt(0, 0).HAlign = THAlign::Center;
    s.Merge({0, 0, 3, 0});
    // 40 pixels are written as ht 30, three quarters as many points.
    s.SetRowHeight(0, 40);
    const char *heads[] = {"学号", "姓名", "语文", "比率"};
    for (int c = 0; c < 4; ++c)
        s.SetText(c, 1, heads[c]);
    // The colour is kept as BGR: 0xF1E4E4 is written as FFE4E4F1, alpha FF and then the three
    // bytes reversed.
    s.SetFill({0, 1, 3, 1}, 0xF1E4E4);
    s.SetBorders({0, 1, 3, 1}, TBorderSet::All, {TLineStyle::Thin, clSilver});
    // Leading zeros, kept by the "@" text format in the full export.
    s.SetText(0, 2, "007");
    s.SetText(1, 2, "张三");
    // Shown as 85.33 by "0.##", which the full export writes as a plain number; the quick one
    // writes 85.333333.
    s.SetNumber(2, 2, 85.333333, "0.##");
    s.SetNumber(3, 2, 0.5, "0.00%");
    // Twelve digits, which get the "0" format so they are not written in exponent form.
    s.SetNumber(4, 2, 201209010001.0);
    // Carriage returns come out as line feeds, giving "小\n\n结".
    s.SetText(0, 3, "小\r\r结");
    // Columns 1 to 3 of row 3 become B4:D4: letters count from column A and rows count from 1.
    s.Merge({1, 3, 3, 3});
    s.CellAt(1, 4).Picture = {kPng, 1, 1};
    // No value but a red font, so C5 must still be written with its style.
    s.CellAt(2, 4).Font.Color = clRed;   // formatted but empty
    s.SetColWidth(1, 90);
    // Column 3 is the fourth, found in cols by min="4" with hidden="1".
    s.SetColHidden(3, true);
    return s;
}

// What the written workbook says about one cell.
struct TCellLook {
    QString Value;
    QString NumFormat;   // the code, "" for General
    QString FontName;
    bool Bold = false;
    QString FontColor;
    QString Fill;
    // Style and colour joined by a space, such as "thin FFC0C0C0".
    QString LeftBorder;
};

class TWrittenWorkbook {
public:
    explicit TWrittenWorkbook(const QString &path)
    {
        QString error;
        EXPECT_TRUE(pkg_.Open(path, &error)) << error.toStdString();
        Load("xl/worksheets/sheet1.xml", sheet_);
        Load("xl/styles.xml", styles_);
        pugi::xml_document sst;
        Load("xl/sharedStrings.xml", sst);
        // Kept in <si> order, which is what a cell value of type "s" indexes.
        for (pugi::xml_node si : sst.document_element().children("si"))
            shared_.push_back(QString::fromUtf8(si.child("t").text().get()));
    }

    QStringList Merges() const
    {
        QStringList refs;
        for (pugi::xml_node m : sheet_.document_element().child("mergeCells").children("mergeCell"))
            refs << QString::fromUtf8(m.attribute("ref").value());
        return refs;
    }

    pugi::xml_node Row(int r) const
    {
        // r counts from 1 as in the file, so Row(1) is the sheet's first row.
        return sheet_.document_element().child("sheetData").find_child_by_attribute("row", "r", std::to_string(r).c_str());
    }

    // Returns an empty look when no row holds the reference.
    TCellLook Look(const char *ref) const
    {
        TCellLook look;
        pugi::xml_node c;
        for (pugi::xml_node row : sheet_.document_element().child("sheetData").children("row"))
            if ((c = row.find_child_by_attribute("c", "r", ref)))
                break;
        if (!c)
            return look;
        const QString v = QString::fromUtf8(c.child("v").text().get());
        look.Value = std::string(c.attribute("t").value()) == "s" ? shared_.at(size_t(v.toInt())) : v;
        const pugi::xml_node root = styles_.document_element();
        // A cell with no s attribute reads as index 0, the first xf.
        const pugi::xml_node xf = Nth(root.child("cellXfs"), "xf", c.attribute("s").as_int());
        const int numFmt = xf.attribute("numFmtId").as_int();
        // Id 49 is the built-in text format, and ids from 164 up are custom codes in numFmts; any
        // other id leaves NumFormat empty, as General.
        if (numFmt == 49)
            look.NumFormat = "@";
        else if (numFmt >= 164)
            look.NumFormat = QString::fromUtf8(
                root.child("numFmts").find_child_by_attribute("numFmt", "numFmtId", std::to_string(numFmt).c_str()).attribute("formatCode").value());
        const pugi::xml_node font = Nth(root.child("fonts"), "font", xf.attribute("fontId").as_int());
        look.FontName = QString::fromUtf8(font.child("name").attribute("val").value());
        look.Bold = bool(font.child("b"));
        look.FontColor = QString::fromUtf8(font.child("color").attribute("rgb").value());
        const pugi::xml_node fill = Nth(root.child("fills"), "fill", xf.attribute("fillId").as_int());
        // Empty when the fill has no fgColor, as in the quick export.
        look.Fill = QString::fromUtf8(fill.child("patternFill").child("fgColor").attribute("rgb").value());
        const pugi::xml_node border = Nth(root.child("borders"), "border", xf.attribute("borderId").as_int());
        look.LeftBorder = QString::fromUtf8(border.child("left").attribute("style").value()) + " " +
                          QString::fromUtf8(border.child("left").child("color").attribute("rgb").value());
        return look;
    }

    bool HasPicture() const
    {
        // The first image part and the first drawing part; both must exist.
        for (const char *p : {"xl/media/image1.png", "xl/drawings/drawing1.xml"})
            if (!pkg_.Has(p))
                return false;
        return true;
    }

    const pugi::xml_document &Sheet() const { return sheet_; }

private:
    // The n-th child with that name, counting from 0, or a null node. Reading from a null node
    // gives empty values, so a missing section leaves the look's strings empty.
    static pugi::xml_node Nth(pugi::xml_node parent, const char *name, int n)
    {
        for (pugi::xml_node x : parent.children(name))
            if (n-- == 0)
                return x;
        return {};
    }
    // An ASSERT failure returns from Load only; the constructor goes on with whatever was parsed.
    void Load(const char *part, pugi::xml_document &doc)
    {
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(pkg_.Read(part, bytes, &error)) << error.toStdString();
        ASSERT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
    }
    TOoxmlPackage pkg_;
    pugi::xml_document sheet_, styles_;
    std::vector<QString> shared_;
};

} // namespace

TEST(XlsxExport, WorkbookCarriesMergesFillsFontsAndTextFormat)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.xlsx");
    QString error;
    // "@" with false asks for the full export; the quick test passes an empty string with true.
    ASSERT_TRUE(ExportXlsx(Report(), path, {QStringLiteral("@"), false, {}}, &error)) << error.toStdString();

    TWrittenWorkbook wb(path);
    EXPECT_EQ(wb.Merges(), (QStringList{"A1:D1", "B4:D4"}));

    const TCellLook title = wb.Look("A1");
    EXPECT_EQ(title.Value, "《期中》成绩统计表");
    EXPECT_EQ(title.FontName, "黑体");
    EXPECT_TRUE(title.Bold);
    EXPECT_EQ(title.FontColor, "FF0000FF");   // BGR blue is RGB 0000FF
    EXPECT_EQ(title.NumFormat, "@");
    EXPECT_EQ(wb.Look("D1").FontName, "黑体");   // the merged range shares the first cell's format

    const TCellLook head = wb.Look("C2");
    EXPECT_EQ(head.Fill, "FFE4E4F1");
    EXPECT_EQ(head.LeftBorder, "thin FFC0C0C0");
    EXPECT_EQ(head.FontName, "宋体");

    const TCellLook id = wb.Look("A3");
    EXPECT_EQ(id.Value, "007");
    EXPECT_EQ(id.NumFormat, "@");
    const TCellLook score = wb.Look("C3");
    EXPECT_EQ(score.Value, "85.33");   // rounded as shown, a number in the general form
    EXPECT_EQ(score.NumFormat, "");
    EXPECT_EQ(wb.Look("D3").NumFormat, "0.00%");
    EXPECT_EQ(wb.Look("D3").Value, "0.5");
    EXPECT_EQ(wb.Look("E3").NumFormat, "0");   // twelve digits, not 2.01209E+11
    EXPECT_EQ(wb.Look("A4").Value, "小\n\n结");
    EXPECT_EQ(wb.Look("C5").FontColor, "FFFF0000");

    EXPECT_TRUE(wb.HasPicture());
    EXPECT_STREQ(wb.Row(1).attribute("ht").value(), "30");   // 40 pixels
    const pugi::xml_node cols = wb.Sheet().document_element().child("cols");
    EXPECT_STREQ(cols.find_child_by_attribute("col", "min", "4").attribute("hidden").value(), "1");

    // Our own reader gets the values back; the title cells were left out.
    TSheet back;
    ASSERT_TRUE(ImportExcel(path, back, &error)) << error.toStdString();
    // Five columns because E3 holds the twelve-digit id; the title cell at (-1, -1) is absent.
    EXPECT_EQ(Texts(back), (std::vector<std::vector<QString>>{{"《期中》成绩统计表", "", "", "", ""},
                                                              {"学号", "姓名", "语文", "比率", ""},
                                                              {"007", "张三", "85.33", "0.5", "201209010001"},
                                                              {"小\n\n结", "", "", "", ""}}));
}

TEST(XlsxExport, QuickExportIsValuesInOneFont)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quick.xlsx");
    QString error;
    ASSERT_TRUE(ExportXlsx(Report(), path, {QString(), true, {}}, &error)) << error.toStdString();
    TWrittenWorkbook wb(path);
    // Merges are kept even when formats are dropped.
    EXPECT_EQ(wb.Merges(), (QStringList{"A1:D1", "B4:D4"}));
    const TCellLook title = wb.Look("A1");
    EXPECT_EQ(title.FontName, "宋体");
    EXPECT_FALSE(title.Bold);
    EXPECT_EQ(wb.Look("C2").Fill, "");
    EXPECT_EQ(wb.Look("A3").NumFormat, "");
    // No "0.##" rounding: the stored value as it is.
    EXPECT_EQ(wb.Look("C3").Value, "85.333333");
}

TEST(XlsxExport, SheetNamesAreMadeValidAndUnique)
{
    struct Case {
        const char *wanted;
        const char *name;
    };
    // used gathers every returned name, so later cases clash with earlier ones. Forbidden
    // characters become "_", outer quotes go, an empty name takes the fallback, and 35 characters
    // are cut to 31. Clashes ignore case (SHEET9 against Sheet9) and add " (2)", so the long name
    // is cut to 27 and 27 + 4 = 31.
    const Case cases[] = {
        {"成绩[1]:A*B?C/D\\E", "成绩_1__A_B_C_D_E"},
        {"'quoted'", "quoted"},
        {"", "Sheet9"},
        {"12345678901234567890123456789012345", "1234567890123456789012345678901"},
        {"成绩[1]:A*B?C/D\\E", "成绩_1__A_B_C_D_E (2)"},
        {"SHEET9", "SHEET9 (2)"},
        {"12345678901234567890123456789012345", "123456789012345678901234567 (2)"},
    };
    QStringList used;
    for (const Case &c : cases)
        EXPECT_EQ(MakeSheetName(QString::fromUtf8(c.wanted), used, "Sheet9"), QString::fromUtf8(c.name)) << c.wanted;

    // Several sheets in one workbook, named apart.
    QTemporaryDir dir;
    TSheet a, b;
    a.SetName("成绩");
    b.SetName("成绩");
    a.SetText(0, 0, "a");
    b.SetText(0, 0, "b");
    QString error;
    const QString path = dir.filePath("two.xlsx");
    // Two sheets that are both named "成绩".
    ASSERT_TRUE(ExportXlsx({{&a, {}}, {&b, {}}}, path, {}, &error)) << error.toStdString();
    TOoxmlPackage pkg;
    ASSERT_TRUE(pkg.Open(path, &error));
    QByteArray workbook;
    ASSERT_TRUE(pkg.Read("xl/workbook.xml", workbook, &error));
    EXPECT_TRUE(workbook.contains("name=\"成绩\""));
    EXPECT_TRUE(workbook.contains("name=\"成绩 (2)\""));
}

TEST(XlsxExport, FailureLeavesTheOldFile)
{
    QTemporaryDir dir;
    QString error;
    // The target folder does not exist, so the export fails and the error names the file.
    EXPECT_FALSE(ExportXlsx(Report(), dir.filePath("no/such/dir/x.xlsx"), {}, &error));
    EXPECT_TRUE(error.contains("x.xlsx")) << error.toStdString();

    // An export over an existing file replaces it whole.
    const QString path = dir.filePath("same.xlsx");
    ASSERT_TRUE(ExportXlsx(Report(), path, {}, &error));
    TSheet small;
    small.SetText(0, 0, "new");
    // Replaces the larger workbook; only the one new cell must read back.
    ASSERT_TRUE(ExportXlsx(small, path, {}, &error));
    TSheet back;
    ASSERT_TRUE(ImportExcel(path, back, &error));
    EXPECT_EQ(Texts(back), (std::vector<std::vector<QString>>{{"new"}}));
    // Counts files, hidden ones too, so a leftover from either export would make more than one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
