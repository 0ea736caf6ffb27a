/*
 * Loads a catalogue of grades, subjects, tests and three kinds of points from tab-separated files
 * in one folder. It checks each file's header, field counts, numbers, unique ids and
 * cross-references, and stops at the first problem with an error of the form "file:line: problem".
 * Files are read in dependency order: grades and subjects, then tests, which must name a known
 * subject and grade, then kpoint, spoint and tpoint, whose points must name a known test.
 * ReadLines supplies the lines, TLineReader checks one line at a time, and the id sets carry the
 * checks from one file to the next.
 */
#include "storage/test_point_catalogue.h"

#include <QFile>
#include <QStringList>

#include <map>
#include <set>

namespace fw {
namespace {

const QString kGradeHeader = QStringLiteral("GradeID\tName");
const QString kSubjectHeader = QStringLiteral("SubjectID\tName");
const QString kTestHeader = QStringLiteral("TestID\tName\tSubjectID\tGradeID\tOrderIndex");
const QString kPointHeader = QStringLiteral("ID\tParentID\tTestID\tSummary\tOrderIndex");

// Name is kept for error texts, and Lines[0] is the header.
struct TFile {
    QString Name;
    QStringList Lines;
};

bool ReadLines(const QString &folder, const QString &name, const QString &header, TFile &file, QString &error)
{
    QFile f(folder + QLatin1Char('/') + name);
    file.Name = name;
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: cannot be read").arg(name);
        return false;
    }
    QString text = QString::fromUtf8(f.readAll());
    // Removing '\r' makes CRLF files split like LF files.
    text.remove(QLatin1Char('\r'));
    file.Lines = text.split(QLatin1Char('\n'));
    // Trailing empty lines are dropped, so a final newline adds no row. An empty line in the
    // middle stays and fails Count as a one-field row.
    while (!file.Lines.isEmpty() && file.Lines.last().isEmpty())
        file.Lines.removeLast();
    if (file.Lines.isEmpty() || file.Lines.first() != header) {
        // Tabs are shown as \t so the expected header can be read in the message.
        error = QStringLiteral("%1:1: the header must be \"%2\"").arg(name, QString(header).replace(QLatin1Char('\t'), QLatin1String("\\t")));
        return false;
    }
    return true;
}

// Splits line n (1-based) into fields and reads the integer ones; false with error set.
class TLineReader {
public:
    TLineReader(const TFile &file, int line, QString &error) : FFile(file), FLine(line), FError(error)
    {
        FFields = file.Lines[line - 1].split(QLatin1Char('\t'));
    }
    // Count must pass before Int or Text, which index FFields without checking the size.
    bool Count(int n)
    {
        if (FFields.size() == n)
            return true;
        return Fail(QStringLiteral("%1 fields instead of %2").arg(FFields.size()).arg(n));
    }
    bool Int(int field, int &value, int minimum)
    {
        bool ok = false;
        value = FFields[field].toInt(&ok);
        // minimum is 1 for ids and 0 for ParentId, where 0 means no parent.
        if (ok && value >= minimum)
            return true;
        return Fail(QStringLiteral("\"%1\" is not a number from %2 up").arg(FFields[field]).arg(minimum));
    }
    bool Text(int field, QString &value)
    {
        value = FFields[field];
        // A text of spaces counts as empty, but value keeps the field untrimmed.
        return !value.trimmed().isEmpty() || Fail(QStringLiteral("empty text"));
    }
    bool Fail(const QString &problem)
    {
        // Writes through the reference into the caller's error.
        FError = QStringLiteral("%1:%2: %3").arg(FFile.Name).arg(FLine).arg(problem);
        return false;
    }

private:
    const TFile &FFile;
    int FLine;
    QString &FError;
    QStringList FFields;
};

bool UniqueId(std::set<int> &ids, int id, TLineReader &reader)
{
    // insert().second is false when the id is already in the set.
    return ids.insert(id).second || reader.Fail(QStringLiteral("the id %1 appears twice").arg(id));
}

bool LoadNamed(const QString &folder, const QString &name, const QString &header, std::vector<TNamedRow> &rows,
               std::set<int> &ids, QString &error)
{
    TFile file;
    if (!ReadLines(folder, name, header, file, error))
        return false;
    // n is 1-based and starts after the header, so it runs up to size inclusive.
    for (int n = 2; n <= file.Lines.size(); ++n) {
        TLineReader r(file, n, error);
        TNamedRow row;
        if (!r.Count(2) || !r.Int(0, row.Id, 1) || !r.Text(1, row.Name) || !UniqueId(ids, row.Id, r))
            return false;
        rows.push_back(row);
    }
    return true;
}

bool LoadPoints(const QString &folder, const QString &name, const std::set<int> &tests, std::vector<TPointRow> &rows,
                QString &error)
{
    TFile file;
    if (!ReadLines(folder, name, kPointHeader, file, error))
        return false;
    // testOf also detects duplicate ids. lineOf keeps each row's line, so the second pass reports
    // the right line.
    std::map<int, int> testOf;   // point id -> test id
    std::vector<int> lineOf;
    for (int n = 2; n <= file.Lines.size(); ++n) {
        TLineReader r(file, n, error);
        TPointRow row;
        if (!r.Count(5) || !r.Int(0, row.Id, 1) || !r.Int(1, row.ParentId, 0) || !r.Int(2, row.TestId, 1) ||
            !r.Text(3, row.Summary) || !r.Int(4, row.OrderIndex, 1))
            return false;
        if (!testOf.emplace(row.Id, row.TestId).second)
            return r.Fail(QStringLiteral("the id %1 appears twice").arg(row.Id));
        if (!tests.count(row.TestId))
            return r.Fail(QStringLiteral("no test %1").arg(row.TestId));
        rows.push_back(row);
        lineOf.push_back(n);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const TPointRow &row = rows[i];
        if (row.ParentId == 0)
            continue;
        const auto parent = testOf.find(row.ParentId);
        TLineReader r(file, lineOf[i], error);
        if (parent == testOf.end() || parent->second != row.TestId || row.ParentId == row.Id)
            return r.Fail(QStringLiteral("the parent %1 is not a point of test %2").arg(row.ParentId).arg(row.TestId));
    }
    return true;
}

} // namespace

