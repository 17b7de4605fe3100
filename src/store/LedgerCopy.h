#pragma once

#include <QString>

#include <functional>

struct Keying;
struct sqlite3;

// Asked again and again, on the thread doing the work, while a copy is written or checked; true stops it.
using CopyCancelled = std::function<bool()>;
// A change made in the copy before it is checked, through a handle of its own on the copy (its triggers
// fire as they would in the file); it runs in a transaction of its own.
using CopyChange = std::function<void(sqlite3* copy)>;

// Writes a copy of the open database source into the new file target (which must not exist), keyed with
// keying: the engine's export of every table, index, trigger, view and autoincrement counter, in one
// transaction that writes the copy alone. On any failure or a cancel, target is removed and DbError is
// thrown; source is left as it was.
void ExportCopy(sqlite3* source, const QString& target, const Keying& keying, const CopyCancelled& cancelled);

// ExportCopy, and then the copy is opened afresh with the keying, change runs on it, and it is checked by
// VerifyCopy. On any failure or a cancel, target is removed and DbError is thrown.
void WriteVerifiedCopy(sqlite3* source, const QString& target, const Keying& keying, const CopyChange& change,
                       const CopyCancelled& cancelled);

// Throws DbError unless the copy passes integrity_check, holds as many rows as source in every table of
// source, the same autoincrement counters and the same total of the members' balances.
void VerifyCopy(sqlite3* source, sqlite3* copy, const CopyCancelled& cancelled);

// Renames from over to and syncs the folder, so that the rename outlives a power cut; throws DbError.
void RenameDurably(const QString& from, const QString& to);

// The name a re-keyed copy of the ledger file is written under before it replaces the file.
QString RekeyingName(const QString& file);

// Re-keys the ledger file from one keying to another: a verified copy (WriteVerifiedCopy) under
// RekeyingName(file), renamed over the file. Until the rename the file stays as it was, and no other
// connection can change it meanwhile; a process killed at any moment leaves the file keyed one way or the
// other, whole. Throws DbError (the file unchanged) on any failure or a cancel.
void RekeyLedger(const QString& file, const Keying& from, const Keying& to, const CopyChange& change,
                 const CopyCancelled& cancelled);
