#include "reports/term_report.h"

#include "foundation/number_format.h"
#include "reports/word_report_parts.h"

namespace fw {

namespace {

const std::vector<float> kTermItemWidths = {33, 67, 65, 65, 65, 65, 65};

// Table 1: the knowledge points from row 3; table 4: the classes from row 3; table 6: the items
// from row 2. The layout keeps the inserted section table nested, so only the item table (always
// inserted, as table 5) comes before table 6.
constexpr int kPointTable = 1, kClassTable = 4, kItemTable = 6;

} // namespace

int TermReportSubject(const TExam *exam, const QString &subjectText)
{
    if (!exam || exam->ClassCount < 1)
        return -1;
    for (int i = 0; i < int(exam->Subjects.size()); ++i)
        if (exam->Subjects[i].Name == subjectText)
            return i;
    return -1;
}

void BlankExamPlaceholders(TWordExport &word, IProgress &progress)
{
    for (const char *p : {"#考试名称#", "#科目#", "#分制#", "#班别#", "#参考人数#", "#实考人数#", "#缺考人数#", "#平均分#",
                          "#最高分#", "#最低分#", "#低分人数#", "#低分率#", "#及格人数#", "#及格率#", "#优秀人数#",
                          "#优秀率#", "#平均差#", "#标准差#", "#方差#", "#偏度#", "#峰度#", "#全距#", "#众数#",
                          "#中位数#", "#差异系数#", "#四分差#", "#难度#", "#各班#", "#分数段表#", "#分数段图#"}) {
        word.ReplaceAll(QString::fromUtf8(p), QString());
        progress.Step();
    }
}

int TermReportSteps(const TTermReportInput &input)
{
    int steps = 2;                                          // reset, open
    steps += std::max(int(input.KnowledgePoints.size()), 1);  // the points (one for an empty list)
    steps += 1;                                             // the subject
    const int subject = TermReportSubject(input.Exam, input.SubjectText);
    if (subject >= 0) {
        const TSubject &g = input.Exam->Classes[0].Stats.Subjects[size_t(subject)];
        // 27 figures, sections + 1, the picture, one per class
        steps += 27 + SectionRows(*input.Exam, g) + 1 + 1 + std::max(input.Exam->ClassCount, 1);
    } else {
        steps += 30;
    }
    if (HasItems(input.Items))
        steps += 5 + input.Items->Sheet1.RowCount();
    else
        steps += 5;
    return steps + 1;   // the write
}

bool WriteTermReport(TWordExport &word, const TTermReportInput &input, IProgress &progress, QString *error)
{
    const auto fill = [&] {
        word.ReplaceFirst(QStringLiteral("#撰写人#"), word.UserName);
        word.ReplaceFirst(QStringLiteral("#撰写时间#"), ReportDate(input.Today));

        // The points from row 3 with the remark column one cell beside them.
        const QStringList &points = input.KnowledgePoints;
        WriteListRows(word, QStringLiteral("#知识点#"), points, kPointTable, 3, 1, progress);
        if (points.isEmpty())
            progress.Step();
        if (points.size() > 1)
            word.MergeCells(kPointTable, 3, 7, int(points.size()) + 2, 7);

        progress.Step();
        const int subject = TermReportSubject(input.Exam, input.SubjectText);
        if (subject < 0) {
            BlankExamPlaceholders(word, progress);
        } else {
            const TExam &exam = *input.Exam;
            const TSubject &g = exam.Classes[0].Stats.Subjects[size_t(subject)];
            for (const auto &[placeholder, value] :
                 ExamPlaceholderValues(exam, 0, subject, QStringLiteral("全年级"), false)) {
                word.ReplaceAll(placeholder, value);
                progress.Step();
            }
            WriteSectionTable(word, exam, g, progress);
            PastePicture(word, QStringLiteral("#分数段图#"), input.SectionPicture);
            progress.Step();

            // One row per class; columns 4, 7 and 10 become one cell over the class rows and the
            // grade's row below them. An exam of one class has no class entry of its own figures.
            word.FindText(QStringLiteral("#各班#"));
            const int classes = std::max(exam.ClassCount, 1);
            const bool one = exam.Classes.size() < 3;
            for (int k = 0; k < classes; ++k) {
                if (k > 0)
                    word.InsertRowsBelow(1);
                const size_t entry = size_t(k + 1) < exam.Classes.size() ? size_t(k + 1) : 0;
                const TSubject &c = one ? g : exam.Classes[entry].Stats.Subjects[size_t(subject)];
                word.SetCellText(kClassTable, k + 3, 1, exam.Classes[entry].Name);
                word.SetCellText(kClassTable, k + 3, 5, FormatFloat(QStringLiteral("0.00"), c.Mean));
                word.SetCellText(kClassTable, k + 3, 6, one ? QStringLiteral("1") : QString::number(c.ClassRank));
                progress.Step();
            }
            if (!one)
                for (const int column : {4, 7, 10})
                    word.MergeCells(kClassTable, 3, column, classes + 3, column);
        }

        WriteItemPart(word, input.Items, kTermItemWidths, false, input.DifficultyCurve, input.DiscriminationCurve,
                      progress);
        if (HasItems(input.Items)) {
            // Four rows per item, its number over them.
            const TSheet &sheet = input.Items->Sheet1;
            word.FindText(QStringLiteral("#各题#"));
            for (int i = 0; i < sheet.RowCount(); ++i) {
                if (i > 0)
                    word.InsertRowsBelow(1);
                word.SetCellText(kItemTable, 4 * i + 2, 1, sheet.DisplayText(0, i));
                word.SetCellText(kItemTable, 4 * i + 2, 2, QStringLiteral("考查要点"));
                word.InsertRowsBelow(1);
                word.SetCellText(kItemTable, 4 * i + 3, 2, QStringLiteral("最优解答"));
                word.InsertRowsBelow(1);
                word.SetCellText(kItemTable, 4 * i + 4, 2, QStringLiteral("典型错误"));
                word.InsertRowsBelow(1);
                word.SetCellText(kItemTable, 4 * i + 5, 2, QStringLiteral("教学启示"));
                word.MergeCells(kItemTable, 4 * i + 2, 1, 4 * i + 5, 1);
                progress.Step();
            }
        } else {
            word.ReplaceAll(QStringLiteral("#各题#"), QString());
            progress.Step();
        }
    };
    return RunWordReport(word, progress, QStringLiteral("正在生成学期报告..."), TermReportSteps(input), input.TemplatePath,
                         fill, error);
}

} // namespace fw
