#pragma once
// The view "单元测试分析报告": the test points on the tab "考点" and one subject of one class entry on
// the tab "统计" go into the unit test analysis report; the reflection report as in every report view.

#include "reports/ui/report_view.h"
#include "statistics/exam.h"

#include <memory>

namespace fw {

class TSubjectStatsPage;

// The name of the exam "数据获取" took over; empty at start and after "数据清除".
extern QString UnitReportExamName;

class TfrmReport : public TReportView {
    Q_OBJECT
public:
    explicit TfrmReport(TReportHost host, QWidget *parent = nullptr);

    TSubjectStatsPage *StatsPage() const { return FStats; }
    QString ExamName() const { return UnitReportExamName; }
    // Before the main window shows the view: without an exam of a non-blank name, the tab "考点".
    void BeforeShow();

    void ac_EditExecute() override;
    void ac_ClearExecute() override;
    void ac_ComputeExecute() override;

    // The score-section chart of the page as it shows (bars or pie), at its size on the screen;
    // 400 x 280 before it has been laid out or when it is smaller. Empty without a chosen subject.
    TReportPicture SectionPicture() const;
    // What "单元报告" writes now, from the exam the page shows.
    TUnitReportInput ReportInput() const;
    // The current exam, when it is an edited copy of the one the page shows, takes its place there.
    void FollowCurrentExam();

private:
    TSubjectStatsPage *FStats = nullptr;
};

} // namespace fw
