/*
 * Exercises TSheet's layout and cell rules: how row and column inserts and deletes move, grow,
 * shrink or drop merged spans together with cell contents, sizes and hidden flags; how a new merge
 * replaces the spans it overlaps; how numbers are shown under a mask; how writing grows the sheet
 * and its title lines; column letters; range borders; trimming empty edges; and copying ranges.
 * SpanSheet builds the common starting point, a 4 x 6 sheet with one two-by-two span, and each
 * test or case takes its own fresh copy, so no case sees another's changes.
 */
#include "sheet/sheet.h"

#include <gtest/gtest.h>

using namespace fw;

namespace {

// A 4 x 6 sheet with a span over columns 1..2, rows 2..3.
TSheet SpanSheet()
{
    TSheet s;
    s.SetColCount(4);
    s.SetRowCount(6);
    s.SetText(1, 2, "merged");
    // The text sits at the span's origin (1, 2), so the span tests can follow it as rows and
    // columns move.
    s.Merge({1, 2, 2, 3});
    return s;
}

} // namespace

TEST(SheetSpans, RowInsertAndDeleteKeepSpansRight)
{
    // Each case starts from SpanSheet and gives the spans expected afterwards; an empty list means
    // the span is gone.
    struct Case {
        const char *what;
        bool insert;
        int at, count;
        std::vector<TCellRange> spans;
    };
    // Worked examples: inserting 2 rows at row 3 falls inside rows 2..3 and stretches the span to
    // rows 2..5; deleting 3 rows from row 3 removes rows 3..5, leaving the single row 2; deleting
    // rows 1..4 takes both span rows, so no span is left.
    const Case cases[] = {
        {"insert above", true, 0, 2, {{1, 4, 2, 5}}},
        {"insert at its top row pushes it down", true, 2, 1, {{1, 3, 2, 4}}},
        {"insert inside grows it", true, 3, 2, {{1, 2, 2, 5}}},
        {"insert below leaves it", true, 4, 3, {{1, 2, 2, 3}}},
        {"delete above moves it up", false, 0, 2, {{1, 0, 2, 1}}},
        {"delete its last row leaves one row", false, 3, 1, {{1, 2, 2, 2}}},
        {"delete its first row", false, 2, 1, {{1, 2, 2, 2}}},
        {"delete across it and below", false, 3, 3, {{1, 2, 2, 2}}},
        {"delete the whole span", false, 1, 4, {}},
        {"delete below", false, 4, 2, {{1, 2, 2, 3}}},
    };
    // A fresh sheet per case keeps each expectation relative to the original span at rows 2..3.
    for (const Case &c : cases) {
        TSheet s = SpanSheet();
        if (c.insert)
            s.InsertRows(c.at, c.count);
        else
            s.DeleteRows(c.at, c.count);
        EXPECT_EQ(s.Spans(), c.spans) << c.what;
        // The row count must change by exactly the number of rows inserted or deleted, e.g. 6 + 2
        // after inserting two.
        EXPECT_EQ(s.RowCount(), 6 + (c.insert ? c.count : -c.count)) << c.what;
    }

    // A three-row span losing its middle row stays merged over two rows.
    TSheet s;
    s.SetRowCount(5);
    s.SetColCount(2);
    // Rows 1..3 over both columns; the call below removes one row, row 2, from the middle of the
    // span.
    s.Merge({0, 1, 1, 3});
    s.DeleteRows(2);
    EXPECT_EQ(s.Spans(), (std::vector<TCellRange>{{0, 1, 1, 2}}));
}

