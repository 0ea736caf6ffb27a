#pragma once
// TestPoint.db: grades, subjects, the catalogue of tests and their knowledge (KPoint), thinking
// method (SPoint) and skill (TPoint) trees, written once when the file is built.

#include "storage/sqlite_database.h"
#include "storage/test_point_catalogue.h"

namespace fw {

class TDBTestPoint : public TSqliteDataBase {
public:
    static inline const QString kFileName = QStringLiteral("TestPoint.db");
    static inline const QString kLockName = QStringLiteral("MutexTestPoint");

    TDBTestPoint(const QString &fileName, const QString &password);
    static std::unique_ptr<TDBTestPoint> OpenOrCreate(const QString &fileName, const QString &password,
                                                      const TFileMade &made = {});

    // Builds the file from the built-in catalogue.
    bool CreateDatabase();
    // Builds the file from a catalogue: the schema, then every row with its explicit id in one
    // transaction.
    bool CreateDatabase(const TTestPointCatalogue &catalogue);
    // Empties every table and writes the version row again, in one transaction.
    bool ClearTables() override;

private:
    bool CreateSchema();
    // Every row with its explicit id, in one transaction.
    bool WriteCatalogue(const TTestPointCatalogue &catalogue);
};

} // namespace fw
