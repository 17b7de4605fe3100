#pragma once

#include "store/LedgerCopy.h"

#include <QString>

class Connection;

// The login check once neither the login id nor the password is blank. A connection made without a key is
// opened with the password as typed; a file that it does not open is tried with the database password of
// earlier versions in the forms of that time. Then the file must be a ledger the program may write, and the
// stored digest of the login id must be the password's. Returns false when the password opens no file or
// its digest is not the stored one (the connection is then closed again when the login keys it, so the next
// check must open it with its own password); throws DbError for any other failure of the engine.
bool CheckLogin(Connection& connection, const QString& loginId, const QString& password);

// Whether, after a login with password, the ledger may be locked: it is keyed in an earlier form, and the
// password the lock would key it with is the admin login's (a login keyed file follows the admin password).
bool LockOffered(Connection& connection, const QString& password);
// Whether a lock keys the file with the login password (otherwise with the database password setting, in
// the current form).
bool LockUsesLoginPassword(const Connection& connection);
// Re-keys the ledger in the current form, verified and renamed into place (RekeyLedger); the connection
// then goes on with the locked file. Throws DbError with the file as it was on any failure or a cancel.
void LockLedger(Connection& connection, const QString& password, const CopyCancelled& cancelled);
