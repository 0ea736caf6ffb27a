#pragma once
// TSheet: the table model behind every grid, report and export of the program.
//
// Cells are addressed (column, row) from 0. Title rows are -1 (next to the data) and -2 (above
// it); title columns -1 and -2. A title cell without text shows the default label (column letters
// in the title row, the row number in the title column). Sizes are in pixels, colours are BGR
// (foundation/color.h) and clNone means "automatic": the window colour for a fill, the window text
// colour for a font. TSheet is a value type: copying it copies the whole sheet.

#include "foundation/color.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace fw {

inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetCols = 16384;
inline constexpr int kMaxTitleRows = 2;
inline constexpr int kMaxTitleCols = 2;

enum class TCellKind : std::uint8_t { Empty, Number, Text };
enum class THAlign : std::uint8_t { General, Left, Center, Right };   // General: text left, numbers right
enum class TVAlign : std::uint8_t { Center, Top, Bottom };
enum class TLineStyle : std::uint8_t { None, Thin, Medium, Thick };

// Sides of a cell, also the index of the print margins (0 left, 1 top, 2 right, 3 bottom).
enum TSide : int { sdLeft = 0, sdTop = 1, sdRight = 2, sdBottom = 3 };

// Packed: a format holds six of these, and the padding after Style would be most of their size.
struct [[gnu::packed]] TBorder {
    TLineStyle Style = TLineStyle::None;
    TColor Color = clBlack;
    bool operator==(const TBorder &) const = default;
};

struct TFont {
    QString Name = QStringLiteral("宋体");
    int Size = 9;   // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TColor Color = clNone;
    bool operator==(const TFont &) const = default;
};

// An image held by a cell: the encoded file bytes (PNG or JPEG) and its size in pixels.
struct TPicture {
    QByteArray Data;
    int Width = 0;
    int Height = 0;
    bool IsNull() const { return Data.isEmpty(); }
    bool operator==(const TPicture &) const = default;
};

// How a cell looks: everything of a cell but its value. A sheet keeps one table of the distinct
// formats its cells use; cells that look the same share one entry.
struct TCellStyle {
    QString Format;   // mask for FormatFloat ("0.##", "0.00%" ...); empty: the general form
    TFont Font;
    TColor Fill = clNone;
    std::array<TBorder, 4> Borders{};   // indexed by TSide
    TBorder DiagonalUp;     // from the bottom-left corner to the top-right one
    TBorder DiagonalDown;   // from the top-left corner to the bottom-right one
    THAlign HAlign = THAlign::General;
    TVAlign VAlign = TVAlign::Center;
    TPicture Picture;
    QString Hyperlink;
    bool operator==(const TCellStyle &) const = default;
};

struct TCell : TCellStyle {
    TCellKind Kind = TCellKind::Empty;
    double Number = 0;
    QString Text;

    void SetText(const QString &text) { Kind = TCellKind::Text; Text = text; Number = 0; }
    void SetNumber(double value) { Kind = TCellKind::Number; Number = value; Text.clear(); }
    void ClearValue() { Kind = TCellKind::Empty; Number = 0; Text.clear(); }
    bool HasValue() const { return Kind != TCellKind::Empty; }
    // No value and no picture (formatting may be set).
    bool IsEmpty() const { return Kind == TCellKind::Empty && Picture.IsNull(); }
    // The text shown: numbers through the cell's mask, texts as they are.
    QString DisplayText() const;
    bool operator==(const TCell &) const = default;
};

// The text a value shows under a mask: numbers through FormatFloat (the general form when the mask
// is empty), texts as they are.
QString CellDisplayText(TCellKind kind, double number, const QString &text, const QString &mask);

// One stored cell as the sheet keeps it: the value and the cell's format in the format table.
struct TStoredCell {
    int Col = 0;
    int Row = 0;
    TCellKind Kind = TCellKind::Empty;
    double Number = 0;
    const QString *Text = nullptr;
    const TCellStyle *Style = nullptr;
    int StyleIndex = 0;   // into the sheet's format table; -1 for a cell open for writing whose
                          // format is in no entry yet
    QString DisplayText() const { return CellDisplayText(Kind, Number, *Text, Style->Format); }
};

