/*
 * Hosts the factor analysis in a widget whose single grid shows either the data sheet or one of
 * eight result sheets, chosen by a tab bar. Edit fills the data sheet; Compute checks it with
 * LoadScoreMatrix, runs a TFactorAnalysis engine and builds every result sheet; Clear discards the
 * sheet, the results and the engine. During Execute the engine asks TDialogChooser for a factor
 * count, which shows the modal TfrmChoiceAcc with the cumulative rates and returns the count
 * label's text. Result tabs exist only after a successful run, and editing or clearing removes
 * them.
 */
#include "psychometrics/ui/factor_analysis_view.h"

#include "foundation/number_format.h"
#include "foundation/ui/background_frame.h"
#include "psychometrics/ui/view_kit.h"
#include "sheet/ui/sheet_delegate.h"
#include "sheet/ui/sheet_grid.h"
#include "sheet/ui/sheet_look.h"
#include "sheet/ui/sheet_model.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace fw {

namespace {

constexpr int kTitleColWidth = 28;
// A run shows its progress once it has taken this long.
constexpr int kProgressDelayMs = 300;

// Tab 0 is the data sheet and tab k shows m_results[k - 1], so this list is one longer than the
// TFactorSheet kinds.
const char *const kTabs[] = {"数据源", "标准化数据", "相关系数矩阵", "特征值", "贡献及累积率",
                             "正交旋转矩阵", "正交因子得分表", "斜交因子矩阵", "斜交因子得分表"};

} // namespace

// ---- TfrmChoiceAcc

TfrmChoiceAcc::TfrmChoiceAcc(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmChoiceAcc");
    setWindowTitle("选择主成分数");
    // CustomizeWindowHint with only the title hint leaves the dialog without the usual window
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    m_sheet.SetTitle("贡献及累积率");
    m_sheet.SetTitleColor(TitleCellColor);
    m_sheet.SetDefaultColWidth(80);
    m_model = new TSheetModel(&m_sheet, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName("Grid");
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new TSheetDelegate(&m_sheet, this));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *panel = new QWidget(this);
    auto *label = new QLabel("累积率(%)", panel);
    m_list = new QComboBox(panel);
    m_list->setObjectName("cbxLH1");
    m_list->setEditable(false);
    auto *countLabel = new QLabel("主成分数", panel);
    m_count = new QLabel(panel);
    m_count->setObjectName("lblM");
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setFrameShape(QFrame::Box);
    m_count->setMinimumWidth(40);
    m_count->setStyleSheet("QLabel { color: #ff0000; }");
    m_ok = new QPushButton("确定", panel);
    m_ok->setObjectName("btnOK");
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // activated fires only for user choices, not for setCurrentIndex, so ShowRates sets the count
    // text itself.
    connect(m_list, qOverload<int>(&QComboBox::activated), this, &TfrmChoiceAcc::cbxLH1Change);

    auto *row = new QHBoxLayout(panel);
    row->addWidget(label);
    row->addWidget(m_list);
    row->addSpacing(12);
    row->addWidget(countLabel);
    row->addWidget(m_count);
    row->addStretch(1);
    row->addWidget(m_ok);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(panel);
    resize(360, 320);
}

void TfrmChoiceAcc::ShowRates(const TFactorAnalysis &engine)
{
    BuildChoiceSheet(m_sheet, engine);
    WidenColumnsToText(m_sheet, m_grid->font());
    m_model->Reset();
    ApplySheetLayout(m_grid, m_sheet);
    m_list->clear();
    m_list->addItems(CumulativeRateTexts(engine));
    // PreselectedFactorRow may give -1, which leaves the list without a selection and the count
    // empty.
    const int row = PreselectedFactorRow(engine.Cumulative);
    m_list->setCurrentIndex(row);
    // Index i stands for i + 1 components, as in cbxLH1Change.
    m_count->setText(row >= 0 ? FormatFloat("0", row + 1) : QString());
}

void TfrmChoiceAcc::cbxLH1Change(int index)
{
    if (index >= 0)
        m_count->setText(FormatFloat("0", index + 1));
}

QString TfrmChoiceAcc::CountText() const
{
    return m_count->text();
}

// ---- the engine's chooser: the dialog over the main window

