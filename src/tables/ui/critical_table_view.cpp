/*
 * Implements the critical-value table views: a shared base builds a tool bar of key combos, a
 * result label and a grid over one sheet, and each member supplies its keys and its look-up. Build
 * creates one combo per TKeySpec and wires editable combos to KeyTextChanged, a refilling selType
 * to TypeChanged and every other combo to LookupValue, then applies the defaults through those
 * same handlers. LookupValue runs only when every key is chosen, asks the member's Find for a
 * cell, and either clears the result on a miss or hands the cell to ShowHit, which highlights it,
 * sets the label and copies the text. FHighlighted carries the last hit between calls, so ShowHit,
 * ClearHighlight and GridCurChanged can undo its mark. CreateCriticalTableView maps a view name to
 * a member built with its sheet, key items and finder.
 */
#include "tables/ui/critical_table_view.h"

#include "foundation/number_format.h"
#include "foundation/text_routines.h"
#include "foundation/ui/color_convert.h"
#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/sheet_model.h"
#include "shell/ui/table_highlight.h"
#include "tables/stats_table.h"
#include "tables/table_sheets.h"
#include "tables/ui/table_view_parts.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <iterator>

namespace fw {

namespace {

// Compared against combo text by IntKey, KeyTextChanged and KeyReleased; IntKey turns it into
// kInfinity.
const QString kInfinityItem = QStringLiteral("∞");

// Combo items from a key array, skipping the first `from` entries; for example from = 1 on a
// five-key array yields four items, starting at keys[1]. Each key goes through KeyText, so "∞"
// keys show as their symbol.
template <std::size_t N>
QStringList KeyItems(const int (&keys)[N], std::size_t from = 0)
{
    QStringList items;
    for (std::size_t i = from; i < N; ++i)
        items << KeyText(keys[i]);
    return items;
}

// Items for every integer from `from` to `to` inclusive: RangeItems(2, 12) gives the eleven items
// 2 to 12, and from > to gives an empty list.
QStringList RangeItems(int from, int to)
{
    QStringList items;
    for (int i = from; i <= to; ++i)
        items << KeyText(i);
    return items;
}

// Index 0 is P(1) and index 1 is P(2); the tail and count views cast selType's current index to
// the finder's tail argument, so this order is part of the look-up.
const QStringList kTailItems = {QStringLiteral("P(1)"), QStringLiteral("P(2)")};
// Matched as text: the finders that take a QString receive it unchanged, TfrmSGCC compares it with
// "0.01" and "0.05", and several views default to index 1, "0.05".
const QStringList kAlphaItems = {QStringLiteral("0.01"), QStringLiteral("0.05")};

// The t, correlation and rank-correlation levels: the first three with "0.00", the others shortest.
QStringList TailLevels(const double (&levels)[9])
{
    QStringList items;
    // Exactly nine levels, as the array type demands: indexes 0 to 2 use the mask "0.00", indexes
    // 3 to 8 the empty mask, which LevelText turns into the shortest decimal text.
    for (int i = 0; i < 9; ++i)
        items << LevelText(levels[i], i < 3 ? QStringLiteral("0.00") : QString());
    return items;
}

// One mask for every level, in array order, so each combo index matches the array index.
template <std::size_t N>
QStringList MaskedLevels(const double (&levels)[N], const QString &mask)
{
    QStringList items;
    for (double level : levels)
        items << LevelText(level, mask);
    return items;
}

} // namespace

// ---------------------------------------------------------------- the family

TCriticalTableView::TCriticalTableView(const QString &name, IPrompt &prompt, ITextClipboard &clipboard, QWidget *parent)
    : QWidget(parent)
    , FPrompt(prompt)
    , FClipboard(clipboard)
    , FLayout(new QVBoxLayout(this))
{
    // The object name is the view name passed in, such as "frmX2".
    setObjectName(name);
    // No margins or spacing, so the tool bar, an inserted tab bar and the grid stack flush.
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
}

TCriticalTableView::~TCriticalTableView() = default;

void TCriticalTableView::Build(const std::vector<TKeySpec> &keys, TSheet *sheet)
{
    // The specs are copied: the lambdas, KeysChosen and eventFilter index FKeys and FCombos in
    // parallel, so both vectors keep the same order and length.
    FKeys = keys;
    QHBoxLayout *bar = nullptr;
    // `bar` receives the tool bar's horizontal layout; the labels, combos and the result label are
    // added to it in spec order.
    FToolBar = NewTableToolBar(this, bar);
    for (const TKeySpec &spec : FKeys) {
        if (!spec.Label.isEmpty()) {
            auto *label = new QLabel(spec.Label, FToolBar);
            // A label's object name is "lbl_" followed by its combo's name.
            label->setObjectName(QStringLiteral("lbl_") + QLatin1String(spec.Name));
            bar->addWidget(label);
        }
        auto *combo = new QComboBox(FToolBar);
        combo->setObjectName(QLatin1String(spec.Name));
        combo->setEditable(spec.Editable);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMinimumWidth(72);
        combo->setMaxVisibleItems(20);
        combo->addItems(spec.Items);
        // No item is current after filling, so KeysChosen stays false until a default or the user
        // picks one.
        combo->setCurrentIndex(-1);
        if (spec.Editable) {
            // An editable combo keeps the focus itself and hands its keys to its line edit
            // directly, past any filter there: the key-ups are watched on the combo.
            combo->installEventFilter(this);
            // "keyIndex" is the combo's position in FKeys and FCombos; eventFilter uses it to find
            // the spec of a key-up. Only editable combos get the property and the filter.
            combo->setProperty("keyIndex", int(FCombos.size()));
        }
        bar->addWidget(combo);
        FCombos.push_back(combo);
    }
    FResult = NewResultLabel(FToolBar);
    bar->addSpacing(8);
    bar->addWidget(FResult);
    bar->addStretch(1);
    FLayout->addWidget(FToolBar);

    FGrid = NewTableGrid(this);
    // The grid sheet must exist before the first ShowSheet, which goes through it.
    FGridSheet = std::make_unique<TGridSheet>(FGrid);
    FLayout->addWidget(FGrid, 1);
    // Shown before the signals are connected, so the grid already holds the sheet when the
    // defaults below can start a look-up.
    ShowSheet(sheet);

    // Each lambda captures the index i rather than a spec reference, so it reads FKeys[i] at
    // signal time.
    for (std::size_t i = 0; i < FKeys.size(); ++i) {
        const TKeySpec &spec = FKeys[i];
        QComboBox *combo = FCombos[i];
        if (spec.Editable) {
            connect(combo, &QComboBox::editTextChanged, this, [this, i](const QString &text) { KeyTextChanged(FKeys[i], text); });
        } else if (qstrcmp(spec.Name, "selType") == 0 && TypeRefillsLevels()) {
            connect(combo, &QComboBox::currentIndexChanged, this, [this] { TypeChanged(); });
        } else {
            connect(combo, &QComboBox::currentIndexChanged, this, [this] { LookupValue(); });
        }
    }
    // The defaults, through the change handlers as the user's picks would run them.
    for (std::size_t i = 0; i < FKeys.size(); ++i)
        if (FKeys[i].Default >= 0)
            FCombos[i]->setCurrentIndex(FKeys[i].Default);
}

void TCriticalTableView::ShowSheet(TSheet *sheet)
{
    // FShown points at a sheet held as a field of the member; DisplayText, HighlightTableCell and
    // ClearTableHighlight all read it.
    FShown = sheet;
    // GridCurChanged is handed to the grid sheet as the current-cell callback.
    FGridSheet->Show(sheet, this, [this] { GridCurChanged(); });
}

QComboBox *TCriticalTableView::Key(const char *name) const
{
    // Linear search by name; nullptr when no combo has the name, and IntKey, LevelKey and the
    // members use the result directly, so they must pass a name given to Build.
    for (std::size_t i = 0; i < FKeys.size(); ++i)
        if (qstrcmp(FKeys[i].Name, name) == 0)
            return FCombos[i];
    return nullptr;
}

bool TCriticalTableView::KeysChosen() const
{
    for (std::size_t i = 0; i < FKeys.size(); ++i) {
        // An editable combo counts as chosen with any text at all, even text IntKey later rejects;
        // a fixed combo needs a current index.
        if (FKeys[i].Editable ? FCombos[i]->currentText().isEmpty() : FCombos[i]->currentIndex() < 0)
            return false;
    }
    return true;
}

bool TCriticalTableView::IntKey(const char *name, const QString &warning, int &value)
{
    const QComboBox *combo = Key(name);
    const QString text = combo->currentText();
    // Checked before toInt, which cannot convert "∞".
    if (text == kInfinityItem) {
        value = kInfinity;
        return true;
    }
    bool ok = false;
    // On failure toInt leaves value at 0.
    value = text.toInt(&ok);
    if (ok)
        return true;
    // An empty warning makes the failure silent: TAlphaTypeView reads its fixed key this way and
    // ignores the result.
    if (!warning.isEmpty()) {
        FPrompt.Warning(warning);
        ClearResult();
    }
    return false;
}

double TCriticalTableView::LevelKey(const char *name) const
{
    // Text that ParseFloat rejects yields -1; the finders receive that -1 as the level.
    double value = -1;
    if (!ParseFloat(Key(name)->currentText(), value))
        return -1;
    return value;
}

void TCriticalTableView::LookupValue()
{
    // Waiting for all keys means a half-filled tool bar neither warns nor clears: with seldf still
    // empty, picking alpha does nothing.
    if (!KeysChosen())
        return;
    int row = -1, col = -1;
    // Failed keeps things as IntKey left them (warned and cleared); Miss clears the label, the
    // mark and the clipboard; Hit shows the cell.
    switch (Find(row, col)) {
    case TFound::Failed:
        return;
    case TFound::Miss:
        ClearResult();
        return;
    case TFound::Hit:
        ShowHit(row, col);
        return;
    }
}

void TCriticalTableView::ShowHit(int row, int col)
{
    // The cell already current raises no current-cell signal: reset the old mark here.
    if (FHighlighted.x() >= 0)
        ResetLook(FHighlighted.y(), FHighlighted.x());
    // Makes the found cell current and marks it.
    HighlightTableCell(row, col, *FShown, *FGrid);
    // DisplayText takes (col, row), the reverse of this method's argument order.
    const QString text = FShown->DisplayText(col, row);
    // An empty cell leaves the label blank and empties the clipboard rather than copying an empty
    // string.
    FResult->setText(text.isEmpty() ? QString() : ResultText(text));
    if (text.isEmpty())
        FClipboard.Empty();
    else
        FClipboard.Copy(text);
    // Recorded last, so the next ShowHit, ClearHighlight or GridCurChanged resets exactly this
    // cell.
    SetHighlighted(row, col);
}

void TCriticalTableView::MarkCell(int row, int col, TColor color, bool bold) { FGridSheet->Mark(row, col, color, bold); }

// The base's normal look is no colour and no bold; TfrmRST overrides it with teal over two cells.
void TCriticalTableView::ResetLook(int row, int col) { MarkCell(row, col, clNone, false); }

void TCriticalTableView::ClearHighlight()
{
    // With a hit recorded, ClearTableHighlight undoes that cell; otherwise only the selection
    // collapses. FHighlighted keeps its value either way.
    if (FHighlighted.x() >= 0) {
        ClearTableHighlight(FHighlighted.y(), FHighlighted.x(), *FShown, *FGrid);
        return;
    }
    FGridSheet->CollapseSelection();
}

void TCriticalTableView::ClearResult()
{
    // ClearHighlight is virtual, so the rank-sum view resets both of its cells here.
    FResult->clear();
    ClearHighlight();
    FClipboard.Empty();
}

void TCriticalTableView::GridCurChanged()
{
    // Moving the current cell takes the mark off and empties the clipboard; the label stays and
    // FHighlighted keeps the old cell.
    if (FHighlighted.x() >= 0)
        ResetLook(FHighlighted.y(), FHighlighted.x());
    FClipboard.Empty();
}

void TCriticalTableView::TypeChanged()
{
    // Reached only from views whose TypeRefillsLevels is true, and all of them have both selP and
    // selType.
    QComboBox *levels = Key("selP");
    QComboBox *type = Key("selType");
    // Signals are blocked so clearing and refilling selP does not start a look-up with a stale or
    // empty level; afterwards no level is current, so KeysChosen holds off until one is picked.
    // Switching the t table from P(1) to P(2), for instance, swaps in the P2Levels items.
    levels->blockSignals(true);
    levels->clear();
    levels->addItems(LevelItems(type->currentIndex()));
    levels->setCurrentIndex(-1);
    levels->blockSignals(false);
    // The selection collapses to the current cell, which gets the normal look; the label, the
    // clipboard and the highlighted cell stay until the next look-up.
    FGridSheet->CollapseSelection();
    // CurrentCell is (col, row); a negative coordinate means there is no current cell.
    const QPoint current = FGridSheet->CurrentCell();
    if (current.x() >= 0 && current.y() >= 0)
        ResetLook(current.y(), current.x());
}

void TCriticalTableView::KeyTextChanged(const TKeySpec &spec, const QString &text)
{
    // Only text IsDigitString accepts, or "∞" where the spec allows it, starts a look-up; text
    // such as "1a" waits for KeyReleased.
    if (IsDigitString(text) || (spec.Infinity && text == kInfinityItem))
        LookupValue();
}

void TCriticalTableView::KeyReleased(const TKeySpec &spec)
{
    // Runs on each key-up in an editable combo: text that cannot be looked up, such as a typed
    // letter, clears the label, mark and clipboard so no stale value stays shown.
    const QString text = Key(spec.Name)->currentText();
    if (!(IsDigitString(text) || (spec.Infinity && text == kInfinityItem)))
        ClearResult();
}

bool TCriticalTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        const QVariant index = watched->property("keyIndex");
        // Objects without the property give an invalid QVariant and are skipped; the bound check
        // keeps the index inside FKeys.
        if (index.isValid() && index.toInt() < int(FKeys.size()))
            KeyReleased(FKeys[index.toInt()]);
    }
    // The event always passes on, so the combo still handles the key itself.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the members

