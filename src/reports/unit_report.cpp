#include "reports/unit_report.h"

namespace fw {

int ReflectionReportSteps(const TReflectionInput &input)
{
    // Reset, open, one per knowledge point (one for an empty list), the exam name (and its step when
    // there is one), the items (one per item, one without), the write.
    const int points = std::max(int(input.KnowledgePoints.size()), 1);
    const int exam = input.ExamName.isEmpty() ? 1 : 2;
    const int items = input.ItemNumbers ? std::max(int(input.ItemNumbers->size()), 1) : 1;
    return 2 + points + exam + 1 + items + 1;
}

bool WriteReflectionReport(TWordExport &word, const TReflectionInput &input, IProgress &progress, QString *error)
{
    progress.Start(QStringLiteral("正在生成反思报告..."), ReflectionReportSteps(input));
    const auto fail = [&](const QString &message) {
        word.CloseWord(true, false);
        progress.Finish();
        if (error)
            *error = message;
        return false;
    };
    try {
        word.Reset();
        progress.Step();
        word.OpenTemplate(input.TemplatePath);
        progress.Step();

        if (input.KnowledgePoints.isEmpty()) {
            word.ReplaceFirst(QStringLiteral("#知识点#"), QString());
            progress.Step();
        } else {
            word.FindText(QStringLiteral("#知识点#"));
            for (int r = 0; r < input.KnowledgePoints.size(); ++r) {
                if (r > 0)
                    word.InsertRowsBelow(1);
                word.SetCellText(1, r + 2, 1, input.KnowledgePoints[r]);
                progress.Step();
            }
        }

        progress.Step();
        word.ReplaceAll(QStringLiteral("#考试名称#"), input.ExamName);
        if (!input.ExamName.isEmpty())
            progress.Step();

        progress.Step();
        if (input.ItemNumbers && !input.ItemNumbers->isEmpty()) {
            const QStringList &items = *input.ItemNumbers;
            const int n = int(items.size());
            word.FindText(QStringLiteral("#各题#"));
            if (n > 0 && 3 * n - 1 > 0)
                word.InsertRowsBelow(3 * n - 1);
            for (int d = 0; d < n; ++d) {
                word.SetCellText(2, 3 * d + 3, 1, items[d]);
                word.SetCellText(2, 3 * d + 4, 2, QStringLiteral("改正："));
                word.SetCellText(2, 3 * d + 5, 2, QStringLiteral("自编类似试题与解答："));
                word.MergeCells(2, 3 * d + 3, 1, 3 * d + 5, 1);
                word.MergeCells(2, 3 * d + 4, 2, 3 * d + 4, 12);
                word.MergeCells(2, 3 * d + 5, 2, 3 * d + 5, 12);
                progress.Step();
            }
        } else {
            word.ReplaceAll(QStringLiteral("#各题#"), QString());
            progress.Step();
        }

        word.ShowResult();
        progress.Step();
        word.CloseWord(false, false);
    } catch (const EWordOperation &e) {
        return fail(e.Message());
    } catch (const EFileNotExists &e) {
        return fail(e.Message());
    } catch (const ENoActiveDocument &e) {
        return fail(e.Message());
    }
    progress.Finish();
    return true;
}

MatrxS2 ItemTable(const TSheet *, bool)
{
    return {};
}

int UnitReportSteps(const TUnitReportInput &)
{
    return 1;
}

bool WriteUnitReport(TWordExport &word, const TUnitReportInput &, IProgress &progress, QString *error)
{
    // Placeholder until the report is written.
    progress.Start(QStringLiteral("正在生成单元报告..."), 1);
    word.CloseWord(true, false);
    progress.Finish();
    if (error)
        *error = QStringLiteral("单元报告尚未完成");
    return false;
}

} // namespace fw