class TfrmFactorAnalysis::TDialogChooser final : public IFactorCountChooser {
public:
    explicit TDialogChooser(TfrmFactorAnalysis &view) : m_view(view) {}
    QString ChooseFactorCount(const TFactorAnalysis &engine) override
    {
        QWidget *owner = m_view.window();
        TfrmChoiceAcc dialog(owner);
        dialog.ShowRates(engine);
        // The dialog is centred on the owner's frame. m_choiceRunner, when set, runs the dialog in
        // place of exec.
        const QRect area = owner->frameGeometry();
        dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
        if (m_view.m_choiceRunner)
            m_view.m_choiceRunner(dialog);
        else
            dialog.exec();
        // Hiding and processing events lets the dialog disappear before the engine goes on
        // computing. The count text is returned however the dialog ended.
        dialog.hide();
        QApplication::processEvents();
        return dialog.CountText();
    }

private:
    TfrmFactorAnalysis &m_view;
};

// ---- TfrmFactorAnalysis

TfrmFactorAnalysis::TfrmFactorAnalysis(IPrompt &prompt, QWidget *parent) : QWidget(parent), m_prompt(prompt)
{
    setObjectName("frmFactorAnalysis");
    setWindowTitle("测验的效度");

    m_sheet.SetTitle("原始数据");
    m_sheet.SetDefaultColWidth(31);
    m_sheet.SetTitleColor(TitleCellColor);
    m_sheet.SetColWidth(-1, kTitleColWidth);
    // Result sheets get their titles and look at once, so they are ready before any run.
    for (int k = 0; k < fsCount; ++k)
        ResetFactorSheet(m_results[std::size_t(k)], k, m_sheet);

    m_acCompute = MakeViewAction(this, "ac_Compute", "开始统计", false);
    m_acEdit = MakeViewAction(this, "ac_Edit", "数据编辑");
    m_acClear = MakeViewAction(this, "ac_Clear", "清除表格", false);
    connect(m_acCompute, &QAction::triggered, this, &TfrmFactorAnalysis::ac_ComputeExecute);
    connect(m_acEdit, &QAction::triggered, this, &TfrmFactorAnalysis::ac_EditExecute);
    connect(m_acClear, &QAction::triggered, this, &TfrmFactorAnalysis::ac_ClearExecute);

    QVBoxLayout *layout = LayOverBackground(this, m_background);
    m_toolBar = MakeViewToolBar(m_background, {{m_acCompute, "B1"}, {m_acEdit, "B2"}, {m_acClear, "B3"}});

    m_info = new QWidget(m_background);
    m_info->setObjectName("tcInfo");
    m_grid = MakeViewGrid(m_info);
    m_tabs = new QTabBar(m_info);
    m_tabs->setObjectName("tcInfoTabs");
    m_tabs->setShape(QTabBar::RoundedSouth);
    connect(m_tabs, &QTabBar::currentChanged, this, &TfrmFactorAnalysis::tcInfoChange);
    auto *infoLayout = new QVBoxLayout(m_info);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->setSpacing(0);
    infoLayout->addWidget(m_grid, 1);
    infoLayout->addWidget(m_tabs);
    // The info area with grid and tabs stays hidden until the data sheet holds data.
    m_info->setVisible(false);

    layout->addWidget(m_toolBar);
    layout->addWidget(m_info, 1);
    layout->addStretch(0);   // with the tabs hidden the background shows below the tool bar

    ShowSheet(&m_sheet);
}

TfrmFactorAnalysis::~TfrmFactorAnalysis() = default;

QAction *TfrmFactorAnalysis::Action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void TfrmFactorAnalysis::ShowSheet(TSheet *sheet)
{
    m_shown = sheet;
    m_model = ShowSheetInGrid(m_grid, sheet);
    // Editability is reapplied because it depends on which sheet is shown.
    SetGridEditable(m_gridEditable);
}

void TfrmFactorAnalysis::SetGridEditable(bool editable)
{
    m_gridEditable = editable;
    // The flag is kept while result sheets are shown read-only, so showing the data sheet again
    // restores editing.
    m_grid->setEditTriggers(editable && m_shown == &m_sheet
                                ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed
                                : QAbstractItemView::NoEditTriggers);
}

void TfrmFactorAnalysis::SetBusy(bool enabled)
{
    // SetBusy(false) disables the grid and tool bar, and SetBusy(true) enables them again.
    SetViewEnabled(m_grid, m_toolBar, enabled);
}

