/*
 * Checks the xlf sheet file through SaveXlf, LoadXlf and SheetFromXlf. A sheet with every property
 * off its default must come back equal after a save and load. Malformed or out-of-range content
 * must be refused with an error holding a given fragment, while the target sheet keeps what it
 * had. Missing files and folders must be reported by file name.
 */
#include "sheet/xlf_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace fw;

namespace {

// A sheet where every property differs from its default.
TSheet EveryProperty()
{
    TSheet s;
    s.SetName("TempSheet");
    s.SetTitle("《期中》-综合报表");
    s.SetReadOnly(true);
    s.SetTitleRows(2);
    s.SetTitleCols(2);
    s.SetTitleColor(TitleCellColor);
    s.SetDefaultColWidth(48);
    s.SetDefaultRowHeight(24);
    s.SetMargins(5, 6, 0, 7);
    s.SetPrintGridLines(true);
    s.SetPrintTitles(true);
    s.SetColCount(6);
    s.SetRowCount(5);
    // Negative indices address the title columns and rows, here -2 and -1 since the sheet has two
    // of each.
    s.SetColWidth(-1, 30);
    s.SetColWidth(4, 1);
    s.SetRowHeight(0, 30);
    s.SetRowHeight(-2, 18);
    s.SetColHidden(3, true);
    s.SetRowHidden(4, true);

    s.SetText(-2, -2, "df");
    s.SetText(0, -1, "P(1)");
    s.SetNumber(-1, 2, 7);
    s.SetText(0, 0, "《期中》成绩统计表\r第二行");
    s.SetNumber(1, 1, 85.333333333333, "0.##");
    // 0.1 + 0.2 is not exactly 0.3, so the exact comparison after loading shows the double is
    // written in full precision.
    s.SetNumber(2, 1, 0.1 + 0.2);
    // Not-a-number and negative infinity have no plain JSON number, so these cells test how the
    // file keeps them.
    s.SetNumber(3, 1, NAN);
    s.SetNumber(4, 1, -INFINITY);
    TCell &c = s.CellAt(2, 2);
    c.SetText("007");
    c.Font = {"黑体", 14, true, true, true, true, clMaroon};
    c.Fill = 0xF1E4E4;
    c.Borders = {TBorder{TLineStyle::Thin, clSilver}, TBorder{TLineStyle::Medium, clRed}, TBorder{TLineStyle::Thick, clBlack},
                 TBorder{}};
    c.HAlign = THAlign::Center;
    c.VAlign = TVAlign::Bottom;
    c.Hyperlink = "http://127.0.0.1/";
    // The length 11 is passed because the bytes hold a zero, where a constructor from a C string
    // would stop.
    s.CellAt(5, 3).Picture = {QByteArray("\x89PNG\r\n\x1a\n\0\1\2", 11), 40, 20};
    s.Merge({0, 0, 5, 0});
    s.Merge({-2, -2, -1, -1});
    s.Merge({-1, 1, -1, 3});
    return s;
}

QString Temp(const QTemporaryDir &dir, const char *name) { return dir.filePath(QString::fromLatin1(name)); }

// An ASSERT failure here returns from this helper only, not from the calling test.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(XlfFile, RoundTripKeepsEveryProperty)
{
    QTemporaryDir dir;
    const TSheet original = EveryProperty();
    QString error;
    ASSERT_TRUE(SaveXlf(original, Temp(dir, "a.xlf"), &error)) << error.toStdString();
    TSheet loaded;
    ASSERT_TRUE(LoadXlf(Temp(dir, "a.xlf"), loaded, &error)) << error.toStdString();

    // NaN never equals itself; compare it apart and the rest as a whole.
    EXPECT_TRUE(std::isnan(loaded.Cell(3, 1).Number));
    // ClearCell on both copies drops the NaN cell, so operator== can compare everything else.
    TSheet a = original, b = loaded;
    a.ClearCell(3, 1);
    b.ClearCell(3, 1);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(loaded.DisplayText(1, 1), "85.33");
    EXPECT_EQ(loaded.Cell(2, 1).Number, 0.1 + 0.2);
    EXPECT_EQ(loaded.Cell(5, 3).Picture, original.Cell(5, 3).Picture);
    EXPECT_EQ(loaded.Spans(), original.Spans());
}

TEST(XlfFile, RefusesFilesThatAreNotSoundSheets)
{
    // A valid format marker and version 1; each case appends its own fields and closes the object.
    const QByteArray head = R"({"format":"fenwick-sheet","version":1,)";
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *message;   // part of the error
    };
    // Spans read as left, top, right, bottom: [0,0,1,2] in a 2 by 2 sheet reaches row 2, one past
    // the last; [2,0,0,1] has left beyond right; [0,0,2,1] and [1,1,3,3] share row 1 in columns 1
    // and 2.
    const Case cases[] = {
        {"not JSON", "PK\3\4 binary", "不是本程序的表格文件"},
        {"someone else's JSON", R"({"rows":[]})", "不是本程序的表格文件"},
        {"a JSON array", "[1,2]", "不是本程序的表格文件"},
        {"newer version", R"({"format":"fenwick-sheet","version":7})", "更新版本"},
        {"too many rows", head + R"("colCount":2,"rowCount":1048577})", "行数"},
        {"negative columns", head + R"("colCount":-1,"rowCount":1})", "列数"},
        {"three title rows", head + R"("titleRows":3})", "标题行数"},
        {"cell outside", head + R"("colCount":2,"rowCount":2,"cells":[{"c":2,"r":0,"s":"x"}]})", "列号"},
        {"span outside", head + R"("colCount":2,"rowCount":2,"spans":[[0,0,1,2]]})", "行号"},
        {"span upside down", head + R"("colCount":3,"rowCount":3,"spans":[[2,0,0,1]]})", "合并区域"},
        {"overlapping spans", head + R"("colCount":4,"rowCount":4,"spans":[[0,0,2,1],[1,1,3,3]]})", "重叠"},
        {"bad colour", head + R"("colCount":1,"rowCount":1,"cells":[{"c":0,"r":0,"fill":-5}]})", "颜色"},
        {"bad border", head + R"("colCount":1,"rowCount":1,"cells":[{"c":0,"r":0,"borders":[[9,0],[0,0],[0,0],[0,0]]}]})", "边框"},
    };
    for (const Case &c : cases) {
        TSheet sheet;
        sheet.SetText(0, 0, "kept");
        QString error;
        // A refused load must leave the sheet untouched, with its one text cell and a row count of
        // one.
        EXPECT_FALSE(SheetFromXlf(c.bytes, sheet, &error)) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(sheet.DisplayText(0, 0), "kept") << c.what;
        EXPECT_EQ(sheet.RowCount(), 1) << c.what;
    }
}

TEST(XlfFile, FileErrorsAreReported)
{
    QTemporaryDir dir;
    QString error;
    TSheet s;
    EXPECT_FALSE(LoadXlf(Temp(dir, "missing.xlf"), s, &error));
    EXPECT_TRUE(error.contains("missing.xlf"));
    EXPECT_FALSE(SaveXlf(s, Temp(dir, "no/such/folder/a.xlf"), &error));
    EXPECT_TRUE(error.contains("a.xlf"));

    ASSERT_TRUE(SaveXlf(EveryProperty(), Temp(dir, "b.xlf"), &error));
    TSheet back;
    ASSERT_TRUE(LoadXlf(Temp(dir, "b.xlf"), back, &error));
    // An empty file loaded over a sheet already read must fail and keep that sheet, name included.
    WriteBytes(Temp(dir, "empty.xlf"), QByteArray());
    EXPECT_FALSE(LoadXlf(Temp(dir, "empty.xlf"), back, &error));
    EXPECT_EQ(back.Name(), "TempSheet");
}
