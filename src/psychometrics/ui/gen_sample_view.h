#pragma once
// The view "测验样本生成器": an item template, the settings of a run, and the simulated sample.

#include "foundation/random.h"
#include "psychometrics/sample_generator.h"
#include "psychometrics/ui/view_kit.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace fw {

class TfrmGenSample : public TPanelSheetView {
    Q_OBJECT
public:
    explicit TfrmGenSample(IPrompt &prompt, QWidget *parent = nullptr);

    const TSampleData &SampleSettings() const { return m_settings; }

    void ac_SampleExecute();
    void ac_EditExecute();
    void ac_ComputeExecute();
    void ac_ClearExecute();
    bool ValidateTemplate();
    void ResetDefaults();

private:
    void SetGridEditable(bool editable);

    TSampleData m_settings;
    TSystemRandom m_random;   // seeded once; every run draws on

    QAction *m_acCompute;
    QAction *m_acEdit;
    QAction *m_acSample;
    QAction *m_acClear;
    QLineEdit *m_count;
    QLineEdit *m_prefix;
    std::array<QSlider *, 4> m_sliders{};
    std::array<QLabel *, 4> m_levels{};
    QRadioButton *m_builtIn;
    QCheckBox *m_sorted;
};

} // namespace fw
