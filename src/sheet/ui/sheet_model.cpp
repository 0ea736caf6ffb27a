/*
 * Maps a TSheet onto Qt's table model and view. Model rows and columns are shifted by RowOffset
 * and ColOffset, which are the title counts in Cells mode and 0 in Headers mode, so title cells
 * have negative sheet coordinates. data() reads the sheet live for each role through the
 * SheetFont, SheetAlignment, SheetLines and SheetFill helpers defined here, and setData writes
 * back through SetCellFromText. ApplySheetLayout copies sizes, hidden flags and spans onto the
 * view with the same offsets, and installs sheet headers in Headers mode.
 */
#include "sheet/ui/sheet_model.h"

#include "foundation/number_format.h"
#include "foundation/ui/color_convert.h"
#include "sheet/ui/editor_text.h"
#include "sheet/ui/sheet_header.h"
#include "sheet/ui/sheet_look.h"

#include <QBrush>
#include <QHeaderView>
#include <QSize>
#include <QTableView>

#include <algorithm>

namespace fw {

QFont SheetFont(const TFont &f)
{
    QFont font(f.Name);
    // Sizes below 1 point are raised to 1, because QFont does not take a point size of 0 or less.
    font.setPointSize(std::max(1, f.Size));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    // Cell texts need no shaping; shaped, the CJK faces' digits reach a PDF without their text.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

Qt::Alignment SheetAlignment(const TCell &cell) { return SheetAlignment(cell, cell.Kind); }

Qt::Alignment SheetAlignment(const TCellStyle &cell, TCellKind kind)
{
    Qt::Alignment a;
    switch (cell.HAlign) {
    case THAlign::General: a = kind == TCellKind::Number ? Qt::AlignRight : Qt::AlignLeft; break;
    case THAlign::Left: a = Qt::AlignLeft; break;
    case THAlign::Center: a = Qt::AlignHCenter; break;
    case THAlign::Right: a = Qt::AlignRight; break;
    }
    switch (cell.VAlign) {
    case TVAlign::Top: a |= Qt::AlignTop; break;
    case TVAlign::Center: a |= Qt::AlignVCenter; break;
    case TVAlign::Bottom: a |= Qt::AlignBottom; break;
    }
    return a;
}

QString SheetLines(const TCell &cell) { return SheetLines(cell.DisplayText()); }

QString SheetLines(QString text)
{
    // CR LF must be replaced before a lone CR. In the other order, "a\r\nb" would become "a\n\nb",
    // two breaks instead of one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString SheetDefaultLabel(int col, int row)
{
    // Corner cells such as (-1, -1) fail both tests and stay empty. (-1, 4) gives "5", because
    // rows are shown counting from 1.
    if (row == -1 && col >= 0)
        return ColumnLetters(col);
    if (col == -1 && row >= 0)
        return QString::number(row + 1);
    return QString();
}

TColor SheetFill(const TSheet &sheet, int col, int row)
{
    const TColor fill = sheet.StyleAt(col, row).Fill;
    // Only title cells, where either coordinate is negative, fall back to the title colour; a data
    // cell without a fill stays clNone.
    return fill == clNone && (col < 0 || row < 0) ? sheet.TitleColor() : fill;
}

TSheetModel::TSheetModel(TSheet *sheet, QObject *parent, TTitleMode mode)
    : QAbstractTableModel(parent), m_sheet(sheet), m_mode(mode)
{
}

void TSheetModel::Reset()
{
    // An empty begin/end pair is enough: the model keeps no copy of the sheet, so views re-read
    // counts, spans and data after it.
    beginResetModel();
    endResetModel();
}

void TSheetModel::CellsChanged(const TCellRange &range)
{
    // Shifts the sheet range into model coordinates and clips it to the model. For example, in
    // Cells mode with 2 title rows, sheet rows -2..3 become model rows 0..5, capped at rowCount()
    // - 1. A range wholly outside emits nothing.
    const int top = std::max(range.Top + RowOffset(), 0), left = std::max(range.Left + ColOffset(), 0);
    const int bottom = std::min(range.Bottom + RowOffset(), rowCount() - 1);
    const int right = std::min(range.Right + ColOffset(), columnCount() - 1);
    if (top <= bottom && left <= right)
        emit dataChanged(index(top, left), index(bottom, right));
}

void TSheetModel::SetBlankSize(int cols, int rows)
{
    // In Cells mode the blank size is held at 0, so the counts follow the sheet alone.
    m_blankCols = m_mode == TTitleMode::Headers ? std::max(cols, 0) : 0;
    m_blankRows = m_mode == TTitleMode::Headers ? std::max(rows, 0) : 0;
}

int TSheetModel::rowCount(const QModelIndex &parent) const
{
    // The larger of the sheet's extent (plus the title rows in Cells mode) and the blank size. For
    // example, a 3-row sheet with 50 blank rows shows 50 rows.
    return parent.isValid() ? 0 : std::max(m_sheet->RowCount() + RowOffset(), m_blankRows);
}

int TSheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max(m_sheet->ColCount() + ColOffset(), m_blankCols);
}

QVariant TSheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int col = SheetCol(index), row = SheetRow(index);
    const TCellStyle &cell = m_sheet->StyleAt(col, row);
    const TCellKind kind = m_sheet->KindAt(col, row);
    const bool title = col < 0 || row < 0;
    switch (role) {
    case Qt::DisplayRole:
        return title && kind == TCellKind::Empty ? SheetDefaultLabel(col, row) : SheetLines(m_sheet->DisplayText(col, row));
    case Qt::EditRole: {
        const TCell value = m_sheet->Cell(col, row);
        // Numbers are given for editing through FormatGeneral, not the display text, so the editor
        // shows the value and not its formatting.
        return value.Kind == TCellKind::Number ? FormatGeneral(value.Number) : value.Text;
    }
    case Qt::FontRole: return SheetFont(cell.Font);
    case Qt::ForegroundRole:
        // An invalid QVariant leaves the colour to the view's default.
        return cell.Font.Color == clNone ? QVariant() : QVariant(QBrush(ToQColor(cell.Font.Color)));
    case Qt::BackgroundRole: {
        const TColor fill = SheetFill(*m_sheet, col, row);
        return fill == clNone ? QVariant() : QVariant(QBrush(ToQColor(fill)));
    }
    case Qt::TextAlignmentRole: return int(SheetAlignment(cell, kind));
    case Qt::ToolTipRole: return cell.Hyperlink.isEmpty() ? QVariant() : QVariant(cell.Hyperlink);
    default: return {};
    }
}

bool TSheetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_sheet->ReadOnly())
        return false;
    const int col = SheetCol(index), row = SheetRow(index);
    const QString text = value.toString();
    if (text.isEmpty() && (col >= m_sheet->ColCount() || row >= m_sheet->RowCount()))
        return true;   // nothing typed into a blank cell beyond the sheet: the sheet stays as it is
    // Only the edited index is signalled.
    SetCellFromText(m_sheet->CellAt(col, row), text);
    emit dataChanged(index, index);
    return true;
}

