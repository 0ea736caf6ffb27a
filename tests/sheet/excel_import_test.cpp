/*
 * Tests importing Excel workbooks into a TSheet or into TImportedRows. Xlsx packages are built in
 * place with WriteZip from the fixed parts below, and .xls files come from test::XlsWorkbook, from
 * data files or from damaged copies of them. Each refusal is checked for its message and for
 * leaving the sheet untouched. The .xls data is read by a separate helper program: ReadXlsWith
 * runs a given one under a time limit and ParseXlsAnswer checks the binary answer it writes, so
 * the tests also drive fake helpers and stop the real one from outside. ReadXlsxFirstSheet runs
 * both streamed and as a whole document, to show the two ways agree.
 */
#include "sheet/excel_import.h"
#include "foundation/number_format.h"

#include "sheet/csv_file.h"
#include "sheet_test_util.h"
#include "child_processes.h"
#include "xls_file.h"
#include "zip_parts.h"

#include <QFile>
#include <QtEndian>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using namespace fw;
using fw::test::DataFile;
using fw::test::Texts;

namespace {

using fw::test::TParts;
using fw::test::WriteZip;

// An empty content-types part. Together with the root relationships below, it is enough for the
// package to lead to xl/workbook.xml.
const char *kContentTypes = R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
const char *kRootRels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>)";
// The worksheet targets mix a relative path and an absolute one, so both forms must resolve to
// parts of the package.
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
// Worked: entry 1 joins its runs into "张三 " and drops the rPh text. In entry 4, _x000D_ becomes a
// CR, while _x005F_ stands for an underscore, which leaves "_x000D_" as plain text at the end.
const char *kShared = R"(<?xml version="1.0"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">
<si><t>学号</t></si>
<si><r><rPr><b/></rPr><t>张</t></r><r><t xml:space="preserve">三 </t></r><rPh sb="0" eb="1"><t>zhang</t></rPh></si>
<si><t>007</t></si>
<si><t xml:space="preserve">  </t></si>
<si><t>两行_x000D_
文字 _x005F_x000D_</t></si></sst>)";
// The style indexes that the sheets use: s=1 is built-in format 14, s=2 and s=3 are custom formats
// 164 and 165, and s=4 is format 49. The tests expect dates from s=1 and s=2 but a plain number
// from s=3.
const char *kStyles = R"(<?xml version="1.0"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/><numFmt numFmtId="165" formatCode="[h]:mm"/></numFmts>
<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="49"/></cellXfs>
</styleSheet>)";

// Wraps row markup in a worksheet element with the main namespace and a sheetData element.
QByteArray Worksheet(const char *rows)
{
    return QByteArray(R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)") +
           rows + "</sheetData></worksheet>";
}

// Builds a whole package. sheet1.xml holds "wrong sheet", while the workbook's first sheet entry
// points through rId3 to first.xml, which gets firstSheet, so only the first listed sheet may be
// read.
TParts Workbook(const QByteArray &firstSheet)
{
    return {{"[Content_Types].xml", kContentTypes}, {"_rels/.rels", kRootRels},
            {"xl/worksheets/sheet1.xml", Worksheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>wrong sheet</t></is></c></row>)")},
            {"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kWorkbookRels},
            {"xl/sharedStrings.xml", kShared}, {"xl/styles.xml", kStyles}, {"xl/worksheets/first.xml", firstSheet}};
}


} // namespace

// The same scores saved as CSV, xlsx and xls must import to identical texts.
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
    // Worked: B2's 0.30000000000000004 shows as "0.3" and A5's 18 digits show as
    // "1.23456789012346E17". The booleans show as TRUE and FALSE, and row 4's cells without r
    // count on from column A. The row without r becomes row 5, and row 6 stays empty because the
    // next row says r="7".
    EXPECT_EQ(Texts(s), (std::vector<std::vector<QString>>{
                            {"学号", "张三 ", "", "007"},
                            {"20120101", "0.3", "TRUE", "FALSE"},
                            {"2012-09-01", "2012-09-01", "1.5", "A&B"},
                            {"#DIV/0!", "内联", "1E20", "2013-01-15"},
                            {"1.23456789012346E17", "", "", "007"},
                            {"", "", "", ""},
                            {"", "-0.5", "  ", "两行\r\n文字 _x000D_"}}));
}

