#include "tables/ui/table_view_parts.h"

#include "foundation/ui/color_convert.h"
#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/sheet_model.h"
#include "tables/table_sheets.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPoint>
#include <QTableView>

namespace fw {

QWidget *NewTableToolBar(QWidget *parent, QHBoxLayout *&layout)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setFixedHeight(25);
    layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(4);
    return bar;
}

QLabel *NewResultLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("lblResult"));
    label->setMinimumWidth(120);
    label->setStyleSheet(QStringLiteral("QLabel { color: black; background: %1; padding: 0 6px; }")
                             .arg(ToQColor(kResultLabelColor).name()));
    return label;
}

QTableView *NewTableGrid(QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QStringLiteral("Grid"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(ToQColor(kTableGridColor).name()));
    return grid;
}

void TGridSheet::Show(TSheet *sheet, QObject *owner, const std::function<void()> &changed)
{
    FSheet = sheet;
    auto *model = new TSheetModel(sheet, owner, TTitleMode::Cells);
    auto *delegate = new TSheetDelegate(sheet, owner);
    FGrid->setModel(model);
    FGrid->setItemDelegate(delegate);
    delete FModel;
    delete FDelegate;
    FModel = model;
    FDelegate = delegate;
    ApplySheetLayout(FGrid, *sheet);
    QObject::connect(FGrid->selectionModel(), &QItemSelectionModel::currentChanged, owner, [changed] { changed(); });
}

void TGridSheet::Mark(int row, int col, TColor color, bool bold)
{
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
    return {FModel->SheetCol(current), FModel->SheetRow(current)};
}

void TGridSheet::CollapseSelection()
{
    QItemSelectionModel *selection = FGrid->selectionModel();
    const QModelIndex current = selection->currentIndex();
    selection->clearSelection();
    if (current.isValid())
        selection->select(current, QItemSelectionModel::Select);
}

} // namespace fw
