#include "sheet/ui/sheet_model.h"

#include "foundation/number_format.h"
#include "foundation/ui/color_convert.h"
#include "sheet/ui/editor_text.h"
#include "sheet/ui/sheet_look.h"

#include <QBrush>
#include <QHeaderView>
#include <QSize>
#include <QTableView>

namespace fw {

QFont SheetFont(const TFont &f)
{
    QFont font(f.Name);
    font.setPointSize(std::max(1, f.Size));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    return font;
}

Qt::Alignment SheetAlignment(const TCell &cell)
{
    Qt::Alignment a;
    switch (cell.HAlign) {
    case THAlign::General: a = cell.Kind == TCellKind::Number ? Qt::AlignRight : Qt::AlignLeft; break;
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

QString SheetLines(const TCell &cell)
{
    QString text = cell.DisplayText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

TSheetModel::TSheetModel(TSheet *sheet, QObject *parent) : QAbstractTableModel(parent), m_sheet(sheet) {}

void TSheetModel::Reset()
{
    beginResetModel();
    endResetModel();
}

void TSheetModel::CellsChanged(const TCellRange &range)
{
    const int top = std::max(range.Top, 0), left = std::max(range.Left, 0);
    const int bottom = std::min(range.Bottom, m_sheet->RowCount() - 1);
    const int right = std::min(range.Right, m_sheet->ColCount() - 1);
    if (top <= bottom && left <= right)
        emit dataChanged(index(top, left), index(bottom, right));
}

int TSheetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_sheet->RowCount(); }
int TSheetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_sheet->ColCount(); }

QVariant TSheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TCell &cell = m_sheet->Cell(index.column(), index.row());
    switch (role) {
    case Qt::DisplayRole: return SheetLines(cell);
    case Qt::EditRole: return cell.Kind == TCellKind::Number ? FormatGeneral(cell.Number) : cell.Text;
    case Qt::FontRole: return SheetFont(cell.Font);
    case Qt::ForegroundRole:
        return cell.Font.Color == clNone ? QVariant() : QVariant(QBrush(ToQColor(cell.Font.Color)));
    case Qt::BackgroundRole: return cell.Fill == clNone ? QVariant() : QVariant(QBrush(ToQColor(cell.Fill)));
    case Qt::TextAlignmentRole: return int(SheetAlignment(cell));
    case Qt::ToolTipRole: return cell.Hyperlink.isEmpty() ? QVariant() : QVariant(cell.Hyperlink);
    default: return {};
    }
}

bool TSheetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_sheet->ReadOnly())
        return false;
    SetCellFromText(m_sheet->CellAt(index.column(), index.row()), value.toString());
    emit dataChanged(index, index);
    return true;
}

QVariant TSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const bool horizontal = orientation == Qt::Horizontal;
    switch (role) {
    case Qt::DisplayRole: return horizontal ? m_sheet->ColTitle(section) : m_sheet->RowTitle(section);
    case Qt::BackgroundRole:
        return m_sheet->TitleColor() == clNone ? QVariant() : QVariant(QBrush(ToQColor(m_sheet->TitleColor())));
    case Qt::FontRole: {
        const TCell &cell = horizontal ? m_sheet->Cell(section, -1) : m_sheet->Cell(-1, section);
        return SheetFont(cell.Font);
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
    const TCellRange r = m_sheet->SpanAt(index.column(), index.row());
    if (r.Left != index.column() || r.Top != index.row())
        return {1, 1};
    return {r.Width(), r.Height()};
}

void ApplySheetLayout(QTableView *view, const TSheet &sheet)
{
    QHeaderView *top = view->horizontalHeader();
    QHeaderView *left = view->verticalHeader();
    top->setVisible(sheet.TitleRows() > 0);
    left->setVisible(sheet.TitleCols() > 0);
    top->setDefaultSectionSize(sheet.DefaultColWidth());
    left->setDefaultSectionSize(sheet.DefaultRowHeight());
    top->setMinimumSectionSize(0);
    left->setMinimumSectionSize(0);
    left->setFixedWidth(sheet.ColWidth(-1));
    top->setFixedHeight(sheet.RowHeight(-1));
    const int cols = std::min(sheet.ColCount(), view->model() ? view->model()->columnCount() : 0);
    const int rows = std::min(sheet.RowCount(), view->model() ? view->model()->rowCount() : 0);
    for (int c = 0; c < cols; ++c) {
        view->setColumnWidth(c, sheet.ColWidth(c));
        view->setColumnHidden(c, sheet.ColHidden(c));
    }
    for (int r = 0; r < rows; ++r) {
        if (sheet.HasOwnRowHeight(r) || left->sectionSize(r) != sheet.DefaultRowHeight())
            view->setRowHeight(r, sheet.RowHeight(r));
        view->setRowHidden(r, sheet.RowHidden(r));
    }
    view->clearSpans();
    for (TCellRange s : sheet.Spans()) {
        if (s.Left < 0 || s.Top < 0)   // spans of the title cells stay in the headers
            continue;
        s.Right = std::min(s.Right, cols - 1);
        s.Bottom = std::min(s.Bottom, rows - 1);
        if (s.Right >= s.Left && s.Bottom >= s.Top && !s.IsSingle())
            view->setSpan(s.Top, s.Left, s.Height(), s.Width());
    }
}

} // namespace fw
