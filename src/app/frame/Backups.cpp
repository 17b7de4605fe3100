#include "app/frame/Backups.h"

#include "app/controls/Dialogs.h"
#include "app/frame/DataModule.h"
#include "common/Clock.h"

using namespace Qt::StringLiterals;

QString LedgerBackupFolder()
{
    return BackupFolder(DataModule1->connection.fileName());
}

BackupProgress ShowBackupProgress(Progress& progress)
{
    return [&progress](BackupStep step, qint64 done, qint64 total) {
        // One text per step, in the order of the steps.
        static const char16_t* const texts[] = {u"正在备份账本...", u"正在校验备份...",
                                                u"正在检查所选的备份...", u"正在恢复账本..."};
        progress.setLabelText(QString::fromUtf16(texts[static_cast<int>(step)]));
        // Bytes past the bar's range are shown in thousandths; a step without a total runs the busy bar.
        progress.setMaximum(total > 0 ? 1000 : 0);
        progress.setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
        return !progress.wasCanceled();
    };
}

std::optional<QString> BackUpLedger(BackupKind kind)
{
    try {
        const std::unique_ptr<Progress> progress = Dialogs::progress(u"正在备份账本..."_s, 1000);
        return MakeBackup(DataModule1->connection, LedgerBackupFolder(), kind, ShowBackupProgress(*progress));
    } catch (const BackupError& e) {
        Dialogs::error(e.message());
    }
    return std::nullopt;
}

void BackUpForTheDay()
{
    if (!HasAutomaticBackupOn(LedgerBackupFolder(), Clock::today()))
        BackUpLedger(BackupKind::Automatic);
}
