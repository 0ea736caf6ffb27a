/*
 * Builds the parts every table view uses: a tool bar, a result label and a grid whose title lines
 * stay put. TTableGrid lays three borderless QTableViews over its own viewport; they share its
 * model, selection and delegate and follow its scroll bars. TGridSheet ties a sheet to a grid:
 * Show makes the model and delegate, sizes the columns, freezes the title lines and reports moves
 * of the current cell. Mark, CurrentCell and CollapseSelection use the sheet and model that Show
 * sets, so Show comes first.
 */
#include "tables/ui/table_view_parts.h"

#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/sheet_look.h"
#include "sheet/ui/sheet_model.h"
#include "tables/table_sheets.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPoint>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace fw {

QWidget *NewTableToolBar(QWidget *parent, QHBoxLayout *&layout)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setFixedHeight(25);
    layout = new QHBoxLayout(bar);
    // Margins of 1 pixel keep the buttons inside the bar's fixed 25 pixels.
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(4);
    return bar;
}

QLabel *NewResultLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("lblResult"));
    label->setMinimumWidth(120);
    return label;
}

namespace {

// A grid whose first model rows and columns (the sheet's title lines) are painted again by panes laid
// over it, so they stay visible; scrolling keeps a cell it is asked to show clear of the panes.
class TTableGrid final : public QTableView {
public:
    explicit TTableGrid(QWidget *parent) : QTableView(parent)
    {
        setProperty("tableGrid", true);   // the main window's style sheet colours its lines and the panes'
        setHorizontalScrollMode(ScrollPerPixel);
        setVerticalScrollMode(ScrollPerPixel);
        // Pane 0 is the strip of title rows across the top, pane 1 the strip of title columns down
        // the left, pane 2 the corner where they meet. All three stay hidden until Place finds
        // title lines to show.
        for (int i = 0; i < 3; ++i) {
            auto *pane = new QTableView(this);
            pane->setObjectName(i == 0 ? QStringLiteral("GridTitleRows") : i == 1 ? QStringLiteral("GridTitleCols")
                                                                                 : QStringLiteral("GridTitleCorner"));
            pane->setFocusPolicy(Qt::NoFocus);
            pane->setEditTriggers(NoEditTriggers);
            pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            pane->setHorizontalScrollMode(ScrollPerPixel);
            pane->setVerticalScrollMode(ScrollPerPixel);
            pane->setFrameShape(QFrame::NoFrame);
            pane->setAutoScroll(false);   // the current cell moving below never scrolls a pane
            pane->horizontalHeader()->hide();
            pane->verticalHeader()->hide();
            pane->hide();
            FPanes[i] = pane;
        }
        // The top strip follows horizontal scrolling and the left strip vertical scrolling; the
        // corner never moves.
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, FPanes[0]->horizontalScrollBar(), &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, FPanes[1]->verticalScrollBar(), &QScrollBar::setValue);
    }

    // Shares the model, delegate and selection with the panes; rows and cols: the title lines.
    void Freeze(int rows, int cols, const TSheet &sheet)
    {
        FRows = rows;
        FCols = cols;
        // The shared selection model shows a selection on the panes as well. The headers are
        // hidden again after ApplySheetLayout, which is applied to each pane as to the grid.
        for (QTableView *pane : FPanes) {
            pane->setModel(model());
            pane->setSelectionModel(selectionModel());
            pane->setItemDelegate(itemDelegate());
            ApplySheetLayout(pane, sheet);
            pane->horizontalHeader()->hide();
            pane->verticalHeader()->hide();
        }
        Place();
    }

    // After the normal scroll, a data cell that starts under a frozen strip is moved clear of it.
    // With a frozen height of 40 and a cell top of 10, the vertical value drops by 30 and the cell
    // top moves to 40. Title cells are left where they are.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        QTableView::scrollTo(index, hint);
        if (!index.isValid())
            return;
        const QRect r = visualRect(index);
        if (index.row() >= FRows && r.top() < FrozenHeight())
            verticalScrollBar()->setValue(verticalScrollBar()->value() - (FrozenHeight() - r.top()));
        if (index.column() >= FCols && r.left() < FrozenWidth())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (FrozenWidth() - r.left()));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QTableView::resizeEvent(event);
        Place();
    }
    // Column widths, row heights and scroll bars change here, so the panes are laid out again.
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        Place();
    }

