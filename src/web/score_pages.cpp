/*
 * Builds the score pages of the published exam. TablePage chooses by table index. Index 1 writes
 * the data source table: the header rows, then the rows kept with the first class entry. Index 2
 * writes one score table per entry chosen by EntriesOf; any other index gives a page without
 * content. ScoreTable writes the column titles, one AppendStudentRow per student and a closing row
 * of means. Names and cells from the exam are escaped before they go in.
 */
#include "web/score_pages.h"

#include "foundation/color.h"
#include "foundation/compare.h"
#include "foundation/number_format.h"
#include "statistics/exam.h"
#include "statistics/score_sheet_check.h"
#include "statistics/score_table.h"
#include "web/page_html.h"
#include "web/web_service.h"

namespace fw {

namespace {

const QString kProduct = QString::fromUtf16(kProductName);
const QString kMeanOpen = QStringLiteral("<td style=\"color:blue;\">");

void AppendCell(QString &text, QStringView value)
{
    text += QStringLiteral("<td>");
    text += value;
    text += QStringLiteral("</td>");
}

void AppendStudentRow(QString &text, const TScore &student, const TGeneralStats &stats)
{
    text += QStringLiteral("<tr>");
    // Columns before FirstScoreColumn are the student's info cells. Only the name column may get a
    // background, shaded by ZSum between the class's MinZSum and MaxZSum. A missing info cell
    // stays empty.
    for (int c = 0; c < stats.FirstScoreColumn; ++c) {
        const TColor shade = c == stats.NameColumn ? NameCellShade(student.ZSum, stats.MinZSum, stats.MaxZSum) : clNone;
        if (shade != clNone)
            text += QStringLiteral("<td style=\"background-color:") + ColorToHtml(shade) + QStringLiteral(";\">");
        else
            text += QStringLiteral("<td>");
        if (c < student.Info.size())
            AppendEscaped(text, student.Info[c]);
        text += QStringLiteral("</td>");
    }
    for (int k = 0; k < stats.SubjectCount; ++k) {
        // A subject past the student's scores counts as -1, and any score below 0 shows an empty
        // cell.
        const double score = k < int(student.Scores.size()) ? student.Scores[std::size_t(k)] : -1;
        AppendCell(text, LessValue(score, 0) ? QString() : FormatGeneral(score));
    }
    AppendCell(text, FormatGeneral(student.Total));
    AppendCell(text, Round2Text(student.Average));
    const QString z = Round2Text(student.ZSum);
    // A positive standard-score sum shows green, a negative one red, and zero, as GreaterValue and
    // LessValue judge it, plain.
    if (GreaterValue(student.ZSum, 0))
        text += QStringLiteral("<td><font color=\"Green\">") + z + QStringLiteral("</font></td>");
    else if (LessValue(student.ZSum, 0))
        text += QStringLiteral("<td><font color=\"Red\">") + z + QStringLiteral("</font></td>");
    else
        AppendCell(text, z);
    AppendCell(text, Round2Text(student.PercentileRank));
    AppendCell(text, IntText(student.Rank));
    text += QStringLiteral("</tr>");
    EndLine(text);
}

// The entries a score-table request shows, with the page's subtitle; none for a class index
// the exam does not have.
std::vector<int> EntriesOf(const TExam &exam, int classIndex, QString &subTitle)
{
    const int entries = int(exam.Classes.size());
    std::vector<int> shown;
    // With several classes, -1 shows entries 0 through ClassCount, for example entries 0–3 for
    // ClassCount 3, as far as the built entries reach.
    if (exam.ClassCount > 1 && classIndex == -1) {
        subTitle = QStringLiteral("全部成绩统计表");
        for (int e = 0; e <= exam.ClassCount && e < entries; ++e)
            shown.push_back(e);
    } else if ((exam.ClassCount == 1 && classIndex == 0)
               || (exam.ClassCount > 1 && classIndex >= 0 && classIndex <= exam.ClassCount)) {
        if (classIndex < entries) {
            subTitle = HtmlEscape(exam.Classes[std::size_t(classIndex)].Name) + QStringLiteral("成绩统计表");
            shown.push_back(classIndex);
        }
    }
    return shown;
}

} // namespace

void ScoreTable(QString &text, const TExam &exam, int entry)
{
    // at() throws for an entry outside Classes; EntriesOf only yields entries below the size.
    const TExamClass &cls = exam.Classes.at(std::size_t(entry));
    const TGeneralStats &stats = cls.Stats;
    text += QStringLiteral("<table><tr><td align=\"center\">《");
    AppendEscaped(text, exam.Name);
    text += QStringLiteral("》");
    AppendEscaped(text, cls.Name);
    text += QStringLiteral("成绩统计表</td></tr><tr><td><table class=\"myTable\">");
    EndLine(text);

    // Row HeaderRow titles the info columns; a missing row or title gives an empty cell.
    const QStringList titles = std::size_t(HeaderRow) < exam.Header.size() ? exam.Header[HeaderRow] : QStringList();
    text += kTitleRowOpen;
    for (int c = 0; c < stats.FirstScoreColumn; ++c)
        AppendCells(text, {titles.value(c)});
    for (const TSubject &s : stats.Subjects)
        AppendCells(text, {s.Name});
    text += QStringLiteral("<td>总分</td><td>平均分</td><td>标准分</td><td>百分等级</td><td>名次</td></tr>");
    EndLine(text);

    for (const TScore &student : stats.Students)
        AppendStudentRow(text, student, stats);

    // Closing row: blank info cells, each subject's mean, then MeanSum and MeanSum per subject (0
    // with no subjects); MeanSum 240 over 3 subjects shows 80.
    text += QStringLiteral("<tr>");
    for (int c = 0; c < stats.FirstScoreColumn; ++c)
        text += QStringLiteral("<td></td>");
    for (const TSubject &s : stats.Subjects)
        text += kMeanOpen + Round2Text(s.Mean) + QStringLiteral("</td>");
    text += kMeanOpen + Round2Text(stats.MeanSum) + QStringLiteral("</td>") + kMeanOpen
            + Round2Text(stats.SubjectCount > 0 ? stats.MeanSum / stats.SubjectCount : 0)
            + QStringLiteral("</td><td></td><td></td><td></td></tr>");
    EndLine(text);
    text += QStringLiteral("</table></td></tr></table><br>");
    EndLine(text);
}

void DataSourceTable(QString &text, const TExam &exam)
{
    // The title cell spans as many columns as the first header row has; with no header it gets
    // colspan 0.
    const qsizetype width = exam.Header.empty() ? 0 : exam.Header.front().size();
    text += QStringLiteral("<table class=\"myTable\">") + kTitleRowOpen + QStringLiteral("<td colspan=\"") + IntText(width)
            + QStringLiteral("\">");
    AppendEscaped(text, exam.Name);
    text += QStringLiteral("&nbsp;&nbsp;") + exam.Date.date().toString(QStringLiteral("yyyy.M.d")) + QStringLiteral("</td></tr>");
    EndLine(text);
    // Header rows before HeaderRow are skipped; each row from HeaderRow on is written as a title
    // row.
    for (std::size_t r = HeaderRow; r < exam.Header.size(); ++r) {
        text += kTitleRowOpen;
        AppendCells(text, exam.Header[r]);
        text += QStringLiteral("</tr>");
        EndLine(text);
    }
    // Only the first class entry's Rows are written, and only when the exam has at least one
    // class.
    if (exam.ClassCount > 0 && !exam.Classes.empty()) {
        for (const QStringList &row : exam.Classes.front().Stats.Rows) {
            text += QStringLiteral("<tr>");
            AppendCells(text, row);
            text += QStringLiteral("</tr>");
            EndLine(text);
        }
    }
    text += QStringLiteral("</table><br>");
    EndLine(text);
}

// Only the table and class indices are used, and the exam is whichever one is published at the
// moment of the call.
QString TWebService::GetTablePage(int, int tableIndex, int classIndex, int) const
{
    return TablePage(CurrentExam().get(), tableIndex, classIndex);
}

QString TWebService::TablePage(const TExam *exam, int tableIndex, int classIndex) const
{
    if (!exam)
        return ContentPage(kProduct, kLogoSubtitle, QString());
    QString subTitle;
    QString content;
    if (tableIndex == 1) {
        subTitle = QStringLiteral("数据源");
        DataSourceTable(content, *exam);
    } else if (tableIndex == 2) {
        for (const int entry : EntriesOf(*exam, classIndex, subTitle))
            ScoreTable(content, *exam, entry);
    }
    const QString examName = HtmlEscape(exam->Name);
    // An empty subtitle (index other than 1 or 2, or no entry shown) titles the page with the exam
    // and product and uses the logo as its subtitle.
    if (subTitle.isEmpty())
        return ContentPage(examName + QStringLiteral(" - ") + kProduct, kLogoSubtitle, content);
    return ContentPage(subTitle + QStringLiteral(" - ") + examName + QStringLiteral(" - ") + kProduct, subTitle, content);
}

} // namespace fw
