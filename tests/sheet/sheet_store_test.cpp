// The sheet's cell store: cells that look the same share one entry of the format table, a change
// of one cell's format leaves the others alone, and cells opened for writing keep what was written
// however many are opened after them.

#include "sheet/sheet.h"
#include "sheet/xlf_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>

using namespace fw;

// Each step covers the same 2,000 cells (4 columns x 500 rows), so the format table should grow
// with the number of distinct looks, not with the number of cells.
TEST(SheetStore, CellsThatLookTheSameShareOneFormat)
{
    TSheet s;
    for (int r = 0; r < 500; ++r)
        for (int c = 0; c < 4; ++c)
            s.SetNumber(c, r, r * 0.5 + c, QStringLiteral("0.##"));
    s.SetFill({0, 0, 3, 499}, clRed);
    s.SetBorders({0, 0, 3, 499}, TBorderSet::All, {TLineStyle::Thin, clSilver});
    for (int r = 0; r < 500; ++r)
        s.CellAt(1, r).Font.Bold = true;
    // Every step ran over 2,000 cells; the table holds each look once.
    EXPECT_LE(s.StyleCount(), 8);
    // (0, 0) and (3, 499) are both plain columns at opposite corners, so they must point at one
    // table entry.
    EXPECT_EQ(s.StyleIndex(0, 0), s.StyleIndex(3, 499));
    EXPECT_EQ(s.StyleAt(0, 7).Fill, clRed);
    // Column 1, row 3 holds 3 * 0.5 + 1 = 2.5, which the "0.##" mask shows as "2.5".
    EXPECT_EQ(s.DisplayText(1, 3), "2.5");
}

TEST(SheetStore, ChangingOneCellLeavesItsLookAlikesAlone)
{
    TSheet s;
    s.SetText(0, 0, "a");
    s.SetText(1, 0, "b");
    // Both cells get the same fill so that they share one format entry, checked just below.
    s.SetFill({0, 0, 1, 0}, TColor(0x00FFFF));
    ASSERT_EQ(s.StyleIndex(0, 0), s.StyleIndex(1, 0));
    // A value copy of the first cell, to prove later that no change leaks back into the sheet
    // copied from.
    const TCell before = s.Cell(0, 0);

    // change edits only cell (0, 0) through one route to the format; changed checks that the edit
    // took effect.
    struct Case {
        const char *what;
        std::function<void(TSheet &)> change;
        std::function<bool(const TCell &)> changed;
    };
    const Case cases[] = {
        {"font through CellAt", [](TSheet &t) { t.CellAt(0, 0).Font.Italic = true; }, [](const TCell &c) { return c.Font.Italic; }},
        {"fill", [](TSheet &t) { t.SetFill({0, 0, 0, 0}, clBlue); }, [](const TCell &c) { return c.Fill == clBlue; }},
        {"font colour", [](TSheet &t) { t.SetFontColor({0, 0, 0, 0}, clRed); }, [](const TCell &c) { return c.Font.Color == clRed; }},
        {"border", [](TSheet &t) { t.SetBorders({0, 0, 0, 0}, TBorderSet::Left, {TLineStyle::Thick, clBlack}); },
         [](const TCell &c) { return c.Borders[sdLeft].Style == TLineStyle::Thick; }},
        {"mask", [](TSheet &t) { t.SetNumber(0, 0, 1, QStringLiteral("0.00")); }, [](const TCell &c) { return c.Format == "0.00"; }},
        {"whole cell", [](TSheet &t) { t.ForRange({0, 0, 0, 0}, [](TCell &c) { c.HAlign = THAlign::Right; }); },
         [](const TCell &c) { return c.HAlign == THAlign::Right; }},
    };
    for (const Case &c : cases) {
        // Each case works on its own copy, so s stays the unchanged reference for every case.
        TSheet t = s;
        c.change(t);
        EXPECT_TRUE(c.changed(t.Cell(0, 0))) << c.what;
        // The neighbour that shared the format entry must look exactly as before.
        EXPECT_EQ(t.Cell(1, 0), s.Cell(1, 0)) << c.what;
        // The shared fill must survive, not be replaced by the changed cell's new format.
        EXPECT_EQ(t.Cell(1, 0).Fill, TColor(0x00FFFF)) << c.what;
        // Editing the copy must not reach the sheet it was copied from.
        EXPECT_EQ(s.Cell(0, 0), before) << c.what << ": the sheet copied from";
    }
}

