/*
 * Builds the value-lookup table views: a tool bar with a caption label, a value edit and a result
 * label sits over a grid that shows a TSheet through TGridSheet. Each change in the edit goes
 * through EditChanged, which trims the text, clears the previous result and, when Accepts passes
 * it, hands it to the subclass's Lookup. Lookup finds the cell, highlights it and calls
 * ShowResult, which sets the label, copies the text and records the cell in FHighlighted. Moving
 * the grid's current cell runs GridCurChanged, which unmarks that cell and empties the label and
 * clipboard. The four anonymous subclasses differ in sheet, number test, cell arithmetic and, for
 * the stanine view, an explanation panel, and CreateValueTableView picks one by object name.
 */
#include "tables/ui/value_table_view.h"

#include "foundation/number_format.h"
#include "foundation/text_routines.h"
#include "sheet/ui/sheet_model.h"
#include "shell/ui/table_highlight.h"
#include "tables/stats_table.h"
#include "tables/table_sheets.h"
#include "tables/ui/table_view_parts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace fw {

// Everything except the outer layout goes into FBody, so a subclass can lift FBody out of
// MainLayout and put it elsewhere, as the stanine view does with its splitter.
TValueTableView::TValueTableView(const QString &name, const QString &caption, TSheet sheet, const char *editName,
                                 const QString &editLabel, ITextClipboard &clipboard, QWidget *parent)
    : QWidget(parent)
    , FSheet(std::move(sheet))
    , FClipboard(clipboard)
    , FLayout(new QVBoxLayout(this))
    , FBody(new QWidget(this))
{
    setObjectName(name);
    setWindowTitle(caption);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->addWidget(FBody);
    auto *body = new QVBoxLayout(FBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    QHBoxLayout *bar = nullptr;
    QWidget *toolBar = NewTableToolBar(FBody, bar);
    auto *blank = new QToolButton(toolBar);   // the tool bar's blank first button
    blank->setEnabled(false);
    blank->setAutoRaise(true);
    // Disabled and fixed at 12 pixels, the button takes no clicks and only indents the caption
    // label.
    blank->setFixedWidth(12);
    bar->addWidget(blank);
    auto *label = new QLabel(editLabel, toolBar);
    bar->addWidget(label);
    FEdit = new QLineEdit(toolBar);
    FEdit->setObjectName(QLatin1String(editName));
    FEdit->setFixedWidth(80);
    bar->addWidget(FEdit);
    FResult = NewResultLabel(toolBar);
    // A zero minimum width with stretch factor 1 lets the result label take all the bar's spare
    // width yet shrink to nothing, so a long result does not widen the view.
    FResult->setMinimumWidth(0);
    bar->addSpacing(4);
    bar->addWidget(FResult, 1);
    body->addWidget(toolBar);

    FGrid = NewTableGrid(FBody);
    // Stretch 1 gives the grid all the height the tool bar does not use.
    body->addWidget(FGrid, 1);
    FGridSheet = std::make_unique<TGridSheet>(FGrid);
    // TGridSheet fills FGrid from FSheet and calls GridCurChanged each time the current cell
    // moves; FSheet is a member, so the pointer lives as long as the view.
    FGridSheet->Show(&FSheet, this, [this] { GridCurChanged(); });
    connect(FEdit, &QLineEdit::textChanged, this, [this](const QString &text) { EditChanged(text); });
}

// Defined here, where TGridSheet's full type is included, so the unique_ptr can destroy it.
TValueTableView::~TValueTableView() = default;

// The default number test; TfrmT2G replaces it with IsDigitString.
bool TValueTableView::Accepts(const QString &text) const { return IsNumeric(text); }

void TValueTableView::EditChanged(const QString &typed)
{
    // Trimming lets " 1.5 " be looked up as "1.5", while typed keeps the spaces for a label that
    // echoes the entry, as TfrmND's does.
    const QString text = typed.trimmed();
    // Empty or rejected text leaves the view cleared, so a value still being typed that fails the
    // test shows nothing.
    if (text.isEmpty() || !Accepts(text)) {
        ClearResult();
        return;
    }
    // Clearing before Lookup means a value with no match also leaves the label, clipboard and mark
    // empty, since Lookup then returns without calling ShowResult.
    ClearResult();
    Lookup(text, typed);
}

void TValueTableView::ClearResult()
{
    FResult->clear();
    const QPoint current = FGridSheet->CurrentCell();
    // Only a valid current row is touched. With a ClearColumn of 0, as in the stanine view, column
    // 0 of that row is reset even when no column is current; otherwise the current cell itself is.
    // Current cell (column 3, row 5) in the stanine view resets row 5, column 0.
    if (current.y() >= 0 && (current.x() >= 0 || ClearColumn() >= 0))
        ClearTableHighlight(current.y(), ClearColumn() >= 0 ? ClearColumn() : current.x(), FSheet, *FGrid);
    FClipboard.Empty();
    ClearExtras();
}

void TValueTableView::GridCurChanged()
{
    FResult->clear();
    // FHighlighted.x is -1 until the first ShowResult; after that it holds the last hit's cell,
    // which is marked back to clNone without bold.
    if (FHighlighted.x() >= 0)
        FGridSheet->Mark(FHighlighted.y(), FHighlighted.x(), clNone, false);
    FClipboard.Empty();
    ClearExtras();
}

void TValueTableView::ShowResult(int row, int col, const QString &label, const QString &clipboard)
{
    FResult->setText(label);
    FClipboard.Copy(clipboard);
    // QPoint is (x, y), so the column goes first; GridCurChanged reads it back the same way.
    FHighlighted = QPoint(col, row);
}

void TValueTableView::SetLabel(const QString &text) { FResult->setText(text); }

namespace {

// Looks a z-score up among the nine stanine bands and adds a panel under the grid that explains
// the scale.
class TfrmStanine final : public TValueTableView {
public:
    TfrmStanine(ITextClipboard &clipboard, QWidget *parent)
        : TValueTableView(QStringLiteral("frmStanine"), QStringLiteral("标准九分"), BuildStanineSheet(), "txtStand",
                          QStringLiteral("标准分"), clipboard, parent)
    {
        // The grid above the explanation panel, split by ResultSplitter.
        auto *splitter = new QSplitter(Qt::Vertical, this);
        splitter->setObjectName(QStringLiteral("ResultSplitter"));
        // Body is lifted out of the view's layout into the splitter's top pane; the splitter then
        // takes its place in the layout.
        MainLayout()->removeWidget(Body());
        splitter->addWidget(Body());
        ResultPanel = new QWidget(splitter);
        ResultPanel->setObjectName(QStringLiteral("ResultPanel"));
        ResultPanel->setMinimumHeight(60);
        splitter->addWidget(ResultPanel);
        // Stretch 1 and 0 give every resize to the grid, while the panel starts 103 pixels high
        // and cannot shrink below its 60-pixel minimum.
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 0);
        splitter->setSizes({400, 103});
        MainLayout()->addWidget(splitter);
        Image1 = new QLabel(ResultPanel);
        Image1->setObjectName(QStringLiteral("Image1"));
        Image1->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
        // The panel has no layout, so the icon and text are placed by hand, and eventFilter keeps
        // Label1 sized to the panel.
        Image1->setGeometry(8, 8, 32, 32);
        Label1 = new QLabel(ResultPanel);
        Label1->setObjectName(QStringLiteral("Label1"));
        Label1->setWordWrap(true);
        Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Two ideographic spaces open each paragraph as a first-line indent.
        const QString indent = QStringLiteral("\u3000\u3000");
        Label1->setText(indent
                        + QStringLiteral("标准九分（Stanine，是 STAndard NINE的简称），是用 1 至 9 分来描述测验的分数，最高9分，最低1分。"
                                         "标准九分的好处是可以将测验的分数用一位数表示，像性向测验、成就测验的分数常用标准九分来表示。")
                        + QLatin1Char('\n') + indent
                        + QStringLiteral("标准九分是常态化标准分数的一种，主要是利用正态分布的概念，将正态分布的曲线分为九个部份。"
                                         "标准九分的平均值为 5，标准差为 2，单位为半个标准差，除了 1 分及 9 分之外，各分数的范围也是半个标准差。")
                        + QLatin1Char('\n') + indent + QStringLiteral("以上是标准九分及对应的标准分（Z-分数），百分位数及占整体比例。"));
        // The view watches its own panel's resize events; see eventFilter.
        ResultPanel->installEventFilter(this);
    }

protected:
    // Column 0 holds the stanine, so ClearResult resets that column of the current row.
    int ClearColumn() const override { return 0; }
    void Lookup(const QString &text, const QString &) override
    {
        double z = 0;
        if (!ParseFloat(text, z))
            return;
        // StanineIndexOf gives a band from 0 to 8, or a negative value when z fits none; the label
        // and clipboard show band + 1, so band 3 shows "4".
        const int band = StanineIndexOf(z);
        if (band < 0)
            return;
        // The whole row is highlighted, while FHighlighted records only column 0, the cell
        // GridCurChanged later unmarks.
        HighlightTableRow(band, 0, Sheet(), *Grid());
        const QString stanine = FormatFloat(QStringLiteral("0"), band + 1);
        ShowResult(band, 0, QStringLiteral("标准九分 = ") + stanine, stanine);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == ResultPanel && event->type() == QEvent::Resize) {
            // 90 pixels narrower than the panel, centred with a shift of 10 to the right.
            const int width = qMax(0, ResultPanel->width() - 90);
            // A 500 by 100 panel gives a 410-wide label at x = (500 - 410) / 2 + 10 = 55, y 8, 88
            // high; qMax keeps both sizes from going negative on a small panel.
            Label1->setGeometry((ResultPanel->width() - width) / 2 + 10, 8, width, qMax(0, ResultPanel->height() - 12));
        }
        // Passing the event on keeps the base class's own handling of it.
        return TValueTableView::eventFilter(watched, event);
    }

private:
    QWidget *ResultPanel;
    QLabel *Image1;
    QLabel *Label1;
};

