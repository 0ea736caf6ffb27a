/*
 * Runs the two-sample score check view on top of TPanelSheetView. Score data enters through the
 * sheet editor. Before a check, the panel offers the significance level of the F test. After a
 * successful check, the panel shows the t value, its significance level and the degrees of freedom
 * instead. ShowResults switches between these two panel states. A check that passes validation
 * locks the sheet and turns Compute off until the next edit.
 */
#include "psychometrics/ui/test_sample_view.h"

#include "psychometrics/two_sample_check.h"
#include "sheet/ui/sheet_model.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTableView>

namespace fw {

namespace {

// Height the panel opens to: enough for the level chooser, or for the single row of results.
constexpr int kDesignedPanelHeight = 90;

// Makes a boxed, centred label for one result value. It carries the object name it is given, so it
// can be looked up by name.
QLabel *ValueField(QWidget *owner, const char *name)
{
    auto *field = new QLabel(owner);
    field->setObjectName(QLatin1String(name));
    field->setFrameShape(QFrame::Box);
    field->setAlignment(Qt::AlignCenter);
    field->setMinimumWidth(80);
    return field;
}

} // namespace

// The base class gets a default column width of 80 and this panel height. Compute and Clear start
// disabled until data is edited in.
TfrmTestSample::TfrmTestSample(IPrompt &prompt, QWidget *parent)
    : TPanelSheetView("frmTestSample", "测验分数的校验", prompt, "样本生成", 80, kDesignedPanelHeight, parent)
{
    m_acCompute = MakeViewAction(this, "ac_Compute", "开始校验", false);
    m_acEdit = MakeViewAction(this, "ac_Edit", "数据编辑");
    m_acClear = MakeViewAction(this, "ac_Clear", "清除表格", false);
    connect(m_acCompute, &QAction::triggered, this, &TfrmTestSample::ac_ComputeExecute);
    connect(m_acEdit, &QAction::triggered, this, &TfrmTestSample::ac_EditExecute);
    connect(m_acClear, &QAction::triggered, this, &TfrmTestSample::ac_ClearExecute);
    AddToolBar({{m_acCompute, "B1"}, {m_acEdit, "B2"}, {m_acClear, "B3"}});

    auto *grid = new QGridLayout(m_panel);
    m_levelLabel = new QLabel("F检验显著性水平", m_panel);
    m_level = new QComboBox(m_panel);
    m_level->setObjectName("chkFP");
    // Index 0 means 0.01 and index 1 means 0.05, the default. ac_ComputeExecute maps the index
    // back to alpha, so the item order matters.
    m_level->addItems({"0.01", "0.05"});
    m_level->setCurrentIndex(1);
    grid->addWidget(m_levelLabel, 0, 0);
    grid->addWidget(m_level, 0, 1);
    // Each pair is the caption of a result and the object name of its value field. All three sit
    // on row 1: captions at columns 0, 2 and 4, values at 1, 3 and 5.
    const std::pair<const char *, const char *> results[] = {
        {"t检验值", "txtTV"}, {"t检验显著性水平", "txtTP"}, {"df值", "txtDF"}};
    QLabel *fields[3];
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(QString::fromUtf8(results[i].first), m_panel);
        fields[i] = ValueField(m_panel, results[i].second);
        grid->addWidget(label, 1, i * 2);
        grid->addWidget(fields[i], 1, i * 2 + 1);
        // Captions and fields both go into m_resultLabels, so ShowResults can show or hide all six
        // at once.
        m_resultLabels << label << fields[i];
    }
    m_tValue = fields[0];
    m_tLevel = fields[1];
    m_df = fields[2];
    grid->setColumnStretch(6, 1);
    // Row 2 takes extra height so row 0 and row 1 stay compact at the top of the panel.
    grid->setRowStretch(2, 1);   // the fields keep their height when the panel is taller

    // The view starts in the input state: level chooser shown, result fields hidden and empty.
    ShowResults(false);
}

// With false, the values are cleared first, so an earlier result cannot reappear next time. The
// level chooser is always shown exactly when the results are hidden.
void TfrmTestSample::ShowResults(bool results)
{
    if (!results)
        for (QLabel *field : {m_tValue, m_tLevel, m_df})
            field->clear();
    for (QLabel *label : m_resultLabels)
        label->setVisible(results);
    m_levelLabel->setVisible(!results);
    m_level->setVisible(!results);
}

void TfrmTestSample::ac_EditExecute()
{
    // The sheet is made writable before editing because a successful check left it read-only.
    m_sheet.SetReadOnly(false);
    m_sheet.SetTitle("测验分数的校验");
    EditSheetInEditor();
    // Only a sheet with at least one row and one column shows the grid and opens the panel. An
    // empty sheet leaves the view as it was.
    if (m_sheet.ColCount() > 0 && m_sheet.RowCount() > 0) {
        m_grid->setVisible(true);
        m_acCompute->setEnabled(true);
        m_acClear->setEnabled(true);
        m_sheet.SetColWidth(-1, kTitleColWidth);
        Refresh();
        OpenPanel(true);
        ShowResults(false);
    }
}

// Returns to the empty, collapsed state. The sheet is writable again and the title column is back
// to kTitleColWidth after Clear.
void TfrmTestSample::ac_ClearExecute()
{
    OpenPanel(false);
    m_acCompute->setEnabled(false);
    m_acClear->setEnabled(false);
    m_grid->setVisible(false);
    m_sheet.Clear();
    m_sheet.SetReadOnly(false);
    m_sheet.SetColWidth(-1, kTitleColWidth);
    Refresh();
    ShowResults(false);
}

// Same pattern as the generator's check, but a failure is reported with an information prompt, not
// a warning.
bool TfrmTestSample::ValidateData()
{
    QString message;
    const bool passed = ValidateSampleData(m_sheet, message);
    m_model->Reset();
    if (!passed)
        m_prompt.Information(message);
    return passed;
}

void TfrmTestSample::ac_ComputeExecute()
{
    SetBusy(true);
    if (ValidateData()) {
        m_grid->setVisible(true);
        m_sheet.SetReadOnly(true);
        m_acCompute->setEnabled(false);
        // Any value in the title column (index -1) is cleared before the check. RunTwoSampleCheck
        // therefore gets a sheet whose title column is empty.
        for (int r = 0; r < m_sheet.RowCount(); ++r)
            if (m_sheet.Cell(-1, r).HasValue())
                m_sheet.ClearCell(-1, r);
        Refresh();
        // Maps the chooser back to alpha: index 0 gives 0.01, any other index gives 0.05.
        const double alpha = m_level->currentIndex() == 0 ? 0.01 : 0.05;
        const TTwoSampleOutcome outcome = RunTwoSampleCheck(m_sheet, alpha);
        // When the check reports it is not done, only its message is shown. The sheet stays
        // read-only and Compute stays off even in that case.
        if (outcome.Done) {
            m_tValue->setText(outcome.TValue);
            m_df->setText(outcome.DF);
            m_tLevel->setText(outcome.P);
            ShowResults(true);
        } else {
            m_prompt.Information(outcome.Message);
        }
    }
    SetBusy(false);
}

} // namespace fw
