/*
 * Runs one query under the connection's mutex and copies every row into FValues, a flat row-major
 * vector of variant cells, so the statement is finalized before the constructor returns and the
 * table no longer needs the connection. Column names and types are read from the first row only,
 * and later rows are stored by those types. The accessors read cells of FCurrentRow, which
 * MoveFirst and Next move, and throw ESQLite3 on end of rows, a bad index or a wrong type. Two
 * free functions turn SQLite Julian days into day counts from 30 December 1899 and then into local
 * QDateTime values.
 */
#include "sqlite3/sqlite_table.h"

#include "foundation/number_format.h"
#include "sqlite3/bind_params.h"
#include "sqlite3/sqlite3_db.h"

#include <sqlcipher/sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace fw {
namespace {

// Upper-cases only ASCII a–z, so lookups ignore ASCII case alone: "é" and "É" stay distinct names.
QString AsciiUpper(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

// Exact match after upper-casing, so "INT" or "VARCHAR(20)" become text. A null declared type (an
// expression column) takes sqlite3_column_type of the first row's value, whose codes 1–5 equal the
// ft constants.
int DeclaredType(const char *declared, sqlite3_stmt *statement, int column)
{
    if (!declared)
        return sqlite3_column_type(statement, column);
    const QByteArray t = QByteArray(declared).toUpper();
    if (t == "INTEGER" || t == "BOOLEAN")
        return ftInteger;
    if (t == "NUMERIC" || t == "FLOAT" || t == "DOUBLE" || t == "REAL")
        return ftFloat;
    if (t == "BLOB")
        return ftBlob;
    return ftText;
}

} // namespace

TSQLiteTable::TSQLiteTable(TSQLite3DB &db, const QString &sql, const TSqlParams &params)
{
    std::lock_guard<std::recursive_mutex> g(db.FMutex);
    db.RequireOpen();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    // Length -1 reads up to the terminating NUL, and the null tail pointer leaves any statement
    // after the first unrun.
    if (sqlite3_prepare_v2(db.FHandle, text.constData(), -1, &st, nullptr) != SQLITE_OK)
        db.RaiseError(QStringLiteral("Error prepare SQL statement"), sql);
    if (!st)
        db.RaiseError(QStringLiteral("Could not prepare SQL statement"), sql);
    // Finalizes the statement on every exit, including each throw below.
    struct TFinalize {
        sqlite3_stmt *s;
        ~TFinalize() { sqlite3_finalize(s); }
    } finalize{st};
    db.Check(detail::BindParams(st, params));

    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY)
            throw ESQLite3::CreateMessage(QStringLiteral("Could not prepare SQL statement"), SQLITE_BUSY);
        if (rc != SQLITE_ROW)
            db.RaiseError(QStringLiteral("Could not retrieve data"), sql);
        // Column data is taken only once a row exists, so an empty result keeps zero columns and
        // no names.
        if (FRowCount == 0) {
            FColumnCount = sqlite3_column_count(st);
            FColumnTypes.resize(static_cast<size_t>(FColumnCount));
            for (int i = 0; i < FColumnCount; ++i) {
                FColumnNames.append(AsciiUpper(QString::fromUtf8(sqlite3_column_name(st, i))));
                FColumnTypes[static_cast<size_t>(i)] = DeclaredType(sqlite3_column_decltype(st, i), st, i);
            }
        }
        for (int i = 0; i < FColumnCount; ++i) {
            // A NULL cell is stored as monostate whatever the column's type.
            if (sqlite3_column_type(st, i) == SQLITE_NULL) {
                FValues.emplace_back();
                continue;
            }
            switch (FColumnTypes[static_cast<size_t>(i)]) {
            case ftInteger: FValues.emplace_back(std::int64_t(sqlite3_column_int64(st, i))); break;
            case ftFloat: FValues.emplace_back(sqlite3_column_double(st, i)); break;
            case ftBlob: {
                const void *data = sqlite3_column_blob(st, i);
                const int size = sqlite3_column_bytes(st, i);
                // An empty blob is stored as monostate too, so FieldIsNull reports it as null and
                // FieldAsBlob returns nullptr.
                if (size > 0)
                    FValues.emplace_back(QByteArray(static_cast<const char *>(data), size));
                else
                    FValues.emplace_back();
                break;
            }
            default: {
                const char *data = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                if (!data)   // out of memory while converting the value
                    throw ESQLite3::CreateMessage(QStringLiteral("Could not retrieve data"), SQLITE_NOMEM);
                // strlen stops at the first NUL byte, so text with an embedded NUL is cut there.
                FValues.emplace_back(QByteArray(data, static_cast<qsizetype>(std::strlen(data))));
                break;
            }
            }
        }
        ++FRowCount;
    }
    FCurrentRow = 0;
}

bool TSQLiteTable::MoveFirst()
{
    if (FRowCount == 0)
        return false;
    FCurrentRow = 0;
    return true;
}

