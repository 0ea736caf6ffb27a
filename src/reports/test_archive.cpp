/*
 * Builds the SQL text, bound values and display texts behind the archive's list of saved tests;
 * nothing here keeps state between calls. The date-range and query builders feed a list whose row
 * count drives PageCountOf, PageRows and NavState, while ListLineTexts formats each shown row.
 * ReadFilterLists and SavedStartYears fill the filter and save boxes from the distinct values
 * stored in Test, in catalogue order where a catalogue exists. Every list query shares one
 * ordering and, except AllTestsQuery, one date condition whose two values are bound Start then
 * End.
 */
#include "reports/test_archive.h"

#include "foundation/number_format.h"

#include <algorithm>
#include <set>

namespace fw {
namespace {

// Newest date first; tests on the same date fall back to the higher TestID first.
const QString kOrder = QStringLiteral(" Order By TestDate Desc, TestID Desc");
// Holds two placeholders, so each query using it must bind Start and then End after any earlier
// values.
const QString kDateCondition = kStoredDateSQL + QStringLiteral("<=TestDate and TestDate<=") + kStoredDateSQL;

// Collects the first column of each row; a query that yields no table gives an empty set.
std::set<int> DistinctIntegers(TSqliteDataBase &db, const QString &sql)
{
    std::set<int> values;
    if (const auto t = db.GetTable(sql))
        for (t->MoveFirst(); !t->Eof(); t->Next())
            values.insert(int(t->FieldAsInteger(0)));
    return values;
}

} // namespace

TDateRange DefaultDateRange(TSqliteDataBase &testData, bool fromOldest, const QDate &today)
{
    TDateRange range;
    // A result of zero is taken as no test at all, and End becomes today.
    const double newest = testData.GetFloat(QStringLiteral("Select Max(TestDate) From Test"));
    range.End = newest != 0 ? StoredTestDate(newest).date() : today;
    // Three calendar years before End, same month and day; replaced only when fromOldest finds a
    // nonzero oldest date.
    range.Start = range.End.addYears(-3);
    if (fromOldest) {
        const double oldest = testData.GetFloat(QStringLiteral("Select Min(TestDate) From Test"));
        if (oldest != 0)
            range.Start = StoredTestDate(oldest).date();
    }
    return range;
}

TListQuery DefaultListQuery(const TDateRange &range)
{
    return {QStringLiteral("Select * From Test Where ") + kDateCondition + kOrder,
            {DateParam(range.Start), DateParam(range.End)}};
}

TListQuery AllTestsQuery()
{
    return {QStringLiteral("Select * From Test") + kOrder, {}};
}

TListQuery FindQuery(const TArchiveFilter &filter)
{
    QStringList conditions;
    TListQuery q;
    if (!filter.StartYearText.isEmpty()) {
        conditions << QStringLiteral("StartYear=?");
        // Keeps the text before "届": "2018届" binds 2018 and "00届" binds 0; text that is not a
        // number binds 0.
        q.Params.push_back(filter.StartYearText.section(QStringLiteral("届"), 0, 0).trimmed().toInt());
    }
    if (filter.GradeID) {
        conditions << QStringLiteral("GradeID=?");
        q.Params.push_back(*filter.GradeID);
    }
    if (!filter.ClassText.isEmpty()) {
        // The whole-grade entry matches every test of more than one class rather than a class
        // name, and binds no value.
        if (filter.ClassText == kWholeGrade) {
            conditions << QStringLiteral("ClassCount>1");
        } else {
            conditions << QStringLiteral("ClassNames=?");
            q.Params.push_back(filter.ClassText);
        }
    }
    if (filter.SubjectID) {
        conditions << QStringLiteral("SubjectID=?");
        q.Params.push_back(*filter.SubjectID);
    }
    // The date condition always comes last, so its two values follow the optional ones in the same
    // order as the "?" marks.
    conditions << kDateCondition;
    q.Params.push_back(DateParam(filter.Range.Start));
    q.Params.push_back(DateParam(filter.Range.End));
    q.Sql = QStringLiteral("Select * From Test Where ") + conditions.join(QStringLiteral(" and ")) + kOrder;
    return q;
}

int PageCountOf(int rowCount)
{
    // Ceiling division: 61 rows give (61 + 29) / 30 = 3 pages; zero or negative counts give 0
    // pages.
    return rowCount <= 0 ? 0 : (rowCount + kArchivePageSize - 1) / kArchivePageSize;
}

TPageRows PageRows(int page, int rowCount)
{
    const int pages = PageCountOf(rowCount);
    TPageRows p;
    // A page past the end drops to the last page and a page of 0 or less becomes 1; with no rows
    // min gives 0, which the next line raises to 1.
    p.Page = page > 0 ? std::min(page, pages) : 1;
    if (p.Page < 1)
        p.Page = 1;
    p.First = std::max(0, (p.Page - 1) * kArchivePageSize);
    // Page 3 of 61 rows: First 60, Last min(89, 60) = 60. With no rows First 0 and Last -1, an
    // empty range.
    p.Last = std::min(p.First + kArchivePageSize - 1, rowCount - 1);
    return p;
}

QString TotalText(int rowCount)
{
    return QStringLiteral("共 ") + FormatGeneral(rowCount) + QStringLiteral(" 条");
}

QString PageText(int page)
{
    return QStringLiteral("第") + FormatGeneral(page) + QStringLiteral("页");
}

TNavState NavState(int page, int pageCount)
{
    // With zero or one page every button stays disabled.
    if (pageCount < 2)
        return {};
    if (page <= 1)
        return {false, false, true, true};
    if (page >= pageCount)
        return {true, true, false, false};
    return {true, true, true, true};
}

// 0 is shown as "00", matching the "00届" entry the filter parses back to 0.
QString StartYearText(int startYear)
{
    return startYear == 0 ? QStringLiteral("00") : FormatGeneral(startYear);
}

QStringList ListLineTexts(const TSQLiteTable &list, const TCatalogue &grades, const TCatalogue &subjects)
{
    // Looks each field up by name, so the list query only needs to return these columns under
    // these names.
    auto integer = [&](const char *name) { return list.FieldAsInteger(list.FieldIndex(QLatin1String(name))); };
    const int classCount = int(integer("ClassCount"));
    const int subjectId = int(integer("SubjectID"));
    QString subject;
    // Subject 0 and -1 are the many-subject and composite markers, not catalogue IDs.
    if (subjectId == 0)
        subject = kManySubjects;
    else if (subjectId == -1)
        subject = kCompositeSubject;
    else
        subject = CatalogueName(subjects, subjectId);
    const double date = list.FieldAsDouble(list.FieldIndex(QStringLiteral("TestDate")));
    return {FormatGeneral(double(integer("TestID"))),
            StartYearText(int(integer("StartYear"))),
            CatalogueName(grades, int(integer("GradeID"))),
            classCount != 1 ? kWholeGrade : list.FieldAsString(list.FieldIndex(QStringLiteral("ClassNames"))),
            subject,
            list.FieldAsString(list.FieldIndex(QStringLiteral("Name"))),
            DateParam(StoredTestDate(date).date())};
}

TFilterLists ReadFilterLists(TSqliteDataBase &testData, const TCatalogue &grades, const TCatalogue &subjects)
{
    TFilterLists lists;
    // "00" turns back into ID 0 through toInt.
    for (const QString &year : SavedStartYears(testData))
        lists.StartYears.push_back({year + QStringLiteral("届"), year.toInt()});

    const std::set<int> gradeIds = DistinctIntegers(testData, QStringLiteral("Select Distinct GradeID From Test"));
    // Grades follow catalogue order, and only grades used by some test appear.
    for (const TCatalogueEntry &g : grades)
        if (gradeIds.count(g.ID))
            lists.Grades.push_back({g.Name, g.ID});

    // The whole-grade entry comes first when any multi-class test exists, then single-class names
    // in descending order; class entries all carry ID 0, so only their text filters.
    if (testData.GetInt64(QStringLiteral("Select Count(*) From Test Where ClassCount>1")) > 0)
        lists.Classes.push_back({kWholeGrade, 0});
    if (const auto t = testData.GetTable(
            QStringLiteral("Select Distinct ClassNames From Test Where ClassCount=1 Order By ClassNames Desc")))
        for (t->MoveFirst(); !t->Eof(); t->Next())
            lists.Classes.push_back({t->FieldAsString(0), 0});

    const std::set<int> subjectIds = DistinctIntegers(testData, QStringLiteral("Select Distinct SubjectID From Test"));
    // Subject order: many subjects first, then used catalogue subjects with positive IDs, then the
    // composite entry last.
    if (subjectIds.count(0))
        lists.Subjects.push_back({kManySubjects, 0});
    for (const TCatalogueEntry &s : subjects)
        if (s.ID > 0 && subjectIds.count(s.ID))
            lists.Subjects.push_back({s.Name, s.ID});
    if (subjectIds.count(-1))
        lists.Subjects.push_back({kCompositeSubject, -1});
    return lists;
}

QStringList SavedStartYears(TSqliteDataBase &testData)
{
    QStringList years;
    if (const auto t = testData.GetTable(QStringLiteral("Select Distinct StartYear From Test Order By StartYear Desc")))
        for (t->MoveFirst(); !t->Eof(); t->Next())
            years << StartYearText(int(t->FieldAsInteger(0)));
    return years;
}

int ProposedStartYear(const QStringList &years, const QString &examName)
{
    // Scans newest first, so the first matching year wins: a year entry "2018" matches an exam
    // name containing 2020.
    for (int i = 0; i < years.size(); ++i)
        if (examName.contains(FormatGeneral(years[i].toInt() + 2)))
            return i;
    return -1;
}

} // namespace fw
