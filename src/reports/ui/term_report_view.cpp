/*
 * The term test report view, whose only page is the test-point picker on the tab 考点. 数据获取 fills
 * the picker's lists and preselects them from the current exam. For a named exam it also takes
 * over the caption and records the name in TermReportExamName, and 数据清除 undoes all of that. 学期报告
 * gathers ReportInput inside RunReport and writes it through WriteWithItems together with the item
 * result and the curves.
 */
#include "reports/ui/term_report_view.h"

#include "statistics/general_stats_summary.h"
#include "statistics/item_sheet.h"
#include "statistics/ui/section_chart.h"

#include <QDate>
#include <QTabWidget>

namespace fw {

QString TermReportExamName;

TfrmTermTestReport::TfrmTermTestReport(TReportHost host, QWidget *parent)
    : TReportView(QStringLiteral("学期测试分析报告"), QStringLiteral("学期报告"), TPickerKind::Term, std::move(host),
                  parent)
{
    pcReport->addTab(FPicker, QStringLiteral("考点"));
    FormCreate();
}

void TfrmTermTestReport::ac_EditExecute()
{
    const std::shared_ptr<const TExam> exam = CurrentExam();
    FPicker->FillLists();
    FPicker->Preselect(exam.get());
    if (exam && !exam->Name.trimmed().isEmpty()) {
        CaptionWithExam(exam->Name);
        TermReportExamName = exam->Name;
    }
    SetFilled(true);
}

void TfrmTermTestReport::ac_ClearExecute()
{
    CaptionCleared();
    SetFilled(false);
    FPicker->ClearAll();
    TermReportExamName.clear();
}

TTermReportInput TfrmTermTestReport::ReportInput() const
{
    TTermReportInput input;
    input.TemplatePath = TemplatePath(QStringLiteral("TermTestReport.docx"));
    input.KnowledgePoints = PointList(TPointKind::Knowledge);
    const std::shared_ptr<const TExam> exam = CurrentExam();
    // An exam with no classes is left out of the input.
    if (exam && exam->ClassCount >= 1)
        input.Exam = exam.get();
    input.SubjectText = FPicker->SubjectText();
    // A non-negative index from TermReportSubject picks that subject of the grade entry (class 0)
    // and adds its bar chart at the fixed report size.
    if (const int subject = TermReportSubject(input.Exam, input.SubjectText); subject >= 0) {
        const TSubject &grade = input.Exam->Classes[0].Stats.Subjects[std::size_t(subject)];
        input.SectionPicture = ReportPicture(SectionChartPicture(SectionBars(exam->Settings, grade), false,
                                                                 kReportSectionPictureSize, TLegendText::LabelAndShare));
    }
    input.Today = QDate::currentDate();
    return input;
}

void TfrmTermTestReport::ac_ComputeExecute()
{
    RunReport([this](IProgress &progress, QString *error) {
        // The exam current now, held for the run.
        const std::shared_ptr<const TExam> exam = CurrentExam();
        return WriteWithItems(ReportInput(), WriteTermReport, progress, error);
    });
}

} // namespace fw