QString BuiltInTestPointFolder()
{
    // A Qt resource path, which QFile reads like a folder on disk.
    return QStringLiteral(":/storage/testpoint");
}

bool LoadTestPointCatalogue(const QString &folder, TTestPointCatalogue &catalogue, QString &error)
{
    // The catalogue is reset first. On failure it keeps the rows read before the problem.
    catalogue = TTestPointCatalogue();
    std::set<int> grades, subjects, tests;
    if (!LoadNamed(folder, QStringLiteral("grade.tsv"), kGradeHeader, catalogue.Grades, grades, error) ||
        !LoadNamed(folder, QStringLiteral("subject.tsv"), kSubjectHeader, catalogue.Subjects, subjects, error))
        return false;

    TFile file;
    if (!ReadLines(folder, QStringLiteral("test.tsv"), kTestHeader, file, error))
        return false;
    for (int n = 2; n <= file.Lines.size(); ++n) {
        TLineReader r(file, n, error);
        TTestRow row;
        if (!r.Count(5) || !r.Int(0, row.Id, 1) || !r.Text(1, row.Name) || !r.Int(2, row.SubjectId, 1) ||
            !r.Int(3, row.GradeId, 1) || !r.Int(4, row.OrderIndex, 1) || !UniqueId(tests, row.Id, r))
            return false;
        if (!subjects.count(row.SubjectId))
            return r.Fail(QStringLiteral("no subject %1").arg(row.SubjectId));
        if (!grades.count(row.GradeId))
            return r.Fail(QStringLiteral("no grade %1").arg(row.GradeId));
        catalogue.Tests.push_back(row);
    }
    // Each points file checks ids only within itself, since each LoadPoints call has its own
    // testOf. The same id may therefore appear in kpoint and spoint.
    return LoadPoints(folder, QStringLiteral("kpoint.tsv"), tests, catalogue.KPoints, error) &&
           LoadPoints(folder, QStringLiteral("spoint.tsv"), tests, catalogue.SPoints, error) &&
           LoadPoints(folder, QStringLiteral("tpoint.tsv"), tests, catalogue.TPoints, error);
}

} // namespace fw
