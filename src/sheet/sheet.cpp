#include "sheet/sheet.h"

#include "foundation/number_format.h"

#include <algorithm>
#include <stdexcept>

namespace fw {

namespace {

const TCell &EmptyCell()
{
    static const TCell empty;
    return empty;
}

template <typename T>
T ValueAt(const std::vector<T> &v, int index, T fallback)
{
    return index >= 0 && index < int(v.size()) ? v[size_t(index)] : fallback;
}

template <typename T>
void SetAt(std::vector<T> &v, int index, T value, T fallback)
{
    if (index < 0)
        return;
    if (index >= int(v.size()))
        v.resize(size_t(index) + 1, fallback);
    v[size_t(index)] = value;
}

// Inserts or erases lines of a per-line vector (stored from offset `base`).
template <typename T>
void InsertLines(std::vector<T> &v, int index, int count, T fallback)
{
    if (index < int(v.size()))
        v.insert(v.begin() + index, size_t(count), fallback);
}

template <typename T>
void EraseLines(std::vector<T> &v, int index, int count)
{
    if (index >= int(v.size()))
        return;
    const int end = std::min(int(v.size()), index + count);
    v.erase(v.begin() + index, v.begin() + end);
}

bool CellIsBlank(const TCell &cell)
{
    if (cell.Kind == TCellKind::Number || !cell.Picture.IsNull())
        return false;
    return cell.Text.trimmed().isEmpty();
}

} // namespace

QString TCell::DisplayText() const
{
    switch (Kind) {
    case TCellKind::Number: return Format.isEmpty() ? FormatGeneral(Number) : FormatFloat(Format, Number);
    case TCellKind::Text: return Text;
    case TCellKind::Empty: break;
    }
    return QString();
}

QString ColumnLetters(int col)
{
    QString s;
    for (int n = col + 1; n > 0; n /= 26) {
        --n;
        s.prepend(QChar(u'A' + n % 26));
    }
    return s;
}

// ---- size

void TSheet::SetColCount(int count)
{
    count = std::clamp(count, 0, kMaxSheetCols);
    if (count < colCount_)
        DropLinesBeyond(false, count);
    colCount_ = count;
}

void TSheet::SetRowCount(int count)
{
    count = std::clamp(count, 0, kMaxSheetRows);
    if (count < rowCount_)
        DropLinesBeyond(true, count);
    rowCount_ = count;
}

void TSheet::DropLinesBeyond(bool rows, int count)
{
    if (rows) {
        if (RowIndex(count) < int(rows_.size()))
            rows_.resize(size_t(RowIndex(count)));
        if (RowIndex(count) < int(rowHeights_.size()))
            rowHeights_.resize(size_t(RowIndex(count)));
        if (RowIndex(count) < int(rowHidden_.size()))
            rowHidden_.resize(size_t(RowIndex(count)));
    } else {
        for (TRow &row : rows_)
            if (ColIndex(count) < int(row.size()))
                row.resize(size_t(ColIndex(count)));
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
    for (int r = -kMaxTitleRows; r < -count; ++r) {
        if (RowIndex(r) < int(rows_.size()))
            rows_[size_t(RowIndex(r))].clear();
    }
    std::vector<TCellRange> kept;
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
    for (TRow &row : rows_)
        for (int c = -kMaxTitleCols; c < -count && ColIndex(c) < int(row.size()); ++c)
            row[size_t(ColIndex(c))] = TCell();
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
void TSheet::SetColWidth(int col, int width) { SetAt(colWidths_, ColIndex(col), std::max(width, 0), -1); }
void TSheet::SetRowHeight(int row, int height) { SetAt(rowHeights_, RowIndex(row), std::max(height, 0), -1); }
void TSheet::ResetColWidth(int col) { SetAt(colWidths_, ColIndex(col), -1, -1); }
void TSheet::ResetRowHeight(int row) { SetAt(rowHeights_, RowIndex(row), -1, -1); }
bool TSheet::ColHidden(int col) const { return ValueAt(colHidden_, ColIndex(col), false); }
bool TSheet::RowHidden(int row) const { return ValueAt(rowHidden_, RowIndex(row), false); }
void TSheet::SetColHidden(int col, bool hidden) { SetAt(colHidden_, ColIndex(col), hidden, false); }
void TSheet::SetRowHidden(int row, bool hidden) { SetAt(rowHidden_, RowIndex(row), hidden, false); }

// ---- cells

const TCell &TSheet::Cell(int col, int row) const
{
    if (row < -titleRows_ || row >= rowCount_ || col < -titleCols_ || col >= colCount_)
        return EmptyCell();
    const int ri = RowIndex(row);
    if (ri >= int(rows_.size()))
        return EmptyCell();
    const TRow &r = rows_[size_t(ri)];
    const int ci = ColIndex(col);
    return ci < int(r.size()) ? r[size_t(ci)] : EmptyCell();
}

TCell &TSheet::CellAt(int col, int row)
{
    if (row < -kMaxTitleRows || row >= kMaxSheetRows || col < -kMaxTitleCols || col >= kMaxSheetCols)
        throw std::out_of_range("cell outside the sheet");
    rowCount_ = std::max(rowCount_, row + 1);
    colCount_ = std::max(colCount_, col + 1);
    titleRows_ = std::max(titleRows_, -row);
    titleCols_ = std::max(titleCols_, -col);
    const size_t ri = size_t(RowIndex(row));
    if (ri >= rows_.size())
        rows_.resize(ri + 1);
    TRow &r = rows_[ri];
    const size_t ci = size_t(ColIndex(col));
    if (ci >= r.size())
        r.resize(ci + 1);
    return r[ci];
}

void TSheet::SetText(int col, int row, const QString &text) { CellAt(col, row).SetText(text); }

void TSheet::SetNumber(int col, int row, double value, const QString &format)
{
    TCell &cell = CellAt(col, row);
    cell.SetNumber(value);
    cell.Format = format;
}

QString TSheet::ColTitle(int col) const
{
    const TCell &c = Cell(col, -1);
    return c.HasValue() ? c.DisplayText() : ColumnLetters(col);
}

QString TSheet::RowTitle(int row) const
{
    const TCell &c = Cell(-1, row);
    return c.HasValue() ? c.DisplayText() : QString::number(row + 1);
}

void TSheet::ClearCell(int col, int row)
{
    if (&Cell(col, row) != &EmptyCell())
        CellAt(col, row) = TCell();
}

void TSheet::Clear()
{
    rows_.clear();
    spans_.clear();
    colWidths_.clear();
    rowHeights_.clear();
    colHidden_.clear();
    rowHidden_.clear();
    colCount_ = 0;
    rowCount_ = 0;
}

void TSheet::ForEachStoredCell(const std::function<void(int col, int row, const TCell &cell)> &f) const
{
    const int lastRow = std::min(int(rows_.size()) - 1, RowIndex(rowCount_ - 1));
    for (int ri = RowIndex(-titleRows_); ri <= lastRow; ++ri) {
        const TRow &row = rows_[size_t(ri)];
        const int lastCol = std::min(int(row.size()) - 1, ColIndex(colCount_ - 1));
        for (int ci = ColIndex(-titleCols_); ci <= lastCol; ++ci)
            f(ci - kMaxTitleCols, ri - kMaxTitleRows, row[size_t(ci)]);
    }
}

void TSheet::ForRange(const TCellRange &range, const std::function<void(TCell &)> &f)
{
    for (int r = range.Top; r <= range.Bottom; ++r)
        for (int c = range.Left; c <= range.Right; ++c)
            f(CellAt(c, r));
}

void TSheet::SetFill(const TCellRange &range, TColor color)
{
    ForRange(range, [color](TCell &cell) { cell.Fill = color; });
}

void TSheet::SetFontColor(const TCellRange &range, TColor color)
{
    ForRange(range, [color](TCell &cell) { cell.Font.Color = color; });
}

void TSheet::SetBorders(const TCellRange &range, TBorderSet set, const TBorder &border)
{
    for (int r = range.Top; r <= range.Bottom; ++r) {
        for (int c = range.Left; c <= range.Right; ++c) {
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
            }
            if (!(on[0] || on[1] || on[2] || on[3]))
                continue;
            TCell &cell = CellAt(c, r);
            for (int side = 0; side < 4; ++side)
                if (on[size_t(side)])
                    cell.Borders[size_t(side)] = set == TBorderSet::None ? TBorder() : border;
        }
    }
}

// ---- spans

void TSheet::Merge(const TCellRange &wanted)
{
    TCellRange range = wanted;
    range.Left = std::max(range.Left, -kMaxTitleCols);
    range.Top = std::max(range.Top, -kMaxTitleRows);
    Unmerge(range);
    if (range.IsSingle() || range.Width() < 1 || range.Height() < 1)
        return;
    CellAt(range.Left, range.Top);       // the sheet holds the whole range
    CellAt(range.Right, range.Bottom);
    spans_.push_back(range);
}

void TSheet::Unmerge(const TCellRange &range)
{
    std::erase_if(spans_, [&](const TCellRange &s) { return s.Intersects(range); });
}

TCellRange TSheet::SpanAt(int col, int row) const
{
    for (const TCellRange &s : spans_)
        if (s.Contains(col, row))
            return s;
    return {col, row, col, row};
}

bool TSheet::IsCovered(int col, int row) const
{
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
        if (!s.IsSingle())
            kept.push_back(s);
    }
    spans_ = std::move(kept);
}

void TSheet::InsertRows(int at, int count)
{
    at = std::clamp(at, 0, rowCount_);
    count = std::min(count, kMaxSheetRows - rowCount_);
    if (count <= 0)
        return;
    InsertLines(rows_, RowIndex(at), count, TRow());
    InsertLines(rowHeights_, RowIndex(at), count, -1);
    InsertLines(rowHidden_, RowIndex(at), count, false);
    ShiftSpans(true, at, count);
    rowCount_ += count;
}

void TSheet::DeleteRows(int at, int count)
{
    if (at < 0 || at >= rowCount_ || count <= 0)
        return;
    count = std::min(count, rowCount_ - at);
    EraseLines(rows_, RowIndex(at), count);
    EraseLines(rowHeights_, RowIndex(at), count);
    EraseLines(rowHidden_, RowIndex(at), count);
    ShiftSpans(true, at, -count);
    rowCount_ -= count;
}

void TSheet::InsertCols(int at, int count)
{
    at = std::clamp(at, 0, colCount_);
    count = std::min(count, kMaxSheetCols - colCount_);
    if (count <= 0)
        return;
    for (TRow &row : rows_)
        InsertLines(row, ColIndex(at), count, TCell());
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
    for (TRow &row : rows_)
        EraseLines(row, ColIndex(at), count);
    EraseLines(colWidths_, ColIndex(at), count);
    EraseLines(colHidden_, ColIndex(at), count);
    ShiftSpans(false, at, -count);
    colCount_ -= count;
}

void TSheet::CopyRange(const TSheet &source, const TCellRange &from, int toCol, int toRow)
{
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

    const int dc = toCol - from.Left, dr = toRow - from.Top;
    Unmerge({toCol, toRow, toCol + from.Width() - 1, toRow + from.Height() - 1});
    size_t i = 0;
    for (int r = from.Top; r <= from.Bottom; ++r)
        for (int c = from.Left; c <= from.Right; ++c)
            CellAt(c + dc, r + dr) = std::move(cells[i++]);
    for (const TCellRange &s : spans)
        spans_.push_back({s.Left + dc, s.Top + dr, s.Right + dc, s.Bottom + dr});
}

// Both walk only the stored cells, so a large sheet with few cells is quick to trim.
bool TSheet::RowIsBlank(int row) const
{
    const int ri = RowIndex(row);
    if (ri >= int(rows_.size()))
        return true;
    const TRow &r = rows_[size_t(ri)];
    const int end = std::min(int(r.size()), ColIndex(colCount_));
    for (int ci = ColIndex(0); ci < end; ++ci)
        if (!CellIsBlank(r[size_t(ci)]))
            return false;
    return true;
}

bool TSheet::ColIsBlank(int col) const
{
    const int ci = ColIndex(col);
    const int end = std::min(int(rows_.size()), RowIndex(rowCount_));
    for (int ri = RowIndex(0); ri < end; ++ri) {
        const TRow &r = rows_[size_t(ri)];
        if (ci < int(r.size()) && !CellIsBlank(r[size_t(ci)]))
            return false;
    }
    return true;
}

void TSheet::TrimEmpty()
{
    int rows = std::min(rowCount_, int(rows_.size()) - kMaxTitleRows);
    while (rows > 0 && RowIsBlank(rows - 1))
        --rows;
    SetRowCount(std::max(rows, 0));
    int longest = 0;
    for (const TRow &r : rows_)
        longest = std::max(longest, int(r.size()) - kMaxTitleCols);
    int cols = std::min(colCount_, longest);
    while (cols > 0 && ColIsBlank(cols - 1))
        --cols;
    SetColCount(std::max(cols, 0));
}

} // namespace fw
