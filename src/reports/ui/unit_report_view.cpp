/*
 * TfrmReport joins a statistics page and a test-point picker in one view. It hands the picker to
 * the page, so the subject chosen on the page can move the picker's subject. "数据获取" fills both
 * from the current exam, and only for an exam with a non-blank name. "数据清除" blanks them again. The
 * compute action gathers the picker's three lists and the page's exam, entry and subject into a
 * TUnitReportInput, which WriteUnitReport writes. UnitReportExamName is set only for a named exam
 * and cleared on clear.
 */
#include "reports/ui/unit_report_view.h"

#include "reports/ui/subject_stats_page.h"
#include "statistics/general_stats_summary.h"
#include "statistics/item_sheet.h"
#include "statistics/ui/section_chart.h"

#include <QDate>
#include <QTabWidget>

namespace fw {

QString UnitReportExamName;

namespace {

// Null, or a name that trims to nothing: for example "  " gives false.
bool NamedExam(const std::shared_ptr<const TExam> &exam)
{
    return exam && !exam->Name.trimmed().isEmpty();
}

} // namespace

TfrmReport::TfrmReport(TReportHost host, QWidget *parent)
    : TReportView(QStringLiteral("单元测试分析报告"), QStringLiteral("单元报告"), TPickerKind::Unit, std::move(host),
                  parent)
{
    FStats = new TSubjectStatsPage;
    FStats->setObjectName(QStringLiteral("tsStats"));
    // Set before the tabs exist, so the page can move the picker's subject whenever it fills.
    FStats->SetPicker(FPicker);
    pcReport->addTab(FStats, QStringLiteral("统计"));
    pcReport->addTab(FPicker, QStringLiteral("考点"));
    FormCreate();
}

void TfrmReport::BeforeShow()
{
    if (!NamedExam(CurrentExam()))
        pcReport->setCurrentWidget(FPicker);
}

void TfrmReport::ac_EditExecute()
{
    const std::shared_ptr<const TExam> exam = CurrentExam();
    const bool named = NamedExam(exam);
    // The tab is made visible before it becomes current. For an unnamed exam the picker becomes
    // current before the statistics tab is hidden, so the hidden tab is never the current one.
    if (named) {
        pcReport->setTabVisible(pcReport->indexOf(FStats), true);
        pcReport->setCurrentWidget(FStats);
    } else {
        pcReport->setCurrentWidget(FPicker);
        pcReport->setTabVisible(pcReport->indexOf(FStats), false);
    }
    // Runs in both cases, so the picker has its grades, subjects and tests even without an exam.
    FPicker->FillLists();
    if (named) {
        CaptionWithExam(exam->Name);
        UnitReportExamName = exam->Name;
        // Preselect runs before Fill, so the subject the page chooses is the last one applied to
        // the picker.
        FPicker->Preselect(exam.get());
        // Choosing the page's first subject also moves the picker's subject.
        FStats->Fill(exam);
    }
    SetFilled(true);
}

void TfrmReport::ac_ClearExecute()
{
    CaptionCleared();
    SetFilled(false);
    // A hidden statistics tab is not made current, and the picker stays shown.
    if (pcReport->isTabVisible(pcReport->indexOf(FStats)))
        pcReport->setCurrentWidget(FStats);
    FPicker->ClearAll();
    FPicker->Tabs()->setCurrentIndex(0);
    FStats->Clear();
    UnitReportExamName.clear();
}

void TfrmReport::FollowCurrentExam()
{
    FStats->FollowEdit(CurrentExam());
}

// Built from the exam the page holds, not from CurrentExam(). An exam with no chosen entry or
// subject, or a subject index past the entry's subjects, gives an empty picture.
TReportPicture TfrmReport::SectionPicture() const
{
    const std::shared_ptr<const TExam> &exam = FStats->Exam();
    if (!exam || FStats->Entry() < 0 || FStats->Subject() < 0)
        return {};
    const TGeneralStats &stats = exam->Classes[std::size_t(FStats->Entry())].Stats;
    if (FStats->Subject() >= int(stats.Subjects.size()))
        return {};
    const std::vector<TSectionBar> bars = SectionBars(exam->Settings, stats.Subjects[std::size_t(FStats->Subject())]);
    return ReportPicture(
        SectionChartPicture(bars, FStats->ChartIsPie(), kReportSectionPictureSize, TLegendText::LabelAndShare));
}

TUnitReportInput TfrmReport::ReportInput() const
{
    TUnitReportInput input;
    input.TemplatePath = TemplatePath(QStringLiteral("UnitTestReport.docx"));
    input.KnowledgePoints = PointList(TPointKind::Knowledge);
    input.Skills = PointList(TPointKind::Skill);
    input.Methods = PointList(TPointKind::Method);
    const TExam *exam = FStats->Exam().get();
    // Without this part, Exam stays null and Entry and Subject stay -1, so the writer blanks every
    // exam placeholder.
    if (exam && exam->ClassCount >= 1 && FStats->Entry() >= 0 && FStats->Subject() >= 0) {
        input.Exam = exam;
        input.Entry = FStats->Entry();
        input.Subject = FStats->Subject();
        input.SectionPicture = SectionPicture();
    }
    input.Today = QDate::currentDate();
    return input;
}

void TfrmReport::ac_ComputeExecute()
{
    // An edited copy replaces the page's exam first. ReportInput is called inside the run, so it
    // reads the page after that replacement.
    FollowCurrentExam();
    RunReport([this](IProgress &progress, QString *error) {
        return WriteWithItems(ReportInput(), WriteUnitReport, progress, error);
    });
}

} // namespace fw
