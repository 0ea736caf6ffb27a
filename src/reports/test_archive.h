#pragma once
// The archive's list of saved tests: the list queries with bound values, paging 30 a page, the
// default date range, the filter lists and the texts of one list line.

#include "reports/saved_test.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace fw {

inline constexpr int kArchivePageSize = 30;

// A query and its parameter values.
struct TListQuery {
    QString Sql;
    TSqlParams Params;
};

struct TDateRange {
    QDate Start;
    QDate End;
};

// End: the newest TestDate, or today when there is no test. Start: three calendar years earlier,
// or with fromOldest the oldest TestDate when there is one.
TDateRange DefaultDateRange(TSqliteDataBase &testData, bool fromOldest, const QDate &today);

// Every test dated within the range, newest first.
TListQuery DefaultListQuery(const TDateRange &range);
// Every test, newest first.
TListQuery AllTestsQuery();

// The find conditions; each applies only when set.
struct TArchiveFilter {
    QString StartYearText;            // an entry like "2018届" or "00届"
    std::optional<int> GradeID;
    QString ClassText;                // "年级": tests of several classes; else ClassNames equal to it
    std::optional<int> SubjectID;     // 0 "多科", -1 "综合", else a TestPoint.db SubjectID
    TDateRange Range;
};
TListQuery FindQuery(const TArchiveFilter &filter);

// The page count of a list, and the rows [First, Last] of a page (clamped as the list shows it).
int PageCountOf(int rowCount);
struct TPageRows {
    int Page = 1;
    int First = 0;
    int Last = -1;
};
TPageRows PageRows(int page, int rowCount);
// "共 n 条" and "第n页".
QString TotalText(int rowCount);
QString PageText(int page);
// Which of first, previous, next and last are enabled on a page.
struct TNavState {
    bool First = false, Prev = false, Next = false, Last = false;
    bool operator==(const TNavState &) const = default;
};
TNavState NavState(int page, int pageCount);

// The texts of a list line: TestID, start year, grade, class, subject, name, date.
QStringList ListLineTexts(const TSQLiteTable &list, const TCatalogue &grades, const TCatalogue &subjects);
// A start year as listed ("00" for 0).
QString StartYearText(int startYear);

// An entry of a filter box with the id it carries.
struct TFilterEntry {
    QString Text;
    int ID = 0;
    bool operator==(const TFilterEntry &) const = default;
};
struct TFilterLists {
    std::vector<TFilterEntry> StartYears, Grades, Classes, Subjects;
};
TFilterLists ReadFilterLists(TSqliteDataBase &testData, const TCatalogue &grades, const TCatalogue &subjects);

// The start years of the saved tests, newest first, as the save dialog offers them; and the
// entry it proposes for an exam name (the first whose value plus 2 occurs in the name; -1 none).
QStringList SavedStartYears(TSqliteDataBase &testData);
int ProposedStartYear(const QStringList &years, const QString &examName);

} // namespace fw
