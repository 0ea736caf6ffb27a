/*
 * Stores a spreadsheet's cells compactly and edits them. Each cell is a slot holding its value and
 * an index into a table of distinct interned styles; slots sit in per-row lines that also cover
 * title rows, and title columns keep lines of their own indexed by row. Style edits go through
 * Derive, which memoizes "this style with this change becomes that style", so a range of alike
 * cells costs one intern. CellAt hands out a mutable TCell by moving the cell into a small ring of
 * open cells and marking its slot with kOpen; the cell is written back when the ring evicts it or
 * when SettleAll runs. The operations that move or cut lines call SettleAll first. Merged spans,
 * widths, heights and hidden flags live in lists of their own and are shifted or clipped along
 * with the lines.
 */
#include "sheet/sheet.h"

#include "foundation/number_format.h"

#include <QHash>
#include <algorithm>
#include <stdexcept>

namespace fw {

namespace {

// Style reported for a cell with no stored slot; a function-local static, so the returned
// reference stays valid after the call.
const TCellStyle &PlainStyle()
{
    static const TCellStyle plain;
    return plain;
}

// TextOrEmpty returns a reference, so the empty string it falls back on must outlive every call.
const QString &EmptyText()
{
    static const QString empty;
    return empty;
}

// Reads v[index], or fallback when index is negative or past the end, so entries never stored read
// as the fallback.
template <typename T>
T ValueAt(const std::vector<T> &v, int index, T fallback)
{
    return index >= 0 && index < int(v.size()) ? v[size_t(index)] : fallback;
}

// Writes v[index] and pads any gap with fallback; a negative index is ignored. Example: v empty,
// index 3 gives {fallback, fallback, fallback, value}.
template <typename T>
void SetAt(std::vector<T> &v, int index, T value, T fallback)
{
    if (index < 0)
        return;
    if (index >= int(v.size()))
        v.resize(size_t(index) + 1, fallback);
    v[size_t(index)] = value;
}

// Inserts or erases lines of a per-line vector.
template <typename T>
void InsertLines(std::vector<T> &v, int index, int count, const T &fallback)
{
    // Only lines already stored shift; inserting at or past the stored end changes nothing, since
    // lines there read as the fallback anyway.
    if (index < int(v.size()))
        v.insert(v.begin() + index, size_t(count), fallback);
}

template <typename T>
void EraseLines(std::vector<T> &v, int index, int count)
{
    if (index >= int(v.size()))
        return;
    // The end is clamped: erasing 5 lines at index 8 of a 10-long vector removes indexes 8 and 9
    // only.
    const int end = std::min(int(v.size()), index + count);
    v.erase(v.begin() + index, v.begin() + end);
}

// colWidths_ and colHidden_ begin with the title columns, so column -kMaxTitleCols maps to index
// 0.
int ColIndex(int col) { return col + kMaxTitleCols; }

// A number or a picture counts as content even with no text; otherwise whitespace-only text is
// blank, and a fill or border alone does not count.
bool IsBlank(TCellKind kind, const QString &text, const TCellStyle &style)
{
    if (kind == TCellKind::Number || !style.Picture.IsNull())
        return false;
    return kind == TCellKind::Empty || text.trimmed().isEmpty();
}

// Operations whose derived formats are memoized.
enum : int { opFormat = 1, opFill, opFontColor, opBorder, opDiagonal };

} // namespace

QString CellDisplayText(TCellKind kind, double number, const QString &text, const QString &mask)
{
    switch (kind) {
    // A number uses the mask through FormatFloat, or FormatGeneral when the mask is empty.
    case TCellKind::Number: return mask.isEmpty() ? FormatGeneral(number) : FormatFloat(mask, number);
    case TCellKind::Text: return text;
    case TCellKind::Empty: break;
    }
    return QString();
}

QString TCell::DisplayText() const { return CellDisplayText(Kind, Number, Text, Format); }

QString ColumnLetters(int col)
{
    QString s;
    // Bijective base 26: each step subtracts one before taking the digit, so there is no zero
    // letter. Example col 27: n=28 becomes 27, giving 'B', then n=1 becomes 0, giving 'A', so
    // "AB"; col 25 is "Z", col 26 "AA". A negative col gives an empty string.
    for (int n = col + 1; n > 0; n /= 26) {
        --n;
        s.prepend(QChar(u'A' + n % 26));
    }
    return s;
}

// ---- slots

TSheet::TSlot &TSheet::TSlot::operator=(const TSlot &o)
{
    if (this != &o) {
        // The old string is destroyed while Kind still says Text, since Kind decides which union
        // member is live; CopyValue then builds a string in place only when the new Kind is Text.
        DropText();
        Style = o.Style;
        Kind = o.Kind;
        CopyValue(o);
    }
    return *this;
}

TSheet::TSlot &TSheet::TSlot::operator=(TSlot &&o) noexcept
{
    if (this != &o) {
        // As for copying; the source keeps Kind Text, now with a moved-from string.
        DropText();
        Style = o.Style;
        Kind = o.Kind;
        MoveValue(std::move(o));
    }
    return *this;
}

void TSheet::TSlot::CopyValue(const TSlot &o)
{
    // Placement new, because Text shares storage with Number and no string is live there at this
    // point.
    if (Kind == TCellKind::Text)
        new (&Text) QString(o.Text);
    else
        Number = o.Number;
}

void TSheet::TSlot::MoveValue(TSlot &&o) noexcept
{
    if (Kind == TCellKind::Text)
        new (&Text) QString(std::move(o.Text));
    else
        Number = o.Number;
}

void TSheet::TSlot::DropText() noexcept
{
    // Destroys the string only when one is live, then marks the slot Empty, so a second call does
    // nothing.
    if (Kind == TCellKind::Text) {
        Text.~QString();
        Kind = TCellKind::Empty;
        Number = 0;
    }
}

void TSheet::TSlot::SetText(const QString &text)
{
    // A live string is simply assigned; otherwise the string is built over the number's storage
    // before Kind says Text.
    if (Kind == TCellKind::Text) {
        Text = text;
        return;
    }
    new (&Text) QString(text);
    Kind = TCellKind::Text;
}

void TSheet::TSlot::SetText(QString &&text)
{
    if (Kind == TCellKind::Text) {
        Text = std::move(text);
        return;
    }
    new (&Text) QString(std::move(text));
    Kind = TCellKind::Text;
}

void TSheet::TSlot::SetNumber(double value)
{
    DropText();
    Kind = TCellKind::Number;
    Number = value;
}

void TSheet::TSlot::ClearValue()
{
    DropText();
    Kind = TCellKind::Empty;
    Number = 0;
}

// Lets callers read text without checking Kind; any slot that is not Text yields the shared empty
// string.
const QString &TSheet::TSlot::TextOrEmpty() const { return Kind == TCellKind::Text ? Text : EmptyText(); }

TSheet::TOpenCells &TSheet::TOpenCells::operator=(const TOpenCells &o)
{
    if (this == &o)
        return *this;
    Items.clear();
    if (!o.Items.empty()) {
        // The copy reserves the whole ring, as CellAt does, so later push_backs never reallocate
        // Items and cell references already handed out keep pointing at their entries.
        Items.reserve(size_t(kOpenCells));
        Items.insert(Items.end(), o.Items.begin(), o.Items.end());
    }
    Next = o.Next;
    return *this;
}

std::uint32_t TSheet::StyleHash(const TCellStyle &s)
{
    // Folds the style fields into one value with a shift-and-add mixing step. The font size takes
    // the low 16 bits, with the four flags in bits 16 to 19; each border packs its style above bit
    // 32 and its color below. The 64-bit result is folded to the 32 bits the bucket table uses.
    std::size_t h = qHash(s.Format);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(qHash(s.Font.Name));
    mix(std::size_t(s.Font.Size) | std::size_t(s.Font.Bold) << 16 | std::size_t(s.Font.Italic) << 17 |
        std::size_t(s.Font.Underline) << 18 | std::size_t(s.Font.StrikeOut) << 19);
    mix(std::size_t(s.Font.Color));
    mix(std::size_t(s.Fill));
    for (const TBorder &b : s.Borders)
        mix(std::size_t(b.Style) << 32 | std::size_t(b.Color));
    for (const TBorder &b : {s.DiagonalUp, s.DiagonalDown})
        mix(std::size_t(b.Style) << 32 | std::size_t(b.Color));
    mix(std::size_t(s.HAlign) << 8 | std::size_t(s.VAlign));
    // A picture is mixed in only when present, so a style without one hashes the same however its
    // empty picture is stored.
    if (!s.Picture.IsNull())
        mix(qHash(s.Picture.Data) ^ std::size_t(s.Picture.Width) << 20 ^ std::size_t(s.Picture.Height));
    mix(qHash(s.Hyperlink));
    return std::uint32_t(h ^ (h >> 32));
}

// Returns the index of an equal style in styles_, appending it when new. The lookup is open
// addressing with linear probing over styleBuckets_, whose size is a power of two; styleHashes_
// caches each entry's hash, so probes compare hashes before whole styles.
std::uint32_t TSheet::Intern(const TCellStyle &style)
{
    // Entries are hashed the first time a lookup needs them (entry 0 and copies come unhashed).
    if (styleHashes_.size() < styles_.size() || 4 * (styles_.size() + 1) > 3 * styleBuckets_.size()) {
        // Rebuild when some entries are unhashed or when one more entry would fill more than three
        // quarters of the buckets. The size is the smallest power of two of at least 2·size+2,
        // minimum 16. Example: with 12 styles, 4·13=52 exceeds 3·16=48, and 26 rounds up to 32
        // buckets.
        const size_t have = styleHashes_.size();
        styleHashes_.resize(styles_.size());
        for (size_t i = have; i < styles_.size(); ++i)
            styleHashes_[i] = StyleHash(styles_[i]);
        size_t buckets = 16;
        while (buckets < 2 * styles_.size() + 2)
            buckets *= 2;
        // With no new hashes and an unchanged size, the existing buckets are still right and are
        // kept.
        if (buckets != styleBuckets_.size() || have < styles_.size()) {
            styleBuckets_.assign(buckets, kNoStyle);
            for (size_t i = 0; i < styles_.size(); ++i) {
                size_t b = styleHashes_[i] & (buckets - 1);
                while (styleBuckets_[b] != kNoStyle)
                    b = (b + 1) & (buckets - 1);
                styleBuckets_[b] = std::uint32_t(i);
            }
        }
    }
    const std::uint32_t hash = StyleHash(style);
    const size_t mask = styleBuckets_.size() - 1;
    size_t b = hash & mask;
    // Probing stops at the first empty bucket and leaves b on it, which is where a new entry goes;
    // the load check above keeps at least one bucket empty.
    for (; styleBuckets_[b] != kNoStyle; b = (b + 1) & mask) {
        const std::uint32_t i = styleBuckets_[b];
        if (styleHashes_[i] == hash && styles_[i] == style)
            return i;
    }
    const auto index = std::uint32_t(styles_.size());
    // Example: a full table of 64 reserves 80. styleHashes_ is reserved to match, so its push_back
    // does not reallocate on its own schedule.
    if (styles_.size() == styles_.capacity()) {   // an eighth more, not twice: the table lives long
        styles_.reserve(styles_.size() + styles_.size() / 8 + 8);
        styleHashes_.reserve(styles_.capacity());
    }
    styles_.push_back(style);
    styleHashes_.push_back(hash);
    styleBuckets_[b] = index;
    return index;
}

// Returns the style index that results from applying change to style `from`, caching the answer in
// a direct-mapped memo keyed by from, op, arg and text. Callers pass in arg and text everything
// the change depends on. op is folded into the top byte of the stored key, so two operations with
// the same arg never share a hit.
template <typename Change>
std::uint32_t TSheet::Derive(std::uint32_t from, int op, std::uint64_t arg, const QString &text, Change change)
{
    // A miss overwrites the entry; a collision only costs another intern.
    TMemo &memo = memo_[(from * 31u + std::uint32_t(op) * 7u + std::uint32_t(arg ^ (arg >> 29))) % memo_.size()];
    if (memo.From == from && memo.Arg == (arg ^ std::uint64_t(op) << 56) && memo.Text == text)
        return memo.To;
    TCellStyle style = styles_[from];
    change(style);
    // A change that leaves the style as it was returns `from` without touching the table.
    const std::uint32_t to = style == styles_[from] ? from : Intern(style);
    memo.From = from;
    memo.Arg = arg ^ std::uint64_t(op) << 56;
    memo.Text = text;
    memo.To = to;
    return to;
}

// Read-only lookup that never grows anything: nullptr for a cell outside the current counts or not
// stored yet. A title-column cell (col < 0) lives in titleColCells_[-col-1] at the row index;
// every other cell lives in rows_[RowIndex(row)] at index col.
const TSheet::TSlot *TSheet::SlotOf(int col, int row) const
{
    if (row < -titleRows_ || row >= rowCount_ || col < -titleCols_ || col >= colCount_)
        return nullptr;
    const int ri = RowIndex(row);
    const TRow *line = nullptr;
    int index = col;
    if (col < 0) {
        line = &titleColCells_[size_t(-col - 1)];
        index = ri;
    } else {
        if (ri >= int(rows_.size()))
            return nullptr;
        line = &rows_[size_t(ri)];
    }
    return index < int(line->size()) ? &(*line)[size_t(index)] : nullptr;
}

// Returns the slot for writing, creating it and every line up to it, and throws std::out_of_range
// past the fixed limits. Writing a cell widens the counts to include it, title rows and columns
// too when row or col is negative.
TSheet::TSlot &TSheet::SlotAt(int col, int row)
{
    if (row < -kMaxTitleRows || row >= kMaxSheetRows || col < -kMaxTitleCols || col >= kMaxSheetCols)
        throw std::out_of_range("cell outside the sheet");
    rowCount_ = std::max(rowCount_, row + 1);
    colCount_ = std::max(colCount_, col + 1);
    titleRows_ = std::max(titleRows_, -row);
    titleCols_ = std::max(titleCols_, -col);
    const size_t ri = size_t(RowIndex(row));
    TRow *line = nullptr;
    size_t index = size_t(col);
    if (col < 0) {
        line = &titleColCells_[size_t(-col - 1)];
        index = ri;
    } else {
        if (ri >= rows_.size()) {
            // Up to a height set beforehand, never beyond it; a sheet that grows row by row grows
            // its row list by doubling.
            if (ri >= rows_.capacity()) {
                // Example: capacity 100, a height of 150 rows set earlier, ri 100: doubling would
                // reserve 200, but the height caps it at 150. With no height beyond ri, plain
                // doubling applies.
                const size_t height = size_t(RowIndex(rowCount_));
                const size_t doubled = 2 * rows_.capacity();
                rows_.reserve(std::max(ri + 1, height > ri + 1 ? std::min(height, doubled) : doubled));
            }
            rows_.resize(ri + 1);
        }
        line = &rows_[ri];
    }
    if (index >= line->size()) {
        // Grown as usual, but never beyond the sheet's width (height for a title column): a line
        // filled to the end then holds no unused slots.
        if (index >= line->capacity()) {
            // A title column is as long as the sheet's row-index range; a data line is as wide as
            // colCount_.
            const size_t limit = size_t(col < 0 ? RowIndex(rowCount_) : colCount_);
            line->reserve(std::max(index + 1, std::min(limit, 2 * line->capacity())));
        }
        line->resize(index + 1);
    }
    return (*line)[index];
}

TCell TSheet::Materialize(const TSlot &slot) const
{
    // An open cell is copied from the ring. Otherwise the interned style is copied into the cell's
    // TCellStyle base, and Kind picks the live value member.
    if (slot.Style & kOpen)
        return open_.Items[slot.Style & ~kOpen].Cell;
    TCell cell;
    static_cast<TCellStyle &>(cell) = styles_[slot.Style];
    cell.Kind = slot.Kind;
    if (slot.Kind == TCellKind::Text)
        cell.Text = slot.Text;
    else if (slot.Kind == TCellKind::Number)
        cell.Number = slot.Number;
    return cell;
}

void TSheet::StoreCell(TSlot &slot, const TCell &cell)
{
    // Settles the cell's style to an index, trying the cheap cases first: the slot's current
    // style, then the style this function settled last, and only then Intern. An open slot skips
    // the first test because its Style is not a table index.
    const TCellStyle &style = cell;
    std::uint32_t index = 0;
    if (!(slot.Style & kOpen) && styles_[slot.Style] == style)
        index = slot.Style;
    else if (memo_[0].From == UINT32_MAX - 1 && styles_[memo_[0].To] == style)
        index = memo_[0].To;
    else
        index = Intern(style);
    // The last settled format, for runs of cells that end up looking the same.
    memo_[0].From = UINT32_MAX - 1;
    memo_[0].To = index;
    memo_[0].Text.clear();
    slot.Style = index;
    // The slot's current Kind decides whether each setter frees or builds a string.
    switch (cell.Kind) {
    case TCellKind::Text: slot.SetText(cell.Text); break;
    case TCellKind::Number: slot.SetNumber(cell.Number); break;
    case TCellKind::Empty: slot.ClearValue(); break;
    }
}

void TSheet::SettleOne(int index)
{
    // Writes the open cell back into its slot, which replaces the kOpen marker with a table index,
    // then resets the ring entry so it holds no text.
    TOpenCell &open = open_.Items[size_t(index)];
    TSlot &slot = SlotAt(open.Col, open.Row);
    StoreCell(slot, open.Cell);
    open.Cell = TCell();
}

void TSheet::SettleAll()
{
    // Every open slot gets a table index again; the ring is emptied but keeps its capacity.
    for (int i = 0; i < int(open_.Items.size()); ++i)
        SettleOne(i);
    open_.Items.clear();
    open_.Next = 0;
}

// ---- size

void TSheet::SetColCount(int count)
{
    // Growing only raises the count, since slots are created when written; shrinking settles open
    // cells first, so every slot is a plain one before lines are cut.
    count = std::clamp(count, 0, kMaxSheetCols);
    if (count < colCount_) {
        SettleAll();
        DropLinesBeyond(false, count);
    }
    colCount_ = count;
}

void TSheet::SetRowCount(int count)
{
    count = std::clamp(count, 0, kMaxSheetRows);
    if (count < rowCount_) {
        SettleAll();
        DropLinesBeyond(true, count);
    }
    rowCount_ = count;
}

// Cuts stored lines, sizes and hidden flags at count, working in stored-index space so title lines
// stay. A span starting at or past count goes; the others are clipped to end at count-1, and one
// clipped down to a single cell goes too. Example count 5: rows 3..8 become 3..4, rows 6..9 are
// dropped.
void TSheet::DropLinesBeyond(bool rows, int count)
{
    if (rows) {
        const size_t end = size_t(RowIndex(count));
        if (end < rows_.size())
            rows_.resize(end);
        for (TRow &line : titleColCells_)
            if (end < line.size())
                line.resize(end);
        if (RowIndex(count) < int(rowHeights_.size()))
            rowHeights_.resize(size_t(RowIndex(count)));
        if (RowIndex(count) < int(rowHidden_.size()))
            rowHidden_.resize(size_t(RowIndex(count)));
    } else {
        for (TRow &row : rows_)
            if (count < int(row.size()))
                row.resize(size_t(count));
        if (ColIndex(count) < int(colWidths_.size()))
            colWidths_.resize(size_t(ColIndex(count)));
        if (ColIndex(count) < int(colHidden_.size()))
            colHidden_.resize(size_t(ColIndex(count)));
    }
    std::vector<TCellRange> kept;
    for (TCellRange s : spans_) {
        int &lo = rows ? s.Top : s.Left;
        int &hi = rows ? s.Bottom : s.Right;
        if (lo >= count)
            continue;
        hi = std::min(hi, count - 1);
        if (!s.IsSingle())
            kept.push_back(s);
    }
    spans_ = std::move(kept);
}

void TSheet::SetTitleRows(int count)
{
    count = std::clamp(count, 0, kMaxTitleRows);
    SettleAll();
    // Title rows from -kMaxTitleRows up to just above the kept ones are emptied: their data lines
    // are cleared and their title-column slots reset.
    for (int r = -kMaxTitleRows; r < -count; ++r) {
        const size_t ri = size_t(RowIndex(r));
        if (ri < rows_.size())
            rows_[ri].clear();
        for (TRow &line : titleColCells_)
            if (ri < line.size())
                line[ri] = TSlot();
    }
    std::vector<TCellRange> kept;
    // A span wholly above the kept title rows goes; a span reaching into them is clipped at the
    // top.
    for (TCellRange s : spans_) {
        if (s.Bottom < -count)
            continue;
        s.Top = std::max(s.Top, -count);
        if (!s.IsSingle())
            kept.push_back(s);
    }
    spans_ = std::move(kept);
    titleRows_ = count;
}

void TSheet::SetTitleCols(int count)
{
    count = std::clamp(count, 0, kMaxTitleCols);
    SettleAll();
    // Each dropped title column loses its whole line.
    for (int c = -kMaxTitleCols; c < -count; ++c)
        titleColCells_[size_t(-c - 1)].clear();
    std::vector<TCellRange> kept;
    for (TCellRange s : spans_) {
        if (s.Right < -count)
            continue;
        s.Left = std::max(s.Left, -count);
        if (!s.IsSingle())
            kept.push_back(s);
    }
    spans_ = std::move(kept);
    titleCols_ = count;
}

// ---- widths and heights

int TSheet::ColWidth(int col) const
{
    // Width -1 means "not set" and falls back to the default; heights work the same way.
    const int w = ValueAt(colWidths_, ColIndex(col), -1);
    return w < 0 ? defaultColWidth_ : w;
}

int TSheet::RowHeight(int row) const
{
    const int h = ValueAt(rowHeights_, RowIndex(row), -1);
    return h < 0 ? defaultRowHeight_ : h;
}

bool TSheet::HasOwnColWidth(int col) const { return ValueAt(colWidths_, ColIndex(col), -1) >= 0; }
bool TSheet::HasOwnRowHeight(int row) const { return ValueAt(rowHeights_, RowIndex(row), -1) >= 0; }
// A negative width is clamped to 0, so a set width is never read as the -1 sentinel; the Reset
// calls store the sentinel itself.
void TSheet::SetColWidth(int col, int width) { SetAt(colWidths_, ColIndex(col), std::max(width, 0), -1); }
void TSheet::SetRowHeight(int row, int height) { SetAt(rowHeights_, RowIndex(row), std::max(height, 0), -1); }
void TSheet::ResetColWidth(int col) { SetAt(colWidths_, ColIndex(col), -1, -1); }
void TSheet::ResetRowHeight(int row) { SetAt(rowHeights_, RowIndex(row), -1, -1); }
bool TSheet::ColHidden(int col) const { return ValueAt(colHidden_, ColIndex(col), false); }
bool TSheet::RowHidden(int row) const { return ValueAt(rowHidden_, RowIndex(row), false); }
void TSheet::SetColHidden(int col, bool hidden) { SetAt(colHidden_, ColIndex(col), hidden, false); }
void TSheet::SetRowHidden(int row, bool hidden) { SetAt(rowHidden_, RowIndex(row), hidden, false); }

// ---- cells

TCell TSheet::Cell(int col, int row) const
{
    // A cell not stored yet reads as a default TCell.
    const TSlot *slot = SlotOf(col, row);
    return slot ? Materialize(*slot) : TCell();
}

// Returns a mutable cell by moving the slot's content into the ring of open cells and marking the
// slot with kOpen and the ring index; a cell already open is returned as is. The entry belongs to
// this cell only until it is settled, after kOpenCells later openings or any SettleAll, so the
// reference should not be held across those.
TCell &TSheet::CellAt(int col, int row)
{
    TSlot &slot = SlotAt(col, row);
    if (slot.Style & kOpen)
        return open_.Items[slot.Style & ~kOpen].Cell;
    TCell cell = Materialize(slot);
    // The value now lives in the ring; clearing the slot frees its string, so nothing is held
    // twice.
    slot.ClearValue();
    int index = 0;
    // Until the ring is full, new entries are appended; after that Next walks round it, evicting
    // the oldest entry.
    if (int(open_.Items.size()) < kOpenCells) {
        if (open_.Items.capacity() < size_t(kOpenCells))
            open_.Items.reserve(size_t(kOpenCells));
        index = int(open_.Items.size());
        open_.Items.push_back({col, row, std::move(cell)});
    } else {
        index = open_.Next;
        open_.Next = (open_.Next + 1) % kOpenCells;
        SettleOne(index);   // the oldest; its slot is not `slot`, which is not open
        open_.Items[size_t(index)] = {col, row, std::move(cell)};
    }
    // SettleOne may have grown nothing: the slot of an open cell always exists already.
    SlotAt(col, row).Style = kOpen | std::uint32_t(index);
    return open_.Items[size_t(index)].Cell;
}

void TSheet::SetText(int col, int row, const QString &text)
{
    // An open cell is edited in the ring, any other in its slot; the style index is kept either
    // way.
    TSlot &slot = SlotAt(col, row);
    if (slot.Style & kOpen)
        open_.Items[slot.Style & ~kOpen].Cell.SetText(text);
    else
        slot.SetText(text);
}

void TSheet::SetText(int col, int row, QString &&text)
{
    TSlot &slot = SlotAt(col, row);
    if (slot.Style & kOpen)
        open_.Items[slot.Style & ~kOpen].Cell.SetText(text);
    else
        slot.SetText(std::move(text));
}

void TSheet::SetNumber(int col, int row, double value, const QString &format)
{
    // The format is part of the style, so a changed format derives a new style index through the
    // memo; an equal one keeps the index.
    TSlot &slot = SlotAt(col, row);
    if (slot.Style & kOpen) {
        TCell &cell = open_.Items[slot.Style & ~kOpen].Cell;
        cell.SetNumber(value);
        cell.Format = format;
        return;
    }
    slot.SetNumber(value);
    if (styles_[slot.Style].Format != format)
        slot.Style = Derive(slot.Style, opFormat, 0, format, [&format](TCellStyle &s) { s.Format = format; });
}

void TSheet::SetCell(int col, int row, const TCell &cell)
{
    TSlot &slot = SlotAt(col, row);
    if (slot.Style & kOpen)
        open_.Items[slot.Style & ~kOpen].Cell = cell;
    else
        StoreCell(slot, cell);
}

QString TSheet::DisplayText(int col, int row) const
{
    const TSlot *slot = SlotOf(col, row);
    if (!slot)
        return QString();
    if (slot->Style & kOpen)
        return open_.Items[slot->Style & ~kOpen].Cell.DisplayText();
    return CellDisplayText(slot->Kind, slot->Kind == TCellKind::Number ? slot->Number : 0, slot->TextOrEmpty(),
                           styles_[slot->Style].Format);
}

TCellKind TSheet::KindAt(int col, int row) const
{
    const TSlot *slot = SlotOf(col, row);
    if (!slot)
        return TCellKind::Empty;
    return slot->Style & kOpen ? open_.Items[slot->Style & ~kOpen].Cell.Kind : slot->Kind;
}

int TSheet::StyleIndex(int col, int row) const
{
    // An open cell's style may have changed without being interned, so its index is looked up and
    // may be -1; a missing slot reports style 0.
    const TSlot *slot = SlotOf(col, row);
    if (!slot)
        return 0;
    return slot->Style & kOpen ? FindStyle(open_.Items[slot->Style & ~kOpen].Cell) : int(slot->Style);
}

// Looks a style up without adding it: a linear scan while the hash table is not built or lags the
// style list, as after Clear or a copy, else the same probing as Intern. Returns -1 when absent.
int TSheet::FindStyle(const TCellStyle &style) const
{
    if (styleHashes_.size() < styles_.size() || styleBuckets_.empty()) {
        for (size_t i = 0; i < styles_.size(); ++i)
            if (styles_[i] == style)
                return int(i);
        return -1;
    }
    const std::uint32_t hash = StyleHash(style);
    const size_t mask = styleBuckets_.size() - 1;
    for (size_t b = hash & mask; styleBuckets_[b] != kNoStyle; b = (b + 1) & mask) {
        const std::uint32_t i = styleBuckets_[b];
        if (styleHashes_[i] == hash && styles_[i] == style)
            return int(i);
    }
    return -1;
}

const TCellStyle &TSheet::StyleAt(int col, int row) const
{
    const TSlot *slot = SlotOf(col, row);
    if (!slot)
        return PlainStyle();
    // For an open cell the reference points into the ring, so it follows edits to that cell.
    if (slot->Style & kOpen)
        return open_.Items[slot->Style & ~kOpen].Cell;
    return styles_[slot->Style];
}

QString TSheet::ColTitle(int col) const
{
    // Text in title row -1 replaces the column letters; RowTitle does the same with title column
    // -1 and otherwise counts rows from 1.
    return KindAt(col, -1) != TCellKind::Empty ? DisplayText(col, -1) : ColumnLetters(col);
}

QString TSheet::RowTitle(int row) const
{
    return KindAt(-1, row) != TCellKind::Empty ? DisplayText(-1, row) : QString::number(row + 1);
}

void TSheet::ClearCell(int col, int row)
{
    // Goes through SlotOf, so clearing never grows the sheet; the const_cast only strips the const
    // that SlotOf adds, as this method is itself non-const.
    const TSlot *found = SlotOf(col, row);
    if (!found)
        return;
    TSlot &slot = const_cast<TSlot &>(*found);
    // An open cell stays open but becomes a default cell, which is stored when it is settled.
    if (slot.Style & kOpen) {
        open_.Items[slot.Style & ~kOpen].Cell = TCell();
        return;
    }
    slot = TSlot();
}

void TSheet::Clear()
{
    rows_.clear();
    for (TRow &line : titleColCells_)
        line.clear();
    spans_.clear();
    colWidths_.clear();
    rowHeights_.clear();
    colHidden_.clear();
    rowHidden_.clear();
    colCount_ = 0;
    rowCount_ = 0;
    open_.Items.clear();
    open_.Next = 0;
    // Style 0 is again a default style; hashes and buckets are rebuilt by the next Intern.
    styles_.assign(1, TCellStyle());
    styleHashes_.clear();
    styleBuckets_.clear();
    // Resetting the memo keeps it from returning indexes into the discarded style table.
    memo_ = {};
}

template <typename F>
void TSheet::WalkSlots(F &&f) const
{
    // Visits each stored slot within the current counts, row by row from the topmost current title
    // row, title columns first from the farthest left, then data columns.
    size_t stored = rows_.size();
    for (const TRow &line : titleColCells_)
        stored = std::max(stored, line.size());
    // Rows past both the row count and the longest stored line are never visited.
    const int lastRow = std::min(RowIndex(rowCount_ - 1), int(stored) - 1);
    for (int ri = RowIndex(-titleRows_); ri <= lastRow; ++ri) {
        const int row = ri - kMaxTitleRows;
        for (int col = -titleCols_; col < 0; ++col) {
            const TRow &line = titleColCells_[size_t(-col - 1)];
            if (ri < int(line.size()))
                f(col, row, line[size_t(ri)]);
        }
        if (ri >= int(rows_.size()))
            continue;
        const TRow &line = rows_[size_t(ri)];
        const int end = std::min(int(line.size()), colCount_);
        for (int col = 0; col < end; ++col)
            f(col, row, line[size_t(col)]);
    }
}

void TSheet::ForEachStored(const std::function<void(const TStoredCell &cell)> &f) const
{
    // The pointers in c point into the sheet and hold only during the call; for an open cell
    // StyleIndex may be -1, as in StyleIndex.
    WalkSlots([&](int col, int row, const TSlot &slot) {
        TStoredCell c;
        c.Col = col;
        c.Row = row;
        if (slot.Style & kOpen) {
            const TCell &cell = open_.Items[slot.Style & ~kOpen].Cell;
            c.Kind = cell.Kind;
            c.Number = cell.Number;
            c.Text = &cell.Text;
            c.Style = &cell;
            c.StyleIndex = FindStyle(cell);
        } else {
            c.Kind = slot.Kind;
            c.Number = slot.Kind == TCellKind::Number ? slot.Number : 0;
            c.Text = &slot.TextOrEmpty();
            c.Style = &styles_[slot.Style];
            c.StyleIndex = int(slot.Style);
        }
        f(c);
    });
}

void TSheet::ForEachStoredCell(const std::function<void(int col, int row, const TCell &cell)> &f) const
{
    // Each slot is copied into a TCell; ForEachStored avoids these copies.
    WalkSlots([&](int col, int row, const TSlot &slot) { f(col, row, Materialize(slot)); });
}

void TSheet::ForRange(const TCellRange &range, const std::function<void(TCell &)> &f)
{
    // Every cell in the range is created if missing, so the sheet grows to the range. A plain cell
    // is copied out, changed by f and stored back, which settles its style again.
    for (int r = range.Top; r <= range.Bottom; ++r)
        for (int c = range.Left; c <= range.Right; ++c) {
            TSlot &slot = SlotAt(c, r);
            if (slot.Style & kOpen) {
                f(open_.Items[slot.Style & ~kOpen].Cell);
                continue;
            }
            TCell cell = Materialize(slot);
            f(cell);
            StoreCell(SlotAt(c, r), cell);
        }
}

template <typename Change>
void TSheet::ChangeStyles(const TCellRange &range, int op, std::uint64_t arg, Change change)
{
    // Open cells are changed in place. For the others, Derive answers cells of the same style from
    // the memo: a 100-cell range of one style interns once.
    for (int r = range.Top; r <= range.Bottom; ++r)
        for (int c = range.Left; c <= range.Right; ++c) {
            TSlot &slot = SlotAt(c, r);
            if (slot.Style & kOpen)
                change(static_cast<TCellStyle &>(open_.Items[slot.Style & ~kOpen].Cell));
            else
                slot.Style = Derive(slot.Style, op, arg, QString(), change);
        }
}

void TSheet::SetFill(const TCellRange &range, TColor color)
{
    ChangeStyles(range, opFill, std::uint64_t(color), [color](TCellStyle &s) { s.Fill = color; });
}

void TSheet::SetFontColor(const TCellRange &range, TColor color)
{
    ChangeStyles(range, opFontColor, std::uint64_t(color), [color](TCellStyle &s) { s.Font.Color = color; });
}

void TSheet::SetBorders(const TCellRange &range, TBorderSet set, const TBorder &border)
{
    if (set == TBorderSet::DiagonalUp || set == TBorderSet::DiagonalDown) {
        const bool up = set == TBorderSet::DiagonalUp;
        // Bit 0 holds the direction, the border style sits from bit 4 and the color from bit 8.
        const std::uint64_t arg = std::uint64_t(up) | std::uint64_t(border.Style) << 4 | std::uint64_t(border.Color) << 8;
        ChangeStyles(range, opDiagonal, arg, [up, border](TCellStyle &s) { (up ? s.DiagonalUp : s.DiagonalDown) = border; });
        return;
    }
    if (set == TBorderSet::None)
        ChangeStyles(range, opDiagonal, 2, [](TCellStyle &s) { s.DiagonalUp = s.DiagonalDown = TBorder(); });
    for (int r = range.Top; r <= range.Bottom; ++r) {
        for (int c = range.Left; c <= range.Right; ++c) {
            // The cell's place in the range decides which sides get the line. With Outside on a
            // 3×3 range, the top-left cell gets left and top, and the center gets nothing and is
            // skipped; Inside gives the center all four and the top-left only right and bottom.
            const bool left = c == range.Left, right = c == range.Right;
            const bool top = r == range.Top, bottom = r == range.Bottom;
            std::array<bool, 4> on{};   // by TSide
            switch (set) {
            case TBorderSet::All:
            case TBorderSet::None: on = {true, true, true, true}; break;
            case TBorderSet::Outside: on = {left, top, right, bottom}; break;
            case TBorderSet::Inside: on = {!left, !top, !right, !bottom}; break;
            case TBorderSet::InnerVertical: on = {!left, false, !right, false}; break;
            case TBorderSet::InnerHorizontal: on = {false, !top, false, !bottom}; break;
            case TBorderSet::Left: on[sdLeft] = left; break;
            case TBorderSet::Right: on[sdRight] = right; break;
            case TBorderSet::Top: on[sdTop] = top; break;
            case TBorderSet::Bottom: on[sdBottom] = bottom; break;
            case TBorderSet::DiagonalUp:
            case TBorderSet::DiagonalDown: break;
            }
            if (!(on[0] || on[1] || on[2] || on[3]))
                continue;
            const TBorder line = set == TBorderSet::None ? TBorder() : border;
            // The side mask sits in arg bits 0 to 3, so cells in different places in the range,
            // which need different sides, keep separate memo entries.
            const std::uint64_t sides = std::uint64_t(on[0]) | std::uint64_t(on[1]) << 1 |
                                        std::uint64_t(on[2]) << 2 | std::uint64_t(on[3]) << 3;
            const std::uint64_t arg = sides | std::uint64_t(line.Style) << 4 | std::uint64_t(line.Color) << 8;
            ChangeStyles({c, r, c, r}, opBorder, arg, [&](TCellStyle &s) {
                for (int side = 0; side < 4; ++side)
                    if (on[size_t(side)])
                        s.Borders[size_t(side)] = line;
            });
        }
    }
}

// ---- spans

void TSheet::Merge(const TCellRange &wanted)
{
    // Clamps the top-left corner to the title limits and removes the spans it overlaps, so spans
    // never overlap; a range that is then one cell or empty is not recorded, though its overlaps
    // are still removed. The two SlotAt calls extend the counts over the range and throw past the
    // limits.
    TCellRange range = wanted;
    range.Left = std::max(range.Left, -kMaxTitleCols);
    range.Top = std::max(range.Top, -kMaxTitleRows);
    Unmerge(range);
    if (range.IsSingle() || range.Width() < 1 || range.Height() < 1)
        return;
    SlotAt(range.Left, range.Top);       // the sheet holds the whole range
    SlotAt(range.Right, range.Bottom);
    spans_.push_back(range);
}

void TSheet::Unmerge(const TCellRange &range)
{
    // Any span touching the range is removed whole, even where it reaches beyond.
    std::erase_if(spans_, [&](const TCellRange &s) { return s.Intersects(range); });
}

TCellRange TSheet::SpanAt(int col, int row) const
{
    // Spans never overlap, so the first hit is the only one; a cell in no span is its own 1×1
    // range.
    for (const TCellRange &s : spans_)
        if (s.Contains(col, row))
            return s;
    return {col, row, col, row};
}

bool TSheet::IsCovered(int col, int row) const
{
    // True for every cell of a span but its top-left one.
    const TCellRange s = SpanAt(col, row);
    return s.Left != col || s.Top != row;
}

// ---- rows and columns

void TSheet::ShiftSpans(bool rows, int at, int count)
{
    std::vector<TCellRange> kept;
    for (TCellRange s : spans_) {
        int &lo = rows ? s.Top : s.Left;
        int &hi = rows ? s.Bottom : s.Right;
        if (count > 0) {   // insertion before line `at`
            if (lo >= at) {
                lo += count;
                hi += count;
            } else if (hi >= at) {
                hi += count;
            }
        } else {   // deletion of lines at .. at - count - 1
            const int n = -count, last = at + n - 1;
            if (lo > last) {
                lo -= n;
                hi -= n;
            } else if (hi >= at) {
                const int newLo = lo < at ? lo : at;
                const int newHi = hi > last ? hi - n : at - 1;
                lo = newLo;
                hi = newHi;
                if (hi < lo)
                    continue;
            }
        }
        // A span shrunk to one cell, for example a one-column span whose rows drop to one, is not
        // kept.
        if (!s.IsSingle())
            kept.push_back(s);
    }
    spans_ = std::move(kept);
}

void TSheet::InsertRows(int at, int count)
{
    // at is clamped to the data rows, and count is cut so the sheet stays within kMaxSheetRows.
    // The lines move at the same row index in rows_ and in every title column, so the title cells
    // of moved rows move with them.
    at = std::clamp(at, 0, rowCount_);
    count = std::min(count, kMaxSheetRows - rowCount_);
    if (count <= 0)
        return;
    SettleAll();
    InsertLines(rows_, RowIndex(at), count, TRow());
    for (TRow &line : titleColCells_)
        InsertLines(line, RowIndex(at), count, TSlot());
    InsertLines(rowHeights_, RowIndex(at), count, -1);
    InsertLines(rowHidden_, RowIndex(at), count, false);
    ShiftSpans(true, at, count);
    rowCount_ += count;
}

void TSheet::DeleteRows(int at, int count)
{
    // at must name an existing data row; count is cut to the rows that exist from there.
    if (at < 0 || at >= rowCount_ || count <= 0)
        return;
    count = std::min(count, rowCount_ - at);
    SettleAll();
    EraseLines(rows_, RowIndex(at), count);
    for (TRow &line : titleColCells_)
        EraseLines(line, RowIndex(at), count);
    EraseLines(rowHeights_, RowIndex(at), count);
    EraseLines(rowHidden_, RowIndex(at), count);
    ShiftSpans(true, at, -count);
    rowCount_ -= count;
}

void TSheet::InsertCols(int at, int count)
{
    // Only data lines shift, title-row lines included; title columns are separate lines and stay
    // put.
    at = std::clamp(at, 0, colCount_);
    count = std::min(count, kMaxSheetCols - colCount_);
    if (count <= 0)
        return;
    SettleAll();
    for (TRow &row : rows_)
        InsertLines(row, at, count, TSlot());
    InsertLines(colWidths_, ColIndex(at), count, -1);
    InsertLines(colHidden_, ColIndex(at), count, false);
    ShiftSpans(false, at, count);
    colCount_ += count;
}

void TSheet::DeleteCols(int at, int count)
{
    if (at < 0 || at >= colCount_ || count <= 0)
        return;
    count = std::min(count, colCount_ - at);
    SettleAll();
    for (TRow &row : rows_)
        EraseLines(row, at, count);
    EraseLines(colWidths_, ColIndex(at), count);
    EraseLines(colHidden_, ColIndex(at), count);
    ShiftSpans(false, at, -count);
    colCount_ -= count;
}

void TSheet::CopyRange(const TSheet &source, const TCellRange &from, int toCol, int toRow)
{
    // All source cells and spans are read before anything is written, so a copy within one sheet
    // between overlapping ranges gets the original content. Only spans wholly inside `from` are
    // copied, spans touching the target are removed first, and blank source cells are stored too,
    // overwriting the target.
    if (from.Width() < 1 || from.Height() < 1)
        return;
    std::vector<TCell> cells;
    cells.reserve(size_t(from.Width()) * size_t(from.Height()));
    for (int r = from.Top; r <= from.Bottom; ++r)
        for (int c = from.Left; c <= from.Right; ++c)
            cells.push_back(source.Cell(c, r));
    std::vector<TCellRange> spans;
    for (const TCellRange &s : source.spans_)
        if (s.Left >= from.Left && s.Right <= from.Right && s.Top >= from.Top && s.Bottom <= from.Bottom)
            spans.push_back(s);

    SettleAll();
    const int dc = toCol - from.Left, dr = toRow - from.Top;
    Unmerge({toCol, toRow, toCol + from.Width() - 1, toRow + from.Height() - 1});
    size_t i = 0;
    for (int r = from.Top; r <= from.Bottom; ++r)
        for (int c = from.Left; c <= from.Right; ++c)
            StoreCell(SlotAt(c + dc, r + dr), cells[i++]);
    for (const TCellRange &s : spans)
        spans_.push_back({s.Left + dc, s.Top + dr, s.Right + dc, s.Bottom + dr});
}

// Both walk only the stored cells, so a large sheet with few cells is quick to trim.
bool TSheet::RowIsBlank(int row) const
{
    // TrimEmpty settles before calling this and ColIsBlank, so every Style here is a table index;
    // a row not stored is blank.
    const int ri = RowIndex(row);
    if (ri >= int(rows_.size()))
        return true;
    const TRow &r = rows_[size_t(ri)];
    const int end = std::min(int(r.size()), colCount_);
    for (int c = 0; c < end; ++c) {
        const TSlot &s = r[size_t(c)];
        if (!IsBlank(s.Kind, s.TextOrEmpty(), styles_[s.Style]))
            return false;
    }
    return true;
}

bool TSheet::ColIsBlank(int col) const
{
    // Only data rows are checked; title rows do not keep a column.
    const int end = std::min(int(rows_.size()), RowIndex(rowCount_));
    for (int ri = RowIndex(0); ri < end; ++ri) {
        const TRow &r = rows_[size_t(ri)];
        if (col < int(r.size())) {
            const TSlot &s = r[size_t(col)];
            if (!IsBlank(s.Kind, s.TextOrEmpty(), styles_[s.Style]))
                return false;
        }
    }
    return true;
}

void TSheet::TrimEmpty()
{
    SettleAll();
    // Starts at the last data row actually stored, at most rowCount_. Example: rowCount_ 100 with
    // 10 data rows stored starts at 10, and if rows 8 and 9 are blank, 8 rows remain.
    int rows = std::min(rowCount_, int(rows_.size()) - kMaxTitleRows);
    while (rows > 0 && RowIsBlank(rows - 1))
        --rows;
    SetRowCount(std::max(rows, 0));
    // The longest stored line, title rows included, bounds the columns to test.
    int longest = 0;
    for (const TRow &r : rows_)
        longest = std::max(longest, int(r.size()));
    int cols = std::min(colCount_, longest);
    while (cols > 0 && ColIsBlank(cols - 1))
        --cols;
    SetColCount(std::max(cols, 0));
}

bool TSheet::operator==(const TSheet &o) const
{
    // Widths and hidden flags are compared through ValueAt over every column, title columns too,
    // so an unset entry equals a missing one. Cells are compared by content through Cell, so
    // equal-looking sheets with different style indexes are equal, and a position stored on one
    // side only is compared against a default cell.
    if (!(name_ == o.name_ && title_ == o.title_ && readOnly_ == o.readOnly_ && colCount_ == o.colCount_ &&
          rowCount_ == o.rowCount_ && titleRows_ == o.titleRows_ && titleCols_ == o.titleCols_ &&
          titleColor_ == o.titleColor_ && defaultColWidth_ == o.defaultColWidth_ &&
          defaultRowHeight_ == o.defaultRowHeight_ && margins_ == o.margins_ &&
          printGridLines_ == o.printGridLines_ && printTitles_ == o.printTitles_ && spans_ == o.spans_))
        return false;
    for (int c = -kMaxTitleCols; c < colCount_; ++c)
        if (ValueAt(colWidths_, ColIndex(c), -1) != ValueAt(o.colWidths_, ColIndex(c), -1) ||
            ColHidden(c) != o.ColHidden(c))
            return false;
    for (int r = -kMaxTitleRows; r < rowCount_; ++r)
        if (ValueAt(rowHeights_, RowIndex(r), -1) != ValueAt(o.rowHeights_, RowIndex(r), -1) ||
            RowHidden(r) != o.RowHidden(r))
            return false;
    for (int r = -titleRows_; r < rowCount_; ++r)
        for (int c = -titleCols_; c < colCount_; ++c) {
            const TSlot *a = SlotOf(c, r), *b = o.SlotOf(c, r);
            if (!a && !b)
                continue;
            if (!(Cell(c, r) == o.Cell(c, r)))
                return false;
        }
    return true;
}

} // namespace fw
