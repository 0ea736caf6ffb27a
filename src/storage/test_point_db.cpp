#include "storage/test_point_db.h"

#include <future>

#include "foundation/log.h"

namespace fw {
namespace {

const char *const kPointColumns = "[ParentID] INTEGER NULL,[TestID] INTEGER NOT NULL,[Summary] NVARCHAR(255) NOT NULL,"
                                  "[Note] NVARCHAR(255) NULL,[OrderIndex] INTEGER NULL";

void AddNamed(const char *table, const std::vector<TNamedRow> &rows, QStringList &lines, std::vector<TSqlParams> &params)
{
    const QString insert = QStringLiteral("Insert Into [%1]([%1ID],[Name]) Values(?,?);").arg(QLatin1String(table));
    for (const TNamedRow &row : rows) {
        lines << insert;
        params.push_back({row.Id, row.Name});
    }
}

void AddPoints(const char *table, const std::vector<TPointRow> &rows, QStringList &lines, std::vector<TSqlParams> &params)
{
    const QString insert =
        QStringLiteral("Insert Into [%1]([%1ID],[ParentID],[TestID],[Summary],[Note],[OrderIndex]) Values(?,?,?,?,'',?);")
            .arg(QLatin1String(table));
    for (const TPointRow &row : rows) {
        lines << insert;
        params.push_back({row.Id, row.ParentId, row.TestId, row.Summary, row.OrderIndex});
    }
}

} // namespace

TDBTestPoint::TDBTestPoint(const QString &fileName, const QString &password)
    : TSqliteDataBase(fileName, password, kLockName)
{
}

std::unique_ptr<TDBTestPoint> TDBTestPoint::OpenOrCreate(const QString &fileName, const QString &password,
                                                         const TFileMade &made)
{
    return OpenOrCreateAs<TDBTestPoint>(made, fileName, password);
}

bool TDBTestPoint::CreateDatabase()
{
    // The catalogue is read while the schema's first write derives the file's key.
    TTestPointCatalogue catalogue;
    QString error;
    std::future<bool> loaded = std::async(std::launch::async, [&catalogue, &error] {
        return LoadTestPointCatalogue(BuiltInTestPointFolder(), catalogue, error);
    });
    const bool schema = CreateSchema();
    if (!loaded.get()) {
        WriteToLog(error);
        return false;
    }
    return schema && WriteCatalogue(catalogue);
}

bool TDBTestPoint::CreateDatabase(const TTestPointCatalogue &catalogue)
{
    return CreateSchema() && WriteCatalogue(catalogue);
}

bool TDBTestPoint::CreateSchema()
{
    return ExecSQLList(DropAndCreate({
        {"DBVersion", DBVersionTableSQL()},
        {"Grade", CreateTableSQL("Grade", "[Name] NVARCHAR(10) NOT NULL")},
        {"Subject", CreateTableSQL("Subject", "[Name] NVARCHAR(10) NOT NULL")},
        {"Test", CreateTableSQL("Test", "[Name] NVARCHAR(255) NOT NULL,[SubjectID] INTEGER NOT NULL,"
                                        "[GradeID] INTEGER NOT NULL,[KeyWord] VARCHAR(50) NULL,[OrderIndex] INTEGER NULL")},
        {"KPoint", CreateTableSQL("KPoint", kPointColumns)},
        {"SPoint", CreateTableSQL("SPoint", kPointColumns)},
        {"TPoint", CreateTableSQL("TPoint", kPointColumns)},
    }));
}

bool TDBTestPoint::WriteCatalogue(const TTestPointCatalogue &catalogue)
{
    QStringList rows{VersionRowSQL(QStringLiteral("TestPoint"), 3, 0)};
    std::vector<TSqlParams> params{{}};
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
    return ExecSQLList(rows, params);
}

bool TDBTestPoint::ClearTables()
{
    return ClearTablesKeepingVersion(QStringLiteral("TestPoint"), 3, 0);
}

} // namespace fw
