#pragma once
// A saved test in TestData.db: one Test row, one RawData row per kept sheet row (the cells joined
// by ReservedChar) and the Teacher rows, tied by the TestID. Building it from the computed exam,
// writing it in one transaction, reading it back into a sheet and a teacher matrix, deleting it.

#include "sheet/sheet.h"
#include "statistics/exam.h"
#include "statistics/score_sheet_exam.h"
#include "storage/sqlite_database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace fw {

class IPrompt;
class IProgress;

inline const QString kCompositeSubject = QStringLiteral("综合");
inline const QString kManySubjects = QStringLiteral("多科");
inline const QString kWholeGrade = QStringLiteral("年级");

// A row of TestPoint.db's Grade or Subject table.
struct TCatalogueEntry {
    int ID = 0;
    QString Name;
};
using TCatalogue = std::vector<TCatalogueEntry>;

// "Select * From Grade Order By GradeID Desc" and "Select * From Subject" (empty on failure).
TCatalogue ReadGradeTable(TSqliteDataBase &testPoint);
TCatalogue ReadSubjectTable(TSqliteDataBase &testPoint);
// The name of the first entry with that id, "" when there is none.
QString CatalogueName(const TCatalogue &catalogue, int id);

// -1 for "综合"; otherwise the id of the first subject of that exact name; 0 when there is none.
int SubjectIDByName(const QString &name, const TCatalogue &subjects);

// The Test row.
struct TTestRecord {
    std::int64_t TestID = 0;
    QString Name;
    int StartYear = 0;
    int GradeID = 0;
    QString ClassNames;
    int ClassCount = 0;
    QString StudentCount;
    int SubjectID = 0;
    QString Subjects;
    int SubjectCount = 0;
    double TotalScore = 0;
    double LowRatio = 0;
    double PassRatio = 0;
    double ExcellentRatio = 0;
    QDate TestDate;          // written; stored as julianday(datetime(date, 'localtime'))
    QDateTime StoredDate;    // read back through JulianDayToDateTime
};

// A Teacher row; SubjectID 0 is the head teacher.
struct TTeacherRecord {
    int SubjectID = 0;
    int ClassIndex = 0;
    QString Name;
    bool operator==(const TTeacherRecord &) const = default;
};

struct TSavedTest {
    TTestRecord Test;
    QStringList RawRows;                  // RowData texts in sheet order
    std::vector<TTeacherRecord> Teachers;
};

// Which student rows a save keeps: the choices of the last computation.
struct TRowChoice {
    int ComputeMode = 0;
    int ClassSelectionChanged = 0;
    int SexFilter = 0;
    static TRowChoice Current();   // the globals of the score-sheet loader
};

// What the save dialog hands over.
struct TSaveChoices {
    QString StartYearText;          // the start-year box
    std::optional<int> GradeID;     // the chosen grade entry; none when the box is empty
    QDate TestDate;
    TRowChoice Rows;
    double LowRatio = 0.2;
    double PassRatio = 0.6;
    double ExcellentRatio = 0.8;
};

// The cells of one sheet row joined by ReservedChar: always ColCount - 1 separators.
QString JoinRowData(const TSheet &sheet, int row);
// A full mark or ratio as the saved format writes it (100, 120.5).
QString SavedNumber(double value);

// Builds the rows of a saved test from the exam and the data sheet. False with the warning to show
// when the test cannot be saved (an unknown subject, no start year or grade, a start year that is
// not a number, a class name holding ",").
bool BuildSavedTest(const TExam &exam, const TSheet &sheet, const TCatalogue &subjects, const TSaveChoices &choices,
                    TSavedTest &test, QString &warning);

enum class TSaveResult { Saved, Declined, Failed };

// Writes the test under the per-database lock in one transaction. A test of the same name is
// overwritten only after "Yes" to the question, keeping its TestID; its old rows go first. On
// success test.Test.TestID is the saved test's. A failure is logged, shown as an error and rolled
// back.
TSaveResult WriteSavedTest(TSqliteDataBase &testData, TSavedTest &test, IPrompt &prompt, IProgress &progress);

// A saved test read back.
struct TLoadedTest {
    std::vector<QStringList> Rows;   // the fields of each RawData row, empty fields kept
    int ColCount = 0;                // the largest field count
    bool HasTestRow = false;
    TTestRecord Test;
    TTeacherMatrix Teachers;
};

// Reads the RawData rows (sheet order), the Test row and the teachers. False when the test has no
// RawData rows. Raises ESQLite3 when the database fails.
bool ReadSavedTest(TSqliteDataBase &testData, std::int64_t testId, const TCatalogue &subjects, TLoadedTest &loaded);
// Puts the loaded rows into an empty sheet as texts, A1 spanning every column.
void FillSheet(const TLoadedTest &loaded, TSheet &sheet);

// Deletes the rows of a test from its five tables in one transaction under the per-database lock.
// False with the error text (also logged) when that failed; nothing is deleted then.
bool DeleteSavedTest(TSqliteDataBase &testData, std::int64_t testId, QString &error);

// The SQL expression of a "yyyy-MM-dd" date bound at ?: how TestDate is stored and compared.
inline const QString kStoredDateSQL = QStringLiteral("julianday(datetime(?,'localtime'))");
QString DateParam(const QDate &date);
// A stored TestDate as a local date-time.
QDateTime StoredTestDate(double julianDay);

} // namespace fw