// Reads a whole file to use as a case's bytes. A failed open fails the test and gives empty bytes.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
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
    // A worksheet that says it is 16384 columns wide, its cells in the last of them.
    std::vector<test::TXlsCell> lastColumn;
    // 305 rows, each with one cell in column 16383, the last one an xlsx allows. The .xls import
    // must refuse this, since an .xls has at most 256 columns.
    for (quint16 r = 0; r < 305; ++r)
        lastColumn.push_back({r, 16383, QStringLiteral("x"), 0});

    // Compound files whose chains loop, their first record gone so that the library refuses them
    // and the helper walks the file itself.
    const auto looping = [](int kind) {
        // Starts from a one-cell workbook. dir and fat are sector numbers read from its header,
        // and entry gives the byte offset of a sector's entry within that FAT sector, with sector
        // n starting at (n + 1) * 512.
        QByteArray b = test::XlsWorkbook({{0, 0, QStringLiteral("x"), 0}}, 1, 1);
        const auto put = [&b](qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); };
        const quint32 dir = qFromLittleEndian<quint32>(b.constData() + 0x30), fat = qFromLittleEndian<quint32>(b.constData() + 0x4C);
        const auto entry = [fat](quint32 sector) { return qsizetype(fat + 1) * 512 + 4 * sector; };
        b[512] = b[513] = 0;
        if (kind == 0) {
            // Kind 0 chains the directory's first sector to itself.
            put(entry(dir), dir);
        } else if (kind == 1) {
            put(entry(dir - 1), 0);   // the stream's last sector back to its first
        } else {
            // Billions of FAT sectors, all the one sector, listed by a DIFAT sector that follows itself.
            put(0x2C, 0xFFFFFFF0);
            for (int i = 0; i < 109; ++i)
                put(0x4C + 4 * i, fat);
            put(0x44, 3);
            for (int i = 0; i < 127; ++i)
                put(4 * 512 + 4 * i, fat);
            put(4 * 512 + 508, 3);
        }
        return b;
    };

    struct Case {
        const char *what;
        QByteArray bytes;   // written as the file, when parts is empty
        TParts parts;
        const char *message;
    };
    // Each case gives bytes or parts, plus a fragment its error must hold: 已损坏 for damaged files,
    // 不是 Excel 工作簿 for files that are not workbooks, the row and column limits for oversized .xls
    // sheets, and the specific reason for xlsx faults.
    const Case cases[] = {
        {"truncated xlsx", xlsx.left(xlsx.size() / 2), {}, "已损坏"},
        {"text named .xlsx", "学号,姓名\r\n", {}, "不是 Excel 工作簿"},
        {"empty file", "", {}, "不是 Excel 工作簿"},
        {"truncated xls", xls.left(1500), {}, "已损坏"},
        {"xls header only", xls.left(8), {}, "已损坏"},
        {"damaged xls the library dies on", ReadFile(DataFile("damaged-segv.xls")), {}, "已损坏"},
        {"damaged xls the library reads past a buffer on", ReadFile(DataFile("damaged.xls")), {}, "已损坏"},
        {"xls whose directory chain loops", looping(0), {}, "已损坏"},
        {"xls whose workbook chain loops", looping(1), {}, "已损坏"},
        {"xls whose FAT is listed in a loop", looping(2), {}, "已损坏"},
        {"xls 16384 columns wide", test::XlsWorkbook(lastColumn, 305, 16384), {}, "至多 65536 行、256 列"},
        {"xls 70000 rows long", test::XlsWorkbook({{0, 0, QStringLiteral("x"), 0}}, 70000, 1), {}, "至多 65536 行、256 列"},
        {"zip without a workbook", {}, {{"word/document.xml", "<w/>"}}, "不是 Excel 工作簿"},
        {"column beyond XFD", {}, Workbook(Worksheet(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")), "16384"},
        {"row beyond the limit", {}, Workbook(Worksheet(R"(<row r="1048577"><c r="A1048577"><v>1</v></c></row>)")), "1048576"},
        {"missing shared string", {}, Workbook(Worksheet(R"(<row r="1"><c r="A1" t="s"><v>9</v></c></row>)")), "共享字符串"},
        {"broken XML", {}, Workbook("<worksheet><sheetData><row>"), "XML"},
    };
    // Malformed references make the workbook damaged, as they make its XML not well formed.
    const char *references[][2] = {
        {"a&amp;;&;b", "“&;”"}, {"&", "“&”"}, {"R&D", "“&D”"}, {"&#;", "“&#;”"}, {"&#x;", "“&#x;”"},
        {"&#99999999;", "“&#99999999;”"}, {"&#0;", "“&#0;”"}, {"&unknown;", "“&unknown;”"}, {"&#xD800;", "“&#xD800;”"},
    };
    // The cases are copied into a vector so that the reference cases can be added. Each of those
    // puts its text into an inline string and expects the bad reference to be quoted in the error.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const auto &[text, shown] : references) {
        const QByteArray cell = QByteArray(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)") + text + "</t></is></c></row>";
        all.push_back({text, {}, Workbook(Worksheet(cell.constData())), shown});
    }
    // Every case is written to bad.xlsx, even the .xls bytes, and still expects an .xls-specific
    // message, so the import must tell the format by content, not by extension.
    for (const Case &c : all) {
        const QString path = dir.filePath("bad.xlsx");
        if (c.parts.empty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        } else {
            WriteZip(path, c.parts);
        }
        TSheet s;
        // A1 is set first, so that each refusal can be shown to leave the sheet as it was.
        s.SetText(0, 0, "kept");
        QString error;
        EXPECT_FALSE(ImportExcel(path, s, &error)) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(s.DisplayText(0, 0), "kept") << c.what;
    }
}

// An .xls sheet is as large as its cells, whatever its DIMENSIONS record says: more (up to the
// last column a worksheet has) or less (stale writers leave it a row or a column short).
TEST(ExcelImport, XlsSheetIsSizedByItsCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sized.xls");
    // Writes bytes over path and reports whether the open succeeded and the whole buffer was
    // written.
    const auto write = [&path](const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    // TXlsCell is given as row, column, text and number. The last cell sits at row 3, column 2, so
    // every sheet must come out 4 rows by 3 columns.
    const std::vector<test::TXlsCell> cells{{0, 0, QStringLiteral("学号"), 0}, {0, 2, QStringLiteral("语文"), 0},
                                            {1, 0, {}, 20120101}, {2, 1, {}, 98.5}, {3, 2, QStringLiteral("末行"), 0}};
    const struct {
        quint32 rows;
        quint16 cols;
    } dimensions[] = {{4, 3}, {3, 3}, {4, 2}, {3, 2}, {1, 1}, {0, 0}, {1000, 256}};
    // Claimed sizes that are exact, too small, empty or far too large must all give the same grid.
    for (const auto &[dimRows, dimCols] : dimensions) {
        ASSERT_TRUE(write(test::XlsWorkbook(cells, dimRows, dimCols)));
        TSheet s;
        QString error;
        ASSERT_TRUE(ImportExcel(path, s, &error)) << dimRows << "x" << dimCols << ": " << error.toStdString();
        EXPECT_EQ(Texts(s), (std::vector<std::vector<QString>>{{QStringLiteral("学号"), "", QStringLiteral("语文")},
                                                               {"20120101", "", ""},
                                                               {"", "98.5", ""},
                                                               {"", "", QStringLiteral("末行")}}))
            << dimRows << "x" << dimCols;
    }

    // A cell in column 255 widens the sheet to 256 columns, while the row count still follows the
    // cells, 4, not the claimed 1000.
    ASSERT_TRUE(write(test::XlsWorkbook({{0, 0, QStringLiteral("学号"), 0}, {3, 255, QStringLiteral("末列"), 0}}, 1000, 256)));
    TSheet s;
    QString error;
    ASSERT_TRUE(ImportExcel(path, s, &error)) << error.toStdString();
    EXPECT_EQ(s.RowCount(), 4);
    EXPECT_EQ(s.ColCount(), 256);
    EXPECT_EQ(s.ColTitle(255), "IV");
    EXPECT_EQ(s.DisplayText(255, 3), QStringLiteral("末列"));
}

// The same from a workbook a real writer made, whose DIMENSIONS record claims less than its
// cells: the sheet's last record ends exactly at the end of its stream.
TEST(ExcelImport, XlsFromARealWriterIsSizedByItsCells)
{
    QFile original(DataFile("scores.xls"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    // The one DIMENSIONS record (type 0x0200, 14 bytes): u32 first row, u32 row after the last,
    // u16 first column, u16 column after the last.
    const QByteArray header("\x00\x02\x0e\x00", 4);
    // at is the offset of the only DIMENSIONS record. The checks confirm it is unique and claims 5
    // rows and 7 columns before the copies shrink it.
    const qsizetype at = bytes.indexOf(header);
    ASSERT_GE(at, 0);
    ASSERT_EQ(bytes.indexOf(header, at + 1), -1);
    ASSERT_EQ(qFromLittleEndian<quint32>(bytes.constData() + at + 8), 5u);
    ASSERT_EQ(qFromLittleEndian<quint16>(bytes.constData() + at + 14), 7u);

    TSheet whole;
    QString error;
    ASSERT_TRUE(ImportExcel(DataFile("scores.xls"), whole, &error)) << error.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath("short.xls");
    const struct {
        quint32 rows;
        quint16 cols;
    } dimensions[] = {{1, 1}, {4, 7}, {5, 6}, {0, 0}};
    // Each copy differs only in the claimed row and column counts, and must read exactly like the
    // original.
    for (const auto &[dimRows, dimCols] : dimensions) {
        QByteArray shrunk = bytes;
        qToLittleEndian(dimRows, shrunk.data() + at + 8);
        qToLittleEndian(dimCols, shrunk.data() + at + 14);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(shrunk) == shrunk.size());
        f.close();
        TSheet s;
        ASSERT_TRUE(ImportExcel(path, s, &error)) << dimRows << "x" << dimCols << ": " << error.toStdString();
        EXPECT_EQ(Texts(s), Texts(whole)) << dimRows << "x" << dimCols;
    }
}

TEST(ExcelImport, ZipBombIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bomb.xlsx");
    // 257 MiB of spaces after an empty worksheet. It compresses to under 2 MiB, as checked below,
    // but unpacks past the 256 MB that the error names.
    QByteArray huge(qsizetype(257) * 1024 * 1024, ' ');
    huge.prepend(Worksheet(""));
    TParts parts = Workbook(huge);
    WriteZip(path, parts);
    // The buffers are freed before importing, so the test does not hold about 257 MiB during the
    // read.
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
    // Raw texts in many notations. Each cell must display what FormatGeneral makes of the parsed
    // value, so "1.50", "007" and ".5" show as their numbers do.
    const QStringList raws = {"0", "5", "-5", "87.5", "-0.5", "1500", "0.000012", "0.0000012", "123456789012345",
                              "1234567890123456", "12345678901234.5", "0.30000000000000004", "1.50", "007", ".5", "-0",
                              "1E+20", "1e3", "2.5E-3", "99.99999999999999", "100000000000000000", "0.1"};
    QByteArray row = R"(<row r="1">)";
    // The cells go into A, B, C and on along row 1. With 22 values the letter never wraps.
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
    // Builds kRows rows of markup and fills expected in step. Rows where r % 11 == 5 are empty and
    // rows where r % 7 == 3 omit r. At commentAt, a comment and a processing instruction holding
    // row end tags go in first, and at badAt the B cell's reference names row r + 5.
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
    // Wraps the rows in a worksheet. With prefix "x:" the namespace is declared as xmlns:x, and
    // with no prefix as the default namespace.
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
    // Each case overwrites large.xlsx. A case with a message must be refused with it and keep A1,
    // and every other case must match expected.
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

// The streaming reader of rows and shared strings gives what parsing the whole document gives:
// the same rows or the same error, whatever markup the worksheet holds.
TEST(ExcelImport, StreamedWorksheetsReadAsParsedOnes)
{
    // Every fifth row (r % 5 == 2) has no r. Each row holds a shared string index, a number
    // written to 17 significant digits, a date-styled serial and an inline string with an entity.
    // At badAt, the A reference is moved two rows down.
    auto manyRows = [](int count, int badAt) {
        QByteArray xml;
        for (int r = 0; r < count; ++r) {
            const QByteArray n = QByteArray::number(r + 1);
            xml += r % 5 == 2 ? QByteArray("<row>") : "<row r=\"" + n + "\">";
            xml += "<c r=\"" + (r == badAt ? "A" + QByteArray::number(r + 3) : "A" + n) + "\" t=\"s\"><v>" + QByteArray::number(r % 5) +
                   "</v></c><c><v>" + QByteArray::number(r * 0.1, 'g', 17) + "</v></c><c s=\"1\"><v>" + QByteArray::number(40000 + r) +
                   "</v></c><c t=\"inlineStr\"><is><t>第" + n + "行&amp;</t></is></c></row>";
        }
        return xml;
    };
    // Declares ISO-8859-1 and carries a raw 0xE9 byte, which is not valid UTF-8 where it stands.
    const QByteArray latin1Sheet = QByteArray(R"(<?xml version="1.0" encoding="ISO-8859-1"?><worksheet><sheetData>)") +
                                   "<row><c t=\"inlineStr\"><is><t>caf\xE9</t></is></c></row></sheetData></worksheet>";
    struct Case {
        const char *what;
        QByteArray sheet;
        const char *shared;   // null: the workbook's usual table
        bool streams;         // the streaming reader must read it itself
    };
    const Case cases[] = {
        {"shared and inline strings with entities", Worksheet(R"(
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>4</v></c><c r="D1" t="s"><v>3</v></c></row>
<row r="2"><c r="A2" t="inlineStr"><is><t>a&quot;b&apos;c&lt;d&gt;e&amp;f &#x4E2D;&#25991;&#65;&#x1F600;</t></is></c>
<c r="B2" t="inlineStr"><is><r><rPr><b/></rPr><t>x</t><t>not this</t></r><r><t xml:space="preserve"> y </t></r><rPh><t>ph</t></rPh></is></c>
<c r="C2" t="inlineStr"><is/></c><c r="D2" t="inlineStr"><is><t/></is><v>9</v></c><c r="E2" t="inlineStr"><v>1</v></c><c r="F2" t="inlineStr"><is><t>_x0041__x00</t></is></c></row>)"),
         nullptr, true},
        {"numbers in every notation", Worksheet(R"(<row r="1">
<c><v>0</v></c><c><v>-0</v></c><c><v>1.50</v></c><c><v>007</v></c><c><v>.5</v></c><c><v>1E+20</v></c><c><v>1e3</v></c><c><v>2.5E-3</v></c>
<c><v>9.199999999999999</v></c><c><v>123456789012345678</v></c><c><v> 12 </v></c><c><v>abc</v></c><c><v></v></c><c><v/></c><c><v>+5</v></c>
<c><v>0x10</v></c><c><v>-1.2345678901234567E-300</v></c><c><v>12345678901234567890123456</v></c><c><v>0.000012</v></c><c><v>&#49;&#x32;</v></c></row>)"),
         nullptr, true},
        {"dates by style, booleans, errors, formulas", Worksheet(R"(
<row r="1"><c s="1"><v>41153</v></c><c s="2"><v>41153.75</v></c><c s="3"><v>1.5</v></c><c s="1"><v>-1</v></c><c s="1"><v>x</v></c><c s="01"><v>60</v></c>
<c s="1"><v>61</v></c><c s="9"><v>41153</v></c><c s="1" t="n"><v>2958465.5</v></c></row>
<row r="2"><c t="b"><v>1</v></c><c t="b"><v>0</v></c><c t="b"><v/></c><c t="b"><v>2</v></c><c t="e"><v>#N/A</v></c><c t="str"><f>A1&amp;"x"</f><v>1&lt;2</v></c>
<c t="d"><v>2013-01-15T08:00:00</v></c><c t="str"/><c t="s"><f t="shared" ref="A1:A2" si="0"/><v>2</v></c></row>)"),
         nullptr, true},
        {"empty rows and cells, rows and cells without r", Worksheet(R"(
<row r="2"/><row r="3"></row><row><c r="B4"/><c r="C4"><v/></c><c><v>1</v></c></row><row spans="1:3" ht="15"><c><v>2</v></c><c r="E5"><v>3</v></c><c><v>4</v></c></row>
<row r="9"><c r="A9" t="s"><v>3</v></c></row><row><c><v>5</v></c></row>)"),
         nullptr, true},
        {"prefixed names, odd attributes, white space", R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>
<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:y="urn:y"><x:dimension ref="A1:B2"/>
<x:sheetData>
  <x:row r = '1' y:r="7" x14ac:dyDescent="0.25"><x:c r="A1" t='s' cm="1"><x:v>1</x:v></x:c>
    <x:c
      r="B1"><y:v>8</y:v><x:v>9</x:v><x:v>10</x:v></x:c></x:row>
  <x:row r="2"><x:c r="A2" t="inlineStr"><x:is><x:r><x:t>p</x:t></x:r></x:is></x:c><x:c r="B2" s="1" ><x:v>41153</x:v></x:c><x:foo><x:c r="C2"><x:v>1</x:v></x:c></x:foo></x:row>
</x:sheetData><x:sheetData><x:row><x:c><x:v>2</x:v></x:c></x:row></x:sheetData><x:pageMargins left="0.7"/></x:worksheet>
)",
         nullptr, true},
        {"comments between and inside cells", Worksheet(R"(<!-- <row r="5"> --><row r="1"><!-- x --><c><v><!-- a -->1</v></c><c><v>2<!-- b --></v></c>
<c t="inlineStr"><is><t>t<!-- c --></t></is></c><c t="s"><v><!--d-->2</v></c></row><!-- end -->)"),
         nullptr, true},
        {"line breaks inside texts", Worksheet("<row><c t=\"inlineStr\"><is><t>a\r\nb\rc\nd</t></is></c><c t=\"str\"><v>e\r\n</v></c></row>"), nullptr, true},
        {"many rows counting on", Worksheet(manyRows(3000, -1)), nullptr, true},
        {"text split by a comment", Worksheet("<row><c><v>1<!-- x -->2</v></c><c t=\"inlineStr\"><is><t>a<!-- -->b</t></is></c></row>"), nullptr, false},
        {"processing instructions", Worksheet("<row><?pi x?><c><v>1</v></c></row><?pi?>"), nullptr, false},
        {"CDATA", Worksheet("<row><c><v><![CDATA[12]]></v></c><c t=\"inlineStr\"><is><t><![CDATA[<b>]]></t></is></c></row>"), nullptr, false},
        {"declared Latin-1", latin1Sheet, nullptr, false},
        {"shared strings in CDATA", Worksheet(R"(<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c></row>)"),
         R"(<sst><si><t><![CDATA[a&b]]></t></si><si><t>c</t></si></sst>)", false},
        {"shared strings, other forms", Worksheet(R"(<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="s"><v>2</v></c><c t="s"><v>3</v></c></row>)"),
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- s --><x:sst xmlns:x=\"urn:x\"><x:si/><x:si><x:r><x:t>a</x:t></x:r><x:r><x:t>&#x4E00;</x:t></x:r></x:si><x:count/>"
         "<x:si><x:t>_x000D_</x:t><x:t>z</x:t></x:si><x:si><x:t xml:space=\"preserve\"> </x:t></x:si></x:sst>\n<!-- e -->\n",
         true},
        // Errors: the streaming reader gives way and the parsed document says what is wrong.
        {"a bad cell far down", Worksheet(manyRows(3000, 2500)), nullptr, false},
        {"a shared string without its index", Worksheet(R"(<row><c t="s"><v></v></c></row>)"), nullptr, false},
        {"a shared string out of range", Worksheet(R"(<row><c t="s"><v>5</v></c></row>)"), nullptr, false},
        {"row 0", Worksheet(R"(<row r="0"><c><v>1</v></c></row>)"), nullptr, false},
        {"a lowercase reference", Worksheet(R"(<row r="1"><c r="a1"><v>1</v></c></row>)"), nullptr, false},
        {"end tags crossed", Worksheet(R"(<row><c><v>1</c></v></row>)"), nullptr, false},
        {"an attribute without quotes", Worksheet(R"(<row r=1><c><v>1</v></c></row>)"), nullptr, false},
        {"attributes run together", Worksheet(R"(<row><c r="A1"t="s"><v>1</v></c></row>)"), nullptr, false},
        {"broken after the rows", Worksheet(manyRows(200, -1)).replace("</worksheet>", "<pageMargins</worksheet>"), nullptr, false},
        {"unclosed", Worksheet("").replace("</worksheet>", ""), nullptr, false},
        {"shared strings broken", Worksheet(R"(<row><c t="s"><v>0</v></c></row>)"), "<sst><si><t>a</si></sst>", false},
        {"references naming no character", Worksheet("<row><c t=\"str\"><v>&#X41;&bogus;&amp x;&#0;</v></c><c t=\"str\"><v>&#xD800;</v></c></row>"), nullptr, false},
        {"a bad reference in an attribute not read", Worksheet(R"(<row><c r="A1" x="&;"><v>1</v></c></row>)"), nullptr, false},
        {"a bad reference in a text passed over", Worksheet(R"(<row><c><v>1</v><extLst>R&D</extLst></c></row>)"), nullptr, false},
        {"a bad reference in a shared string", Worksheet(R"(<row><c t="s"><v>0</v></c></row>)"), "<sst><si><t>a&#;</t></si></sst>", false},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = dir.filePath("both.xlsx");
        TParts parts = Workbook(c.sheet);
        // When a case gives its own table, that table replaces sharedStrings.xml among the parts.
        if (c.shared)
            for (auto &[name, bytes] : parts)
                if (std::string_view(name) == "xl/sharedStrings.xml")
                    bytes = c.shared;
        WriteZip(path, parts);
        TImportedRows streamedRows, parsedRows;
        QString streamedError, parsedError;
        bool streamed = false;
        // Both readers run on the same file. streamed reports whether the streaming reader
        // finished the read itself, instead of giving way to the whole-document parse.
        const bool streamedOk = ReadXlsxFirstSheet(path, streamedRows, &streamedError, TXlsxReading::Streamed, &streamed);
        const bool parsedOk = ReadXlsxFirstSheet(path, parsedRows, &parsedError, TXlsxReading::WholeDocument);
        // The two must agree on success, error text, rows and column count, whichever reader did
        // the work.
        EXPECT_EQ(streamedOk, parsedOk) << c.what;
        EXPECT_EQ(streamedError, parsedError) << c.what;
        EXPECT_EQ(streamedRows.Rows, parsedRows.Rows) << c.what;
        EXPECT_EQ(streamedRows.ColCount, parsedRows.ColCount) << c.what;
        // Cases marked streams must be read by the streaming reader alone, and must succeed.
        if (c.streams) {
            EXPECT_TRUE(streamed && streamedOk) << c.what << ": " << streamedError.toStdString();
        }
    }
}

namespace {

// The four little-endian bytes of v, the unit that the helper answers below are built from.
QByteArray U32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

} // namespace

// Damaged copies of a workbook: cut short, a byte changed, a DIMENSIONS record claiming 0xFFFFFFFF
// rows, a record's type made FILEPASS. Every refusal names the file; only a FILEPASS where a writer
// puts it (right after the workbook's BOF) is a password.
TEST(ExcelImport, EveryRefusedDamagedXlsNamesTheFile)
{
    const QByteArray good = ReadFile(DataFile("scores.xls"));
    // bof is where the record walk below starts. A FILEPASS counts as a password only in the
    // record right after it.
    const qsizetype bof = good.indexOf(QByteArray("\x09\x08\x10\x00\x00\x06\x05\x00", 8));
    ASSERT_GT(bof, 0);
    struct TMutant {
        QString what;
        QByteArray bytes;
        bool password = false;
    };
    std::vector<TMutant> mutants;
    // Copies cut every 61 bytes, starting from an empty file.
    for (qsizetype n = 0; n < good.size(); n += 61)
        mutants.push_back({QStringLiteral("cut at %1").arg(n), good.left(n)});
    // Every 17th byte is flipped by each of three masks, one copy per mask.
    for (qsizetype at = 0; at < good.size(); at += 17) {
        for (char x : {'\xFF', '\x01', '\x40'}) {
            QByteArray b = good;
            b[at] = char(b[at] ^ x);
            mutants.push_back({QStringLiteral("byte %1 ^ %2").arg(at).arg(quint8(x)), b});
        }
    }
    // In each copy, one DIMENSIONS record's row field, at offset 8 as in the test above, is set to
    // 0xFFFFFFFF.
    for (qsizetype at = good.indexOf(QByteArray("\x00\x02\x0e\x00", 4)); at >= 0;
         at = good.indexOf(QByteArray("\x00\x02\x0e\x00", 4), at + 1)) {
        QByteArray b = good;
        b.replace(at + 8, 4, QByteArray(4, '\xFF'));
        mutants.push_back({QStringLiteral("DIMENSIONS at %1: 0xFFFFFFFF rows").arg(at), b});
    }
    int record = 0;
    // Walks records from bof: a u16 type, a u16 size, then size bytes, with a zero type and zero
    // size ending the walk. Each record's type in turn becomes 0x2F, and only record 1 is expected
    // to report a password (密码).
    for (qsizetype at = bof; at + 4 <= good.size(); ++record) {
        const quint16 type = qFromLittleEndian<quint16>(good.constData() + at);
        const quint16 size = qFromLittleEndian<quint16>(good.constData() + at + 2);
        if (type == 0 && size == 0)
            break;
        QByteArray b = good;
        b[at] = '\x2F';
        b[at + 1] = 0;
        mutants.push_back({QStringLiteral("record %1 (type %2) made FILEPASS").arg(record).arg(type, 0, 16), b, record == 1});
        at += 4 + size;
    }
    // More than 100 records show that the walk went through the stream and did not stop early.
    ASSERT_GT(record, 100);

    QTemporaryDir dir;
    // A Chinese file name, which each error must quote in full within its quotation marks.
    const QString path = dir.filePath(QStringLiteral("损坏的成绩.xls"));
    int refused = 0;
    for (const TMutant &m : mutants) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(m.bytes) == m.bytes.size());
        f.close();
        TSheet s;
        QString error;
        // Mutants that still import are skipped, and only refusals are checked.
        if (ImportExcel(path, s, &error))
            continue;
        ++refused;
        EXPECT_TRUE(error.contains(QStringLiteral("“损坏的成绩.xls”"))) << m.what.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(error.contains(QStringLiteral("密码")), m.password) << m.what.toStdString() << ": " << error.toStdString();
    }
    // At least a tenth of the mutants must be refused, so the checks above do not pass with
    // nothing to check.
    EXPECT_GT(refused, int(mutants.size()) / 10);
}

// The .xls helper's answer is checked before any of it is used: anything out of form is a damaged
// workbook.
TEST(ExcelImport, XlsHelperAnswersOutOfFormMakeTheWorkbookDamaged)
{
    const QByteArray magic = "FWXLS01\n";
    // The answer layout, as these bytes build it: the magic line, a u32 status (0 here), then the
    // row and column counts, 2 and 3.
    const QByteArray ok = magic + U32(0) + U32(2) + U32(3);
    // A text cell is kind 3, row 1, column 2, length 2, then its bytes. The number cell is kind 1,
    // row 0, column 0, value -7 stored as a u32. The end mark 0xFF carries the cell count, 2.
    const QByteArray text = QByteArray(1, 3) + U32(1) + U32(2) + U32(2) + "ab";
    const QByteArray number = QByteArray(1, 1) + U32(0) + U32(0) + U32(quint32(-7));
    const QByteArray end = QByteArray(1, '\xFF') + U32(2);
    TImportedRows rows;
    QString error;
    ASSERT_TRUE(ParseXlsAnswer(ok + text + number + end, "a.xls", rows, &error)) << error.toStdString();
    // Worked: the number lands at row 0 as "-7" and the text at row 1, column 2. Each row is only
    // as long as its last cell, so row 0 has one entry though the count says 3 columns.
    EXPECT_EQ(rows.Rows, (std::vector<QStringList>{{"-7"}, {"", "", "ab"}}));

    const char *damaged = "文件“a.xls”已损坏或不是有效的 Excel 97-2003 工作簿（.xls）。";
    // Each answer breaks one rule of the layout and must give exactly the damaged message with no
    // rows. Status 1 is the helper's own report of damage.
    const std::pair<const char *, QByteArray> bad[] = {
        {"nothing", {}},
        {"another magic", "FWXLS02\n" + U32(0) + U32(2) + U32(3) + text + number + end},
        {"no counts", magic + U32(0)},
        {"no end mark", ok + text + number},
        {"a wrong count at the end", ok + text + number + QByteArray(1, '\xFF') + U32(3)},
        {"bytes after the end", ok + text + number + end + "x"},
        {"a row past the count", ok + QByteArray(1, 3) + U32(2) + U32(0) + U32(1) + "a" + QByteArray(1, '\xFF') + U32(1)},
        {"a text longer than the answer", ok + QByteArray(1, 3) + U32(0) + U32(0) + U32(1000) + "ab"},
        {"an empty text", ok + QByteArray(1, 3) + U32(0) + U32(0) + U32(0) + QByteArray(1, '\xFF') + U32(1)},
        {"an unknown kind", ok + QByteArray(1, 9) + U32(0) + U32(0) + QByteArray(1, '\xFF') + U32(1)},
        {"counts beyond a sheet", magic + U32(0) + U32(2000000) + U32(3) + QByteArray(1, '\xFF') + U32(0)},
        {"more columns than an .xls has", magic + U32(0) + U32(1) + U32(257) + QByteArray(1, 3) + U32(0) + U32(256) + U32(1) + "a" +
                                              QByteArray(1, '\xFF') + U32(1)},
        {"more rows than an .xls has", magic + U32(0) + U32(65537) + U32(1) + QByteArray(1, '\xFF') + U32(0)},
        {"an unknown status", magic + U32(7)},
        {"a status with more after it", magic + U32(2) + "x"},
        {"the helper said damaged", magic + U32(1)},
    };
    for (const auto &[what, answer] : bad) {
        rows = TImportedRows();
        EXPECT_FALSE(ParseXlsAnswer(answer, "a.xls", rows, &error)) << what;
        EXPECT_EQ(error, QString::fromUtf8(damaged)) << what << ": " << error.toStdString();
        EXPECT_TRUE(rows.Rows.empty()) << what;
    }
    // Statuses 2, 3 and 4 each give their own message: a password, no readable sheet, and the .xls
    // size limits.
    EXPECT_FALSE(ParseXlsAnswer(magic + U32(2), "a.xls", rows, &error));
    EXPECT_EQ(error, QStringLiteral("工作簿“a.xls”有密码保护，无法导入。"));
    EXPECT_FALSE(ParseXlsAnswer(magic + U32(3), "a.xls", rows, &error));
    EXPECT_EQ(error, QStringLiteral("工作簿“a.xls”中没有能读出的工作表，文件可能已损坏，未能导入。"));
    EXPECT_FALSE(ParseXlsAnswer(magic + U32(4), "a.xls", rows, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("至多 65536 行、256 列"))) << error.toStdString();
}

// A helper that faults, fails or says nothing of use gives the damaged-workbook message; one that
// runs past its time says the read took too long, and one stopped from outside says the read was
// cut short: neither says the file is damaged.
TEST(ExcelImport, AnXlsHelperThatBreaksMakesTheWorkbookDamaged)
{
    QTemporaryDir dir;
    const QString xls = DataFile("scores.xls");
    const QString damaged = QStringLiteral("文件“scores.xls”已损坏或不是有效的 Excel 97-2003 工作簿（.xls）。");
    const QString slow = QStringLiteral("读取文件“scores.xls”超过了 1 秒，已停止：文件不一定损坏，可能是太大或电脑太忙，可以稍后再试。");
    const QString stopped = QStringLiteral("读取文件“scores.xls”时辅助程序被系统或其他程序终止，没有读完：文件不一定损坏，可以再试一次。");
    // Each fake helper is a shell script run in place of the reader. Faults and bad output count
    // as damage, SIGKILL and SIGTERM as a stop from outside, and running past the limit as
    // slowness.
    const struct {
        const char *what;
        const char *script;
        QString message;
    } helpers[] = {
        {"crashes", "kill -SEGV $$", damaged},
        {"aborts", "kill -ABRT $$", damaged},
        {"is killed", "kill -KILL $$", stopped},
        {"is terminated", "printf 'FWXLS01\\n'; kill -TERM $$", stopped},
        {"hangs", "exec sleep 30", slow},
        {"hangs after a part of its answer", "printf 'FWXLS01\\n'; exec sleep 30", slow},
        {"exits with an error", "printf 'FWXLS01\\n'; exit 3", damaged},
        {"writes garbage", "echo garbage", damaged},
        {"writes nothing", "true", damaged},
        {"writes a status and more", "printf 'FWXLS01\\n\\001\\0\\0\\0xyz'", damaged},
        {"writes a head of cells and 8 MB of nothing", "printf 'FWXLS01\\n\\0\\0\\0\\0\\1\\0\\0\\0\\1\\0\\0\\0'; truncate -s 8M /proc/self/fd/1", damaged},
    };
    for (const auto &[what, script, message] : helpers) {
        const QString helper = dir.filePath(QStringLiteral("helper.sh"));
        // The previous script is removed, so each case writes a new file and gives it owner read,
        // write and execute permission.
        QFile::remove(helper);
        QFile f(helper);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#!/bin/sh\n") + script + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TImportedRows rows;
        QString error;
        // Only a helper that hangs meets its limit, however slow the machine.
        EXPECT_FALSE(ReadXlsWith(helper, xls, rows, &error, message == slow ? 1000 : test::kStartLimitMs)) << what;
        EXPECT_EQ(error, message) << what << ": " << error.toStdString();
        EXPECT_TRUE(rows.Rows.empty()) << what;
    }

    TImportedRows rows;
    QString error;
    // A helper that cannot be started gives an error that names fenwick-xls.
    EXPECT_FALSE(ReadXlsWith(dir.filePath(QStringLiteral("missing")), xls, rows, &error, 1000));
    EXPECT_TRUE(error.contains(QStringLiteral("fenwick-xls"))) << error.toStdString();
    // The real helper must read the sound workbook, with 张三 at row 1, column 1.
    ASSERT_TRUE(ReadXlsWith(XlsHelperProgram(), xls, rows, &error, test::kStartLimitMs)) << error.toStdString();
    EXPECT_EQ(rows.Rows[1][1], QStringLiteral("张三"));
}

// The real reader, held in the middle of a read by a file that never comes (a FIFO nobody writes):
// stopped at its time limit, or killed from outside, it leaves no doubt on the file, and the next
// read of a sound workbook goes through.
TEST(ExcelImport, AnXlsReaderStoppedMidReadIsNoDamagedFile)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("held.xls"));
    // The FIFO has no writer, so the helper stays blocked on it until it is stopped.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    {
        TImportedRows rows;
        QString error;
        // With a 1 second limit the held read ends as too slow, and a sound read right after it
        // must succeed.
        EXPECT_FALSE(ReadXlsWith(XlsHelperProgram(), fifo, rows, &error, 1000));
        EXPECT_EQ(error, QStringLiteral("读取文件“held.xls”超过了 1 秒，已停止：文件不一定损坏，可能是太大或电脑太忙，可以稍后再试。"));
        ASSERT_TRUE(ReadXlsWith(XlsHelperProgram(), DataFile("scores.xls"), rows, &error)) << error.toStdString();
        EXPECT_EQ(rows.Rows[1][1], QStringLiteral("张三"));
    }
    // A stop by either signal must give the stopped message, not the damaged one.
    for (int signal : {SIGKILL, SIGTERM}) {
        TImportedRows rows;
        QString error;
        bool read = true;
        // The read runs on another thread with a 60 s limit, so that this thread can find the
        // helper and signal it.
        std::thread reading([&] { read = ReadXlsWith(XlsHelperProgram(), fifo, rows, &error, 60000); });
        // Waits for a child of this process running fenwick-xls. 0 means none appeared in time,
        // and then no signal is sent.
        const pid_t reader = test::WaitForChildNamed("fenwick-xls");
        if (reader > 0)
            ::kill(reader, signal);
        // The thread is joined before any ASSERT, because returning with a joinable std::thread
        // would call std::terminate.
        reading.join();
        ASSERT_GT(reader, 0) << "no reader started";
        EXPECT_FALSE(read);
        EXPECT_EQ(error, QStringLiteral("读取文件“held.xls”时辅助程序被系统或其他程序终止，没有读完：文件不一定损坏，可以再试一次。"));
        TSheet s;
        // After the stopped read, an import of a sound workbook must still go through.
        ASSERT_TRUE(ImportExcel(DataFile("scores.xls"), s, &error)) << error.toStdString();
        EXPECT_EQ(s.DisplayText(1, 1), QStringLiteral("张三"));
    }
}
