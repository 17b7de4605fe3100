#pragma once

#include "store/LedgerCopy.h"

#include <QString>

class Connection;

// Whether a text may become a login password: one of blanks and control characters only (empty when
// trimmed) may not. The rest, blanks around it included, is the password as typed.
bool IsUsablePassword(const QString& password);

// Writes the digest of the password, as typed, to the "admin" login (no such row: nothing changes). A file
// keyed with the admin password is re-keyed with the new one in the same step (RekeyLedger, the digest
// changed in the copy); throws DbError with the file, its key and the digest as they were on any failure
// or a cancel. A file keyed with the database password keeps its key.
void ChangeAdminPassword(Connection& connection, const QString& password,
                         const CopyCancelled& cancelled = {});

// Empties the ledger: deposits, shares, expense headers and members, in that order and all or nothing.
// Logins, reasons, mail settings and the group number counter keep their rows.
void ClearLedger(Connection& connection);
