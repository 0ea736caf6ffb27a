#pragma once
// Binding parameter values to a prepared statement (inside the access layer).

#include "sqlite3/sql_value.h"

struct sqlite3_stmt;

namespace fw::detail {

// Binds values to parameters 1..n; returns an SQLite result code.
int BindParams(sqlite3_stmt *statement, const TSqlParams &params);

} // namespace fw::detail