TEST(SheetSpans, InsertedRowsMoveCellsAndSizes)
{
    TSheet s = SpanSheet();
    // Row 2 is the span's first row and row 5 its last sheet row, so both marks must move with the
    // insert.
    s.SetRowHeight(2, 40);
    s.SetRowHidden(5, true);
    // Two rows inserted at row 1 shift old row 2 to row 4 and old row 5 to row 7; the span becomes
    // rows 4..5.
    s.InsertRows(1, 2);
    EXPECT_EQ(s.DisplayText(1, 4), "merged");
    // (2, 5) lies inside the moved span but is not its origin, so it is covered; the origin (1, 4)
    // is not.
    EXPECT_TRUE(s.IsCovered(2, 5));
    EXPECT_FALSE(s.IsCovered(1, 4));
    EXPECT_EQ(s.RowHeight(4), 40);
    // Newly inserted rows take the default height, not the height of a neighbouring row.
    EXPECT_EQ(s.RowHeight(2), s.DefaultRowHeight());
    EXPECT_TRUE(s.RowHidden(7));

    // Deleting rows 0..2 brings old row 4 back to row 1, with its text and height of 40.
    s.DeleteRows(0, 3);
    EXPECT_EQ(s.DisplayText(1, 1), "merged");
    EXPECT_EQ(s.RowHeight(1), 40);
}

TEST(SheetSpans, ColumnInsertAndDelete)
{
    TSheet s = SpanSheet();
    s.SetColWidth(2, 90);
    // Inserting at column 2, inside columns 1..2, widens the span to 1..3 and moves column 2's
    // width to column 3.
    s.InsertCols(2);   // inside the span
    EXPECT_EQ(s.Spans(), (std::vector<TCellRange>{{1, 2, 3, 3}}));
    EXPECT_EQ(s.ColWidth(3), 90);
    EXPECT_EQ(s.ColCount(), 5);
    // Deleting columns 0 and 1 removes the span's first column; its remaining columns 2..3 shift
    // left to 0..1.
    s.DeleteCols(0, 2);
    EXPECT_EQ(s.Spans(), (std::vector<TCellRange>{{0, 2, 1, 3}}));
    EXPECT_EQ(s.DisplayText(0, 2), "");   // the origin's content went with its column
    // Shrinking to one column clips the span to column 0, leaving a one-column span over rows
    // 2..3.
    s.SetColCount(1);
    EXPECT_EQ(s.Spans(), (std::vector<TCellRange>{{0, 2, 0, 3}}));
    s.DeleteRows(3);   // now one cell: no span left
    EXPECT_TRUE(s.Spans().empty());
}

TEST(SheetSpans, MergeReplacesOverlappingSpans)
{
    TSheet s = SpanSheet();
    // Row 3 across columns 0..3 overlaps the old span at rows 2..3, so the old span is dropped and
    // only the new one remains.
    s.Merge({0, 3, 3, 3});
    EXPECT_EQ(s.Spans(), (std::vector<TCellRange>{{0, 3, 3, 3}}));
    // SpanAt returns the whole span that covers a cell, here a covered cell rather than the
    // origin.
    EXPECT_EQ(s.SpanAt(2, 3), (TCellRange{0, 3, 3, 3}));
    s.Merge({2, 3, 2, 3});   // a single cell only unmerges
    EXPECT_TRUE(s.Spans().empty());
    // A title-column cell merged down over data rows moves with them.
    s.Merge({-1, 0, -1, 1});
    // Inserting one row at row 0 shifts the title-column span from rows 0..1 to 1..2.
    s.InsertRows(0);
    EXPECT_EQ(s.Spans(), (std::vector<TCellRange>{{-1, 1, -1, 2}}));
}

