#pragma once

#include "common/Error.h"
#include "common/Money.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class Connection;
struct sqlite3;

// Backup copies of the ledger: whole copies of the encrypted file, keyed as the ledger is, in a folder of
// their own. A copy is named after the moment it was taken, "PotkitDB-YYYYMMDD-HHMMSS.mdb"; a copy the
// program made by itself ends in "-auto.mdb" instead, so that thinning knows it from one the keeper asked
// for. Two copies of the same second are told apart by "-2", "-3" ... before that ending.

// A backup that could not be made, checked or restored; the text says why, for the keeper.
class BackupError : public PotkitError {
public:
    using PotkitError::PotkitError;
};

enum class BackupKind {
    Manual,    // asked for with the backup button; never deleted by the program
    Automatic, // made before a risky step or at the first login of a day; thinned
};

// What a run is doing when it reports progress.
enum class BackupStep {
    Copying,      // the ledger's bytes into the copy (done and total in bytes)
    Verifying,    // the new copy checked against the ledger (no total)
    CheckingCopy, // a copy chosen for a restore checked before anything changes (no total)
    Restoring,    // the chosen copy written beside the ledger (no total when it is re-keyed)
};
// Called often during a run so that the windows repaint; false cancels the run, which then leaves
// everything as it was (a cancelled restore keeps the copy it made of the ledger first).
using BackupProgress = std::function<bool(BackupStep step, qint64 done, qint64 total)>;

// A copy file in the backup folder, as its name tells.
struct BackupCopy {
    QString path;
    QDateTime time;
    int sequence = 1; // 2, 3 ... for further copies of the same second
    bool automatic = false;
    qint64 size = 0;
};

// What a ledger holds, read from the file: the figures a copy is listed with.
struct LedgerFigures {
    std::optional<Money> balanceTotal; // the sum of the members' balances; none when it does not fit
    qint64 members = 0;
    QDateTime lastBooking; // the latest deposit or expense; invalid when there is none
};

// The folder for the ledger's copies: the setting "backup/folder" when it is set, else "backups" beside
// the ledger file.
QString BackupFolder(const QString& ledgerFile);

// The copy files of the folder, newest first; other files are ignored.
QVector<BackupCopy> ListBackups(const QString& folder);
// Whether the folder holds an automatic copy taken on that day.
bool HasAutomaticBackupOn(const QString& folder, const QDate& day);

// Copies the ledger as it stands into the folder (made private when missing) and checks the copy: it opens
// with the ledger's key, the engine's integrity check passes, and every table's row count and the balance
// total equal the ledger's. The copy is written under a temporary name and takes its name only when it
// passed, so a copy under a backup's name is always complete. Returns the copy's path, or nothing when
// cancelled. An automatic copy thins the folder's automatic copies afterwards (ThinAutomaticBackups).
// Temporary files that runs killed earlier left behind, untouched for ten minutes, are removed.
// Throws BackupError when the copy cannot be made or fails its check; nothing is left behind then.
std::optional<QString> MakeBackup(Connection& ledger, const QString& folder, BackupKind kind,
                                  const BackupProgress& progress = {});

// Deletes the automatic copies the rule does not keep: every copy of the last 7 days (today included),
// the newest of each of the last 4 calendar weeks (Monday to Sunday, this week included) and the newest
// of each of the last 12 calendar months (this month included). Copies made by hand, and copies dated
// after now, are never deleted.
void ThinAutomaticBackups(const QString& folder, const QDateTime& now);

// The figures of an open ledger or copy, read inside one read of the file; throws DbError for a file that
// is no ledger.
LedgerFigures ReadFigures(sqlite3* db);

// A copy as the restore lists it: its figures when it opens with the
// ledger's key (or the password given), whether it needs a password of its own, or why it cannot be read.
struct BackupReading {
    BackupCopy copy;
    std::optional<LedgerFigures> figures;
    bool needsPassword = false;
    QString problem;
};
BackupReading ReadBackup(const Connection& ledger, const BackupCopy& copy,
                         const std::optional<QString>& password = std::nullopt);

// Replaces the ledger by a copy. The copy is checked first (integrity check); then the ledger as it stands
// is backed up (an automatic copy, which must succeed); then the copy is written beside the ledger under a
// temporary name, re-keyed to the ledger's key when it opens only with the password given, checked again
// (integrity, and the same figures as the copy), and renamed over the ledger. The connection is closed
// for the swap and opens the restored file at its next statement. Returns false when cancelled: the
// ledger is then unchanged. Throws BackupError when any step fails, the ledger unchanged.
bool RestoreBackup(Connection& ledger, const BackupCopy& copy, const std::optional<QString>& password,
                   const QString& backupFolder, const BackupProgress& progress = {});
