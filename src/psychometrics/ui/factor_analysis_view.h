#pragma once
// The view "测验的效度": the item-score sheet, the factor analysis run with its factor-count
// dialog, and the eight result sheets behind nine tabs.

#include "foundation/prompt.h"
#include "psychometrics/factor_analysis.h"
#include "psychometrics/factor_sheets.h"
#include "psychometrics/ui/view_kit.h"
#include "sheet/sheet.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QAbstractItemDelegate;
class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTabBar;
class QTableView;
class QToolBar;

namespace fw {

class TSheetModel;

// "选择主成分数": the eigenvalues with their rates and the choice of the number of factors.
class TfrmChoiceAcc : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChoiceAcc(QWidget *parent = nullptr);
    void ShowRates(const TFactorAnalysis &engine);
    void cbxLH1Change(int index);
    QString CountText() const;
    const TSheet &AccSheet() const { return m_sheet; }

private:
    TSheet m_sheet;
    TSheetModel *m_model;
    QTableView *m_grid;
    QComboBox *m_list;
    QLabel *m_count;
    QPushButton *m_ok;
};

class TfrmFactorAnalysis : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFactorAnalysis(IPrompt &prompt, QWidget *parent = nullptr);
    ~TfrmFactorAnalysis() override;

    void SetSheetEditor(TSheetEditor editor) { m_editor = std::move(editor); }
    // How the factor-count dialog runs: modally over the main window unless a test sets another.
    using TChoiceRunner = std::function<void(TfrmChoiceAcc &dialog)>;
    void SetChoiceRunner(TChoiceRunner runner) { m_choiceRunner = std::move(runner); }
    // The progress window of a run that lasts (none when not set).
    void SetProgress(IProgress *progress) { m_progress = progress; }

    TSheet &Sheet() { return m_sheet; }
    const TSheet &ResultSheet(int kind) const { return m_results[std::size_t(kind)]; }
    const TSheet *ShownSheet() const { return m_shown; }
    QTabBar *Tabs() const { return m_tabs; }
    QTableView *Grid() const { return m_grid; }
    QAction *Action(const QString &objectName) const;
    TfrmBackground *Background() const { return m_background; }
    const TFactorAnalysis *CurrentFactorAnalysis() const { return m_engine.get(); }

    void ac_ComputeExecute();
    void ac_EditExecute();
    void ac_ClearExecute();
    void tcInfoChange(int index);
    void SetBusy(bool enabled);
    void ClearResultSheets();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    class TDialogChooser;
    void ShowSheet(TSheet *sheet);
    void SetGridEditable(bool editable);
    void RemoveTabs();

    IPrompt &m_prompt;
    TSheet m_sheet;
    std::array<TSheet, fsCount> m_results;
    TSheet *m_shown = nullptr;
    TSheetModel *m_model = nullptr;
    bool m_gridEditable = false;
    TMatrx2 m_scores;   // the scores of the last passed check
    std::unique_ptr<TFactorAnalysis> m_engine;

    TfrmBackground *m_background = nullptr;
    QToolBar *m_toolBar;
    QAction *m_acCompute;
    QAction *m_acEdit;
    QAction *m_acClear;
    QWidget *m_info;
    QTableView *m_grid;
    QTabBar *m_tabs;

    TSheetEditor m_editor;
    TChoiceRunner m_choiceRunner;
    IProgress *m_progress = nullptr;
};

} // namespace fw
