#pragma once
// TestPoint.db: grades, subjects, the catalogue of tests and their knowledge (KPoint), thinking
// method (SPoint) and skill (TPoint) trees, written once when the file is built.

#include "storage/sqlite_database.h"
#include "storage/test_point_catalogue.h"

#include <future>

namespace fw {

class TDBTestPoint : public TSqliteDataBase {
public:
    static inline const QString kFileName = QStringLiteral("TestPoint.db");
    static inline const QString kLockName = QStringLiteral("MutexTestPoint");

    // The built-in catalogue read on a thread of its own, as the rows that write it.
    struct TCatalogueLoad {
        QStringList Rows;
        std::vector<TSqlParams> Params;
        QString Error;
        bool Ok = false;
    };
    static std::future<TCatalogueLoad> LoadBuiltInCatalogue();

    // catalogue: the built-in catalogue being read for a new file (else read when the file is built).
    TDBTestPoint(const QString &fileName, const QString &password, std::future<TCatalogueLoad> catalogue = {});
    static std::unique_ptr<TDBTestPoint> OpenOrCreate(const QString &fileName, const QString &password,
                                                      const TFileMade &made = {});

    // Builds the file from the built-in catalogue.
    bool CreateDatabase();
    // Builds the file from a catalogue: the schema and every row with its explicit id, in one
    // transaction.
    bool CreateDatabase(const TTestPointCatalogue &catalogue);
    // Empties every table and writes the version row again, in one transaction.
    bool ClearTables() override;

private:
    std::future<TCatalogueLoad> FCatalogue;

    static QStringList Schema();
    // The version row and every catalogue row with its explicit id.
    static void CatalogueRows(const TTestPointCatalogue &catalogue, QStringList &rows, std::vector<TSqlParams> &params);
};

} // namespace fw
