#pragma once
// The term test analysis report written into its template through TWordExport.

#include "reports/unit_report.h"

namespace fw {

// The first exam subject whose name equals the picker's subject text; -1 when none (or no exam).
int TermReportSubject(const TExam *exam, const QString &subjectText);

// What the term report is made of. The entry is always the whole grade (0).
struct TTermReportInput {
    QString TemplatePath;          // ".../Data/Template/TermTestReport.docx"
    QStringList KnowledgePoints;   // the picker's knowledge-point list
    const TExam *Exam = nullptr;   // null: no exam with a class entry is loaded
    QString SubjectText;           // the picker's subject
    // The grade's section bars of the subject (400 x 280); wanted only when
    // TermReportSubject(Exam, SubjectText) >= 0.
    TReportPicture SectionPicture;
    const TItemAnalysisResult *Items = nullptr;
    TReportPicture DifficultyCurve;       // 555 x 206
    TReportPicture DiscriminationCurve;   // 555 x 206
    QDate Today;
};

// Takes every exam placeholder of the term report away ("#考试名称#" ... "#难度#", "#各班#",
// "#分数段表#", "#分数段图#"), a step after each.
void BlankExamPlaceholders(TWordExport &word, IProgress &progress);

// The number of progress steps WriteTermReport takes for input.
int TermReportSteps(const TTermReportInput &input);

// Fills the term report and writes it (ShowResult); "#撰写人#" is word.UserName. A failure closes
// the document (nothing written) and returns false with the message in error.
bool WriteTermReport(TWordExport &word, const TTermReportInput &input, IProgress &progress, QString *error);

} // namespace fw
