/*
 * Builds the HTML fragment of the saved-test list: a search box, a table holding one page of tests
 * from the test database, and a pager. TestListFragment turns the keyword into an escaped LIKE
 * pattern with ContainsPattern, counts the matching rows, then reads one page of them, newest
 * first. It passes the page count to Pager, whose buttons and page list call the script function
 * GetTestList with a page number.
 */
#include "web/test_list.h"

#include "sqlite3/sqlite_table.h"
#include "storage/sqlite_database.h"
#include "web/page_html.h"
#include "web/web_service.h"

#include <algorithm>
#include <cstdint>

namespace fw {

QString ContainsPattern(const QString &keyword)
{
    // Both ends get '%' so the keyword may sit anywhere in the name; e.g. "50%_a" becomes
    // "%50\%\_a%", which matches only that literal text.
    QString pattern = QStringLiteral("%");
    for (const QChar c : keyword) {
        if (c == u'%' || c == u'_' || c == u'\\')
            pattern += u'\\';
        pattern += c;
    }
    return pattern + u'%';
}

QString TWebService::Pager(int current, int count, const QString &function)
{
    // Each active button is an image whose click calls function(page); extraStyle is appended
    // after "cursor:pointer", which gives the last button a trailing ';'.
    const auto button = [&function](const char *image, int page, const char *extraStyle) {
        return QStringLiteral("<img src=\"") + QLatin1String(image) + QStringLiteral("\" style=\"cursor:pointer")
               + QLatin1String(extraStyle) + QStringLiteral("\" onclick=\"") + function + u'(' + IntText(page)
               + QStringLiteral(");\">");
    };
    const auto disabled = [](const char *image) {
        return QStringLiteral("<img src=\"") + QLatin1String(image) + QStringLiteral("-disabled.gif\">");
    };
    const QString allDisabled = disabled("first") + u' ' + disabled("prev") + u' ' + disabled("next") + u' ' + disabled("last");
    // With zero or one page there is nowhere to go, so only the four greyed images are returned,
    // with no page list.
    if (count < 2)
        return allDisabled;

    const QString firstPrev = button("first.gif", 1, "") + u' ' + button("prev.gif", current - 1, "");
    const QString nextLast = button("next.gif", current + 1, "") + u' ' + button("last.gif", count, ";");
    QString buttons;
    // A current page past the end disables every button; page 1 or below disables first and
    // previous; the last page disables next and last. E.g. page 3 of 5 shows all four active, with
    // previous calling page 2 and next calling page 4.
    if (current > count)
        buttons = allDisabled;
    else if (current <= 1)
        buttons = disabled("first") + u' ' + disabled("prev") + u' ' + nextLast;
    else if (current == count)
        buttons = firstPrev + u' ' + disabled("next") + u' ' + disabled("last");
    else
        buttons = firstPrev + u' ' + nextLast;

    QString text = QStringLiteral("<div style=\"float:left;padding-top:2px\">") + buttons
                   + QStringLiteral("</div><div style=\"float:left;\">&nbsp;<select size=\"1\" id=\"selPage\" onChange=\"")
                   + function + QStringLiteral("(this.options[this.options.selectedIndex].value)\">");
    // The drop-down lists every page from 1 to count and marks current as selected; choosing one
    // calls function with its value.
    for (int k = 1; k <= count; ++k)
        text += (k == current ? QStringLiteral("<option selected value=\"") : QStringLiteral("<option value=\"")) + IntText(k)
                + QStringLiteral("\">第") + IntText(k) + QStringLiteral("页</option>");
    return text + QStringLiteral("</select></div>");
}

QString TWebService::TestListFragment(const QString &keyword, int pageIndex, int pageSize) const
{
    // Page index and size below 1 are raised to 1, so the offset (page-1)*size is never negative
    // and the page-count division never divides by zero.
    const int page = std::max(pageIndex, 1);
    const int size = std::max(pageSize, 1);
    QStringList lines;
    lines << QStringLiteral("<div style=\"line-height:32px;width:200px;\"><input type=\"text\" "
                            "style=\"width:120px;vertical-align:middle\" id=\"txtKeyword\" value=\"")
                 + HtmlEscape(keyword)
                 + QStringLiteral("\"> <input type=\"Image\" style=\"width:60px;height:20px;vertical-align:middle\" "
                                  "src=\"search.gif\" onmouseover=\"MM_swapImage('btnSearch','','search-over.gif',1)\" "
                                  "onmouseout=\"MM_swapImgRestore()\" id=\"btnSearch\" "
                                  "onclick=\"GetTestList(1);return false;\"></div>");
    lines << QStringLiteral("<table class=\"myTable\" width=550>") + kTitleRowOpen
                 + QStringLiteral("<td width=30>序号</td><td>名称</td><td width=60>日期</td></tr>");

    std::unique_ptr<TSQLiteTable> tests;
    std::int64_t matching = 0;
    if (testData_) {
        QString where;
        TSqlParams params;
        // An empty keyword filters nothing; otherwise the same where clause and pattern serve both
        // the count and the page query, so both see the same rows.
        if (!keyword.isEmpty()) {
            where = QStringLiteral(" where Name like ? escape '\\'");
            params.push_back(ContainsPattern(keyword));
        }
        matching = testData_->GetInt64(QStringLiteral("select count(*) from Test") + where, params);
        // Limit and offset are appended only after the count has run, because the count query
        // takes just the pattern. The offset is computed in 64 bits; e.g. page 3 with size 20
        // gives limit 20 and offset 40.
        params.push_back(static_cast<long long>(size));
        params.push_back(static_cast<long long>((std::int64_t(page) - 1) * size));
        tests = testData_->GetTable(QStringLiteral("select TestID, Name, TestDate from Test") + where
                                        + QStringLiteral(" order by TestDate desc, TestID desc limit ? offset ?"),
                                    params);
    }
    // With no database, or a page past the last match, the table keeps only its title row and no
    // pager follows.
    const bool any = tests && tests->RowCount() > 0;
    if (any) {
        // Each row links its id to the raw-data page in a new window; field 2 is read as a Julian
        // day and shown as year-month-day without leading zeros.
        for (tests->MoveFirst(); !tests->Eof(); tests->Next()) {
            const QString id = IntText(tests->FieldAsInteger(0));
            const QString date =
                DateTimeFromDayCount(JulianDayToDateTime(tests->FieldAsDouble(2))).toString(QStringLiteral("yyyy-M-d"));
            lines << QStringLiteral("<tr><td style=\"background-color:#f5fafe\">") + id
                         + QStringLiteral("</td><td style=\"text-align:left;\"><a href=\"RawData.htm?TestID=") + id
                         + QStringLiteral("\" target=\"_Blank\">") + HtmlEscape(tests->FieldAsString(1))
                         + QStringLiteral("</a></td><td>") + date + QStringLiteral("</td></tr>");
        }
    }
    lines << QStringLiteral("</table>");
    if (any) {
        // Ceiling division: 41 matches at size 20 give 3 pages. The count is capped at 2^30 to fit
        // an int, and a requested page beyond it is passed to Pager as the last page.
        const std::int64_t pages = (matching + size - 1) / size;
        const int count = int(std::min<std::int64_t>(pages, 1 << 30));
        lines << QStringLiteral("<div style=\"padding-top:10px;vertical-align:middle\">")
                     + Pager(std::min(count, page), count, QStringLiteral("GetTestList")) + QStringLiteral("</div>");
    }
    return PageLines(lines);
}

} // namespace fw