// A rectangle of cells, corners inclusive.
struct TCellRange {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left + 1; }
    int Height() const { return Bottom - Top + 1; }
    bool Contains(int col, int row) const { return col >= Left && col <= Right && row >= Top && row <= Bottom; }
    bool Intersects(const TCellRange &o) const
    {
        return Left <= o.Right && o.Left <= Right && Top <= o.Bottom && o.Top <= Bottom;
    }
    bool IsSingle() const { return Left == Right && Top == Bottom; }
    bool operator==(const TCellRange &) const = default;
};

// Which lines SetBorders draws in a range. None removes every line, the diagonals too; the
// diagonals go through every cell of the range.
enum class TBorderSet { All, Outside, Inside, Left, Right, Top, Bottom, InnerVertical, InnerHorizontal, None, DiagonalUp, DiagonalDown };

// Column letters as the grid shows them: A..Z, AA..ZZ, AAA...
QString ColumnLetters(int col);

class TSheet {
public:
    TSheet() = default;

    // ---- identity and flags
    QString Name() const { return name_; }
    void SetName(const QString &name) { name_ = name; }
    QString Title() const { return title_; }
    void SetTitle(const QString &title) { title_ = title; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }

    // ---- size. Shrinking drops the cells outside and cuts or drops spans.
    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    void SetColCount(int count);   // clamped to 0..kMaxSheetCols
    void SetRowCount(int count);   // clamped to 0..kMaxSheetRows
    int TitleRows() const { return titleRows_; }   // 0..2
    int TitleCols() const { return titleCols_; }
    void SetTitleRows(int count);
    void SetTitleCols(int count);
    TColor TitleColor() const { return titleColor_; }
    void SetTitleColor(TColor color) { titleColor_ = color; }

    // ---- column widths and row heights (pixels); col may be a title column, row a title row.
    int DefaultColWidth() const { return defaultColWidth_; }
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultColWidth(int width) { defaultColWidth_ = width; }
    void SetDefaultRowHeight(int height) { defaultRowHeight_ = height; }
    int ColWidth(int col) const;
    int RowHeight(int row) const;
    bool HasOwnColWidth(int col) const;
    bool HasOwnRowHeight(int row) const;
    void SetColWidth(int col, int width);
    void SetRowHeight(int row, int height);
    void ResetColWidth(int col);
    void ResetRowHeight(int row);
    bool ColHidden(int col) const;
    bool RowHidden(int row) const;
    void SetColHidden(int col, bool hidden);
    void SetRowHidden(int row, bool hidden);

    // ---- printing; margins in millimetres
    int Margin(TSide side) const { return margins_[side]; }
    void SetMargin(TSide side, int value) { margins_[side] = value; }
    void SetMargins(int left, int top, int right, int bottom) { margins_ = {left, top, right, bottom}; }
    bool PrintGridLines() const { return printGridLines_; }
    void SetPrintGridLines(bool on) { printGridLines_ = on; }
    bool PrintTitles() const { return printTitles_; }   // title rows and columns on every page
    void SetPrintTitles(bool on) { printTitles_ = on; }

