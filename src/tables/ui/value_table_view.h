#pragma once
// The value-entry table views: the user types a value into the tool bar's edit; the view finds its
// row, marks the cell red and bold, shows the result in its label and copies it to the clipboard.
// Moving the grid's current cell takes the mark, the label and the clipboard text away.

#include "sheet/sheet.h"
#include "tables/ui/text_clipboard.h"

#include <QWidget>
#include <memory>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableView;
class QVBoxLayout;

namespace fw {

class TGridSheet;

class TValueTableView : public QWidget {
    Q_OBJECT
public:
    ~TValueTableView() override;

    QTableView *Grid() const { return FGrid; }
    QLabel *ResultLabel() const { return FResult; }
    QLineEdit *Edit() const { return FEdit; }
    TSheet &Sheet() { return FSheet; }
    QPoint HighlightedCell() const { return FHighlighted; }
    void UseClipboard(ITextClipboard &clipboard) { FClipboard.UseClipboard(clipboard); }

    virtual void ClearResult();

protected:
    TValueTableView(const QString &name, const QString &caption, TSheet sheet, const char *editName,
                    const QString &editLabel, ITextClipboard &clipboard, QWidget *parent);
    QVBoxLayout *MainLayout() const { return FLayout; }
    // The tool bar over the grid, the one child of the view's layout.
    QWidget *Body() const { return FBody; }

    // The text passes the view's number test: IsNumeric, or all digits in the standard-score view.
    virtual bool Accepts(const QString &text) const;
    // Looks the trimmed text up and shows the hit (typed: the edit's text as it stands).
    virtual void Lookup(const QString &text, const QString &typed) = 0;
    // The column ClearResult resets in the current row; -1: the current cell's own column.
    virtual int ClearColumn() const { return -1; }
    // Runs with every ClearResult and move of the current cell (the charts of the normal-curve view).
    virtual void ClearExtras() {}

    // The result: label, clipboard and the highlighted cell.
    void ShowResult(int row, int col, const QString &label, const QString &clipboard);
    TViewClipboard &Clip() { return FClipboard; }
    TGridSheet &GridSheet() const { return *FGridSheet; }
    void SetLabel(const QString &text);

private:
    void EditChanged(const QString &text);
    void GridCurChanged();

    TSheet FSheet;
    TViewClipboard FClipboard;
    QVBoxLayout *FLayout;
    QWidget *FBody;
    QLineEdit *FEdit;
    QLabel *FResult;
    QTableView *FGrid;
    std::unique_ptr<TGridSheet> FGridSheet;
    QPoint FHighlighted{-1, -1};
};

// The stanine, r-to-Zr, normal-distribution and standard-score views by their names; nullptr otherwise.
TValueTableView *CreateValueTableView(const QString &name, QWidget *parent, ITextClipboard &clipboard = SystemClipboard());

} // namespace fw