TEST(SheetCells, ShownText)
{
    struct Case {
        double value;
        const char *format;
        const char *shown;
    };
    // Worked examples: 0.125 under "0.##" rounds up to "0.13"; -0.001 rounds to "0" with no minus
    // sign; "0.##%" multiplies by 100, giving "66.67%" for 0.6667; with no mask 1e20 shows as
    // "1E20" and 0.1 + 0.2 shows as "0.3", not its float tail.
    const Case cases[] = {
        {85.5, "0.##", "85.5"},       {85, "0.##", "85"},          {85.333333, "0.##", "85.33"},
        {0.125, "0.##", "0.13"},      {-0.001, "0.##", "0"},        {0.6667, "0.##%", "66.67%"},
        {3, "0.00", "3.00"},          {1e20, "", "1E20"},           {20120101, "", "20120101"},
        {0.1 + 0.2, "", "0.3"},
    };
    TSheet s;
    for (const Case &c : cases) {
        // One cell is reused, so each SetNumber must replace both the value and the mask of the
        // case before.
        s.SetNumber(0, 0, c.value, c.format);
        EXPECT_EQ(s.DisplayText(0, 0), c.shown) << c.value << " " << c.format;
    }
    s.SetText(0, 0, "007");
    // A number mask on a text cell leaves its text as written, so "007" keeps its leading zeros.
    s.CellAt(0, 0).Format = "0.##";
    EXPECT_EQ(s.DisplayText(0, 0), "007");
    // A place past the sheet's edge reads as empty text rather than failing.
    EXPECT_EQ(s.DisplayText(5, 5), "");
}

TEST(SheetCells, WritingGrowsTheSheetAndTitles)
{
    TSheet s;
    // A new sheet starts with one title row.
    EXPECT_EQ(s.TitleRows(), 1);
    // Writing at column 3, row 9 grows the sheet to 4 columns and 10 rows.
    s.SetText(3, 9, "x");
    EXPECT_EQ(s.ColCount(), 4);
    EXPECT_EQ(s.RowCount(), 10);
    // Negative coordinates address title rows and columns; writing at -2 raises both title counts
    // to 2.
    s.SetText(-2, -2, "df");
    EXPECT_EQ(s.TitleRows(), 2);
    EXPECT_EQ(s.TitleCols(), 2);
    // Row -3 is refused with out_of_range, as is column kMaxSheetCols, one past the last valid
    // column.
    EXPECT_THROW(s.CellAt(0, -3), std::out_of_range);
    EXPECT_THROW(s.CellAt(kMaxSheetCols, 0), std::out_of_range);

    // With no text in title row -1, a column's title falls back to its letters; text there
    // replaces them.
    EXPECT_EQ(s.ColTitle(2), "C");
    s.SetText(2, -1, "语文");
    EXPECT_EQ(s.ColTitle(2), "语文");
    // Row titles are one-based, so row 4 shows "5".
    EXPECT_EQ(s.RowTitle(4), "5");
    // Dropping all title rows clears the title cells, both at row -1 and at the corner (-2, -2).
    s.SetTitleRows(0);
    EXPECT_EQ(s.Cell(2, -1).Kind, TCellKind::Empty);
    EXPECT_EQ(s.Cell(-2, -2).Kind, TCellKind::Empty);
}

