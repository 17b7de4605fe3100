#pragma once

#include "store/Query.h"

#include <sqlite3.h>

#include <memory>

// A prepared statement of the engine, finalized when it goes.
struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Prepares the statement and binds its positional parameters by type, as Query describes; throws DbError
// with the engine's text, or for a parameter count that does not match or a value that cannot be bound.
Statement Prepare(sqlite3* db, const QString& sql, const QVariantList& params);
// What a result column holds, from the type its table declares.
ColumnKind KindOf(sqlite3_stmt* s, int column);
// The index of the named column (without regard to case) among a result's column names; -1 when there is
// none.
int FieldIndex(const QStringList& names, const QString& name);