// Looks a correlation r up in the Zr table and shows the Zr beside it.
class Tfrmr2Zr final : public TValueTableView {
public:
    Tfrmr2Zr(ITextClipboard &clipboard, QWidget *parent)
        : TValueTableView(QStringLiteral("frmr2Zr"), QStringLiteral("相关系数r值的Zr转换表"), BuildZrSheet(), "txtr",
                          QStringLiteral("r"), clipboard, parent)
    {
    }

protected:
    void Lookup(const QString &text, const QString &) override
    {
        double r = 0;
        if (!ParseFloat(text, r))
            return;
        const int i = FindZrIndex(r);
        if (i < 0)
            return;
        // FindZrIndex counts down columns of 40 rows, and each hit's Zr sits in the odd column of
        // a pair. Index 85 gives row 85 % 40 = 5 and column 2 * (85 / 40) + 1 = 5.
        const int row = i % 40, col = 2 * (i / 40) + 1;
        HighlightTableCell(row, col, Sheet(), *Grid());
        // DisplayText takes the column first, then the row.
        const QString cell = Sheet().DisplayText(col, row);
        ShowResult(row, col, QStringLiteral("Zr = ") + cell, cell);
    }
};

// Looks x up in the standard normal table and shows φ(x).
class TfrmND final : public TValueTableView {
public:
    TfrmND(ITextClipboard &clipboard, QWidget *parent)
        : TValueTableView(QStringLiteral("frmND"), QStringLiteral("标准正态分布表"), BuildNormalCdfSheet(), "txtx",
                          QStringLiteral("x"), clipboard, parent)
    {
    }

protected:
    void Lookup(const QString &text, const QString &typed) override
    {
        double x = 0;
        if (!ParseFloat(text, x))
            return;
        int k = -1;
        FindNormalCdf(x, k);
        if (k < 0)
            return;
        // Ten columns a row: k = 123 is row 12, column 3.
        const int row = k / 10, col = k % 10;
        HighlightTableCell(row, col, Sheet(), *Grid());
        const QString cell = Sheet().DisplayText(col, row);
        // The label echoes the untrimmed text, so a leading space typed in the edit shows as φ(
        // 1.5).
        ShowResult(row, col, QStringLiteral("φ(") + typed + QStringLiteral(") = ") + cell, cell);
    }
};