void TfrmFactorAnalysis::ClearResultSheets()
{
    for (int k = 0; k < fsCount; ++k)
        ResetFactorSheet(m_results[std::size_t(k)], k, m_sheet);
}

void TfrmFactorAnalysis::RemoveTabs()
{
    // Signals are blocked so that removing tabs does not call tcInfoChange once per removal.
    const QSignalBlocker block(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
}

void TfrmFactorAnalysis::tcInfoChange(int index)
{
    // Index -1 (no tabs) and out-of-range indices fall back to the data sheet.
    if (index <= 0 || index > fsCount)
        ShowSheet(&m_sheet);
    else
        ShowSheet(&m_results[std::size_t(index - 1)]);
}

void TfrmFactorAnalysis::ac_EditExecute()
{
    // Selecting tab 0 first, with signals on, switches the grid to the data sheet. The results are
    // then dropped, since editing makes them stale.
    if (m_tabs->count() > 0) {
        m_tabs->setCurrentIndex(0);
        RemoveTabs();
        ClearResultSheets();
    }
    SetBusy(true);
    m_gridEditable = true;
    ShowSheet(&m_sheet);
    m_sheet.SetTitle("测验的效度");
    EditViewSheet(this, m_sheet, m_editor);
    m_model->Reset();
    ApplySheetLayout(m_grid, m_sheet);
    // Compute and Clear are offered only once the sheet has cells.
    if (m_sheet.ColCount() > 0 && m_sheet.RowCount() > 0) {
        m_info->setVisible(true);
        m_acCompute->setEnabled(true);
        m_acClear->setEnabled(true);
    }
}

void TfrmFactorAnalysis::ac_ClearExecute()
{
    m_acCompute->setEnabled(false);
    m_acClear->setEnabled(false);
    RemoveTabs();
    m_info->setVisible(false);
    m_sheet.Clear();
    m_sheet.SetColWidth(-1, kTitleColWidth);
    ClearResultSheets();
    // The engine goes too, so nothing of the last run survives.
    m_engine.reset();
    ShowSheet(&m_sheet);
}

void TfrmFactorAnalysis::ac_ComputeExecute()
{
    SetBusy(false);
    QString message;
    const bool passed = LoadScoreMatrix(m_sheet, m_scores, message);
    // The check may recolour cells, so the model is reset to show the marks whether or not it
    // passed.
    m_model->Reset();
    ApplySheetLayout(m_grid, *m_shown);
    if (!passed) {
        m_prompt.Warning(message);
        SetBusy(true);
        return;
    }
    m_info->setVisible(true);
    m_acCompute->setEnabled(false);
    // After a check passes, Compute stays disabled until Edit enables it again, and the grid is
    // read-only.
    SetGridEditable(false);
    m_engine = std::make_unique<TFactorAnalysis>(m_scores);
    TDialogChooser chooser(*this);
    TNullProgress none;
    // Without m_progress, progress goes to a TNullProgress. The delay keeps short runs from
    // showing any progress.
    TDelayedProgress progress(m_progress ? *m_progress : none, kProgressDelayMs);
    const bool done = m_engine->Execute(chooser, &progress);
    if (done) {
        // Building the eight sheets is reported as fsCount steps.
        progress.Start(QString(), fsCount);
        for (int k = 0; k < fsCount; ++k) {
            BuildFactorSheet(m_results[std::size_t(k)], k, *m_engine, m_sheet);
            WidenColumnsToText(m_results[std::size_t(k)], m_grid->font());
            progress.Step();
        }
        progress.Finish();
        {
            const QSignalBlocker block(m_tabs);
            RemoveTabs();
            for (const char *tab : kTabs)
                m_tabs->addTab(QString::fromUtf8(tab));
        }
        // Tab 6 shows m_results[5], the orthogonal score sheet. The direct call makes sure the
        // grid switches even when the index change emits no signal.
        m_tabs->setCurrentIndex(6);
        tcInfoChange(6);
    } else {
        // A run without a factor count gives an empty message, so no warning is shown.
        const QString failure = FactorFailureMessage(*m_engine, m_sheet);
        if (!failure.isEmpty())
            m_prompt.Warning(failure);
    }
    SetBusy(true);
}

void TfrmFactorAnalysis::closeEvent(QCloseEvent *event)
{
    // The engine and its matrices are freed when the view closes.
    m_engine.reset();
    QWidget::closeEvent(event);
}

} // namespace fw
