#include "sheet/excel_import.h"
#include "foundation/number_format.h"

#include "sheet/csv_file.h"
#include "sheet_test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

#include <utility>
#include <vector>

using namespace fw;
using fw::test::DataFile;
using fw::test::Texts;

namespace {

using TParts = std::vector<std::pair<const char *, QByteArray>>;

// Writes a zip of the given parts (deflated).
void WriteZip(const QString &path, const TParts &parts)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto &[name, bytes] : parts) {
        zip_source_t *src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(z, name, src, ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0);
        zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    ASSERT_EQ(zip_close(z), 0);
}

const char *kContentTypes = R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
const char *kRootRels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>)";
const char *kWorkbookRels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/first.xml"/>
<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>)";
// The workbook lists first.xml first although sheet1.xml comes first in the archive.
const char *kWorkbook = R"(<?xml version="1.0"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="成绩" sheetId="2" r:id="rId3"/><sheet name="Sheet1" sheetId="1" r:id="rId7"/></sheets></workbook>)";
const char *kShared = R"(<?xml version="1.0"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">
<si><t>学号</t></si>
<si><r><rPr><b/></rPr><t>张</t></r><r><t xml:space="preserve">三 </t></r><rPh sb="0" eb="1"><t>zhang</t></rPh></si>
<si><t>007</t></si>
<si><t xml:space="preserve">  </t></si>
<si><t>两行_x000D_
文字 _x005F_x000D_</t></si></sst>)";
const char *kStyles = R"(<?xml version="1.0"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/><numFmt numFmtId="165" formatCode="[h]:mm"/></numFmts>
<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="49"/></cellXfs>
</styleSheet>)";

QByteArray Worksheet(const char *rows)
{
    return QByteArray(R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)") +
           rows + "</sheetData></worksheet>";
}

TParts Workbook(const QByteArray &firstSheet)
{
    return {{"[Content_Types].xml", kContentTypes}, {"_rels/.rels", kRootRels},
            {"xl/worksheets/sheet1.xml", Worksheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>wrong sheet</t></is></c></row>)")},
            {"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kWorkbookRels},
            {"xl/sharedStrings.xml", kShared}, {"xl/styles.xml", kStyles}, {"xl/worksheets/first.xml", firstSheet}};
}


} // namespace

TEST(ExcelImport, XlsxAndXlsFromOneCsvImportTheSame)
{
    TSheet csv, xlsx, xls;
    QString error;
    ASSERT_TRUE(ImportCsv(DataFile("scores.csv"), csv, &error));
    ASSERT_TRUE(ImportExcel(DataFile("scores.xlsx"), xlsx, &error)) << error.toStdString();
    ASSERT_TRUE(ImportExcel(DataFile("scores.xls"), xls, &error)) << error.toStdString();
    EXPECT_EQ(Texts(xlsx), Texts(xls));
    EXPECT_EQ(Texts(xlsx), Texts(csv));   // numbers, dates and "007" survive the trip through Calc
    EXPECT_EQ(xlsx.DisplayText(0, 1), "20120101");
    EXPECT_EQ(xlsx.DisplayText(3, 1), "2012-09-01");
    EXPECT_EQ(xlsx.DisplayText(5, 1), "007");
    EXPECT_EQ(xlsx.DisplayText(4, 4), "120.125");
    EXPECT_EQ(xlsx.ColTitle(6), "G");
    EXPECT_EQ(xlsx.ColWidth(-1), 30);
}

