/*
 * Fills two Word templates through TWordExport: the students' reflection report and the unit test
 * analysis report. ItemTable also builds the item table matrix. Each writer hands a fill lambda,
 * the template path and a step total to RunWordReport. The total comes from the matching Steps
 * function, which counts the same Step calls the lambda makes, including the calls hidden in
 * WriteListRows and the section and item helpers. When a placeholder or loop is added to a fill,
 * its Steps count must change with it, or the progress total no longer matches the steps taken.
 */
#include "reports/unit_report.h"

#include "reports/word_report_parts.h"
#include "statistics/subject_page.h"

namespace fw {

int ReflectionReportSteps(const TReflectionInput &input)
{
    // Reset, open, one per knowledge point (one for an empty list), the exam name (and its step when
    // there is one), the items (one per item, one without), the write.
    const int points = std::max(int(input.KnowledgePoints.size()), 1);
    // One step always follows the list, and a second follows when the name is non-empty (the Step
    // calls on the two lines after the list).
    const int exam = input.ExamName.isEmpty() ? 1 : 2;
    const int items = input.ItemNumbers ? std::max(int(input.ItemNumbers->size()), 1) : 1;
    // Example: 3 points, an exam name and 4 items give 2 + 3 + 2 + 1 + 4 + 1 = 13.
    return 2 + points + exam + 1 + items + 1;
}

bool WriteReflectionReport(TWordExport &word, const TReflectionInput &input, IProgress &progress, QString *error)
{
    const auto fill = [&] {
        WriteListRows(word, QStringLiteral("#知识点#"), input.KnowledgePoints, 1, 2, 1, progress);
        // WriteListRows steps once per point, so an empty list adds this step to match the count
        // of one.
        if (input.KnowledgePoints.isEmpty())
            progress.Step();

        progress.Step();
        word.ReplaceAll(QStringLiteral("#考试名称#"), input.ExamName);
        if (!input.ExamName.isEmpty())
            progress.Step();

        progress.Step();
        if (input.ItemNumbers && !input.ItemNumbers->isEmpty()) {
            const QStringList &items = *input.ItemNumbers;
            const int n = int(items.size());
            word.FindText(QStringLiteral("#各题#"));
            // Together with the placeholder row this gives 3n rows. The cell writes assume these
            // rows start at row 3 of table 2.
            if (3 * n - 1 > 0)
                word.InsertRowsBelow(3 * n - 1);
            for (int d = 0; d < n; ++d) {
                // For d = 0: the number goes in row 3, column 1, and prompts go in rows 4 and 5,
                // column 2. Column 1 is merged over rows 3-5, and columns 2-12 in rows 4 and 5.
                word.SetCellText(2, 3 * d + 3, 1, items[d]);
                word.SetCellText(2, 3 * d + 4, 2, QStringLiteral("改正："));
                word.SetCellText(2, 3 * d + 5, 2, QStringLiteral("自编类似试题与解答："));
                word.MergeCells(2, 3 * d + 3, 1, 3 * d + 5, 1);
                word.MergeCells(2, 3 * d + 4, 2, 3 * d + 4, 12);
                word.MergeCells(2, 3 * d + 5, 2, 3 * d + 5, 12);
                progress.Step();
            }
        } else {
            // No item numbers, or an empty list: the placeholder is blanked and one step is taken,
            // matching the one the count gives.
            word.ReplaceAll(QStringLiteral("#各题#"), QString());
            progress.Step();
        }
    };
    return RunWordReport(word, progress, QStringLiteral("正在生成反思报告..."), ReflectionReportSteps(input),
                         input.TemplatePath, fill, error);
}

MatrxS2 ItemTable(const TSheet *resultSheet, bool remarks)
{
    QStringList heading = {QStringLiteral("题号"), QStringLiteral("题型"), QStringLiteral("分值"), QStringLiteral("平均分"),
                           QStringLiteral("标准差"), QStringLiteral("难度"), QStringLiteral("区分度")};
    if (remarks)
        heading << QStringLiteral("简评");
    const size_t columns = size_t(heading.size());
    // The heading row fixes the width: 8 columns with remarks, else 7. Each data row is allocated
    // at that width.
    MatrxS2 table{std::vector<QString>(heading.begin(), heading.end())};
    const int n = resultSheet ? resultSheet->RowCount() : 0;
    // No sheet, or a sheet with no rows: one row of empty cells follows the heading.
    if (n == 0)
        table.emplace_back(columns);
    // Sheet columns 0-5 go under 题号, 分值, 平均分, 标准差, 难度, 区分度.
    static const int kTarget[] = {0, 2, 3, 4, 5, 6};
    for (int r = 0; r < n; ++r) {
        std::vector<QString> row(columns);
        for (int c = 0; c < 6; ++c)
            row[size_t(kTarget[c])] = resultSheet->DisplayText(c, r);
        table.push_back(std::move(row));
    }
    return table;
}

namespace {

// Eight widths, matching the item table with remarks, which WriteItemPart is asked for below.
const std::vector<float> kUnitItemWidths = {32, 48, 45, 45, 45, 45, 45, 120};

// The exam part is written when the entry and subject name one of the exam's.
bool HasExamPart(const TUnitReportInput &in)
{
    // Entry is checked against Classes, and Subject against both the entry's statistics subjects
    // and the exam's Subjects. Only then may ChosenSubject index them.
    return in.Exam && in.Exam->ClassCount >= 1 && in.Entry >= 0 && in.Entry < int(in.Exam->Classes.size()) &&
           in.Subject >= 0 && in.Subject < int(in.Exam->Classes[size_t(in.Entry)].Stats.Subjects.size()) &&
           in.Subject < int(in.Exam->Subjects.size());
}

const TSubject &ChosenSubject(const TExam &exam, int entry, int subject)
{
    // Precondition: HasExamPart(input) is true. It does no bounds checks of its own.
    return exam.Classes[size_t(entry)].Stats.Subjects[size_t(subject)];
}

} // namespace

int UnitReportSteps(const TUnitReportInput &input)
{
    int steps = 2;   // reset, open
    for (const QStringList *list : {&input.KnowledgePoints, &input.Skills, &input.Methods})
        steps += int(list->size()) + 1;
    steps += 1;   // the date
    if (HasExamPart(input)) {
        const TSubject &s = ChosenSubject(*input.Exam, input.Entry, input.Subject);
        // writer, 28 figures, contribution and rank, stems + 1, sections + 1, the picture
        steps += 1 + 28 + 2 + s.StemLeaf.StemCount + 1 + SectionRows(*input.Exam, s) + 1 + 1;
    } else {
        // The 33 placeholders blanked in the else branch of the fill. Its writer line takes no
        // step.
        steps += 33;
    }
    steps += HasItems(input.Items) ? 5 : 4;
    return steps + 1;   // the write
}

bool WriteUnitReport(TWordExport &word, const TUnitReportInput &input, IProgress &progress, QString *error)
{
    const auto fill = [&] {
        // The three lists fill column 2 of table 1 one after the other; column 1 is merged beside
        // each group of more than one row.
        const std::pair<const char *, const QStringList *> lists[] = {
            {"#知识点#", &input.KnowledgePoints}, {"#技能#", &input.Skills}, {"#思想方法#", &input.Methods}};
        // Example: 3 knowledge points, no skills and 2 methods. The points take rows 2-4 (column 1
        // merged), the skills take row 5 alone, and the methods take rows 6-7 (merged); first ends
        // at 8.
        int first = 2;
        for (const auto &[placeholder, list] : lists) {
            WriteListRows(word, QString::fromUtf8(placeholder), *list, 1, first, 2, progress);
            // An empty list still uses one row, matching WriteListRows' single placeholder row.
            const int rows = std::max(int(list->size()), 1);
            if (rows > 1)
                word.MergeCells(1, first, 1, first + rows - 1, 1);
            first += rows;
            progress.Step();
        }

        word.ReplaceFirst(QStringLiteral("#撰写时间#"), ReportDate(input.Today));
        progress.Step();

        if (HasExamPart(input)) {
            const TExam &exam = *input.Exam;
            const TSubject &s = ChosenSubject(exam, input.Entry, input.Subject);
            word.ReplaceFirst(QStringLiteral("#撰写人#"), !s.Teacher.isEmpty() ? s.Teacher : word.UserName);
            progress.Step();
            for (const auto &[placeholder, value] :
                 ExamPlaceholderValues(exam, input.Entry, input.Subject, exam.Classes[size_t(input.Entry)].Name, true)) {
                word.ReplaceAll(placeholder, value);
                progress.Step();
            }

            // A class of an exam of several classes: its contribution to the grade's mean and rank.
            const TSubjectFigures f = SubjectFigures(exam, input.Entry, input.Subject);
            // An empty rank blanks both "#贡献度#" and "#排名#", labels included.
            const bool ranked = !f.Rank.isEmpty();
            word.ReplaceAll(QStringLiteral("#贡献度#"), ranked ? QStringLiteral("贡献度：") + f.Contribution : QString());
            progress.Step();
            word.ReplaceAll(QStringLiteral("#排名#"), ranked ? QStringLiteral("排名：") + f.Rank : QString());
            progress.Step();

            MatrxS2 stems = {{QStringLiteral("频数"), QStringLiteral("茎"), QStringLiteral("叶")}};
            for (int k = 0; k < s.StemLeaf.StemCount; ++k) {
                // A stem past LeafCounts counts 0. QStringList::value gives an empty string for a
                // missing leaf row. The stem column shows the index k.
                stems.push_back({QString::number(k < int(s.StemLeaf.LeafCounts.size()) ? s.StemLeaf.LeafCounts[size_t(k)] : 0),
                                 QString::number(k), s.StemLeaf.Leaves.value(k)});
                progress.Step();
            }
            // Three widths for the three columns 频数, 茎, 叶.
            word.InsertTable(QStringLiteral("#茎叶图#"), stems, {32, 25, 370}, 0, 2, 2);
            progress.Step();

            WriteSectionTable(word, exam, s, progress);
            PastePicture(word, QStringLiteral("#分数段图#"), input.SectionPicture);
            progress.Step();
        } else {
            // No Step here, because the count for this branch is exactly the 33 blanked
            // placeholders.
            word.ReplaceFirst(QStringLiteral("#撰写人#"), word.UserName);
            for (const char *p : {"#考试名称#", "#科目#", "#分制#", "#班别#", "#参考人数#", "#实考人数#", "#缺考人数#",
                                  "#总分#", "#平均分#", "#最高分#", "#最低分#", "#低分人数#", "#低分率#", "#及格人数#",
                                  "#及格率#", "#优秀人数#", "#优秀率#", "#平均差#", "#标准差#", "#方差#", "#偏度#",
                                  "#峰度#", "#全距#", "#众数#", "#中位数#", "#差异系数#", "#四分差#", "#难度#",
                                  "#贡献度#", "#排名#", "#茎叶图#", "#分数段表#", "#分数段图#"}) {
                word.ReplaceAll(QString::fromUtf8(p), QString());
                progress.Step();
            }
        }

        WriteItemPart(word, input.Items, kUnitItemWidths, true, input.DifficultyCurve, input.DiscriminationCurve,
                      progress);
    };
    return RunWordReport(word, progress, QStringLiteral("正在生成单元报告..."), UnitReportSteps(input), input.TemplatePath,
                         fill, error);
}

} // namespace fw
