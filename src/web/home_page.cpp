/*
 * Builds the home page's HTML: links to the current exam's tables, or a notice when no exam is
 * loaded, above the tables of the statistics settings. HomePage takes the exam once from
 * CurrentExam and passes it to ExamTableLinks, then appends the lines of AppendSettingsTables;
 * PageLines joins the lines and ContentPage wraps them with a title. Every table link points to
 * GetTable.htm with TestID 0 and a TableIndex and ClassIndex that the server reads back.
 */
#include "web/home_page.h"

#include "foundation/color.h"
#include "foundation/number_format.h"
#include "statistics/exam.h"
#include "web/page_html.h"
#include "web/web_service.h"

namespace fw {

namespace {

// Built once from the UTF-16 constant at static initialisation.
const QString kProduct = QString::fromUtf16(kProductName);
const QString kSchemeCellOpen = QStringLiteral("<tr><td bgcolor=\"#f5fafe\">");
const QString kTableEnd = QStringLiteral("</table></td></tr>");

QString GetTableLink(const QString &query, const QString &text)
{
    // query goes into the attribute as it stands, so callers write the & between parameters as
    // &amp;.
    return QStringLiteral("<a href=\"GetTable.htm?TestID=0&amp;TableIndex=") + query + QStringLiteral("\" target=\"_blank\">")
           + text + QStringLiteral("</a>");
}

} // namespace

void AppendSettingsTables(QStringList &lines, const TStatsSettings &settings)
{
    lines << QStringLiteral("<tr><td><br><table cellpadding=0 cellspacing=0 width=100% height=1 "
                            "background=\"/Public/Images/Other/lineBg.gif\"><tr><td></td></tr></table><br></td></tr>"
                            "<tr><td><table align=\"left\"><tr><td><table class=\"myTable\" align=\"left\">");
    lines << QStringLiteral("<tr bgcolor=\"#f5fafe\"><td>低分线比率</td><td>及格线比率</td><td>优秀线比率</td><td>分数段人数</td></tr>");
    // One row of four values: the three ratios and the rank-section size.
    lines << QStringLiteral("<tr style=\"color:blue;\"><td>") + FormatGeneral(settings.LowRatio) + QStringLiteral("</td><td>")
                 + FormatGeneral(settings.PassRatio) + QStringLiteral("</td><td>") + FormatGeneral(settings.ExcellentRatio)
                 + QStringLiteral("</td><td>") + IntText(settings.RankSectionSize) + QStringLiteral("</td></tr>");
    lines << kTableEnd;
    lines << QStringLiteral("<tr><td><br><table class=\"myTable\" align=\"left\">");
    lines << QStringLiteral("<tr bgcolor=\"#f5fafe\"><td></td><td>低分线(<)</td><td>及格线(>=)</td><td>优秀线(>=)</td></tr>");
    // One row per score scheme with its low, pass and excellent lines, low in red and excellent in
    // green.
    for (const TScoreSection &s : settings.ScoreSchemes)
        lines << kSchemeCellOpen + FormatGeneral(s.FullScore) + QStringLiteral("分制</td><td><font color=\"red\">")
                     + FormatGeneral(s.LowLine) + QStringLiteral("</font></td><td>") + FormatGeneral(s.PassLine)
                     + QStringLiteral("</td><td><font color=\"green\">") + FormatGeneral(s.ExcellentLine)
                     + QStringLiteral("</font></td></tr>");
    lines << kTableEnd;
    lines << QStringLiteral("<tr><td><br><table class=\"myTable\" align=\"left\">");
    // Third table: per scheme, one coloured cell per score section.
    for (const TScoreSection &s : settings.ScoreSchemes) {
        lines << kSchemeCellOpen + FormatGeneral(s.FullScore) + QStringLiteral("分制</td>");
        const std::size_t count = s.Bounds.size();
        for (std::size_t i = 0; i < count; ++i) {
            // A section without a colour gets white; the text colour is the inverse of the
            // background so it stays readable.
            const TColor color = i < s.Colors.size() ? s.Colors[i] : clWhite;
            QString bounds = FormatGeneral(s.Bounds[i][0]);
            // Each section but the last shows "low-high", the last only its lower bound: bounds
            // {0,60}, {60,80}, {80,100} print 0-60, 60-80 and 80.
            if (i + 1 < count)
                bounds += u'-' + FormatGeneral(s.Bounds[i][1]);
            lines << QStringLiteral("<td bgcolor=\"") + ColorToHtml(color) + QStringLiteral("\"><font color=\"")
                         + ColorToHtml(InvertColor(color)) + QStringLiteral("\">") + bounds + QStringLiteral("</font></td>");
        }
        lines << QStringLiteral("</tr>");
    }
    lines << kTableEnd;
    lines << QStringLiteral("</table></td></tr></table><br>");
}

QString TWebService::ExamTableLinks(const TExam &exam)
{
    const QString icon = QStringLiteral("<img src=\"s2.gif\" align=\"absmiddle\">");
    QStringList lines;
    lines << QStringLiteral("<table align=\"left\"><tr><td width=\"32px\" valign=\"top\" height=\"30px\">") + icon
                 + QStringLiteral("</td><td>") + GetTableLink(QStringLiteral("1"), QStringLiteral("【数据源】"))
                 + QStringLiteral("</td></tr>");
    const QString rowOpen = QStringLiteral("<tr><td valign=\"top\" height=\"30px\">") + icon + QStringLiteral("</td><td>");
    // With one class or none, a single link to ClassIndex 0.
    if (exam.ClassCount <= 1) {
        lines << rowOpen + u' ' + GetTableLink(QStringLiteral("2&amp;ClassIndex=0"), QStringLiteral("【成绩统计表】"))
                     + QStringLiteral("</td></tr>");
    } else {
        // ClassIndex 0 is the whole grade and -1 asks for all classes.
        lines << rowOpen + QStringLiteral("【成绩统计表】 ") + GetTableLink(QStringLiteral("2&amp;ClassIndex=0"), QStringLiteral("全年级"))
                     + QStringLiteral("&nbsp;&nbsp;") + GetTableLink(QStringLiteral("2&amp;ClassIndex=-1"), QStringLiteral("全部"))
                     + QStringLiteral("</td></tr>");
        lines << QStringLiteral("<tr><td></td><td><table class=\"myTable\" align=\"left\">");
        // Entry 0 of Classes is the grade, so at most size - 1 classes are listed.
        const int classes = std::min(exam.ClassCount, int(exam.Classes.size()) - 1);
        for (int c = 1; c <= classes; ++c) {
            // Eight links a row: class 1 opens the first row, class 8 closes it, class 9 opens the
            // next, and the last class closes whatever row is open.
            const bool first = (c - 1) % 8 == 0;
            const bool last = c % 8 == 0 || c == classes;
            lines << (first ? QStringLiteral("<tr>") : QString())
                         + QStringLiteral("<td>") + GetTableLink(QStringLiteral("2&amp;ClassIndex=") + IntText(c),
                                                                 HtmlEscape(exam.Classes[std::size_t(c)].Name))
                         + QStringLiteral("</td>") + (last ? QStringLiteral("</tr>") : QString());
        }
        lines << QStringLiteral("</table></td></tr>");
    }
    lines << QStringLiteral("</table>");
    return PageLines(lines);
}

QString TWebService::HomePage() const
{
    const std::shared_ptr<const TExam> exam = CurrentExam();
    QStringList lines;
    lines << QStringLiteral("<table>");
    if (exam)
        lines << QStringLiteral("<tr><td>") + ExamTableLinks(*exam) + QStringLiteral("</td></tr>");
    else
        lines << QStringLiteral("<tr><td style=\"color:red;\"><img src=\"info.gif\" align=\"absmiddle\"> 暂无统计数据。</td></tr>");
    AppendSettingsTables(lines, StatsSettings);
    const QString content = PageLines(lines);
    // With no exam the title is the product name with the logo subtitle; otherwise the exam's
    // name, its date and the product name make the title.
    if (!exam)
        return ContentPage(kProduct, kLogoSubtitle, content);
    const QString name = HtmlEscape(exam->Name);
    return ContentPage(name + QStringLiteral(" - ") + exam->Date.date().toString(QStringLiteral("yyyy年M月d日"))
                           + QStringLiteral(" - ") + kProduct,
                       name, content);
}

} // namespace fw