TEST(SheetCells, ColumnLetters)
{
    // Letters count in base 26 with no zero digit: 25 is "Z", 26 is "AA", 701 (26 + 26 * 26 - 1)
    // is "ZZ" and 702 starts three letters with "AAA".
    const std::pair<int, const char *> cases[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {29, "AD"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (auto [col, letters] : cases)
        EXPECT_EQ(ColumnLetters(col), letters) << col;
}

TEST(SheetCells, BordersOfARange)
{
    const TBorder silver{TLineStyle::Thin, clSilver};
    TSheet s;
    // Outside sets only the range's outer edges: left and top of (0, 0), bottom of row 1, right of
    // column 2.
    s.SetBorders({0, 0, 2, 1}, TBorderSet::Outside, silver);
    EXPECT_EQ(s.Cell(0, 0).Borders[sdLeft], silver);
    EXPECT_EQ(s.Cell(0, 0).Borders[sdTop], silver);
    // The right side of (0, 0) faces column 1 inside the range, so Outside leaves it blank.
    EXPECT_EQ(s.Cell(0, 0).Borders[sdRight], TBorder());
    EXPECT_EQ(s.Cell(1, 1).Borders[sdBottom], silver);
    EXPECT_EQ(s.Cell(1, 1).Borders[sdTop], TBorder());
    EXPECT_EQ(s.Cell(2, 1).Borders[sdRight], silver);

    // Inside adds the edges between cells, such as (1, 0)'s right and (1, 1)'s top.
    s.SetBorders({0, 0, 2, 1}, TBorderSet::Inside, silver);
    EXPECT_EQ(s.Cell(1, 0).Borders[sdRight], silver);
    EXPECT_EQ(s.Cell(1, 1).Borders[sdTop], silver);
    // None clears every side of every cell in the range, even though a border value is passed.
    s.SetBorders({0, 0, 2, 1}, TBorderSet::None, silver);
    EXPECT_EQ(s.Cell(1, 1).Borders, TCell().Borders);
}

TEST(SheetCells, TrimEmptyKeepsNumbersAndStopsAtText)
{
    TSheet s;
    s.SetColCount(5);
    s.SetRowCount(8);
    s.SetText(0, 0, "学号");
    // A zero is still a number and counts as data, so row 3 and column 2 are kept.
    s.SetNumber(2, 3, 0);
    // Text made only of spaces or tabs counts as empty for trimming.
    s.SetText(1, 5, "   ");
    s.SetText(4, 6, " \t");
    s.SetFill({0, 7, 4, 7}, clRed);   // formatting alone is empty
    s.TrimEmpty();
    // Data reaches row 3 and column 2, so the sheet is cut to 4 rows and 3 columns.
    EXPECT_EQ(s.RowCount(), 4);
    EXPECT_EQ(s.ColCount(), 3);

    TSheet empty;
    empty.SetColCount(3);
    empty.SetRowCount(3);
    // A sheet with no data at all trims down to 0 by 0.
    empty.TrimEmpty();
    EXPECT_EQ(empty.RowCount(), 0);
    EXPECT_EQ(empty.ColCount(), 0);

    // The largest sheet with one value: trimming walks the stored cells, not every place.
    TSheet huge;
    huge.SetColCount(kMaxSheetCols);
    huge.SetRowCount(kMaxSheetRows);
    huge.SetText(3, 5, "x");
    // A title cell in the last column does not keep columns, since titles are not data.
    huge.SetText(kMaxSheetCols - 1, -1, "a title cell is not data");
    huge.TrimEmpty();
    // The only data at (3, 5) leaves 6 rows and 4 columns.
    EXPECT_EQ(huge.RowCount(), 6);
    EXPECT_EQ(huge.ColCount(), 4);
}

TEST(SheetCells, CopyRangeWithSpansAndOverlap)
{
    TSheet s = SpanSheet();
    s.SetText(0, 0, "a");
    s.CellAt(0, 0).Font.Bold = true;
    TSheet copy;
    // Columns 0..2, rows 0..3 are copied to start at (1, 1), so every place shifts by one column
    // and one row, and the span (1, 2)-(2, 3) lands at (2, 3)-(3, 4).
    copy.CopyRange(s, {0, 0, 2, 3}, 1, 1);
    EXPECT_EQ(copy.DisplayText(1, 1), "a");
    EXPECT_TRUE(copy.Cell(1, 1).Font.Bold);
    EXPECT_EQ(copy.DisplayText(2, 3), "merged");
    EXPECT_EQ(copy.Spans(), (std::vector<TCellRange>{{2, 3, 3, 4}}));

    // Within one sheet, overlapping: rows 0..3 moved down one.
    s.CopyRange(s, {0, 0, 3, 3}, 0, 1);
    EXPECT_EQ(s.DisplayText(0, 1), "a");
    // The span origin's text moves from (1, 2) to (1, 3).
    EXPECT_EQ(s.DisplayText(1, 3), "merged");

    // Copying a whole sheet is a value copy.
    TSheet whole = s;
    // Writing to the copy leaves the original's text "a" as it was.
    whole.SetText(0, 1, "b");
    EXPECT_EQ(s.DisplayText(0, 1), "a");
    EXPECT_FALSE(whole == s);
}
