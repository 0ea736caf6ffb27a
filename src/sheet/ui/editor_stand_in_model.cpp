/*
 * Shows a TSheet in Qt's item views. The model maps a view row and column to the sheet's
 * Cell(column, row), column first, and the delegate paints each cell's fill, font, alignment, text
 * and borders from the same sheet. An edit goes through setData into SetCellFromText and announces
 * only that one cell as changed. Reset makes attached views read everything again after the sheet
 * changed beneath them.
 */
#include "sheet/ui/editor_stand_in_model.h"

#include "foundation/number_format.h"
#include "sheet/ui/editor_text.h"

#include <QPainter>

namespace fw::editor_detail {

namespace {
QColor Qc(TColor c) { return QColor::fromRgb(ColorToRgb(c)); }

QFont CellFont(const TFont &f)
{
    QFont font(f.Name);
    // The point size is held to at least 1, because QFont does not accept a zero or negative point
    // size.
    font.setPointSize(qMax(1, f.Size));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    return font;
}
} // namespace

// A flat table: any valid parent has no rows or columns, so views never look for children.
int TStandInModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_sheet->RowCount(); }
int TStandInModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_sheet->ColCount(); }

QVariant TStandInModel::data(const QModelIndex &index, int role) const
{
    const TCell &cell = m_sheet->Cell(index.column(), index.row());
    switch (role) {
    case Qt::DisplayRole: return cell.DisplayText();
    case Qt::EditRole:
        // Editing starts from the number in the general format, not from the formatted display
        // text, so the editor shows the stored value.
        return cell.Kind == TCellKind::Number ? FormatGeneral(cell.Number) : cell.Text;
    default: return {};
    }
}

bool TStandInModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Read-only sheets and roles other than EditRole are refused. Returning false leaves the
    // view's value as it was.
    if (role != Qt::EditRole || m_sheet->ReadOnly())
        return false;
    SetCellFromText(m_sheet->CellAt(index.column(), index.row()), value.toString());
    emit dataChanged(index, index);
    return true;
}

QVariant TStandInModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? m_sheet->ColTitle(section) : m_sheet->RowTitle(section);
}

Qt::ItemFlags TStandInModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_sheet->ReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

QSize TStandInModel::span(const QModelIndex &index) const
{
    // Returns the size of the merged range that holds the cell, as columns by rows.
    const TCellRange r = m_sheet->SpanAt(index.column(), index.row());
    return {r.Width(), r.Height()};
}

// An empty reset pair still makes every attached view drop its cached rows, columns and selection
// and read them again.
void TStandInModel::Reset()
{
    beginResetModel();
    endResetModel();
}

void TStandInDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TCell &cell = m_sheet->Cell(index.column(), index.row());
    painter->save();
    // Painting goes from the back forward: the cell fill, then a translucent selection tint over
    // it, then the text, and the borders last so they sit on top.
    if (cell.Fill != clNone)
        painter->fillRect(option.rect, Qc(cell.Fill));
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, QColor(0, 0, 128, 40));
    painter->setFont(CellFont(cell.Font));
    painter->setPen(cell.Font.Color == clNone ? QColor(Qt::black) : Qc(cell.Font.Color));
    Qt::Alignment a = Qt::AlignVCenter;
    switch (cell.HAlign) {
    // General alignment puts numbers on the right and everything else on the left. The vertical
    // part set here is replaced below.
    case THAlign::General: a = cell.Kind == TCellKind::Number ? Qt::AlignRight : Qt::AlignLeft; break;
    case THAlign::Left: a = Qt::AlignLeft; break;
    case THAlign::Center: a = Qt::AlignHCenter; break;
    case THAlign::Right: a = Qt::AlignRight; break;
    }
    a |= cell.VAlign == TVAlign::Top ? Qt::AlignTop : cell.VAlign == TVAlign::Bottom ? Qt::AlignBottom : Qt::AlignVCenter;
    QString text = cell.DisplayText();
    // Carriage returns become line feeds so that drawText breaks the lines, for example the CRs
    // that VerticalText puts between characters.
    text.replace(QChar(u'\r'), QChar(u'\n'));
    // The text gets 2 px of padding left and right and 1 px top and bottom.
    painter->drawText(option.rect.adjusted(2, 1, -2, -1), int(a), text);
    const QRect r = option.rect;
    // The sides are listed as left, top, right, bottom, which is the order in which Borders is
    // indexed 0 to 3 below.
    const QLine sides[4] = {QLine(r.topLeft(), r.bottomLeft()), QLine(r.topLeft(), r.topRight()),
                            QLine(r.topRight(), r.bottomRight()), QLine(r.bottomLeft(), r.bottomRight())};
    for (int s = 0; s < 4; ++s) {
        const TBorder &b = cell.Borders[size_t(s)];
        if (b.Style == TLineStyle::None) continue;
        // Thin is drawn 1 px wide, Medium 2 px, and any other style 3 px.
        painter->setPen(QPen(Qc(b.Color), b.Style == TLineStyle::Thin ? 1 : b.Style == TLineStyle::Medium ? 2 : 3));
        painter->drawLine(sides[s]);
    }
    painter->restore();
}

} // namespace fw::editor_detail
