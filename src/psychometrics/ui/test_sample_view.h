#pragma once
// The view "测验分数的校验": two samples of scores in a sheet and the t test between them.

#include "psychometrics/ui/view_kit.h"

#include <QList>

class QComboBox;
class QLabel;

namespace fw {

class TfrmTestSample : public TPanelSheetView {
    Q_OBJECT
public:
    explicit TfrmTestSample(IPrompt &prompt, QWidget *parent = nullptr);

    void ac_EditExecute();
    void ac_ComputeExecute();
    void ac_ClearExecute();
    bool ValidateData();

private:
    void ShowResults(bool results);

    QAction *m_acCompute;
    QAction *m_acEdit;
    QAction *m_acClear;
    QLabel *m_levelLabel;
    QComboBox *m_level;
    QList<QLabel *> m_resultLabels;
    QLabel *m_tValue;
    QLabel *m_tLevel;
    QLabel *m_df;
};

} // namespace fw
