/*
 * Builds TestPoint.db from the built-in catalogue files: the grade, subject and test rows and the
 * three point trees. LoadBuiltInCatalogue reads and checks those files on a thread of its own and
 * turns them into insert statements, each paired with its bound values. OpenOrCreate starts that
 * load only when the file does not exist yet and hands the future to the constructor, which keeps
 * it in FCatalogue. CreateDatabase then takes that result, or starts a load of its own if there is
 * none, and runs the schema and rows together. In each row list, statement i is bound with
 * params[i], and the version row comes first.
 */
#include "storage/test_point_db.h"

#include "foundation/log.h"

#include <QFileInfo>

namespace fw {
namespace {

// The KPoint, SPoint and TPoint tables share these columns; a ParentID of 0 marks the top of a
// tree.
const char *const kPointColumns = "[ParentID] INTEGER NULL,[TestID] INTEGER NOT NULL,[Summary] NVARCHAR(255) NOT NULL,"
                                  "[Note] NVARCHAR(255) NULL,[OrderIndex] INTEGER NULL";

void AddNamed(const char *table, const std::vector<TNamedRow> &rows, QStringList &lines, std::vector<TSqlParams> &params)
{
    // One statement is built per table and repeated for every row, so rows and params grow by one
    // entry each and stay aligned.
    const QString insert = QStringLiteral("Insert Into [%1]([%1ID],[Name]) Values(?,?);").arg(QLatin1String(table));
    for (const TNamedRow &row : rows) {
        lines << insert;
        params.push_back({row.Id, row.Name});
    }
}

void AddPoints(const char *table, const std::vector<TPointRow> &rows, QStringList &lines, std::vector<TSqlParams> &params)
{
    // Note is written as the literal '' rather than bound, so there are five placeholders and five
    // params per row for six columns.
    const QString insert =
        QStringLiteral("Insert Into [%1]([%1ID],[ParentID],[TestID],[Summary],[Note],[OrderIndex]) Values(?,?,?,?,'',?);")
            .arg(QLatin1String(table));
    for (const TPointRow &row : rows) {
        lines << insert;
        params.push_back({row.Id, row.ParentId, row.TestId, row.Summary, row.OrderIndex});
    }
}

} // namespace

TDBTestPoint::TDBTestPoint(const QString &fileName, const QString &password, std::future<TCatalogueLoad> catalogue)
    : TSqliteDataBase(fileName, password, kLockName)
    , FCatalogue(std::move(catalogue))
{
}

std::future<TDBTestPoint::TCatalogueLoad> TDBTestPoint::LoadBuiltInCatalogue()
{
    // std::launch::async runs the read on a new thread at once, so it can overlap the caller's
    // work until get() is called.
    return std::async(std::launch::async, [] {
        TCatalogueLoad load;
        TTestPointCatalogue catalogue;
        load.Ok = LoadTestPointCatalogue(BuiltInTestPointFolder(), catalogue, load.Error);
        // Rows and Params stay empty when the load fails; Error then holds the file, line and
        // problem for CreateDatabase to log.
        if (load.Ok)
            CatalogueRows(catalogue, load.Rows, load.Params);
        return load;
    });
}

std::unique_ptr<TDBTestPoint> TDBTestPoint::OpenOrCreate(const QString &fileName, const QString &password,
                                                         const TFileMade &made)
{
    // A new file's catalogue is read, and its rows prepared, while the file's key is derived.
    std::future<TCatalogueLoad> catalogue;
    // Only a missing file starts the read early; an existing file is opened and FCatalogue stays
    // invalid.
    if (!QFileInfo::exists(fileName))
        catalogue = LoadBuiltInCatalogue();
    return OpenOrCreateAs<TDBTestPoint>(made, fileName, password, std::move(catalogue));
}

bool TDBTestPoint::CreateDatabase()
{
    // Moving FCatalogue out leaves it invalid, so a later call starts a fresh load instead of
    // calling get() on a spent future. get() blocks until the thread is done.
    const TCatalogueLoad loaded = (FCatalogue.valid() ? std::move(FCatalogue) : LoadBuiltInCatalogue()).get();
    if (!loaded.Ok) {
        WriteToLog(loaded.Error);
        return false;
    }
    return ExecSchemaAndRows(Schema(), loaded.Rows, loaded.Params);
}

bool TDBTestPoint::CreateDatabase(const TTestPointCatalogue &catalogue)
{
    QStringList rows;
    std::vector<TSqlParams> params;
    CatalogueRows(catalogue, rows, params);
    return ExecSchemaAndRows(Schema(), rows, params);
}

QStringList TDBTestPoint::Schema()
{
    return DropAndCreate({
        {"DBVersion", DBVersionTableSQL()},
        {"Grade", CreateTableSQL("Grade", "[Name] NVARCHAR(10) NOT NULL")},
        {"Subject", CreateTableSQL("Subject", "[Name] NVARCHAR(10) NOT NULL")},
        {"Test", CreateTableSQL("Test", "[Name] NVARCHAR(255) NOT NULL,[SubjectID] INTEGER NOT NULL,"
                                        "[GradeID] INTEGER NOT NULL,[KeyWord] VARCHAR(50) NULL,[OrderIndex] INTEGER NULL")},
        {"KPoint", CreateTableSQL("KPoint", kPointColumns)},
        {"SPoint", CreateTableSQL("SPoint", kPointColumns)},
        {"TPoint", CreateTableSQL("TPoint", kPointColumns)},
    });
}

void TDBTestPoint::CatalogueRows(const TTestPointCatalogue &catalogue, QStringList &rows, std::vector<TSqlParams> &params)
{
    rows = QStringList{VersionRowSQL(QStringLiteral("TestPoint"), 3, 0)};
    // A single empty entry binds nothing to the version row, so that params[i] still matches
    // rows[i] for every catalogue row.
    params = std::vector<TSqlParams>{{}};
    // The +1 makes room for the version row that is already in the list.
    rows.reserve(static_cast<qsizetype>(catalogue.RowCount() + 1));
    params.reserve(catalogue.RowCount() + 1);
    AddNamed("Grade", catalogue.Grades, rows, params);
    AddNamed("Subject", catalogue.Subjects, rows, params);
    const QString insertTest =
        QStringLiteral("Insert Into [Test]([TestID],[Name],[SubjectID],[GradeID],[OrderIndex]) Values(?,?,?,?,?);");
    for (const TTestRow &test : catalogue.Tests) {
        rows << insertTest;
        params.push_back({test.Id, test.Name, test.SubjectId, test.GradeId, test.OrderIndex});
    }
    AddPoints("KPoint", catalogue.KPoints, rows, params);
    AddPoints("SPoint", catalogue.SPoints, rows, params);
    AddPoints("TPoint", catalogue.TPoints, rows, params);
}

bool TDBTestPoint::ClearTables()
{
    // The name and the 3, 0 must match the version row written by CatalogueRows, or a cleared file
    // would report a different version than a newly built one.
    return ClearTablesKeepingVersion(QStringLiteral("TestPoint"), 3, 0);
}

} // namespace fw
