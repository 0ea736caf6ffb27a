/*
 * Fills the shared parts of a Word report. RunWordReport drives one export around a progress
 * counter: it resets Word, opens the template, runs the caller's fill and then shows the result.
 * The other functions replace placeholders in the open template with texts, list rows, tables and
 * pictures, so they are meant to run inside fill. Each writer advances progress by a fixed number
 * of steps. The caller's `steps` must therefore cover the three steps taken here plus every step
 * that fill takes.
 */
#include "reports/word_report_parts.h"

#include "foundation/number_format.h"
#include "statistics/subject_page.h"

namespace fw {

bool RunWordReport(TWordExport &word, IProgress &progress, const QString &caption, int steps,
                   const QString &templatePath, const std::function<void()> &fill, QString *error)
{
    // The total is set once here; fill's writers only call Step, so a total that is too small or
    // too large only skews the bar.
    progress.Start(caption, steps);
    QString message;
    try {
        word.Reset();
        progress.Step();
        word.OpenTemplate(templatePath);
        progress.Step();
        // Any EWordOperation, EFileNotExists or ENoActiveDocument thrown by the caller's writing
        // is caught by the handlers below, like one thrown while opening.
        fill();
        progress.Step();
        // Saved and opened once the progress is gone, so a box about the opening is not hidden by it.
        progress.Finish();
        word.ShowResult();
        word.CloseWord(false, false);
        return true;
    } catch (const EWordOperation &e) {
        message = e.Message();
    } catch (const EFileNotExists &e) {
        message = e.Message();
    } catch (const ENoActiveDocument &e) {
        message = e.Message();
    }
    // On failure Word is closed before the progress is finished, the reverse of the success path.
    word.CloseWord(true, false);
    progress.Finish();
    // With a null error the message is dropped, but false is still returned.
    if (error)
        *error = message;
    return false;
}

QString ReportDate(const QDate &date)
{
    // M and d take no leading zero: 5 April 2026 gives 2026年4月5日.
    return date.toString(QStringLiteral("yyyy年M月d日"));
}

void WriteListRows(TWordExport &word, const QString &placeholder, const QStringList &list, int table, int firstRow,
                   int column, IProgress &progress)
{
    // An empty list takes no progress step, so the steps reserved for its rows are never taken.
    if (list.isEmpty()) {
        word.ReplaceFirst(placeholder, QString());
        return;
    }
    // The placeholder is located once before any row is written; unlike the empty case, it is not
    // removed by ReplaceFirst here.
    word.FindText(placeholder);
    for (int r = 0; r < list.size(); ++r) {
        // Row 0 uses the row already in the table, and each later row inserts one. A list of 3
        // fills firstRow, firstRow+1 and firstRow+2 with two insertions.
        if (r > 0)
            word.InsertRowsBelow(1);
        word.SetCellText(table, firstRow + r, column, list[r]);
        progress.Step();
    }
}

void PastePicture(TWordExport &word, const QString &placeholder, const TReportPicture &picture)
{
    // Removing uses ReplaceAll, so every copy of the placeholder goes; pasting passes the PNG
    // bytes with picture.Size's width and height.
    if (picture.IsEmpty())
        word.ReplaceAll(placeholder, QString());
    else
        word.PasteAt(placeholder, picture.Png, picture.Size.width(), picture.Size.height());
}

TPlaceholderValues ExamPlaceholderValues(const TExam &exam, int entry, int subject, const QString &className,
                                         bool withSum)
{
    // entry indexes exam.Classes, and subject indexes both stats.Subjects and exam.Subjects, with
    // no bounds checks. The caller must pass valid indices.
    const TGeneralStats &stats = exam.Classes[size_t(entry)].Stats;
    const TSubject &s = stats.Subjects[size_t(subject)];
    const TSubjectFigures f = SubjectFigures(exam, entry, subject);
    // The absent count is derived: 45 registered with 43 scored gives "2".
    TPlaceholderValues v = {
        {QStringLiteral("#考试名称#"), exam.Name},
        {QStringLiteral("#科目#"), exam.Subjects[size_t(subject)].Name},
        {QStringLiteral("#分制#"), FormatGeneral(exam.Subjects[size_t(subject)].FullScore)},
        {QStringLiteral("#班别#"), className},
        {QStringLiteral("#参考人数#"), QString::number(stats.StudentCount)},
        {QStringLiteral("#实考人数#"), f.Count},
        {QStringLiteral("#缺考人数#"), QString::number(stats.StudentCount - s.Count)},
    };
    // The sum sits between "#缺考人数#" and "#最高分#", so the list is built in two parts around it.
    if (withSum)
        v.push_back({QStringLiteral("#总分#"), f.Sum});
    const TPlaceholderValues rest = {
        {QStringLiteral("#最高分#"), f.Max},
        {QStringLiteral("#最低分#"), f.Min},
        {QStringLiteral("#低分人数#"), f.LowCount},
        {QStringLiteral("#低分率#"), f.LowRate},
        {QStringLiteral("#及格人数#"), f.PassCount},
        {QStringLiteral("#及格率#"), f.PassRate},
        {QStringLiteral("#优秀人数#"), f.ExcellentCount},
        {QStringLiteral("#优秀率#"), f.ExcellentRate},
        {QStringLiteral("#平均分#"), f.Mean},
        {QStringLiteral("#平均差#"), f.AvgDev},
        {QStringLiteral("#标准差#"), f.StdDev},
        {QStringLiteral("#方差#"), f.Variance},
        {QStringLiteral("#偏度#"), f.Skew},
        {QStringLiteral("#峰度#"), f.Kurtosis},
        {QStringLiteral("#全距#"), f.Range},
        {QStringLiteral("#众数#"), f.Mode},
        {QStringLiteral("#中位数#"), f.Median},
        {QStringLiteral("#差异系数#"), f.VariationCoefficient},
        {QStringLiteral("#四分差#"), f.QuartileDeviation},
        {QStringLiteral("#难度#"), f.Difficulty},
    };
    v.insert(v.end(), rest.begin(), rest.end());
    return v;
}

bool HasItems(const TItemAnalysisResult *items)
{
    // A null pointer and an empty result sheet both mean there is nothing to report.
    return items && items->Sheet1.RowCount() > 0;
}

namespace {

const QStringList *SectionLabels(const TExam &exam, const TSubject &s)
{
    // A negative or out-of-range SchemeIndex gives null, which SectionRows turns into 0 and
    // WriteSectionTable into a removed placeholder. The returned pointer lives as long as exam.
    const auto &schemes = exam.Settings.ScoreSchemes;
    return s.SchemeIndex >= 0 && s.SchemeIndex < int(schemes.size()) ? &schemes[size_t(s.SchemeIndex)].Labels : nullptr;
}

} // namespace

int SectionRows(const TExam &exam, const TSubject &s)
{
    const QStringList *labels = SectionLabels(exam, s);
    return labels ? int(labels->size()) : 0;
}

// "#分数段表#": label and count per section, left-aligned, dotted inner lines, no outer lines; a
// step per section and one after.
void WriteSectionTable(TWordExport &word, const TExam &exam, const TSubject &s, IProgress &progress)
{
    const QStringList *labels = SectionLabels(exam, s);
    MatrxS2 cells;
    for (int i = 0; labels && i < labels->size(); ++i) {
        // A count list shorter than the labels shows 0 for the missing sections: 5 labels and 4
        // counts give a last row of "0".
        cells.push_back({labels->at(i), QString::number(i < int(s.SectionCounts.size()) ? s.SectionCounts[size_t(i)] : 0)});
        progress.Step();
    }
    // With no labels the placeholder is removed and only the single step after it is taken.
    if (cells.empty())
        word.ReplaceAll(QStringLiteral("#分数段表#"), QString());
    else
        word.InsertTable(QStringLiteral("#分数段表#"), cells, {60, 30}, 0, 2, 0);
    progress.Step();
}

void WriteItemPart(TWordExport &word, const TItemAnalysisResult *items, const std::vector<float> &widths, bool remarks,
                   const TReportPicture &difficulty, const TReportPicture &discrimination, IProgress &progress)
{
    if (HasItems(items)) {
        // The table is built before anything is inserted, and its building takes the first of the
        // five steps.
        const MatrxS2 table = ItemTable(&items->Sheet1, remarks);
        progress.Step();   // the curves come ready-drawn
        word.InsertTable(QStringLiteral("#题组分析#"), table, widths, 1, 1, 1);
        progress.Step();
        word.ReplaceAll(QStringLiteral("#信度#"), items->Stats.ReliabilityText(QStringLiteral("0.00")));
        progress.Step();
        PastePicture(word, QStringLiteral("#难度曲线#"), difficulty);
        progress.Step();
        PastePicture(word, QStringLiteral("#区分度曲线#"), discrimination);
        progress.Step();
    } else {
        // ItemTable is given null here, which gives the heading with one empty row.
        word.InsertTable(QStringLiteral("#题组分析#"), ItemTable(nullptr, remarks), widths, 1, 1, 1);
        progress.Step();
        // One step for each of the three removed placeholders, plus the one after the table, makes
        // four.
        for (const char *p : {"#信度#", "#难度曲线#", "#区分度曲线#"}) {
            word.ReplaceAll(QString::fromUtf8(p), QString());
            progress.Step();
        }
    }
}


} // namespace fw
