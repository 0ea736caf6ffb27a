#pragma once
// The view "测验样本生成器": an item template, the settings of a run, and the simulated sample.

#include "foundation/prompt.h"
#include "foundation/random.h"
#include "psychometrics/sample_generator.h"
#include "sheet/sheet.h"

#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QSplitter;
class QTableView;
class QToolBar;

namespace fw {

class TSheetModel;

class TfrmGenSample : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGenSample(IPrompt &prompt, QWidget *parent = nullptr);

    using TSheetEditor = std::function<void(TSheet &sheet)>;
    void SetSheetEditor(TSheetEditor editor) { m_editor = std::move(editor); }

    TSheet &Sheet() { return m_sheet; }
    QTableView *Grid() const { return m_grid; }
    QWidget *ResultPanel() const { return m_panel; }
    QAction *Action(const QString &objectName) const;
    const TSampleData &SampleSettings() const { return m_settings; }

    void ac_SampleExecute();
    void ac_EditExecute();
    void ac_ComputeExecute();
    void ac_ClearExecute();
    bool ValidateTemplate();
    void ResetDefaults();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void OpenPanel(bool open);
    void SetBusy(bool busy);
    void Refresh();
    void SetGridEditable(bool editable);

    IPrompt &m_prompt;
    TSheet m_sheet;
    TSampleData m_settings;
    TSystemRandom m_random;   // seeded once; every run draws on
    TSheetModel *m_model = nullptr;
    int m_panelHeight = 0;

    QToolBar *m_toolBar;
    QAction *m_acCompute;
    QAction *m_acEdit;
    QAction *m_acSample;
    QAction *m_acClear;
    QSplitter *m_splitter;
    QTableView *m_grid;
    QWidget *m_panel;
    QLineEdit *m_count;
    QLineEdit *m_prefix;
    std::array<QSlider *, 4> m_sliders{};
    std::array<QLabel *, 4> m_levels{};
    QRadioButton *m_builtIn;
    QCheckBox *m_sorted;
    TSheetEditor m_editor;
};

} // namespace fw
