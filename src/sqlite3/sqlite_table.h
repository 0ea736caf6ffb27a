#pragma once
// The whole result of one query, read into memory when the query runs, walked row by row.
// Column types are decided once from the declared types: INTEGER/BOOLEAN integer; NUMERIC, FLOAT,
// DOUBLE, REAL float; BLOB blob; any other declared type (INT, TEXT, NVARCHAR(20)) text; an
// expression column takes the type of its value in the first row.

#include "sqlite3/sql_value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <variant>
#include <vector>

namespace fw {

class TSQLite3DB;

// SQLite's fundamental type codes.
enum : int { ftInteger = 1, ftFloat = 2, ftText = 3, ftBlob = 4, ftNull = 5 };

class TSQLiteTable {
public:
    // Runs the query on the connection (which must be open) and reads every row.
    TSQLiteTable(TSQLite3DB &db, const QString &sql, const TSqlParams &params = {});

    int Count() const { return FRowCount; }
    int RowCount() const { return FRowCount; }
    int ColumnCount() const { return FColumnCount; }
    const QStringList &ColumnNames() const { return FColumnNames; }
    const std::vector<int> &ColumnTypes() const { return FColumnTypes; }
    int CurrentRow() const { return FCurrentRow; }

    // End of the rows (named Eof: EOF is a C macro).
    bool Eof() const { return FCurrentRow >= FRowCount; }
    bool MoveFirst();
    bool Next();

    int FieldIndex(const QString &name) const;
    bool FieldIsNull(int index) const;
    QString FieldAsString(int index) const;
    std::int64_t FieldAsInteger(int index) const;
    double FieldAsDouble(int index) const;
    const QByteArray *FieldAsBlob(int index) const;   // null for an empty cell
    QByteArray FieldAsBlobText(int index) const;
    QString FieldText(int index) const;

private:
    using TCell = std::variant<std::monostate, std::int64_t, double, QByteArray>;
    const TCell &Cell(int index) const;

    std::vector<TCell> FValues;
    int FRowCount = 0;
    int FColumnCount = 0;
    QStringList FColumnNames;
    std::vector<int> FColumnTypes;
    int FCurrentRow = 0;
};

// An SQLite Julian day as a day count from 30 December 1899.
double JulianDayToDateTime(double julianDay);
// The same day count as a local date-time (the databases store local wall-clock times).
QDateTime DateTimeFromDayCount(double dayCount);

} // namespace fw
