#pragma once

#include "store/Settings.h"

#include <QString>

// The password the ledger of a benchmark is keyed with, as the creation program and the generator key
// it: the database password setting when it is set, otherwise the admin login's password (given in
// POTKIT_BENCH_ADMIN_PASSWORD to the programs started beside the benchmark).
inline QString LedgerKey(const QString& adminPassword)
{
    return ExplicitDatabasePassword().value_or(adminPassword);
}
