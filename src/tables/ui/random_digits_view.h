#pragma once
// "随机数字表": 20 x 100 cells of random decimal digits, W digits a cell; regenerated on demand or when
// the width changes; a clicked cell's digits go to the clipboard; a copy can be edited in the table
// editor.

#include "foundation/random.h"
#include "sheet/sheet.h"
#include "tables/ui/text_clipboard.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QTableView;

namespace fw {

class TGridSheet;

class TfrmRandNum final : public QWidget {
    Q_OBJECT
public:
    // How the copy is edited: the table editor over the main window unless a test sets another.
    using TSheetEditor = std::function<void(TSheet &copy)>;

    explicit TfrmRandNum(ITextClipboard &clipboard = SystemClipboard(), QWidget *parent = nullptr);
    ~TfrmRandNum() override;

    void SetRandom(std::unique_ptr<IUniformRandom> random) { FRandom = std::move(random); }
    void SetSheetEditor(TSheetEditor editor) { FEditor = std::move(editor); }
    void UseClipboard(ITextClipboard &clipboard) { FClipboard.UseClipboard(clipboard); }

    TSheet &Sheet() { return FSheet; }
    QTableView *Grid() const { return FGrid; }
    QComboBox *WidthBox() const { return selWidth; }

    void FillTable();
    void ac_ComputeExecute();
    void ac_EditExecute();

private:
    void GridCurChanged();

    TSheet FSheet;
    TViewClipboard FClipboard;
    std::unique_ptr<IUniformRandom> FRandom;
    TSheetEditor FEditor;
    QAction *ac_Compute;
    QAction *ac_Edit;
    QComboBox *selWidth;
    QTableView *FGrid;
    std::unique_ptr<TGridSheet> FGridSheet;
};

} // namespace fw