class TfrmT2G final : public TValueTableView {
public:
    TfrmT2G(ITextClipboard &clipboard, QWidget *parent)
        : TValueTableView(QStringLiteral("frmT2G"), QStringLiteral("标准分与百分等级对照表"), BuildStandardScoreSheet(), "txtT",
                          QStringLiteral("T"), clipboard, parent)
    {
    }

protected:
    // Replaces IsNumeric with IsDigitString, so only text that passes it reaches the integer parse
    // below.
    bool Accepts(const QString &text) const override { return IsDigitString(text); }
    void Lookup(const QString &text, const QString &) override
    {
        bool ok = false;
        const int score = text.toInt(&ok);
        if (!ok)
            return;   // too long for an Integer: no such score, the view stays cleared
        int k = -1;
        // The fraction comes back as the result and k as the cell index, ten columns a row as in
        // TfrmND; k stays negative for a score the table lacks.
        const double fraction = FindStandardScorePercentile(score, k);
        if (k < 0)
            return;
        const int row = k / 10, col = k % 10;
        HighlightTableCell(row, col, Sheet(), *Grid());
        // Eight decimal places, in both the label and the clipboard.
        const QString label = FormatFloat(QStringLiteral("0.00000000"), fraction);
        ShowResult(row, col, label, label);
    }
};

} // namespace

// Matches the object name each subclass passes to its base; the new view takes parent as its Qt
// parent, and any other name gives nullptr.
TValueTableView *CreateValueTableView(const QString &name, QWidget *parent, ITextClipboard &clipboard)
{
    if (name == QLatin1String("frmStanine"))
        return new TfrmStanine(clipboard, parent);
    if (name == QLatin1String("frmr2Zr"))
        return new Tfrmr2Zr(clipboard, parent);
    if (name == QLatin1String("frmND"))
        return new TfrmND(clipboard, parent);
    if (name == QLatin1String("frmT2G"))
        return new TfrmT2G(clipboard, parent);
    return nullptr;
}

} // namespace fw
