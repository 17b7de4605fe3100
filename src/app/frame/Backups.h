#pragma once

#include "admin/Backup.h"

#include <QString>

#include <optional>

class Progress;

// The ledger's backup folder, from the open connection's file.
QString LedgerBackupFolder();

// Reports a backup or restore run in a progress dialog, one text per step; Cancel ends the run.
BackupProgress ShowBackupProgress(Progress& progress);

// Backs the ledger up behind a progress dialog. A failure is told in an error box. Returns the copy's
// path; nothing when it failed or was cancelled, and the step that needed the copy must not run then.
std::optional<QString> BackUpLedger(BackupKind kind);

// The automatic copy at the first login of a day: made unless the folder holds an automatic copy of
// today already. A failure is told, and the keeper works on; the next login tries again.
void BackUpForTheDay();
