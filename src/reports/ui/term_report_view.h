#pragma once
// The view "学期测试分析报告": the knowledge points on the tab "考点", the whole grade's statistics of
// the picker's subject and the item analysis go into the term test analysis report; the reflection
// report as in every report view.

#include "reports/term_report.h"
#include "reports/ui/report_view.h"

namespace fw {

// The name of the exam "数据获取" took over; empty at start and after "数据清除".
extern QString TermReportExamName;

class TfrmTermTestReport : public TReportView {
    Q_OBJECT
public:
    explicit TfrmTermTestReport(TReportHost host, QWidget *parent = nullptr);

    QString ExamName() const { return TermReportExamName; }

    void ac_EditExecute() override;
    void ac_ClearExecute() override;
    void ac_ComputeExecute() override;

    // What "学期报告" writes now (without the curves).
    TTermReportInput ReportInput() const;
};

} // namespace fw
