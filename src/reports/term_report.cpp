#include "reports/term_report.h"

namespace fw {

int TermReportSubject(const TExam *exam, const QString &subjectText)
{
    if (!exam || exam->ClassCount < 1)
        return -1;
    for (int i = 0; i < int(exam->Subjects.size()); ++i)
        if (exam->Subjects[i].Name == subjectText)
            return i;
    return -1;
}

int TermReportSteps(const TTermReportInput &)
{
    return 1;
}

bool WriteTermReport(TWordExport &word, const TTermReportInput &, IProgress &progress, QString *error)
{
    // Placeholder until the report is written.
    progress.Start(QStringLiteral("正在生成学期报告..."), 1);
    word.CloseWord(true, false);
    progress.Finish();
    if (error)
        *error = QStringLiteral("学期报告尚未完成");
    return false;
}

} // namespace fw