namespace {

// t, correlation and rank correlation: tail type, level, one row key.
class TTailTableView : public TCriticalTableView {
public:
    using TFinder = bool (*)(std::uint8_t, int, double, int &, int &, double &);
    TTailTableView(const QString &name, TSheet sheet, const QString &keyLabel, QStringList keys, bool infinity,
                   const QString &warning, TFinder finder, IPrompt &prompt, ITextClipboard &clipboard, QWidget *parent)
        : TCriticalTableView(name, prompt, clipboard, parent)
        , FSheet(std::move(sheet))
        , FWarning(warning)
        , FFinder(finder)
    {
        // The caption is the sheet's own title; CreateCriticalTableView overrides it for frmGCC.
        setWindowTitle(FSheet.Title());
        // selType defaults to index 1, P(2), which through TypeChanged fills selP with the
        // two-tailed levels; selP has no default, and seldf takes "∞" only when `infinity` is set.
        Build({{"selType", QString(), kTailItems, false, false, 1},
               {"selP", QString(), {}, false, false, -1},
               {"seldf", keyLabel, std::move(keys), true, infinity, -1}},
              &FSheet);
    }

protected:
    bool TypeRefillsLevels() const override { return true; }
    // Type 1 picks P2Levels and any other index P1Levels, both nine-level arrays as TailLevels
    // requires.
    QStringList LevelItems(int type) const override { return TailLevels(type == 1 ? P2Levels : P1Levels); }
    TFound Find(int &row, int &col) override
    {
        int df = 0;
        // The level reaches the finder as the number in selP's text; the finder's value is
        // discarded and only its cell is used.
        if (!IntKey("seldf", FWarning, df))
            return TFound::Failed;
        double value = 0;
        const auto tail = std::uint8_t(Key("selType")->currentIndex());
        return FFinder(tail, df, LevelKey("selP"), row, col, value) ? TFound::Hit : TFound::Miss;
    }

private:
    TSheet FSheet;
    QString FWarning;
    TFinder FFinder;
};

class TfrmFCheck final : public TCriticalTableView {
public:
    TfrmFCheck(IPrompt &prompt, ITextClipboard &clipboard, QWidget *parent)
        : TCriticalTableView(QStringLiteral("frmFCheck"), prompt, clipboard, parent)
        , Sheet1(BuildFSheet(false))
        , Sheet2(BuildFSheet(true))
    {
        // One caption for both tabs, since the title does not follow the shown sheet.
        setWindowTitle(QStringLiteral("F值表"));
        // The numerator combo is named seldf2 and the denominator combo seldf1; Find reads seldf2
        // into df1 and seldf1 into df2. Both take "∞" and start with the one-tailed df lists.
        Build({{"selP", QStringLiteral("α"), kAlphaItems, false, false, 1},
               {"seldf2", QStringLiteral("分子df"), KeyItems(FOneTailedDf1), true, true, -1},
               {"seldf1", QStringLiteral("分母df"), KeyItems(FOneTailedDf2), true, true, -1}},
              &Sheet1);
        // Created after Build, so inserting at index 1 of the main layout puts it between the tool
        // bar (index 0) and the grid.
        tcInfo = new QTabBar(this);
        tcInfo->setObjectName(QStringLiteral("tcInfo"));
        tcInfo->addTab(QStringLiteral("单侧检验"));
        tcInfo->addTab(QStringLiteral("双侧检验"));
        tcInfo->setShape(QTabBar::RoundedNorth);
        MainLayout()->insertWidget(1, tcInfo);
        // Connected after the tabs are added, so adding them never runs TabChanged.
        connect(tcInfo, &QTabBar::currentChanged, this, [this](int index) { TabChanged(index); });
    }

protected:
    TFound Find(int &row, int &col) override
    {
        int df1 = 0, df2 = 0;
        if (!IntKey("seldf2", QStringLiteral("分子df值不合法"), df1) || !IntKey("seldf1", QStringLiteral("分母df值不合法"), df2))
            return TFound::Failed;
        double value = 0;
        // The null check gives tail 0, one-tailed, should Find run before the tab bar exists.
        const auto tail = std::uint8_t(tcInfo ? tcInfo->currentIndex() : 0);
        // FindFCritical receives the denominator df before the numerator df, and alpha as its
        // text.
        return FindFCritical(tail, df2, df1, Key("selP")->currentText(), row, col, value) ? TFound::Hit : TFound::Miss;
    }

private:
    void TabChanged(int index)
    {
        // The current cell gets its normal look before the other sheet replaces it.
        const QPoint current = GridSheet().CurrentCell();
        if (current.x() >= 0 && current.y() >= 0)
            ResetLook(current.y(), current.x());
        // Tab 1 shows the two-tailed sheet, any other index the one-tailed one.
        ShowSheet(index == 1 ? &Sheet2 : &Sheet1);
        QComboBox *numerator = Key("seldf2");
        QComboBox *denominator = Key("seldf1");
        // First pass empties both combos with signals blocked, so no look-up runs on the way.
        for (QComboBox *combo : {numerator, denominator}) {
            combo->blockSignals(true);
            combo->clear();
            combo->setCurrentIndex(-1);
            combo->clearEditText();
            combo->blockSignals(false);
        }
        numerator->blockSignals(true);
        denominator->blockSignals(true);
        // Refilled silently with the new tab's df lists, again with no current item and blank edit
        // text.
        numerator->addItems(index == 1 ? KeyItems(FTwoTailedDf1) : KeyItems(FOneTailedDf1));
        denominator->addItems(index == 1 ? KeyItems(FTwoTailedDf2) : KeyItems(FOneTailedDf2));
        numerator->setCurrentIndex(-1);
        denominator->setCurrentIndex(-1);
        numerator->clearEditText();
        denominator->clearEditText();
        numerator->blockSignals(false);
        denominator->blockSignals(false);
        // Now with signals on: alpha goes to 0.05 and each df combo to its first item, and their
        // handlers may look up as soon as all keys are set; the final LookupValue runs the look-up
        // on the new sheet even if no handler fired one.
        Key("selP")->setCurrentIndex(1);
        numerator->setCurrentIndex(0);
        denominator->setCurrentIndex(0);
        LookupValue();
    }

