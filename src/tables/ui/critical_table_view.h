#pragma once
// The critical-value table views: a tool bar of key combos and a result label over a read-only
// grid of the table's sheet. When every key is chosen the view looks the value up, marks its cell
// red and bold, makes it the grid's current cell, shows its text in the result label and copies it
// to the clipboard; moving the current cell takes the mark away and empties the clipboard.

#include "foundation/prompt.h"
#include "sheet/sheet.h"
#include "tables/ui/text_clipboard.h"

#include <QWidget>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QTableView;
class QTabBar;
class QHBoxLayout;
class QVBoxLayout;

namespace fw {

class TGridSheet;

// A key combo of a view's tool bar.
struct TKeySpec {
    const char *Name;       // object name (selType, selP, seldf ...)
    QString Label;          // caption label before it; empty: none
    QStringList Items;
    bool Editable = false;  // typed or picked; a fixed combo is only picked from
    bool Infinity = false;  // the last item is "∞" (the key -1)
    int Default = -1;       // item selected at creation
};

class TCriticalTableView : public QWidget {
    Q_OBJECT
public:
    ~TCriticalTableView() override;

    QTableView *Grid() const { return FGrid; }
    QLabel *ResultLabel() const { return FResult; }
    QComboBox *Key(const char *name) const;
    // The sheet the grid shows.
    TSheet &ShownSheet() const { return *FShown; }
    // The cell the last successful look-up highlighted (col, row); (-1, -1) before any.
    QPoint HighlightedCell() const { return FHighlighted; }
    void UseClipboard(ITextClipboard &clipboard) { FClipboard.UseClipboard(clipboard); }

    void LookupValue();
    void ClearResult();

protected:
    enum class TFound { Failed, Miss, Hit };   // Failed: a key did not convert (already warned and cleared)

    TCriticalTableView(const QString &name, IPrompt &prompt, ITextClipboard &clipboard, QWidget *parent);
    // Builds the tool bar and the grid; call once from the member's constructor.
    void Build(const std::vector<TKeySpec> &keys, TSheet *sheet);
    // Lays the tool bar's combos out after the member's own widgets are in place.
    QVBoxLayout *MainLayout() const { return FLayout; }
    void ShowSheet(TSheet *sheet);

    // The member's look-up: reads its keys (IntKey warns), finds the cell.
    virtual TFound Find(int &row, int &col) = 0;
    // The label on a hit with the cell's text (not empty).
    virtual QString ResultText(const QString &cellText) const { return cellText; }
    // Shows a hit; the rank-sum view marks two cells.
    virtual void ShowHit(int row, int col);
    // The normal look of a cell that was highlighted.
    virtual void ResetLook(int row, int col);
    virtual void ClearHighlight();
    // The selType combo of the t-type views holds the tail and refills selP.
    virtual bool TypeRefillsLevels() const { return false; }
    virtual QStringList LevelItems(int type) const { Q_UNUSED(type); return {}; }

    // Key texts: "∞" is -1; otherwise an Integer, with the warning when it does not convert.
    bool IntKey(const char *name, const QString &warning, int &value);
    double LevelKey(const char *name) const;
    void SetHighlighted(int row, int col) { FHighlighted = QPoint(col, row); }
    TViewClipboard &Clip() { return FClipboard; }
    void MarkCell(int row, int col, TColor color, bool bold);
    TGridSheet &GridSheet() const { return *FGridSheet; }

private:
    void TypeChanged();
    void KeyTextChanged(const TKeySpec &spec, const QString &text);
    void KeyReleased(const TKeySpec &spec);
    void GridCurChanged();
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool KeysChosen() const;

    IPrompt &FPrompt;
    TViewClipboard FClipboard;
    std::vector<TKeySpec> FKeys;
    std::vector<QComboBox *> FCombos;
    QVBoxLayout *FLayout;
    QWidget *FToolBar = nullptr;
    QLabel *FResult = nullptr;
    QTableView *FGrid = nullptr;
    TSheet *FShown = nullptr;
    std::unique_ptr<TGridSheet> FGridSheet;
    QPoint FHighlighted{-1, -1};
};

// The thirteen views by their names ("frmTDistribution" ...); nullptr for any other name.
TCriticalTableView *CreateCriticalTableView(const QString &name, IPrompt &prompt, QWidget *parent,
                                            ITextClipboard &clipboard = SystemClipboard());

} // namespace fw
