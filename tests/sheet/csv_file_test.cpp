/*
 * Checks CSV import and export of TSheet: ImportCsvBytes and ImportCsv read bytes or a file into a
 * sheet, while SheetToCsv and ExportCsv write one out. Most tests pass bytes through the Import
 * helper and compare the grid that Texts returns. A refused import must leave the sheet as it was.
 */
#include "sheet/csv_file.h"

#include "foundation/text_codec.h"
#include "sheet_test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fw;
using fw::test::DataFile;
using fw::test::Texts;

namespace {


// Imports bytes into a fresh sheet. If the import is refused, the current test fails with the
// error text, and the sheet is returned either way.
TSheet Import(const QByteArray &bytes)
{
    TSheet s;
    QString error;
    EXPECT_TRUE(ImportCsvBytes(bytes, s, &error)) << error.toStdString();
    return s;
}

} // namespace

TEST(CsvImport, ColumnCountComesFromTheFirstLine)
{
    // Worked: the header has three fields, so row 2 keeps "1" and "张三" and gets an empty third
    // cell, while row 3 drops its fourth field "多余".
    const TSheet s = Import(ToGB18030("学号,姓名,语文~100\r\n1,张三\r\n2,李四,90,多余\r\n"));
    ASSERT_EQ(s.ColCount(), 3);
    ASSERT_EQ(s.RowCount(), 3);
    EXPECT_EQ(Texts(s), (std::vector<std::vector<QString>>{
                            {"学号", "姓名", "语文~100"}, {"1", "张三", ""}, {"2", "李四", "90"}}));
    EXPECT_EQ(s.Cell(2, 1).Kind, TCellKind::Empty);
    EXPECT_EQ(s.Cell(0, 1).Kind, TCellKind::Text);   // imported values are texts
    EXPECT_EQ(s.ColTitle(2), "C");
    EXPECT_EQ(s.RowTitle(2), "3");
    EXPECT_EQ(s.ColWidth(-1), 30);
}

TEST(CsvImport, LinesFieldsAndTrimming)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        std::vector<std::vector<QString>> rows;
    };
    // Each case pairs raw bytes with the grid expected. A quote does not group fields and spaces
    // around a field are kept, yet fields of only spaces count as blank when trailing rows and
    // columns are cut.
    const Case cases[] = {
        {"leading comma counts", ",a,b\n1,2,3\n", {{"", "a", "b"}, {"1", "2", "3"}}},
        {"trailing empty lines go", "x,y\r\n1,2\r\n\r\n\r\n\r\n", {{"x", "y"}, {"1", "2"}}},
        {"blank-only rows and columns go", "a,b, \n ,  ,\n", {{"a", "b"}}},
        {"no quoting, no trimming", "\"a,b\", c \n", {{"\"a", "b\"", " c "}}},
        {"CR, LF and CR LF all end lines", "1\r2\n3\r\n4", {{"1"}, {"2"}, {"3"}, {"4"}}},
        {"an empty middle line stays", "1\n\n2\n", {{"1"}, {""}, {"2"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Texts(Import(c.bytes)), c.rows) << c.what;
}

TEST(CsvImport, EmptyFileKeepsTheSheetButTrimsIt)
{
    TSheet s;
    s.SetText(0, 0, "kept");
    s.SetRowCount(5);
    s.SetColCount(4);
    QString error;
    // Empty input still succeeds: A1's text stays and the 4 by 5 sheet shrinks to 1 by 1.
    ASSERT_TRUE(ImportCsvBytes(QByteArray(), s, &error));
    EXPECT_EQ(s.DisplayText(0, 0), "kept");
    EXPECT_EQ(s.RowCount(), 1);
    EXPECT_EQ(s.ColCount(), 1);
}

TEST(CsvImport, Utf8WithBomAndGbkReadTheSame)
{
    TSheet bom, gbk, plain;
    QString error;
    ASSERT_TRUE(ImportCsv(DataFile("scores_utf8_bom.csv"), bom, &error)) << error.toStdString();
    ASSERT_TRUE(ImportCsv(DataFile("scores_gbk.csv"), gbk, &error)) << error.toStdString();
    ASSERT_TRUE(ImportCsv(DataFile("scores.csv"), plain, &error)) << error.toStdString();
    EXPECT_EQ(Texts(bom), Texts(gbk));
    EXPECT_EQ(Texts(bom), Texts(plain));
    EXPECT_EQ(bom.DisplayText(0, 0), "学号");
    EXPECT_EQ(bom.DisplayText(6, 2), "转学生“甲”");
    EXPECT_EQ(bom.ColCount(), 7);
    EXPECT_EQ(bom.RowCount(), 5);
}

TEST(CsvImport, UnknownEncodingIsRefusedAndChangesNothing)
{
    // Neither byte string reads as UTF-8 or GBK, so each import must fail with an error mentioning
    // the encoding (编码) and leave A1 alone.
    const QByteArray cases[] = {
        QByteArray("\xFF\xFE\x61\x00,\x00", 6),     // UTF-16
        QByteArray("caf\xE9,\x80\x20ok\n"),          // Latin-1, not GBK
    };
    for (const QByteArray &bytes : cases) {
        TSheet s;
        s.SetText(0, 0, "kept");
        QString error;
        EXPECT_FALSE(ImportCsvBytes(bytes, s, &error));
        EXPECT_TRUE(error.contains("编码"));
        EXPECT_EQ(s.DisplayText(0, 0), "kept");
    }
    TSheet s;
    QString error;
    // A missing file fails as well, and its error names the file.
    EXPECT_FALSE(ImportCsv(DataFile("no-such.csv"), s, &error));
    EXPECT_TRUE(error.contains("no-such.csv"));
}

TEST(CsvExport, Gb18030WithFullWidthCommasAndCrLf)
{
    TSheet s;
    s.SetText(0, 0, "1,2");
    s.SetText(1, 0, "张三");
    s.SetNumber(2, 0, 85.333, "0.##");
    s.SetText(0, 1, "两行\r\n文字");
    s.SetText(1, 1, "a\nb\rc");
    s.CellAt(2, 1).Picture = {QByteArray("png"), 1, 1};
    s.SetText(-1, 0, "title cells are not data");
    // Expected output: the comma in "1,2" becomes a full-width comma, and each CR LF, LF or CR
    // inside a text becomes one space. 85.333 is written as its format 0.## shows it, 85.33, the
    // picture cell is empty and the cell at index -1 is left out.
    const QByteArray expected = ToGB18030("1，2,张三,85.33\r\n两行 文字,a b c,\r\n");
    EXPECT_EQ(SheetToCsv(s), expected);
    EXPECT_TRUE(SheetToCsv(s).contains("1\xA3\xAC" "2"));   // "，" in GBK

    QTemporaryDir dir;
    QString error;
    const QString path = dir.filePath("out.csv");
    ASSERT_TRUE(ExportCsv(s, path, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected);

    // Written and read again, the rows come back.
    TSheet back;
    // Importing the written file gives back the rewritten texts, not the originals, since the
    // commas and line breaks were replaced on export.
    ASSERT_TRUE(ImportCsv(path, back, &error));
    EXPECT_EQ(back.DisplayText(0, 0), "1，2");
    EXPECT_EQ(back.DisplayText(0, 1), "两行 文字");

    // An empty sheet cannot be exported and leaves no file behind.
    EXPECT_FALSE(ExportCsv(TSheet(), dir.filePath("empty.csv"), &error));
    EXPECT_FALSE(QFile::exists(dir.filePath("empty.csv")));
}
