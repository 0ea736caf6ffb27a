#pragma once
// The tab "统计" of the unit report view: one subject of one class entry of the exam, as the sheet
// "单科报表", the stem-and-leaf sheet "茎叶图" and the score-section chart.

#include "sheet/sheet.h"
#include "statistics/exam.h"

#include <QWidget>

#include <memory>

class QChart;
class QComboBox;
class QLabel;
class QSplitter;
class QTableView;

namespace fw {

class TScoreChartView;
class TTestPointPicker;

class TSubjectStatsPage : public QWidget {
    Q_OBJECT
public:
    explicit TSubjectStatsPage(QWidget *parent = nullptr);
    ~TSubjectStatsPage() override;

    // The picker whose subject follows this page's subject (may be null).
    void SetPicker(TTestPointPicker *picker) { FPicker = picker; }
    // Fills the selectors from the exam and shows their first entries.
    void Fill(std::shared_ptr<const TExam> exam);
    // Empties the sheets, the chart, the selectors and the label.
    void Clear();
    // The exam shown; null before Fill and after Clear.
    const std::shared_ptr<const TExam> &Exam() const { return FExam; }
    // An edited copy of the shown exam (the same ID) takes its place, the chosen entry, subject and
    // chart form kept; anything else is refused (false).
    bool FollowEdit(std::shared_ptr<const TExam> exam);

    void ShowSubjectSheet();
    void selStatsClassChange();
    void selStatsSubjectChange();
    void ChartScoreStatsDblClick();
    void Splitter3Moved();

    const TSheet &SheetSubject() const { return FSheetSubject; }
    const TSheet &SheetStemLeaf() const { return FSheetStemLeaf; }
    bool ChartIsPie() const { return FPie; }
    QChart *Chart() const;
    // The entry and subject shown (-1: none).
    int Entry() const;
    int Subject() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int LeafWidth() const;
    void FitLeafColumn();
    void BuildChart();

    std::shared_ptr<const TExam> FExam;
    TTestPointPicker *FPicker = nullptr;
    TSheet FSheetSubject, FSheetStemLeaf;
    bool FPie = false;
    QTableView *GridSubject = nullptr;
    QTableView *GridStemLeaf = nullptr;
    QWidget *pnlStatsRight = nullptr;
    QSplitter *Splitter3 = nullptr;
    QSplitter *Splitter4 = nullptr;
    TScoreChartView *ChartScoreStats = nullptr;
    QComboBox *selStatsClass = nullptr;
    QComboBox *selStatsSubject = nullptr;
    QLabel *lblExamName = nullptr;
};

} // namespace fw