TEST(ExcelImport, XlsxValueKinds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kinds.xlsx");
    WriteZip(path, Workbook(Worksheet(R"(
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="D1" t="s"><v>2</v></c></row>
<row r="2"><c r="A2"><v>20120101</v></c><c r="B2"><v>0.30000000000000004</v></c><c r="C2" t="b"><v>1</v></c><c r="D2" t="b"><v>0</v></c></row>
<row r="3"><c r="A3" s="1"><v>41153</v></c><c r="B3" s="2"><v>41153.75</v></c><c r="C3" s="3"><v>1.5</v></c><c r="D3" s="4" t="str"><v>A&amp;B</v></c></row>
<row r="4"><c t="e"><v>#DIV/0!</v></c><c t="inlineStr"><is><t>内联</t></is></c><c><v>1E+20</v></c><c t="d"><v>2013-01-15T08:00:00</v></c></row>
<row><c r="A5"><v>123456789012345678</v></c><c r="C5"><f>A5</f></c><c r="D5" t="s"><v>2</v></c></row>
<row r="7"><c r="B7"><v>-0.5</v></c><c r="C7" t="s"><v>3</v></c><c r="D7" t="s"><v>4</v></c></row>)")));
    TSheet s;
    QString error;
    ASSERT_TRUE(ImportExcel(path, s, &error)) << error.toStdString();
    EXPECT_EQ(Texts(s), (std::vector<std::vector<QString>>{
                            {"学号", "张三 ", "", "007"},
                            {"20120101", "0.3", "TRUE", "FALSE"},
                            {"2012-09-01", "2012-09-01", "1.5", "A&B"},
                            {"#DIV/0!", "内联", "1E20", "2013-01-15"},
                            {"1.23456789012346E17", "", "", "007"},
                            {"", "", "", ""},
                            {"", "-0.5", "  ", "两行\r\n文字 _x000D_"}}));
}

TEST(ExcelImport, BadWorkbooksAreRefusedAndChangeNothing)
{
    QTemporaryDir dir;
    QFile good(DataFile("scores.xlsx"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray xlsx = good.readAll();
    QFile goodXls(DataFile("scores.xls"));
    ASSERT_TRUE(goodXls.open(QIODevice::ReadOnly));
    const QByteArray xls = goodXls.readAll();

    struct Case {
        const char *what;
        QByteArray bytes;   // written as the file, when parts is empty
        TParts parts;
        const char *message;
    };
    const Case cases[] = {
        {"truncated xlsx", xlsx.left(xlsx.size() / 2), {}, "已损坏"},
        {"text named .xlsx", "学号,姓名\r\n", {}, "不是 Excel 工作簿"},
        {"empty file", "", {}, "不是 Excel 工作簿"},
        {"truncated xls", xls.left(1500), {}, "已损坏"},
        {"zip without a workbook", {}, {{"word/document.xml", "<w/>"}}, "不是 Excel 工作簿"},
        {"column beyond XFD", {}, Workbook(Worksheet(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")), "16384"},
        {"row beyond the limit", {}, Workbook(Worksheet(R"(<row r="1048577"><c r="A1048577"><v>1</v></c></row>)")), "1048576"},
        {"missing shared string", {}, Workbook(Worksheet(R"(<row r="1"><c r="A1" t="s"><v>9</v></c></row>)")), "共享字符串"},
        {"broken XML", {}, Workbook("<worksheet><sheetData><row>"), "XML"},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath("bad.xlsx");
        if (c.parts.empty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        } else {
            WriteZip(path, c.parts);
        }
        TSheet s;
        s.SetText(0, 0, "kept");
        QString error;
        EXPECT_FALSE(ImportExcel(path, s, &error)) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(s.DisplayText(0, 0), "kept") << c.what;
    }
}

TEST(ExcelImport, ZipBombIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bomb.xlsx");
    QByteArray huge(qsizetype(257) * 1024 * 1024, ' ');
    huge.prepend(Worksheet(""));
    TParts parts = Workbook(huge);
    WriteZip(path, parts);
    huge.clear();
    parts.clear();
    ASSERT_LT(QFile(path).size(), 2 * 1024 * 1024);
    TSheet s;
    QString error;
    EXPECT_FALSE(ImportExcel(path, s, &error));
    EXPECT_TRUE(error.contains("256 MB")) << error.toStdString();
}

// A number cell shows what its value writes as, whether its text is already written that way or not.
TEST(ExcelImport, XlsxNumbersShowAsTheirValueWrites)
{
    const QStringList raws = {"0", "5", "-5", "87.5", "-0.5", "1500", "0.000012", "0.0000012", "123456789012345",
                              "1234567890123456", "12345678901234.5", "0.30000000000000004", "1.50", "007", ".5", "-0",
                              "1E+20", "1e3", "2.5E-3", "99.99999999999999", "100000000000000000", "0.1"};
    QByteArray row = R"(<row r="1">)";
    for (int i = 0; i < raws.size(); ++i)
        row += QStringLiteral(R"(<c r="%1%2"><v>%3</v></c>)").arg(QChar(u'A' + i % 26)).arg(1).arg(raws[i]).toUtf8();
    row += "</row>";
    QTemporaryDir dir;
    const QString path = dir.filePath("numbers.xlsx");
    WriteZip(path, Workbook(Worksheet(row.constData())));
    TSheet s;
    QString error;
    ASSERT_TRUE(ImportExcel(path, s, &error)) << error.toStdString();
    for (int i = 0; i < raws.size(); ++i) {
        double v = 0;
        ASSERT_TRUE(ParseFloat(raws[i], v));
        EXPECT_EQ(s.DisplayText(i, 0), FormatGeneral(v)) << raws[i].toStdString();
    }
}

// A worksheet of many rows reads as its values say, whatever its markup between the rows, and a
// large worksheet broken anywhere is refused as a small one is.
TEST(ExcelImport, LargeWorksheetsReadLikeSmallOnes)
{
    constexpr int kRows = 3000;
    std::vector<std::vector<QString>> expected;
    auto rows = [&expected](const char *prefix, const char *between, int commentAt, int badAt) {
        expected.clear();
        QByteArray xml;
        const QByteArray p(prefix);
        for (int r = 0; r < kRows; ++r) {
            if (r == commentAt)
                xml += "<!-- </" + p + "row> --><?hint </" + p + "row>?>";
            const QByteArray n = QByteArray::number(r + 1);
            const QByteArray ref = r % 7 == 3 ? QByteArray() : " r=\"" + n + "\"";   // some rows count on
            xml += "<" + p + "row" + ref + ">";
            if (r % 11 == 5) {
                xml += "</" + p + "row>" + between;
                expected.push_back({"", "", ""});
                continue;
            }
            const QByteArray b = r == badAt ? "B" + QByteArray::number(r + 5) : "B" + n;
            xml += "<" + p + "c r=\"A" + n + "\" t=\"inlineStr\"><" + p + "is><" + p + "t>学&amp;生&lt;" + n + "</" + p + "t></" + p +
                   "is></" + p + "c><" + p + "c r=\"" + b + "\"><" + p + "v>" + QByteArray::number(r * 0.5) + "</" + p + "v></" + p +
                   "c><" + p + "c r=\"C" + n + "\" s=\"1\"><" + p + "v>41153</" + p + "v></" + p + "c></" + p + "row>" + between;
            expected.push_back({"学&生<" + QString::number(r + 1), QString::number(r * 0.5), "2012-09-01"});
        }
        return xml;
    };
    auto sheet = [](const char *prefix, const QByteArray &rowsXml, const char *tail) {
        const QByteArray p(prefix);
        const QByteArray ns = p.isEmpty() ? QByteArray("xmlns") : "xmlns:" + p.left(p.size() - 1);
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + p + "worksheet " + ns +
               "=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><" + p + "dimension ref=\"A1:C3000\"/><" + p +
               "sheetData>" + rowsXml + "</" + p + "sheetData>" + tail + "</" + p + "worksheet>";
    };
    struct Case {
        const char *what;
        const char *prefix;
        const char *between;
        int commentAt;
        int badAt;
        const char *tail;
        const char *message;   // null: imports
    };
    const Case cases[] = {
        {"plain", "", "", -1, -1, "", nullptr},
        {"prefixed names, line breaks between rows", "x:", "\r\n  ", -1, -1, "", nullptr},
        {"row end tags in a comment", "", "\n", 1700, -1, "", nullptr},
        {"broken after the rows", "", "", -1, -1, "<pageMargins", "XML"},
        {"a bad cell far down", "", "", -1, 2500, "", "不在它所在的行"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = dir.filePath("large.xlsx");
        WriteZip(path, Workbook(sheet(c.prefix, rows(c.prefix, c.between, c.commentAt, c.badAt), c.tail)));
        TSheet s;
        s.SetText(0, 0, "kept");
        QString error;
        if (c.message) {
            EXPECT_FALSE(ImportExcel(path, s, &error)) << c.what;
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.what << ": " << error.toStdString();
            EXPECT_EQ(s.DisplayText(0, 0), "kept") << c.what;
            continue;
        }
        ASSERT_TRUE(ImportExcel(path, s, &error)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(Texts(s), expected) << c.what;
    }
}