TEST(SheetStore, OpenedCellsKeepWhatWasWrittenAcrossManyOpens)
{
    TSheet s;
    // Two references held at once, as a swap of two cells does.
    s.SetText(0, 0, "top");
    // The fill is set through the reference so the swap below can be seen to carry formats as well
    // as text.
    s.CellAt(0, 0).Fill = TColor(0xFFFF00);
    s.SetText(0, 1, "bottom");
    // Opening a cell that is already open must give back the same cell, so the held reference
    // below stays usable.
    s.CellAt(0, 1);
    TCell &other = s.CellAt(0, 1);
    // Both CellAt results are live at once during the swap; the values must land in the right
    // cells.
    std::swap(s.CellAt(0, 0), other);
    EXPECT_EQ(s.Cell(0, 0).Text, "bottom");
    EXPECT_EQ(s.Cell(0, 1).Text, "top");
    // The fill written on the top cell moves down with its text.
    EXPECT_EQ(s.Cell(0, 1).Fill, TColor(0xFFFF00));

    // Far more cells opened than stay open: each one's format reaches the table.
    for (int r = 0; r < 10 * TSheet::kOpenCells; ++r) {
        // The reference is used only within its iteration, after which many other cells are
        // opened.
        TCell &cell = s.CellAt(2, r);
        cell.SetNumber(r);
        // Sizes cycle through 9..13, e.g. row 7 gets 9 + 7 % 5 = 11.
        cell.Font.Size = 9 + r % 5;
    }
    // Reading back after all the opens checks that no write was lost, both the value and its
    // format.
    for (int r = 0; r < 10 * TSheet::kOpenCells; ++r) {
        ASSERT_EQ(s.Cell(2, r).Number, r);
        ASSERT_EQ(s.StyleAt(2, r).Font.Size, 9 + r % 5);
    }
    // Rows inserted settle every open cell; values and formats move with their rows.
    s.InsertRows(0, 2);
    // Inserting two rows at row 0 moves old row 7 to row 9, which keeps size 11.
    EXPECT_EQ(s.Cell(2, 2 + 7).Font.Size, 9 + 7 % 5);
    // After the insert the cell has a real entry in the format table.
    EXPECT_GE(s.StyleIndex(2, 2 + 7), 0);
    const TSheet copy = s;
    EXPECT_TRUE(copy == s);
    // A write through CellAt on the original must leave the earlier value copy untouched.
    s.CellAt(2, 5).Font.Bold = true;
    EXPECT_FALSE(copy == s);
    EXPECT_FALSE(copy.Cell(2, 5).Font.Bold);
}

TEST(SheetStore, XlfKeepsEachFormatOnceAndReadsTheFirstVersion)
{
    TSheet s;
    // All 50 cells get the same mask and bold font, so they share one look.
    for (int r = 0; r < 50; ++r) {
        s.SetNumber(0, r, r, QStringLiteral("0.0"));
        s.CellAt(0, r).Font.Bold = true;
    }
    // The sheet is written to the format and parsed back as JSON to count its arrays.
    const QJsonObject o = QJsonDocument::fromJson(SheetToXlf(s)).object();
    // Fifty cells with one look store a single entry in the styles array.
    EXPECT_EQ(o.value("styles").toArray().size(), 1);
    EXPECT_EQ(o.value("cells").toArray().size(), 50);

    // A version 1 document has no styles array; each cell carries its own mask, font, fill and
    // borders inline.
    const QByteArray first = R"({"format":"fenwick-sheet","version":1,"colCount":2,"rowCount":1,"cells":[)"
                             R"({"c":0,"r":0,"n":3.14159,"fmt":"0.00","font":{"bold":true},"fill":255},)"
                             R"({"c":1,"r":0,"s":"x","borders":[[1,0],[0,0],[0,0],[2,255]]}]})";
    TSheet loaded;
    QString error;
    ASSERT_TRUE(SheetFromXlf(first, loaded, &error)) << error.toStdString();
    // 3.14159 under the mask "0.00" shows as "3.14".
    EXPECT_EQ(loaded.DisplayText(0, 0), "3.14");
    EXPECT_TRUE(loaded.Cell(0, 0).Font.Bold);
    EXPECT_EQ(loaded.Cell(0, 0).Fill, clRed);
    // Borders given inline per cell in version 1 reach the loaded cell's sides.
    EXPECT_EQ(loaded.Cell(1, 0).Borders[sdBottom].Style, TLineStyle::Medium);

    // A version 2 cell points at format number 1 while the styles array is empty, so the index has
    // no entry.
    const QByteArray badIndex = R"({"format":"fenwick-sheet","version":2,"colCount":1,"rowCount":1,"styles":[],)"
                                R"("cells":[{"c":0,"r":0,"s":"x","st":1}]})";
    // Loading fails on the bad index instead of producing a sheet.
    EXPECT_FALSE(SheetFromXlf(badIndex, loaded, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("格式号"))) << error.toStdString();
}
