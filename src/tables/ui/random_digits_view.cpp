/*
 * Fills a read-only sheet with random decimal digits, each cell `width` digits long, where the
 * width is the combo box index plus one. FillTable runs once in the constructor and again on every
 * width change or "重新生成". Moving the current cell copies that cell's text through a
 * TViewClipboard. Regenerating or editing empties the clipboard only while it still holds that
 * copy. Editing passes a writable copy of the sheet to FEditor, which tests can replace, as they
 * can FRandom.
 */
#include "tables/ui/random_digits_view.h"

#include "sheet/ui/sheet_look.h"
#include "sheet/ui/sheet_model.h"
#include "sheet/ui/table_editor.h"
#include "tables/table_sheets.h"
#include "tables/ui/table_view_parts.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw {

namespace {

// Disables a widget for a scope, whatever ends it.
class TDisabledScope {
public:
    // Re-enables the widget on scope exit, even through an exception. It enables it
    // unconditionally, whatever its state was before.
    explicit TDisabledScope(QWidget *widget) : FWidget(widget) { FWidget->setEnabled(false); }
    ~TDisabledScope() { FWidget->setEnabled(true); }
    TDisabledScope(const TDisabledScope &) = delete;
    TDisabledScope &operator=(const TDisabledScope &) = delete;

private:
    QWidget *FWidget;
};

// The button takes its text, its enabled state and its trigger from the action.
QToolButton *ActionButton(QAction *action, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TfrmRandNum::TfrmRandNum(ITextClipboard &clipboard, QWidget *parent)
    : QWidget(parent)
    , FSheet(BuildRandomDigitSheet())
    , FClipboard(clipboard)
    , FRandom(std::make_unique<TSystemRandom>())
{
    setObjectName(QStringLiteral("frmRandNum"));
    setWindowTitle(QStringLiteral("随机数字表"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QHBoxLayout *bar = nullptr;
    QWidget *toolBar = NewTableToolBar(this, bar);
    ac_Compute = new QAction(QStringLiteral("重新生成"), this);
    ac_Compute->setObjectName(QStringLiteral("ac_Compute"));
    ac_Edit = new QAction(QStringLiteral("数据编辑"), this);
    ac_Edit->setObjectName(QStringLiteral("ac_Edit"));
    bar->addWidget(ActionButton(ac_Compute, toolBar));
    bar->addWidget(ActionButton(ac_Edit, toolBar));
    bar->addSpacing(8);
    bar->addWidget(new QLabel(QStringLiteral("位数"), toolBar));
    selWidth = new QComboBox(toolBar);
    selWidth->setObjectName(QStringLiteral("selWidth"));
    for (int w = 1; w <= 50; ++w)
        selWidth->addItem(KeyText(w));
    // Index 9 is width 10. It is set before the currentIndexChanged connection below, so the table
    // is filled once, by the last line, and not twice.
    selWidth->setCurrentIndex(9);
    bar->addWidget(selWidth);
    bar->addStretch(1);
    layout->addWidget(toolBar);
    FGrid = NewTableGrid(this);
    layout->addWidget(FGrid, 1);
    FGridSheet = std::make_unique<TGridSheet>(FGrid);
    FGridSheet->Show(&FSheet, this, [this] { GridCurChanged(); });

    connect(ac_Compute, &QAction::triggered, this, [this] { ac_ComputeExecute(); });
    connect(ac_Edit, &QAction::triggered, this, [this] { ac_EditExecute(); });
    connect(selWidth, &QComboBox::currentIndexChanged, this, [this] { FillTable(); });
    FEditor = [this](TSheet &copy) {
        const QRect main = window()->geometry();
        EditSheet(&copy, main.left(), main.top(), main.width(), main.height(), QStringLiteral("@"));
    };
    FillTable();
}

TfrmRandNum::~TfrmRandNum() = default;

// The view is disabled while it fills; the selection is cut down to the current cell so an old
// multi-cell selection does not stay over the new digits.
void TfrmRandNum::FillTable()
{
    TDisabledScope disabled(this);
    FGridSheet->CollapseSelection();
    const int width = selWidth->currentIndex() + 1;
    QString digits(width, QLatin1Char('0'));
    for (int col = 0; col < FSheet.ColCount(); ++col) {
        for (int row = 0; row < FSheet.RowCount(); ++row) {
            for (int k = 0; k < width; ++k)
                digits[k] = QLatin1Char(char('0' + int((std::uint64_t(FRandom->Next()) * 10) >> 32)));
            FSheet.SetText(col, row, digits);
        }
    }
    // Every column as wide as its digits need, never narrower than the table's own width.
    for (int col = 0; col < FSheet.ColCount(); ++col)
        FSheet.ResetColWidth(col);
    WidenColumnsToText(FSheet, SheetFont(TFont()));
    // The whole data range is reported changed so the grid repaints every new digit before the
    // layout is applied.
    FGridSheet->Model()->CellsChanged(FSheet.DataRange());
    ApplySheetLayout(FGrid, FSheet);
}

void TfrmRandNum::ac_ComputeExecute()
{
    FillTable();
    FClipboard.Empty();
}

// Sheet coordinates are negative on title lines and (-1, -1) with no current cell, so only data
// cells are copied.
void TfrmRandNum::GridCurChanged()
{
    const QPoint cell = FGridSheet->CurrentCell();
    if (cell.x() >= 0 && cell.y() >= 0 && cell.x() < FSheet.ColCount() && cell.y() < FSheet.RowCount())
        FClipboard.Copy(FSheet.DisplayText(cell.x(), cell.y()));
}

void TfrmRandNum::ac_EditExecute()
{
    FClipboard.Empty();
    // Edits change only this copy, never FSheet.
    TSheet copy = FSheet;
    copy.SetName(QStringLiteral("TempSheet"));
    copy.SetReadOnly(false);
    // The view's own sheet is never the one edited; the grid stays out of reach while the editor runs.
    TDisabledScope disabled(FGrid);
    FEditor(copy);
}

} // namespace fw