    TSheet Sheet1;
    TSheet Sheet2;
    QTabBar *tcInfo = nullptr;
};

class TfrmX2 final : public TCriticalTableView {
public:
    TfrmX2(IPrompt &prompt, ITextClipboard &clipboard, QWidget *parent)
        : TCriticalTableView(QStringLiteral("frmX2"), prompt, clipboard, parent)
        , FSheet(BuildChiSquareSheet())
    {
        // P has no default, so nothing is looked up until the user picks a level.
        setWindowTitle(QStringLiteral("X2值表"));
        // The levels use the mask "0.000"; seldf is typed and does not take "∞".
        Build({{"selP", QStringLiteral("P"), MaskedLevels(ChiSquareP, QStringLiteral("0.000")), false, false, -1},
               {"seldf", QStringLiteral("df"), KeyItems(ChiSquareDf), true, false, -1}},
              &FSheet);
    }

protected:
    TFound Find(int &row, int &col) override
    {
        int df = 0;
        if (!IntKey("seldf", QStringLiteral("df值不合法"), df))
            return TFound::Failed;
        double value = 0;
        // The level goes to the finder as a number; only the found cell is used.
        return FindChiSquareCritical(df, LevelKey("selP"), row, col, value) ? TFound::Hit : TFound::Miss;
    }

private:
    TSheet FSheet;
};

// Fmax and q: alpha, a column key and a row key, both typed.
class TTwoKeyView : public TCriticalTableView {
public:
    using TFinder = bool (*)(int, int, const QString &, int &, int &, double &);
    TTwoKeyView(const QString &name, const QString &caption, TSheet sheet, const QString &colLabel, QStringList colKeys,
                const QString &colWarning, const QString &rowLabel, QStringList rowKeys, const QString &rowWarning,
                TFinder finder, IPrompt &prompt, ITextClipboard &clipboard, QWidget *parent)
        : TCriticalTableView(name, prompt, clipboard, parent)
        , FSheet(std::move(sheet))
        , FColWarning(colWarning)
        , FRowWarning(rowWarning)
        , FFinder(finder)
    {
        // The caption is passed in rather than taken from the sheet.
        setWindowTitle(caption);
        // Alpha defaults to 0.05; the column key is typed without "∞", the row key typed with it.
        Build({{"selP", QStringLiteral("α"), kAlphaItems, false, false, 1},
               {"selk", colLabel, std::move(colKeys), true, false, -1},
               {"seldf", rowLabel, std::move(rowKeys), true, true, -1}},
              &FSheet);
    }

protected:
    TFound Find(int &row, int &col) override
    {
        int k = 0, df = 0;
        if (!IntKey("selk", FColWarning, k) || !IntKey("seldf", FRowWarning, df))
            return TFound::Failed;
        double value = 0;
        // The finder receives the column key, the row key and alpha as text, in that order.
        return FFinder(k, df, Key("selP")->currentText(), row, col, value) ? TFound::Hit : TFound::Miss;
    }

private:
    TSheet FSheet;
    QString FColWarning, FRowWarning;
    TFinder FFinder;
};

// Kendall W and multiple correlation: alpha in selType, a fixed column key, a typed row key.
class TAlphaTypeView : public TCriticalTableView {
public:
    using TFinder = bool (*)(const QString &, int, int, int &, int &, double &);
    TAlphaTypeView(const QString &name, TSheet sheet, const char *fixedName, const QString &fixedLabel,
                   QStringList fixedKeys, const QString &typedLabel, const char *typedName, QStringList typedKeys,
                   const QString &warning, const QString &prefix, TFinder finder, IPrompt &prompt,
                   ITextClipboard &clipboard, QWidget *parent)
        : TCriticalTableView(name, prompt, clipboard, parent)
        , FSheet(std::move(sheet))
        , FFixed(fixedName)
        , FTyped(typedName)
        , FWarning(warning)
        , FPrefix(prefix)
        , FFinder(finder)
    {
        // Alpha lives in selType here; TypeRefillsLevels stays false, so selType looks up like any
        // fixed combo.
        setWindowTitle(FSheet.Title());
        Build({{"selType", QStringLiteral("α"), kAlphaItems, false, false, 1},
               {fixedName, fixedLabel, std::move(fixedKeys), false, false, -1},
               {typedName, typedLabel, std::move(typedKeys), true, false, -1}},
              &FSheet);
    }

protected:
    // The label shows the prefix before the cell text: "SS = " for Kendall W, nothing for multiple
    // correlation.
    QString ResultText(const QString &cellText) const override { return FPrefix + cellText; }
    TFound Find(int &row, int &col) override
    {
        int typed = 0;
        if (!IntKey(FTyped, FWarning, typed))
            return TFound::Failed;
        int fixed = 0;
        // The fixed key is read silently and its result ignored; KeysChosen has already required a
        // picked item.
        IntKey(FFixed, QString(), fixed);
        double value = 0;
        const QString alpha = Key("selType")->currentText();
        // Kendall W takes (alpha, k, N): the typed key first; multiple correlation (alpha, df, x) likewise.
        return FFinder(alpha, typed, fixed, row, col, value) ? TFound::Hit : TFound::Miss;
    }

private:
    TSheet FSheet;
    const char *FFixed;
    const char *FTyped;
    QString FWarning, FPrefix;
    TFinder FFinder;
};

class TfrmSGCC final : public TCriticalTableView {
public:
    TfrmSGCC(IPrompt &prompt, ITextClipboard &clipboard, QWidget *parent)
        : TCriticalTableView(QStringLiteral("frmSGCC"), prompt, clipboard, parent)
        , FSheet(BuildSpearmanSheet())
    {
        // Alpha defaults to 0.05 and N is typed without "∞".
        setWindowTitle(FSheet.Title());
        Build({{"selP", QStringLiteral("α"), kAlphaItems, false, false, 1},
               {"selN", QStringLiteral("N"), KeyItems(SpearmanN), true, false, -1}},
              &FSheet);
    }

protected:
    TFound Find(int &row, int &col) override
    {
        int n = 0;
        if (!IntKey("selN", QStringLiteral("N值不合法"), n))
            return TFound::Failed;
        row = -1;
        // The scan keeps the last index whose key equals n, so a repeated N maps to its later row;
        // an N not in the list leaves row at -1, a miss.
        for (int i = 0; i < int(std::size(SpearmanN)); ++i)
            if (SpearmanN[i] == n)
                row = i;   // the last equal key
        const QString alpha = Key("selP")->currentText();
        // Column 0 holds α 0.05 and column 1 holds α 0.01; any other text leaves col at -1, a
        // miss.
        col = alpha == QLatin1String("0.01") ? 1 : alpha == QLatin1String("0.05") ? 0 : -1;
        return row >= 0 && col >= 0 ? TFound::Hit : TFound::Miss;
    }

private:
    TSheet FSheet;
};

class TfrmRST final : public TCriticalTableView {
public:
    TfrmRST(IPrompt &prompt, ITextClipboard &clipboard, QWidget *parent)
        : TCriticalTableView(QStringLiteral("frmRST"), prompt, clipboard, parent)
        , FSheet(BuildRankSumSheet())
    {
        setWindowTitle(QStringLiteral("秩和检验表"));
        // α offers 0.025 and 0.05 with 0.025 as the default; the n2 items are the n1 keys without
        // the first one.
        Build({{"selP", QStringLiteral("α"), {QStringLiteral("0.025"), QStringLiteral("0.05")}, false, false, 0},
               {"seln1", QStringLiteral("n1"), KeyItems(RankSumN1), true, false, -1},
               {"seln2", QStringLiteral("n2"), KeyItems(RankSumN1, 1), true, false, -1}},
              &FSheet);
    }

protected:
    TFound Find(int &row, int &col) override
    {
        int n1 = 0, n2 = 0;
        if (!IntKey("seln1", QStringLiteral("n1值不合法"), n1) || !IntKey("seln2", QStringLiteral("n2值不合法"), n2))
            return TFound::Failed;
        const QString alpha = Key("selP")->currentText();
        int index = -1, t1 = 0, t2 = 0;
        // The finder returns an entry index and the two bounds; the bounds are discarded and the
        // cells' texts shown instead.
        if (!FindRankSumCritical(n1, n2, alpha, index, t1, t2))
            return TFound::Miss;
        // Entries sit in blocks of 14: each entry takes two rows (α 0.025, then 0.05) and each
        // block four columns, with T1 and T2 in the block's third and fourth. Index 17 at α 0.05
        // gives row 2 * 3 + 1 = 7 and col 4 * 1 + 2 = 6, so cells (7, 6) and (7, 7).
        row = 2 * (index % 14) + (alpha == QLatin1String("0.05") ? 1 : 0);
        col = 4 * (index / 14) + 2;
        return TFound::Hit;
    }
    void ShowHit(int row, int col) override
    {
        if (HighlightedCell().x() >= 0)
            ResetLook(HighlightedCell().y(), HighlightedCell().x());
        // The T1 cell becomes current through the selection model, then both cells of the pair are
        // marked red and bold.
        Grid()->selectionModel()->setCurrentIndex(GridSheet().Model()->IndexOf(col, row), QItemSelectionModel::ClearAndSelect);
        MarkCell(row, col, clRed, true);
        MarkCell(row, col + 1, clRed, true);
        // The label and the clipboard both get the combined "T1=… T2=…" text.
        const QString text = QStringLiteral("T1=") + ShownSheet().DisplayText(col, row) + QStringLiteral(" T2=")
                             + ShownSheet().DisplayText(col + 1, row);
        ResultLabel()->setText(text);
        Clip().Copy(text);
        SetHighlighted(row, col);
    }
    void ResetLook(int row, int col) override
    {
        // The rank-sum sheet's normal look is teal, applied to both cells of the pair.
        MarkCell(row, col, clTeal, false);
        MarkCell(row, col + 1, clTeal, false);
    }
    void ClearHighlight() override
    {
        // Unlike the base, which does one or the other, this collapses the selection and then
        // resets the recorded pair.
        GridSheet().CollapseSelection();
        if (HighlightedCell().x() >= 0)
            ResetLook(HighlightedCell().y(), HighlightedCell().x());
    }

private:
    TSheet FSheet;
};

// Sign test and signed rank: tail type, level, N; Integer values.
class TCountTableView final : public TCriticalTableView {
public:
    using TFinder = bool (*)(std::uint8_t, int, double, int &, int &, int &);
    TCountTableView(const QString &name, TSheet sheet, QStringList keys, QStringList levels1, QStringList levels2,
                    TFinder finder, IPrompt &prompt, ITextClipboard &clipboard, QWidget *parent)
        : TCriticalTableView(name, prompt, clipboard, parent)
        , FSheet(std::move(sheet))
        , FLevels1(std::move(levels1))
        , FLevels2(std::move(levels2))
        , FFinder(finder)
    {
        setWindowTitle(FSheet.Title());
        // selType defaults to index 0, P(1), so TypeChanged fills selP with FLevels1.
        Build({{"selType", QString(), kTailItems, false, false, 0},
               {"selP", QString(), {}, false, false, -1},
               {"selN", QStringLiteral("N"), std::move(keys), true, false, -1}},
              &FSheet);
    }

protected:
    bool TypeRefillsLevels() const override { return true; }
    // Type 1 picks FLevels2, any other index FLevels1.
    QStringList LevelItems(int type) const override { return type == 1 ? FLevels2 : FLevels1; }
    TFound Find(int &row, int &col) override
    {
        int n = 0;
        if (!IntKey("selN", QStringLiteral("N值不合法"), n))
            return TFound::Failed;
        // The values are integers here; the found value is discarded and only the cell is used.
        int value = 0;
        const auto tail = std::uint8_t(Key("selType")->currentIndex());
        return FFinder(tail, n, LevelKey("selP"), row, col, value) ? TFound::Hit : TFound::Miss;
    }

private:
    TSheet FSheet;
    QStringList FLevels1, FLevels2;
    TFinder FFinder;
};

} // namespace

