#pragma once
// The built-in rows of TestPoint.db, read from tab-separated UTF-8 files (one header line, then one
// row a line): grade.tsv and subject.tsv "ID, Name"; test.tsv "TestID, Name, SubjectID, GradeID,
// OrderIndex"; kpoint.tsv, spoint.tsv and tpoint.tsv "ID, ParentID, TestID, Summary, OrderIndex"
// (ParentID 0 at the top of a tree). Every id is explicit.

#include <QString>
#include <vector>

namespace fw {

struct TNamedRow {
    int Id = 0;
    QString Name;
};

struct TTestRow {
    int Id = 0;
    QString Name;
    int SubjectId = 0;
    int GradeId = 0;
    int OrderIndex = 0;
};

struct TPointRow {
    int Id = 0;
    int ParentId = 0;
    int TestId = 0;
    QString Summary;
    int OrderIndex = 0;
};

struct TTestPointCatalogue {
    std::vector<TNamedRow> Grades, Subjects;
    std::vector<TTestRow> Tests;
    std::vector<TPointRow> KPoints, SPoints, TPoints;

    size_t RowCount() const
    {
        return Grades.size() + Subjects.size() + Tests.size() + KPoints.size() + SPoints.size() + TPoints.size();
    }
};

// The folder of the built-in files (a resource folder).
QString BuiltInTestPointFolder();

// Reads and checks a catalogue: unique positive ids, tests of known grades and subjects, points of
// known tests whose parent is 0 or a point of the same table and test. On failure error names the
// file, the line and the problem.
bool LoadTestPointCatalogue(const QString &folder, TTestPointCatalogue &catalogue, QString &error);

} // namespace fw