QVariant TSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const bool horizontal = orientation == Qt::Horizontal;
    // Sections are mapped back to sheet lines, so in Cells mode section 0 is the outer title line.
    const int line = section - (horizontal ? ColOffset() : RowOffset());
    switch (role) {
    case Qt::DisplayRole: return horizontal ? m_sheet->ColTitle(line) : m_sheet->RowTitle(line);
    case Qt::BackgroundRole:
        // Every section gets the same background, the sheet's title colour.
        return m_sheet->TitleColor() == clNone ? QVariant() : QVariant(QBrush(ToQColor(m_sheet->TitleColor())));
    case Qt::FontRole: {
        // Column headers take the font of title row -1, and row headers that of title column -1.
        return SheetFont((horizontal ? m_sheet->StyleAt(line, -1) : m_sheet->StyleAt(-1, line)).Font);
    }
    default: return QAbstractTableModel::headerData(section, orientation, role);
    }
}

Qt::ItemFlags TSheetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_sheet->ReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

QSize TSheetModel::span(const QModelIndex &index) const
{
    const int col = SheetCol(index), row = SheetRow(index);
    const TCellRange r = m_sheet->SpanAt(col, row);
    // Qt asks this of each index. Only the span's top-left cell reports its width and height;
    // every other cell answers 1x1.
    if (r.Left != col || r.Top != row)
        return {1, 1};
    return {r.Width(), r.Height()};
}