    // ---- cells
    // A copy of the cell at a place; an empty default cell where none is stored or outside the sheet.
    TCell Cell(int col, int row) const;
    // The cell for writing. A place beyond the counts grows the sheet (and the title rows or
    // columns); a place below -2 or beyond the limits is refused with std::out_of_range.
    // The cell stays open for writing, and the reference valid, while fewer than kOpenCells other
    // cells are opened and until the sheet's rows, columns or counts change; then its format goes
    // into the format table.
    TCell &CellAt(int col, int row);
    static constexpr int kOpenCells = 32;
    void SetText(int col, int row, const QString &text);
    void SetText(int col, int row, QString &&text);
    void SetNumber(int col, int row, double value, const QString &format = {});
    // Puts a whole cell, value and format, at a place (grown as by CellAt).
    void SetCell(int col, int row, const TCell &cell);
    QString DisplayText(int col, int row) const;
    TCellKind KindAt(int col, int row) const;
    // The title cell's text, or the default label when it has none.
    QString ColTitle(int col) const;   // title row -1
    QString RowTitle(int row) const;   // title column -1
    void ClearCell(int col, int row);
    // Removes every cell, span, width, height and hidden flag; keeps the counts of title rows and
    // columns, the defaults, the name, the title, the margins and the flags. Counts become 0.
    void Clear();
    // Calls f for every stored cell inside the sheet (title cells included), row by row; cells
    // never written are skipped, so this is the way to walk a large sparse sheet.
    void ForEachStoredCell(const std::function<void(int col, int row, const TCell &cell)> &f) const;
    // The same walk without copying: the value and the cell's entry in the format table.
    void ForEachStored(const std::function<void(const TStoredCell &cell)> &f) const;

    // ---- the format table
    // Entry 0 is the plain format. Entries are never changed; a cell whose format changes points
    // to another entry. Clear() empties the table.
    int StyleCount() const { return int(styles_.size()); }
    const TCellStyle &Style(int index) const { return styles_[size_t(index)]; }
    // The entry of a cell; -1 for a cell open for writing (see CellAt) whose format is in no entry.
    int StyleIndex(int col, int row) const;
    // The entry equal to a format, or -1.
    int FindStyle(const TCellStyle &style) const;
    // The format of a cell, open or not.
    const TCellStyle &StyleAt(int col, int row) const;

    // Calls f for every cell of the range (created as needed).
    void ForRange(const TCellRange &range, const std::function<void(TCell &)> &f);
    void SetFill(const TCellRange &range, TColor color);
    void SetFontColor(const TCellRange &range, TColor color);
    void SetBorders(const TCellRange &range, TBorderSet set, const TBorder &border);
    // All cells of the data area (not the title cells).
    TCellRange DataRange() const { return {0, 0, colCount_ - 1, rowCount_ - 1}; }

    // ---- merged ranges
    // Makes the range one cell; spans it overlaps are removed first. A single cell only unmerges.
    void Merge(const TCellRange &range);
    void Merge(int col, int row, int colSpan, int rowSpan) { Merge({col, row, col + colSpan - 1, row + rowSpan - 1}); }
    // Removes every span that intersects the range.
    void Unmerge(const TCellRange &range);
    // The span holding the cell, or the cell itself.
    TCellRange SpanAt(int col, int row) const;
    // True when the cell lies inside a span but is not its top-left cell.
    bool IsCovered(int col, int row) const;
    const std::vector<TCellRange> &Spans() const { return spans_; }

    // ---- rows and columns (data area only; title rows and columns keep their place)
    void InsertRows(int at, int count = 1);
    void DeleteRows(int at, int count = 1);
    void AppendRows(int count = 1) { InsertRows(rowCount_, count); }
    void InsertCols(int at, int count = 1);
    void DeleteCols(int at, int count = 1);
    void AppendCols(int count = 1) { InsertCols(colCount_, count); }

    // Copies the cells and the spans inside `from` of `source` (which may be this sheet) to the
    // place starting at (toCol, toRow), replacing what is there.
    void CopyRange(const TSheet &source, const TCellRange &from, int toCol, int toRow);

    // Removes trailing rows, then trailing columns, whose cells are all empty once blanks are
    // removed (a number or a picture is never empty).
    void TrimEmpty();

    // Equal content: the same cells (values and formats), spans, sizes and settings.
    bool operator==(const TSheet &other) const;

private:
    // A stored cell: the value and an index into styles_, or kOpen | the index into open_.
    struct TSlot {
        union {
            double Number;
            QString Text;
        };
        std::uint32_t Style = 0;
        TCellKind Kind = TCellKind::Empty;

