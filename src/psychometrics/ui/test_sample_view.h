#pragma once
// The view "测验分数的校验": two samples of scores in a sheet and the t test between them.

#include "foundation/prompt.h"
#include "sheet/sheet.h"

#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QSplitter;
class QTableView;
class QToolBar;

namespace fw {

class TSheetModel;

class TfrmTestSample : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTestSample(IPrompt &prompt, QWidget *parent = nullptr);

    using TSheetEditor = std::function<void(TSheet &sheet)>;
    void SetSheetEditor(TSheetEditor editor) { m_editor = std::move(editor); }

    TSheet &Sheet() { return m_sheet; }
    QTableView *Grid() const { return m_grid; }
    QWidget *ResultPanel() const { return m_panel; }
    QAction *Action(const QString &objectName) const;

    void ac_EditExecute();
    void ac_ComputeExecute();
    void ac_ClearExecute();
    bool ValidateData();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void OpenPanel(bool open);
    void ShowResults(bool results);
    void SetBusy(bool busy);
    void Refresh();

    IPrompt &m_prompt;
    TSheet m_sheet;
    TSheetModel *m_model = nullptr;
    int m_panelHeight = 0;

    QToolBar *m_toolBar;
    QAction *m_acCompute;
    QAction *m_acEdit;
    QAction *m_acClear;
    QSplitter *m_splitter;
    QTableView *m_grid;
    QWidget *m_panel;
    QLabel *m_levelLabel;
    QComboBox *m_level;
    QList<QLabel *> m_resultLabels;
    QLabel *m_tValue;
    QLabel *m_tLevel;
    QLabel *m_df;
    TSheetEditor m_editor;
};

} // namespace fw