bool TSQLiteTable::Next()
{
    if (Eof())
        return false;
    ++FCurrentRow;
    return true;
}

int TSQLiteTable::FieldIndex(const QString &name) const
{
    if (FColumnNames.isEmpty())
        throw ESQLite3::CreateMessage(QStringLiteral("Field %1 Not found. Empty dataset").arg(name));
    const QString upper = AsciiUpper(name);
    const int index = static_cast<int>(FColumnNames.indexOf(upper));
    if (index < 0)
        throw ESQLite3::CreateMessage(QStringLiteral("Field not found in dataset: %1").arg(name));
    return index;
}

const TSQLiteTable::TCell &TSQLiteTable::Cell(int index) const
{
    if (Eof())
        throw ESQLite3::CreateMessage(QStringLiteral("Table is at End of File"));
    if (index < 0 || index >= FColumnCount)
        throw ESQLite3::CreateMessage(QStringLiteral("Field index out of range: %1").arg(index));
    // Row-major: with 3 columns, row 2 field 1 is FValues[2 * 3 + 1] = 7.
    return FValues[static_cast<size_t>(FCurrentRow) * static_cast<size_t>(FColumnCount) + static_cast<size_t>(index)];
}

bool TSQLiteTable::FieldIsNull(int index) const
{
    return std::holds_alternative<std::monostate>(Cell(index));
}

std::int64_t TSQLiteTable::FieldAsInteger(int index) const
{
    const TCell &cell = Cell(index);
    if (std::holds_alternative<std::monostate>(cell))
        return 0;
    switch (FColumnTypes[static_cast<size_t>(index)]) {
    case ftInteger: return std::get<std::int64_t>(cell);
    case ftFloat: {
        // Truncates toward zero: 3.7 gives 3 and -3.7 gives -3.
        const double v = std::trunc(std::get<double>(cell));
        // ±9.2e18 lies just inside the int64 range (about ±9.22e18), so the cast below stays
        // defined. NaN fails both tests and, not being above 0, yields the minimum.
        if (!(v > -9.2e18 && v < 9.2e18))   // out of range or NaN
            return v > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(v);
    }
    default: throw ESQLite3::CreateMessage(QStringLiteral("Not an integer or numeric field"));
    }
}

double TSQLiteTable::FieldAsDouble(int index) const
{
    const TCell &cell = Cell(index);
    if (std::holds_alternative<std::monostate>(cell))
        return 0.0;
    switch (FColumnTypes[static_cast<size_t>(index)]) {
    case ftInteger: return static_cast<double>(std::get<std::int64_t>(cell));
    case ftFloat: return std::get<double>(cell);
    default: throw ESQLite3::CreateMessage(QStringLiteral("Not an integer or numeric field"));
    }
}

QString TSQLiteTable::FieldAsString(int index) const
{
    if (std::holds_alternative<std::monostate>(Cell(index)))
        return QString();
    return FieldText(index);
}

QString TSQLiteTable::FieldText(int index) const
{
    const TCell &cell = Cell(index);
    if (std::holds_alternative<std::monostate>(cell))
        return QString();
    switch (FColumnTypes[static_cast<size_t>(index)]) {
    case ftInteger: return QString::number(std::get<std::int64_t>(cell));
    case ftFloat: return FormatGeneral(std::get<double>(cell));
    // Blob bytes are decoded as UTF-8, as text cells are.
    case ftBlob: return QString::fromUtf8(std::get<QByteArray>(cell));
    case ftNull: return QString();
    default: return QString::fromUtf8(std::get<QByteArray>(cell));
    }
}

const QByteArray *TSQLiteTable::FieldAsBlob(int index) const
{
    const TCell &cell = Cell(index);
    if (std::holds_alternative<std::monostate>(cell))
        return nullptr;
    if (FColumnTypes[static_cast<size_t>(index)] != ftBlob)
        throw ESQLite3::CreateMessage(QStringLiteral("Not a Blob field"));
    // The pointer points into FValues and lives as long as the table does.
    return &std::get<QByteArray>(cell);
}

QByteArray TSQLiteTable::FieldAsBlobText(int index) const
{
    const QByteArray *blob = FieldAsBlob(index);
    return blob ? *blob : QByteArray();
}

double JulianDayToDateTime(double julianDay)
{
    // 2415018.5 is the Julian day of 30 December 1899 at midnight: 2451544.5 (1 January 2000)
    // gives 36526.
    return julianDay - 2415018.5;
}

QDateTime DateTimeFromDayCount(double dayCount)
{
    // Floor, not truncation, so the fraction is never negative: -0.25 gives day -1 plus 18 hours,
    // 29 December 1899 18:00; 36526.5 gives 1 January 2000 12:00.
    const double days = std::floor(dayCount);
    const qint64 ms = std::llround((dayCount - days) * 86400000.0);
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    return QDateTime(date, QTime(0, 0)).addMSecs(ms);
}

} // namespace fw
