#pragma once

#include <QString>

class Connection;

// Whether a text may become a login password: one of blanks and control characters only (empty when
// trimmed) may not. The rest, blanks around it included, is the password as typed.
bool IsUsablePassword(const QString& password);

// Writes the digest of the password, as typed, to the "admin" login (no such row: nothing changes).
void ChangeAdminPassword(Connection& connection, const QString& password);

// Empties the ledger: deposits, shares, expense headers and members, in that order and all or nothing.
// Logins, reasons, mail settings and the group number counter keep their rows.
void ClearLedger(Connection& connection);