// Each name builds its sheet only when it matches; the new view gets `parent` as its Qt parent.
TCriticalTableView *CreateCriticalTableView(const QString &name, IPrompt &prompt, QWidget *parent,
                                            ITextClipboard &clipboard)
{
    const QString n = name;
    if (n == QLatin1String("frmTDistribution"))
        return new TTailTableView(n, BuildTDistributionSheet(), QStringLiteral("df"), KeyItems(TDistDf), true,
                                  QStringLiteral("df值不合法"), FindTCritical, prompt, clipboard, parent);
    if (n == QLatin1String("frmFCheck"))
        return new TfrmFCheck(prompt, clipboard, parent);
    if (n == QLatin1String("frmCC"))
        return new TTailTableView(n, BuildCorrSheet(), QStringLiteral("df"), KeyItems(CorrDf), false,
                                  QStringLiteral("df值不合法"), FindCorrCritical, prompt, clipboard, parent);
    // The generic member takes its caption from the sheet, so this view sets its own title
    // afterwards.
    if (n == QLatin1String("frmGCC")) {
        auto *view = new TTailTableView(n, BuildRankCorrSheet(), QStringLiteral("n"), KeyItems(RankCorrN), false,
                                        QStringLiteral("n值不合法"), FindRankCorrCritical, prompt, clipboard, parent);
        view->setWindowTitle(QStringLiteral("等级相关系数界值表"));
        return view;
    }
    if (n == QLatin1String("frmX2"))
        return new TfrmX2(prompt, clipboard, parent);
    // The k keys run from 2 to 12; for frmq the r keys run from 2 to 20.
    if (n == QLatin1String("frmFmax"))
        return new TTwoKeyView(n, QStringLiteral("Fmax的临界值表"), BuildFmaxSheet(), QStringLiteral("k"), RangeItems(2, 12),
                               QStringLiteral("k值不合法"), QStringLiteral("df"), KeyItems(FmaxDf),
                               QStringLiteral("df值不合法"), FindFmaxCritical, prompt, clipboard, parent);
    if (n == QLatin1String("frmq"))
        return new TTwoKeyView(n, QStringLiteral("q分布临界值表"), BuildQSheet(), QStringLiteral("r"), RangeItems(2, 20),
                               QStringLiteral("r值不合法"), QStringLiteral("dfw"), KeyItems(QDfw),
                               QStringLiteral("dfw值不合法"), FindQCritical, prompt, clipboard, parent);
    // Kendall W: N is picked, k is typed, and a hit reads "SS = " plus the cell text.
    if (n == QLatin1String("frmkw"))
        return new TAlphaTypeView(n, BuildKendallWSheet(), "selN", QStringLiteral("N"), KeyItems(KendallWN),
                                  QStringLiteral("k"), "selk", KeyItems(KendallWK), QStringLiteral("k值不合法"),
                                  QStringLiteral("SS = "), FindKendallWCritical, prompt, clipboard, parent);
    if (n == QLatin1String("frmDCC"))
        return new TAlphaTypeView(n, BuildMultipleCorrSheet(), "selx", QStringLiteral("x"), KeyItems(MultipleCorrX),
                                  QStringLiteral("df"), "seldf", KeyItems(MultipleCorrDf), QStringLiteral("df值不合法"),
                                  QString(), FindMultipleCorrCritical, prompt, clipboard, parent);
    if (n == QLatin1String("frmSGCC"))
        return new TfrmSGCC(prompt, clipboard, parent);
    if (n == QLatin1String("frmRST"))
        return new TfrmRST(prompt, clipboard, parent);
    // The sign test's one-tailed levels use "0.###" and its two-tailed levels "0.00"; the
    // signed-rank levels use "0.###" for both.
    if (n == QLatin1String("frmSignTest"))
        return new TCountTableView(n, BuildSignTestSheet(), KeyItems(SignTestN),
                                   MaskedLevels(SignTestP1, QStringLiteral("0.###")),
                                   MaskedLevels(SignTestP2, QStringLiteral("0.00")), FindSignTestCritical, prompt,
                                   clipboard, parent);
    if (n == QLatin1String("frmSGT"))
        return new TCountTableView(n, BuildSignedRankSheet(), KeyItems(SignedRankN),
                                   MaskedLevels(SignedRankP1, QStringLiteral("0.###")),
                                   MaskedLevels(SignedRankP2, QStringLiteral("0.###")), FindSignedRankCritical, prompt,
                                   clipboard, parent);
    // Any other name yields nullptr.
    return nullptr;
}

} // namespace fw
