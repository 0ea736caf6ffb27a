/*
 * Runs the test-sample generator view on top of TPanelSheetView. A template sheet sits in the
 * grid, and below it a settings panel holds the examinee count, an ID prefix, four difficulty
 * sliders and a sort option. A template arrives in one of two ways: the built-in template action,
 * or the sheet editor, which counts only when the template's shape passes a check. Either way the
 * grid shows and generation and clearing are enabled. Generating reads the panel into a
 * TSampleInput and checks it with the sheet through fw::ValidateTemplate, which fills m_settings.
 * The generated sample is then written over the same sheet and the grid is locked.
 */
#include "psychometrics/ui/gen_sample_view.h"

#include "foundation/number_format.h"
#include "sheet/ui/sheet_look.h"
#include "sheet/ui/sheet_model.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTableView>

namespace fw {

namespace {

// Height the settings panel gets each time OpenPanel opens it. The base class passes it on to
// OpenViewPanel as the splitter's lower size.
constexpr int kDesignedPanelHeight = 150;

} // namespace

// The base class gets a default sheet column width of 31 and this panel height. Compute and Clear
// start disabled because there is no template yet.
TfrmGenSample::TfrmGenSample(IPrompt &prompt, QWidget *parent)
    : TPanelSheetView("frmGenSample", "测验样本生成器", prompt, "测验样本", 31, kDesignedPanelHeight, parent)
{
    m_acCompute = MakeViewAction(this, "ac_Compute", "开始生成", false);
    m_acEdit = MakeViewAction(this, "ac_Edit", "数据编辑");
    m_acSample = MakeViewAction(this, "ac_Sample", "样本模板");
    m_acClear = MakeViewAction(this, "ac_Clear", "清除表格", false);
    connect(m_acCompute, &QAction::triggered, this, &TfrmGenSample::ac_ComputeExecute);
    connect(m_acEdit, &QAction::triggered, this, &TfrmGenSample::ac_EditExecute);
    connect(m_acSample, &QAction::triggered, this, &TfrmGenSample::ac_SampleExecute);
    connect(m_acClear, &QAction::triggered, this, &TfrmGenSample::ac_ClearExecute);
    // The buttons appear in the order given: Compute, Edit, Sample, Clear. Their object names do
    // not follow that order: the Sample button is B4 and Clear is B3.
    AddToolBar({{m_acCompute, "B1"}, {m_acEdit, "B2"}, {m_acSample, "B4"}, {m_acClear, "B3"}});

    auto *grid = new QGridLayout(m_panel);
    grid->addWidget(new QLabel("人数", m_panel), 0, 0);
    m_count = new QLineEdit(m_panel);
    m_count->setObjectName("txtCount");
    // Only whole numbers from 0 to 999999999 can be typed. The field can still be empty, and it
    // reaches the check as text, not as a number.
    m_count->setValidator(new QIntValidator(0, 999999999, m_count));
    m_count->setMaximumWidth(90);
    grid->addWidget(m_count, 0, 1);
    grid->addWidget(new QLabel("考号前缀", m_panel), 1, 0);
    m_prefix = new QLineEdit(m_panel);
    m_prefix->setObjectName("txtStuID");
    m_prefix->setMaximumWidth(90);
    grid->addWidget(m_prefix, 1, 1);
    const char *captions[] = {"试题总难度", "单选题难度", "多选题难度", "主观题难度"};
    for (int k = 0; k < 4; ++k) {
        // Four groups are laid out in two rows of two. k picks row k % 2 and a first column of 2
        // or 5, and each group takes three cells: caption, slider, value label. For k = 3 that is
        // row 1, caption at column 5, slider at 6 and value at 7.
        const int row = k % 2, col = 2 + (k / 2) * 3;
        grid->addWidget(new QLabel(QString::fromUtf8(captions[k]), m_panel), row, col);
        auto *slider = new QSlider(Qt::Horizontal, m_panel);
        slider->setObjectName(QStringLiteral("tbTopic%1").arg(k));
        slider->setRange(0, 100);
        slider->setMinimumWidth(140);
        auto *level = new QLabel(m_panel);
        level->setObjectName(QStringLiteral("lblTopic%1").arg(k));
        level->setFrameShape(QFrame::Box);
        level->setAlignment(Qt::AlignCenter);
        level->setMinimumWidth(44);
        // A slider runs 0 to 100 and its label shows value / 100 with at most two decimals. For
        // example, 70 shows as 0.7.
        connect(slider, &QSlider::valueChanged, level,
                [level](int value) { level->setText(FormatFloat("0.##", value / 100.0)); });
        grid->addWidget(slider, row, col + 1);
        grid->addWidget(level, row, col + 2);
        m_sliders[std::size_t(k)] = slider;
        m_levels[std::size_t(k)] = level;
    }
    // The button is disabled and set only by code, so it acts as an indicator of the built-in
    // template. Auto-exclusive is turned off because Qt ignores setChecked(false) on a checked
    // auto-exclusive button, and the clear and edit actions need to uncheck it.
    m_builtIn = new QRadioButton("150分25题模板", m_panel);
    m_builtIn->setObjectName("chkSample1");
    m_builtIn->setEnabled(false);
    m_builtIn->setAutoExclusive(false);
    grid->addWidget(m_builtIn, 2, 0, 1, 2);
    m_sorted = new QCheckBox("按总分排序", m_panel);
    m_sorted->setObjectName("chkSorted");
    m_sorted->setChecked(true);
    grid->addWidget(m_sorted, 2, 2, 1, 2);
    // The column after the last group takes any extra width, so the groups stay packed to the
    // left.
    grid->setColumnStretch(8, 1);

    // The grid is read-only until a template is loaded or edited.
    SetGridEditable(false);
    ResetDefaults();
}

// Puts the panel back to a blank prefix, 500 examinees and every slider at 70. The slider signal
// also refreshes each value label.
void TfrmGenSample::ResetDefaults()
{
    m_prefix->clear();
    m_count->setText("500");
    for (QSlider *slider : m_sliders) {
        slider->setValue(70);
        // The label follows every change, also one to the value it had.
        emit slider->valueChanged(70);
    }
}

// Keeps the sheet's read-only flag and the grid's edit triggers in step, so both switch together.
void TfrmGenSample::SetGridEditable(bool editable)
{
    m_sheet.SetReadOnly(!editable);
    m_grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
}

// The built-in template goes into the sheet before Refresh, so the grid shows it. The defaults are
// reset after that, so a template load always starts from 500 examinees, sliders at 70 and sorting
// on.
void TfrmGenSample::ac_SampleExecute()
{
    OpenPanel(true);
    SetGridEditable(true);
    m_grid->setVisible(true);
    m_acCompute->setEnabled(true);
    m_acClear->setEnabled(true);
    LoadBuiltInTemplate(m_sheet);
    m_builtIn->setChecked(true);
    Refresh();
    ResetDefaults();
    m_sorted->setChecked(true);
}

void TfrmGenSample::ac_EditExecute()
{
    // Ends any cell edit still open in the grid and re-enables the grid and tool bar before the
    // editor opens.
    SetBusy(false);
    SetGridEditable(true);
    m_sheet.SetTitle("测验样本");
    // The built-in indicator is cleared because the sheet now comes from the editor. If the shape
    // check below fails, the grid, the actions and the panel keep the state they had before.
    m_builtIn->setChecked(false);
    EditSheetInEditor();
    // Only a template of digits, three rows and more than one column opens the settings.
    if (!TemplateCellsAreDigits(m_sheet) || m_sheet.ColCount() < 2 || m_sheet.RowCount() != 3)
        return;
    m_grid->setVisible(true);
    m_acCompute->setEnabled(true);
    m_acClear->setEnabled(true);
    OpenPanel(true);
}

// Returns the view to its starting state: panel collapsed, grid hidden, actions off, empty sheet
// and default settings.
void TfrmGenSample::ac_ClearExecute()
{
    OpenPanel(false);
    m_builtIn->setChecked(false);
    m_acCompute->setEnabled(false);
    m_acClear->setEnabled(false);
    m_grid->setVisible(false);
    m_sheet.Clear();
    // Clearing the sheet drops the width of the title column (index -1), so it is set back to
    // kTitleColWidth, as in the base constructor.
    m_sheet.SetColWidth(-1, kTitleColWidth);
    Refresh();
    ResetDefaults();
}

// Gathers the panel values into a TSampleInput and checks them with the sheet. On success
// m_settings holds the settings of the run.
bool TfrmGenSample::ValidateTemplate()
{
    TSampleInput input;
    input.CountText = m_count->text();
    input.Prefix = m_prefix->text();
    for (int k = 0; k < 4; ++k)
        input.Positions[std::size_t(k)] = m_sliders[std::size_t(k)]->value();
    input.Sorted = m_sorted->isChecked();
    QString message;
    const bool passed = fw::ValidateTemplate(m_sheet, input, m_settings, message);
    // The model is reset whether the check passes or not, so the grid is redrawn from the sheet
    // after the check. A warning appears only on failure.
    m_model->Reset();
    if (!passed)
        m_prompt.Warning(message);
    return passed;
}

void TfrmGenSample::ac_ComputeExecute()
{
    // The busy state wraps the whole run, and the trailing SetBusy(false) runs on both success and
    // failure.
    SetBusy(true);
    if (ValidateTemplate()) {
        m_grid->setVisible(true);
        SetGridEditable(false);
        // Compute stays off after a run, because the sheet now holds the sample and not a
        // template. Only Sample, or an Edit that passes the shape check, turns it back on.
        m_acCompute->setEnabled(false);
        // m_settings was just filled by the check. m_random is not reseeded, so each run continues
        // the same random stream. The sample overwrites the template in m_sheet.
        WriteSampleSheet(m_sheet, m_settings, GenerateSample(m_settings, m_random));
        // Headings such as 19~10 and long labels need more than the template's narrow columns.
        WidenColumnsToText(m_sheet, m_grid->horizontalHeader()->font());
        Refresh();
        OpenPanel(false);
    }
    SetBusy(false);
}

} // namespace fw