private:
    // The first FRows model rows are the title rows.
    int FrozenHeight() const
    {
        int h = 0;
        for (int r = 0; r < FRows; ++r)
            h += rowHeight(r);
        return h;
    }
    int FrozenWidth() const
    {
        int w = 0;
        for (int c = 0; c < FCols; ++c)
            w += columnWidth(c);
        return w;
    }
    void Place()
    {
        // Place can run from updateGeometries before the constructor has made the panes.
        if (!FPanes[0])
            return;
        const QRect area = viewport()->geometry();
        // Clamped so that a pane never reaches beyond the viewport.
        const int h = qMin(FrozenHeight(), area.height()), w = qMin(FrozenWidth(), area.width());
        const QRect rects[3] = {{area.left(), area.top(), area.width(), h},
                                {area.left(), area.top(), w, area.height()},
                                {area.left(), area.top(), w, h}};
        for (int i = 0; i < 3; ++i) {
            // Each pane is shown only when it has a size and its title lines exist; the corner
            // needs both title rows and title columns.
            const bool shown = model() && rects[i].width() > 0 && rects[i].height() > 0 && (i == 0 ? FRows : i == 1 ? FCols : FRows * FCols) > 0;
            FPanes[i]->setVisible(shown);
            if (!shown)
                continue;
            FPanes[i]->setGeometry(rects[i]);
            // Raised in order, so the corner ends on top of both strips.
            FPanes[i]->raise();
            // Each pane has its own header sections, so the grid's column widths are copied in.
            for (int c = 0; model() && c < model()->columnCount(); ++c)
                if (FPanes[i]->columnWidth(c) != columnWidth(c))
                    FPanes[i]->setColumnWidth(c, columnWidth(c));
        }
        // The panes are pinned on the axis they must not scroll along.
        FPanes[0]->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
        FPanes[0]->verticalScrollBar()->setValue(0);
        FPanes[1]->verticalScrollBar()->setValue(verticalScrollBar()->value());
        FPanes[1]->horizontalScrollBar()->setValue(0);
        FPanes[2]->horizontalScrollBar()->setValue(0);
        FPanes[2]->verticalScrollBar()->setValue(0);
    }

    QTableView *FPanes[3] = {nullptr, nullptr, nullptr};
    int FRows = 0;
    int FCols = 0;
};

// Whether a column has a text of its own (in its title row or a cell not merged with others).
bool HasOwnText(const TSheet &sheet, int col)
{
    // Column -1 here is the title row.
    if (!sheet.DisplayText(col, -1).isEmpty())
        return true;
    for (int r = 0; r < sheet.RowCount(); ++r)
        if (!sheet.DisplayText(col, r).isEmpty() && sheet.SpanAt(col, r).Width() == 1)
            return true;
    return false;
}

} // namespace

QTableView *NewTableGrid(QWidget *parent)
{
    // Returned as a QTableView; TGridSheet::Show freezes title lines only on grids of this type.
    auto *grid = new TTableGrid(parent);
    grid->setObjectName(QStringLiteral("Grid"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return grid;
}

void TGridSheet::Show(TSheet *sheet, QObject *owner, const std::function<void()> &changed)
{
    FSheet = sheet;
    // The model and delegate are parented to `owner`. The previous ones are deleted only after the
    // grid has taken the new ones, so it never holds a deleted one.
    auto *model = new TSheetModel(sheet, owner, TTitleMode::Cells);
    auto *delegate = new TSheetDelegate(sheet, owner);
    FGrid->setModel(model);
    FGrid->setItemDelegate(delegate);
    delete FModel;
    delete FDelegate;
    FModel = model;
    FDelegate = delegate;
    // The tables' texts are the program's own: no column cuts one. Their title lines are cells in the
    // sheet's font.
    const QFont titleFont = SheetFont(TFont());
    WidenColumnsToText(*sheet, titleFont);
    // Title columns have the indices -TitleCols..-1; those with text of their own grow to at least
    // the width of that text.
    for (int c = -sheet->TitleCols(); c < 0; ++c)
        if (HasOwnText(*sheet, c))
            sheet->SetColWidth(c, std::max(sheet->ColWidth(c), ColumnTextWidth(*sheet, c, sheet->RowCount(), titleFont)));
    ApplySheetLayout(FGrid, *sheet);
    if (auto *grid = dynamic_cast<TTableGrid *>(FGrid))
        grid->Freeze(sheet->TitleRows(), sheet->TitleCols(), *sheet);
    // `changed` is captured by value, so the caller's function object need not outlive this call.
    QObject::connect(FGrid->selectionModel(), &QItemSelectionModel::currentChanged, owner, [changed] { changed(); });
}

void TGridSheet::Mark(int row, int col, TColor color, bool bold)
{
    // A merged cell is drawn from the top-left cell of its span, so that cell gets the font and
    // the whole span is repainted.
    const TCellRange span = FSheet->SpanAt(col, row);
    TCell &cell = FSheet->CellAt(span.Left, span.Top);
    cell.Font.Color = color;
    cell.Font.Bold = bold;
    FModel->CellsChanged(span);
}

QPoint TGridSheet::CurrentCell() const
{
    const QModelIndex current = FGrid->currentIndex();
    if (!current.isValid())
        return {-1, -1};
    // The model maps the index to sheet coordinates, which are negative on title lines.
    return {FModel->SheetCol(current), FModel->SheetRow(current)};
}

void TGridSheet::CollapseSelection()
{
    QItemSelectionModel *selection = FGrid->selectionModel();
    const QModelIndex current = selection->currentIndex();
    // With no current cell, nothing remains selected.
    selection->clearSelection();
    if (current.isValid())
        selection->select(current, QItemSelectionModel::Select);
}

} // namespace fw
