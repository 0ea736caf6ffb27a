#pragma once
// The item-analysis view "信度·难度·区分度": the item-score sheet, its result sheet with the colours
// of difficulty and discrimination, and the rating tables of reliability, difficulty and
// discrimination.

#include "foundation/prompt.h"
#include "sheet/sheet.h"
#include "sheet/ui/sheet_model.h"

#include <QWidget>

#include <functional>

class QAbstractItemDelegate;
class QAction;
class QTabBar;
class QTableView;
class QTableWidget;
class QToolBar;

namespace fw {

class TfrmBackground;
class TfrmBaseChart;

class TfrmBaseStats : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBaseStats(IPrompt &prompt, QWidget *parent = nullptr);
    ~TfrmBaseStats() override;

    // How a sheet is edited: the table editor over the main window unless a test sets another.
    using TSheetEditor = std::function<void(TSheet &sheet)>;
    void SetSheetEditor(TSheetEditor editor) { m_editor = std::move(editor); }
    // How the curve window is run: modally unless a test sets another.
    using TCurveRunner = std::function<void(TfrmBaseChart &window)>;
    void SetCurveRunner(TCurveRunner runner) { m_curveRunner = std::move(runner); }

    TSheet &Sheet() { return m_sheet; }
    const TSheet &Sheet1() const { return m_sheet1; }
    QTableView *Grid() const { return m_grid; }
    QTableWidget *ResultGrid() const { return m_resultGrid; }
    QTabBar *DataTabs() const { return m_dataTabs; }
    QTabBar *RatingTabs() const { return m_ratingTabs; }
    QWidget *ResultPanel() const { return m_resultPanel; }
    QAction *Action(const QString &objectName) const;
    // The sheet the grid shows.
    const TSheet *ShownSheet() const;

    // Ends any cell editing and enables or disables the grid and the tool bar.
    void EnableEditing(bool enabled);

    void Compute();
    void Edit();
    void Clear();
    void ShowCurves();

    TfrmBackground *Background() const { return m_background; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowSheet(TSheet *sheet);
    // The grid shows once the tabs do or the shown sheet has cells; until then the background.
    void ShowGridArea();
    void DataTabChanged(int index);
    void ShowRatings(int index);
    // The value cell of the reliability tab, coloured by the last result.
    void ShowReliability(const QString &text);
    void SetGridEditable(bool editable);
    void EditInEditor(TSheet &sheet);

    IPrompt &m_prompt;
    TSheet m_sheet;
    TSheet m_sheet1;
    TSheet *m_shown = nullptr;
    TSheetModel *m_model = nullptr;
    bool m_gridEditable = false;
    int m_panelHeight = 160;

    TfrmBackground *m_background;
    QToolBar *m_toolBar;
    QAction *m_acCompute;
    QAction *m_acEdit;
    QAction *m_acCurve;
    QAction *m_acClear;
    QTableView *m_grid;
    QTabBar *m_dataTabs;
    QWidget *m_resultPanel;
    QTableWidget *m_resultGrid;
    QTabBar *m_ratingTabs;

    TSheetEditor m_editor;
    TCurveRunner m_curveRunner;
};

} // namespace fw
