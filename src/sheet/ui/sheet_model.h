#pragma once
// The one Qt model over a TSheet. The model reads the sheet live: after changing the sheet's size
// or spans call Reset() (and ApplySheetLayout for the view); after changing cells, CellsChanged().
//
// Two ways to show the title rows and columns:
// - Headers (the default): model row r and column c are the data cell (c, r); the view's headers
//   show the title rows and columns (both lines each way, with their spans; see sheet_header.h).
// - Cells: the title rows and columns are the first model rows and columns (editable like data
//   cells, and printed with them); the view's headers are hidden.

#include "sheet/sheet.h"

#include <QAbstractTableModel>

class QTableView;

namespace fw {

enum class TTitleMode { Headers, Cells };

class TSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The sheet is not owned and must outlive the model.
    explicit TSheetModel(TSheet *sheet, QObject *parent = nullptr, TTitleMode mode = TTitleMode::Headers);

    TSheet *Sheet() const { return m_sheet; }
    TTitleMode TitleMode() const { return m_mode; }
    // Everything may have changed (sizes, spans, cells, title counts).
    void Reset();
    // The cells of a range changed (sheet coordinates).
    void CellsChanged(const TCellRange &range);
    // Shows blank cells beyond the sheet up to this many data columns and rows (Headers mode), so
    // a sheet without cells still has a grid to type into; a value typed there grows the sheet.
    // Call Reset() after.
    void SetBlankSize(int cols, int rows);

    // Sheet coordinates of a model index, and back.
    int SheetCol(const QModelIndex &index) const { return index.column() - ColOffset(); }
    int SheetRow(const QModelIndex &index) const { return index.row() - RowOffset(); }
    QModelIndex IndexOf(int col, int row) const { return index(row + RowOffset(), col + ColOffset()); }
    int RowOffset() const { return m_mode == TTitleMode::Cells ? m_sheet->TitleRows() : 0; }
    int ColOffset() const { return m_mode == TTitleMode::Cells ? m_sheet->TitleCols() : 0; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the shown text (a carriage return breaks the line; an empty title cell shows
    // its default label); EditRole: the text to edit (numbers in the general form); FontRole,
    // ForegroundRole, BackgroundRole (title cells default to the sheet's title colour),
    // TextAlignmentRole from the cell's format; ToolTipRole: the hyperlink.
    QVariant data(const QModelIndex &index, int role) const override;
    // EditRole, refused on a read-only sheet: a decimal number becomes a number (texts with a
    // leading zero such as "007" stay texts), other text stays text, empty text empties the value.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QSize span(const QModelIndex &index) const override;

private:
    TSheet *m_sheet;
    TTitleMode m_mode;
    int m_blankCols = 0;
    int m_blankRows = 0;
};

// Gives a view the sheet's column widths, row heights, hidden rows and columns and spans. With a
// TSheetModel in Headers mode the view gets sheet headers (sheet_header.h) as deep as the sheet's
// title rows and columns; with another model the headers take title column -1's width and title
// row -1's height. Headers hide when the sheet has no title line; in Cells mode they are hidden.
void ApplySheetLayout(QTableView *view, const TSheet &sheet);

} // namespace fw
