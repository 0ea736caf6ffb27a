#pragma once
// The one Qt model over a TSheet. Model row r and column c are the sheet's data cell (c, r); the
// headers show title row -1 and title column -1 (or the default letters and numbers). The model
// reads the sheet live: after changing the sheet's size or spans call Reset() (and
// ApplySheetLayout for the view); after changing cells, CellsChanged().

#include "sheet/sheet.h"

#include <QAbstractTableModel>

class QTableView;

namespace fw {

class TSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The sheet is not owned and must outlive the model.
    explicit TSheetModel(TSheet *sheet, QObject *parent = nullptr);

    TSheet *Sheet() const { return m_sheet; }
    // Everything may have changed (sizes, spans, cells).
    void Reset();
    // The cells of a range changed (clamped to the data area).
    void CellsChanged(const TCellRange &range);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the shown text (a carriage return breaks the line); EditRole: the text to edit
    // (numbers in the general form); FontRole, ForegroundRole, BackgroundRole, TextAlignmentRole
    // from the cell's format; ToolTipRole: the hyperlink.
    QVariant data(const QModelIndex &index, int role) const override;
    // EditRole, refused on a read-only sheet: a decimal number becomes a number (texts with a
    // leading zero such as "007" stay texts), other text stays text, empty text empties the value.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QSize span(const QModelIndex &index) const override;

private:
    TSheet *m_sheet;
};

// Gives a view the sheet's column widths, row heights, hidden rows and columns, the title column's
// width, the title row's height, the spans of the data area, and hides a header the sheet has no
// title line for.
void ApplySheetLayout(QTableView *view, const TSheet &sheet);

} // namespace fw