void ApplySheetLayout(QTableView *view, const TSheet &sheet)
{
    const auto *model = qobject_cast<const TSheetModel *>(view->model());
    const bool cells = model && model->TitleMode() == TTitleMode::Cells;
    const int rowOffset = cells ? sheet.TitleRows() : 0, colOffset = cells ? sheet.TitleCols() : 0;
    // Sheet headers are installed only for a TSheetModel in Headers mode; UseSheetHeaders itself
    // returns early on a view that already has them.
    if (model && !cells)
        UseSheetHeaders(view);
    QHeaderView *top = view->horizontalHeader();
    QHeaderView *left = view->verticalHeader();
    top->setVisible(!cells && sheet.TitleRows() > 0);
    left->setVisible(!cells && sheet.TitleCols() > 0);
    top->setDefaultSectionSize(sheet.DefaultColWidth());
    left->setDefaultSectionSize(sheet.DefaultRowHeight());
    // A minimum of 0 lets sections take the sheet's sizes down to nothing.
    top->setMinimumSectionSize(0);
    left->setMinimumSectionSize(0);
    // In Headers mode the header is as deep as all shown title lines. Otherwise it is as deep as
    // title column -1 or title row -1.
    left->setFixedWidth(model && !cells ? TitleColsWidth(sheet) : sheet.ColWidth(-1));
    top->setFixedHeight(model && !cells ? TitleRowsHeight(sheet) : sheet.RowHeight(-1));
    const int cols = view->model() ? view->model()->columnCount() : 0;
    const int rows = view->model() ? view->model()->rowCount() : 0;
    for (int c = 0; c < cols; ++c) {
        // c - colOffset turns a model column into a sheet column, so in Cells mode the first model
        // columns take the title columns' widths.
        view->setColumnWidth(c, sheet.ColWidth(c - colOffset));
        view->setColumnHidden(c, sheet.ColHidden(c - colOffset));
    }
    for (int r = 0; r < rows; ++r) {
        // A row's height is set only when the sheet gives it its own height or the view's row is
        // not already at the default. A row that is at the default stays untouched.
        if (sheet.HasOwnRowHeight(r - rowOffset) || left->sectionSize(r) != sheet.DefaultRowHeight())
            view->setRowHeight(r, sheet.RowHeight(r - rowOffset));
        view->setRowHidden(r, sheet.RowHidden(r - rowOffset));
    }
    // Spans are cleared first so that spans no longer in the sheet disappear from the view.
    view->clearSpans();
    for (TCellRange s : sheet.Spans()) {
        // Each span is shifted into model coordinates and cut at the model's last row and column.
        s = {s.Left + colOffset, s.Top + rowOffset, std::min(s.Right + colOffset, cols - 1),
             std::min(s.Bottom + rowOffset, rows - 1)};
        if (s.Left < 0 || s.Top < 0)   // spans of title cells shown in the headers stay out
            continue;
        // Spans cut down to nothing, and spans left as one cell, are not set.
        if (s.Right >= s.Left && s.Bottom >= s.Top && !s.IsSingle())
            view->setSpan(s.Top, s.Left, s.Height(), s.Width());
    }
}

} // namespace fw