        TSlot() : Number(0) {}
        TSlot(const TSlot &o) : Style(o.Style), Kind(o.Kind) { CopyValue(o); }
        TSlot(TSlot &&o) noexcept : Style(o.Style), Kind(o.Kind) { MoveValue(std::move(o)); }
        TSlot &operator=(const TSlot &o);
        TSlot &operator=(TSlot &&o) noexcept;
        ~TSlot() { DropText(); }
        void SetText(const QString &text);
        void SetText(QString &&text);
        void SetNumber(double value);
        void ClearValue();
        const QString &TextOrEmpty() const;

    private:
        void CopyValue(const TSlot &o);
        void MoveValue(TSlot &&o) noexcept;
        void DropText() noexcept;
    };
    static constexpr std::uint32_t kOpen = 0x80000000u;
    static constexpr std::uint32_t kNoStyle = 0xFFFFFFFFu;
    using TRow = std::vector<TSlot>;
    struct TOpenCell {
        int Col = 0;
        int Row = 0;
        TCell Cell;
    };
    // The open cells; once one holds a cell its buffer keeps room for kOpenCells, so references
    // into it stay valid while cells are added.
    struct TOpenCells {
        std::vector<TOpenCell> Items;
        int Next = 0;   // the entry to settle when all are taken
        TOpenCells() = default;
        TOpenCells(const TOpenCells &o) { *this = o; }
        TOpenCells &operator=(const TOpenCells &o);
        TOpenCells(TOpenCells &&) noexcept = default;
        TOpenCells &operator=(TOpenCells &&) noexcept = default;
    };
    static std::uint32_t StyleHash(const TCellStyle &s);
    // A recent derivation of one format from another by one change.
    struct TMemo {
        std::uint32_t From = UINT32_MAX;
        std::uint32_t To = 0;
        std::uint64_t Arg = 0;
        QString Text;
    };

    static int RowIndex(int row) { return row + kMaxTitleRows; }
    const TSlot *SlotOf(int col, int row) const;   // nullptr where none is stored
    TSlot &SlotAt(int col, int row);                 // grows the sheet as CellAt does
    TCell Materialize(const TSlot &slot) const;
    template <typename F>
    void WalkSlots(F &&f) const;   // f(col, row, slot) for every stored slot inside the sheet
    std::uint32_t Intern(const TCellStyle &style);
    // The entry of `from` with one change applied (memoized by op and arg).
    template <typename Change>
    std::uint32_t Derive(std::uint32_t from, int op, std::uint64_t arg, const QString &text, Change change);
    void StoreCell(TSlot &slot, const TCell &cell);   // slot not open
    void SettleOne(int index);
    void SettleAll();
    template <typename Change>
    void ChangeStyles(const TCellRange &range, int op, std::uint64_t arg, Change change);
    bool RowIsBlank(int row) const;
    bool ColIsBlank(int col) const;
    void ShiftSpans(bool rows, int at, int count);   // count < 0: deletion of -count lines
    void DropLinesBeyond(bool rows, int count);

    QString name_;
    QString title_;
    bool readOnly_ = false;
    int colCount_ = 0;
    int rowCount_ = 0;
    int titleRows_ = 1;
    int titleCols_ = 1;
    TColor titleColor_ = clNone;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 20;
    std::vector<int> colWidths_;   // by column + kMaxTitleCols; -1 = default
    std::vector<int> rowHeights_;  // by RowIndex; -1 = default
    std::vector<bool> colHidden_;
    std::vector<bool> rowHidden_;
    std::array<int, 4> margins_{10, 10, 10, 10};
    bool printGridLines_ = false;
    bool printTitles_ = false;
    std::vector<TRow> rows_;   // by RowIndex, each by data column from 0; both only as long as needed
    std::array<TRow, kMaxTitleCols> titleColCells_;   // title column -1, then -2; each by RowIndex
    std::vector<TCellRange> spans_;
    std::vector<TCellStyle> styles_{TCellStyle()};   // grown by an eighth at a time
    std::vector<std::uint32_t> styleHashes_;         // by entry, filled as entries are looked up
    std::vector<std::uint32_t> styleBuckets_;        // open addressing over styles_; kNoStyle: free
    std::array<TMemo, 16> memo_{};
    TOpenCells open_;
};

} // namespace fw
