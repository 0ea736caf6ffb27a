/*
 * Builds the item-analysis view and runs it. A tool bar with compute, edit, curve and clear
 * actions drives a grid that shows either the data sheet m_sheet or the result sheet m_sheet1. A
 * bottom tab bar switches between the two sheets, and a result panel holds the rating tables. Edit
 * fills the data sheet through the editor and enables compute. Compute parses that sheet, computes
 * the statistics, builds m_sheet1 and publishes the shared result with SetBaseStatsResult. Edit of
 * the data sheet, Clear, close and destruction all withdraw that result again by publishing
 * nullptr.
 */
#include "statistics/ui/item_analysis_view.h"

#include "foundation/ui/background_frame.h"
#include "foundation/ui/color_convert.h"
#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/sheet_grid.h"
#include "sheet/ui/table_editor.h"
#include "statistics/item_sheet.h"
#include "statistics/ui/item_chart_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace fw {

namespace {

// Widths for the column addressed as -1 and for column 0; Compute and Clear apply them again, so
// both sheets keep the same layout.
constexpr int kTitleColWidth = 28;
constexpr int kNameColWidth = 38;

QAction *MakeAction(QWidget *owner, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

TfrmBaseStats::TfrmBaseStats(IPrompt &prompt, QWidget *parent) : QWidget(parent), m_prompt(prompt)
{
    setObjectName("frmBaseStats");
    setWindowTitle("信度·难度·区分度");

    m_sheet.SetTitle("信度-难度-区分度");
    m_sheet.SetTitleColor(TitleCellColor);
    m_sheet.SetColWidth(-1, kTitleColWidth);
    m_sheet.SetColWidth(0, kNameColWidth);
    m_sheet1.SetTitleColor(TitleCellColor);
    m_sheet1.SetColWidth(-1, kTitleColWidth);

    m_acCompute = MakeAction(this, "ac_Compute", "开始统计");
    m_acEdit = MakeAction(this, "ac_Edit", "数据编辑");
    m_acCurve = MakeAction(this, "ac_Curve", "试题曲线");
    m_acClear = MakeAction(this, "ac_Clear", "清除表格");
    // Compute, curves and clear stay off until Edit leaves a sheet with more than one row and one
    // column; only editing is possible at first.
    m_acCompute->setEnabled(false);
    m_acCurve->setEnabled(false);
    m_acClear->setEnabled(false);
    connect(m_acCompute, &QAction::triggered, this, &TfrmBaseStats::Compute);
    connect(m_acEdit, &QAction::triggered, this, &TfrmBaseStats::Edit);
    connect(m_acCurve, &QAction::triggered, this, &TfrmBaseStats::ShowCurves);
    connect(m_acClear, &QAction::triggered, this, &TfrmBaseStats::Clear);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName("ToolBar");
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->addAction(m_acCompute);
    m_toolBar->addAction(m_acEdit);
    m_toolBar->addAction(m_acCurve);
    m_toolBar->addAction(m_acClear);

    m_grid = new QTableView(this);
    m_grid->setObjectName("Grid");
    m_grid->setStyleSheet("QTableView { gridline-color: #c0c0c0; }");

    m_dataTabs = new QTabBar(this);
    m_dataTabs->setObjectName("tcData");
    m_dataTabs->setShape(QTabBar::RoundedSouth);
    // The tab bar stays hidden until Edit or Compute adds tabs; ShowGridArea reads that hidden
    // state to decide whether the grid shows.
    m_dataTabs->setVisible(false);
    connect(m_dataTabs, &QTabBar::currentChanged, this, &TfrmBaseStats::DataTabChanged);

    m_resultPanel = new QWidget(this);
    m_resultPanel->setObjectName("ResultPanel");
    m_resultGrid = new QTableWidget(0, 2, m_resultPanel);
    m_resultGrid->setObjectName("ResultGrid");
    m_resultGrid->horizontalHeader()->hide();
    m_resultGrid->verticalHeader()->hide();
    m_resultGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultGrid->setColumnWidth(0, 90);
    m_resultGrid->horizontalHeader()->setStretchLastSection(true);
    m_resultGrid->setWordWrap(true);
    m_ratingTabs = new QTabBar(m_resultPanel);
    m_ratingTabs->setObjectName("tcRatings");
    m_ratingTabs->setShape(QTabBar::RoundedEast);
    m_ratingTabs->addTab("信度");
    m_ratingTabs->addTab("难度");
    m_ratingTabs->addTab("区分度");
    connect(m_ratingTabs, &QTabBar::currentChanged, this, &TfrmBaseStats::ShowRatings);
    auto *panelLayout = new QHBoxLayout(m_resultPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(m_resultGrid, 1);
    panelLayout->addWidget(m_ratingTabs, 0, Qt::AlignTop);
    // The panel has a fixed height of m_panelHeight (160); DataTabChanged applies the same height
    // again when it shows the panel.
    m_resultPanel->setFixedHeight(m_panelHeight);
    m_resultPanel->setVisible(false);

    // The controls lie over the background frame, which shows where no sheet does.
    QVBoxLayout *layout = LayOverBackground(this, m_background);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_grid, 1);
    layout->addStretch(0);
    layout->addWidget(m_dataTabs);
    layout->addWidget(m_resultPanel);
    // The filter lets the grid's visibility follow every show and hide of the tab bar (see
    // eventFilter).
    m_dataTabs->installEventFilter(this);

    // Start state: the data sheet is shown read-only and the reliability tab is filled.
    SetGridEditable(false);
    ShowSheet(&m_sheet);
    ShowRatings(0);
}

TfrmBaseStats::~TfrmBaseStats()
{
    m_dataTabs->removeEventFilter(this);
    // The published result must not outlive the view, so it is withdrawn here as well as on close.
    SetBaseStatsResult(nullptr);
}

QAction *TfrmBaseStats::Action(const QString &objectName) const
{
    // Looks the action up by object name, for example "ac_Compute"; the result is nullptr when no
    // child has that name.
    return findChild<QAction *>(objectName);
}

const TSheet *TfrmBaseStats::ShownSheet() const
{
    return m_shown;
}

void TfrmBaseStats::EnableEditing(bool enabled)
{
    // Only when disabling: resetting and restoring the current index makes an open cell editor
    // commit before the grid is disabled.
    if (!enabled) {
        // Moving the current cell commits and closes an open cell editor.
        const QModelIndex current = m_grid->currentIndex();
        m_grid->setCurrentIndex({});
        m_grid->setCurrentIndex(current);
    }
    m_grid->setEnabled(enabled);
    m_toolBar->setEnabled(enabled);
}

void TfrmBaseStats::ShowSheet(TSheet *sheet)
{
    m_shown = sheet;
    // The model is replaced on each call, so m_model always belongs to the sheet that is shown
    // now.
    m_model = ShowSheetInGrid(m_grid, sheet);
    // The edit triggers depend on which sheet is shown, so they are set again after every switch.
    SetGridEditable(m_gridEditable);
    ShowGridArea();
}

void TfrmBaseStats::ShowGridArea()
{
    // For example, after Clear the tabs are hidden and the sheet is empty, so the grid hides and
    // the background frame shows through.
    m_grid->setVisible(!m_dataTabs->isHidden() || m_shown->RowCount() > 0 || m_shown->ColCount() > 0);
}

bool TfrmBaseStats::eventFilter(QObject *watched, QEvent *event)
{
    // setVisible on the tab bar sends ShowToParent or HideToParent, which re-checks the grid area.
    if (watched == m_dataTabs && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        ShowGridArea();
    return QWidget::eventFilter(watched, event);
}

void TfrmBaseStats::SetGridEditable(bool editable)
{
    m_gridEditable = editable;
    // Only the data sheet can ever be edited in place; the result sheet stays read-only even when
    // m_gridEditable is true.
    m_grid->setEditTriggers(editable && m_shown == &m_sheet
                                ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed
                                : QAbstractItemView::NoEditTriggers);
}

void TfrmBaseStats::EditInEditor(TSheet &sheet)
{
    // A set editor (a test's) replaces the table editor.
    if (m_editor) {
        m_editor(sheet);
        return;
    }
    // Otherwise the table editor covers the whole window's geometry.
    const QRect area = window()->geometry();
    EditSheet(&sheet, area.left(), area.top(), area.width(), area.height());
}

void TfrmBaseStats::Compute()
{
    // Editing ends first, so a value typed into an open cell lands in m_sheet before
    // ParseItemSheet reads it.
    EnableEditing(false);
    TItemSheetData data;
    QString message;
    const bool parsed = ParseItemSheet(m_sheet, data, message);
    // The grid is refreshed whether or not the parse succeeds; on failure the warning shows and
    // editing comes back with no result.
    m_model->Reset();
    ApplySheetLayout(m_grid, *m_shown);
    if (!parsed) {
        m_prompt.Warning(message);
        EnableEditing(true);
        return;
    }

    ShowReliability(QString());
    m_dataTabs->setVisible(true);
    SetGridEditable(false);
    m_acCompute->setEnabled(false);
    // The old result is withdrawn before the new one is built, so nothing stale stays published
    // during the computation.
    SetBaseStatsResult(nullptr);
    auto result = std::make_shared<TItemAnalysisResult>();
    result->Stats.SetScores(std::move(data.Matrix));
    result->Stats.Compute();

    // A sheet with more than 25 columns gets both widths set again; a narrower sheet only has
    // column 0 raised to 38 when it is below that.
    if (m_sheet.ColCount() > 25) {
        m_sheet.SetColWidth(-1, kTitleColWidth);
        m_sheet.SetColWidth(0, kNameColWidth);
    }
    if (m_sheet.ColWidth(0) < kNameColWidth)
        m_sheet.SetColWidth(0, kNameColWidth);

    BuildItemResultSheet(result->Stats, data.Items, m_sheet1);
    m_sheet1.SetColWidth(-1, kTitleColWidth);
    result->Sheet1 = m_sheet1;
    SetBaseStatsResult(result);
    // This shows two decimals ("0.00"); ShowRatings later shows the same value with the format
    // "0.##".
    ShowReliability(" " + result->Stats.ReliabilityText("0.00"));

    {
        // With signals blocked, removing and adding tabs cannot call DataTabChanged halfway; the
        // result tab (index 1) is then chosen and shown explicitly.
        const QSignalBlocker block(m_dataTabs);
        while (m_dataTabs->count() > 0)
            m_dataTabs->removeTab(0);
        m_dataTabs->addTab("数据源");
        m_dataTabs->addTab("统计结果");
    }
    m_dataTabs->setCurrentIndex(1);
    DataTabChanged(1);
    EnableEditing(true);
}

void TfrmBaseStats::Edit()
{
    // The data sheet is edited when no tabs show or the data-source tab is current; from the
    // result tab only a print copy is edited, so m_sheet1 is left unchanged.
    if (m_dataTabs->isHidden() || m_dataTabs->currentIndex() <= 0) {
        SetBaseStatsResult(nullptr);
        {
            const QSignalBlocker block(m_dataTabs);
            while (m_dataTabs->count() > 0)
                m_dataTabs->removeTab(0);
        }
        // This is set before ShowSheet, whose SetGridEditable call then turns on the edit triggers
        // for the data sheet.
        m_gridEditable = true;
        ShowSheet(&m_sheet);
        m_resultPanel->setVisible(false);
        m_sheet.SetTitle("信度·难度·区分度-数据源");
        EditInEditor(m_sheet);
        m_model->Reset();
        ApplySheetLayout(m_grid, *m_shown);
        // For example, a 2×2 sheet readies compute and clear and shows a single data-source tab; a
        // sheet of one row or one column only hides the tab bar.
        if (m_sheet.ColCount() > 1 && m_sheet.RowCount() > 1) {
            m_ratingTabs->setCurrentIndex(0);
            ShowRatings(0);
            m_resultPanel->setVisible(false);
            m_acCurve->setEnabled(false);
            m_acCompute->setEnabled(true);
            m_acClear->setEnabled(true);
            const QSignalBlocker block(m_dataTabs);
            m_dataTabs->addTab("数据源");
            m_dataTabs->setVisible(true);
        } else {
            m_dataTabs->setVisible(false);   // no tab left to show
        }
        return;
    }
    TSheet copy = ItemResultPrintSheet(m_sheet1);
    EditInEditor(copy);
}

void TfrmBaseStats::Clear()
{
    m_resultPanel->setVisible(false);
    {
        const QSignalBlocker block(m_dataTabs);
        while (m_dataTabs->count() > 0)
            m_dataTabs->removeTab(0);
    }
    m_dataTabs->setVisible(false);
    m_acCompute->setEnabled(false);
    m_acCurve->setEnabled(false);
    m_acClear->setEnabled(false);
    // Clear empties the data sheet and restores a default column width of 31 and the title-column
    // width, then shows the empty sheet with the reliability tab.
    m_sheet.Clear();
    m_sheet.SetDefaultColWidth(31);
    m_sheet.SetColWidth(-1, kTitleColWidth);
    SetBaseStatsResult(nullptr);
    ShowSheet(&m_sheet);
    m_ratingTabs->setCurrentIndex(0);
    ShowRatings(0);
}

void TfrmBaseStats::ShowCurves()
{
    // The dialog keeps a reference to m_sheet1, which is a member of this view and so outlives it;
    // exec blocks until the window closes.
    TfrmBaseChart window(m_sheet1, this);
    if (m_curveRunner)
        m_curveRunner(window);
    else
        window.exec();
}

void TfrmBaseStats::DataTabChanged(int index)
{
    // Index 1 is the result tab; any other index shows the data sheet and hides the result panel.
    if (index == 1) {
        ShowSheet(&m_sheet1);
        m_resultPanel->setFixedHeight(m_panelHeight);
        m_resultPanel->setVisible(true);
        m_acCurve->setEnabled(true);
    } else {
        ShowSheet(&m_sheet);
        m_resultPanel->setVisible(false);
        m_acCurve->setEnabled(false);
    }
}

void TfrmBaseStats::ShowRatings(int index)
{
    // Tab 0 is reliability, tab 1 is difficulty, and any other index is discrimination.
    const std::vector<TExplain> &rows =
        index == 0 ? ReliabilityRatings() : index == 1 ? DifficultyRatings() : DiscriminationRatings();
    // The reliability tab keeps row 0 for the test's own value; for example, 5 rating rows give
    // the grid 6 rows.
    const int offset = index == 0 ? 1 : 0;
    m_resultGrid->clearContents();
    m_resultGrid->setRowCount(int(rows.size()) + offset);
    if (index == 0) {
        m_resultGrid->setItem(0, 0, new QTableWidgetItem("  测验信度"));
        const auto result = BaseStatsResult();
        // The cell is left blank when no result is published.
        ShowReliability(result ? "  " + result->Stats.ReliabilityText("0.##") : QString());
    }
    for (int r = 0; r < int(rows.size()); ++r) {
        m_resultGrid->setItem(r + offset, 0, new QTableWidgetItem("  " + rows[r].Range));
        m_resultGrid->setItem(r + offset, 1, new QTableWidgetItem("  " + rows[r].Rating));
    }
    m_resultGrid->resizeRowsToContents();
}

void TfrmBaseStats::ShowReliability(const QString &text)
{
    // Row 0 is the value row only on the reliability tab; on the other tabs it holds a rating, so
    // nothing is written there.
    if (m_ratingTabs->currentIndex() != 0)
        return;
    auto *cell = new QTableWidgetItem(text);
    const auto result = BaseStatsResult();
    // The colour comes from the published reliability only when a result exists and the text is
    // not blank; otherwise the cell keeps the default colour.
    const TColor color = result && !text.trimmed().isEmpty() ? ReliabilityColor(result->Stats.Reliability) : clNone;
    if (color != clNone)
        cell->setForeground(ToQColor(color));
    m_resultGrid->setItem(0, 1, cell);
}

void TfrmBaseStats::closeEvent(QCloseEvent *event)
{
    SetBaseStatsResult(nullptr);
    QWidget::closeEvent(event);
}

} // namespace fw
