#include "Backup.h"

#include "common/Clock.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "store/LedgerCopy.h"
#include "store/Settings.h"
#include "store/Statement.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

QString SystemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

struct HandleCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Handle = std::unique_ptr<sqlite3, HandleCloser>;

// Holds a read of the file from the first statement on: no connection can write it meanwhile, so what is
// read and copied in between is one state of the ledger.
class ReadSnapshot {
public:
    explicit ReadSnapshot(sqlite3* db) : m_db(db)
    {
        CheckSqlite(db,
                    sqlite3_exec(db, "begin; select count(*) from sqlite_master", nullptr, nullptr, nullptr));
    }
    ~ReadSnapshot() { sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr); }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    sqlite3* m_db;
};

// Runs a statement and hands every row to fn.
template <typename Fn> void EachRow(sqlite3* db, const QString& sql, Fn fn)
{
    const Statement statement = Prepare(db, sql, {});
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
        fn(statement.get());
    CheckSqlite(db, rc);
}

QString ColumnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text) : QString();
}

// What the restore lists of a file: its members, their balance total and the last booking.
LedgerFigures FiguresIn(sqlite3* db)
{
    LedgerFigures figures;
    QStringList tables;
    EachRow(db, u"select lower(name) from sqlite_master where type='table'"_s,
            [&](sqlite3_stmt* s) { tables << ColumnText(s, 0); });
    if (!tables.contains(u"t_person"_s) || !tables.contains(u"t_user"_s))
        throw DbError(u"文件不是 Potkit 账本."_s);
    EachRow(db, u"select count(*) from t_person"_s,
            [&](sqlite3_stmt* s) { figures.members = sqlite3_column_int64(s, 0); });
    // Added up here: the engine's sum stops with an error where the total leaves the money range.
    std::int64_t total = 0;
    bool fits = true;
    EachRow(db, u"select balance from t_person"_s, [&](sqlite3_stmt* s) {
        fits = fits && !__builtin_add_overflow(total, sqlite3_column_int64(s, 0), &total);
    });
    if (fits)
        figures.balanceTotal = Money::fromRaw(total);
    EachRow(db,
            u"select max(d) from (select max(DEP_DATE) as d from t_deposit union all "
            "select max(CON_DATE) from t_consume_total)"_s,
            [&](sqlite3_stmt* s) {
                const QString text = ColumnText(s, 0);
                figures.lastBooking = QDateTime::fromString(text.left(19), u"yyyy-MM-dd HH:mm:ss"_s);
                if (!figures.lastBooking.isValid())
                    figures.lastBooking =
                        QDateTime(QDate::fromString(text.left(10), u"yyyy-MM-dd"_s), QTime());
            });
    return figures;
}

// Reports progress at most every 50 ms (the last step always) and remembers a cancel.
class StepReporter {
public:
    StepReporter(const BackupProgress& progress, BackupStep step) : m_progress(progress), m_step(step)
    {
        m_timer.start();
    }
    bool report(qint64 done, qint64 total, bool always = false)
    {
        if (!m_progress || m_cancelled)
            return !m_cancelled;
        if (always || m_timer.elapsed() >= 50) {
            m_timer.restart();
            m_cancelled = !m_progress(m_step, done, total);
        }
        return !m_cancelled;
    }
    bool cancelled() const { return m_cancelled; }

private:
    const BackupProgress& m_progress;
    BackupStep m_step;
    QElapsedTimer m_timer;
    bool m_cancelled = false;
};

// Runs work on a thread of its own while this thread reports the step every 50 ms, so that the windows
// repaint through steps the engine takes in one go (its integrity check reads a whole file at once). A
// cancel calls stop, which must make the work end soon; returns false then. The work's failure is thrown
// here.
template <typename Work>
bool RunBeside(Work work, const BackupProgress& progress, BackupStep step, const std::function<void()>& stop)
{
    std::future<void> running = std::async(std::launch::async, std::move(work));
    bool cancelled = false;
    while (running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (!cancelled && progress && !progress(step, 0, 0)) {
            cancelled = true;
            stop();
        }
    }
    if (cancelled) {
        try {
            running.get();
        } catch (...) {
            // The work was stopped: its failure says only that.
        }
        return false;
    }
    running.get();
    return true;
}

// The engine's integrity check: true when it reads "ok", false when cancelled (cancelled set) or not.
bool IntegrityOk(sqlite3* db, const BackupProgress& progress, BackupStep step, bool& cancelled)
{
    QStringList result;
    cancelled = !RunBeside(
        [db, &result] {
            try {
                EachRow(db, u"pragma integrity_check"_s,
                        [&](sqlite3_stmt* s) { result << ColumnText(s, 0); });
            } catch (const DbError&) {
                // A page that fails its authentication stops the check with an error: the file is damaged.
                result.clear();
            }
        },
        progress, step, [db] { sqlite3_interrupt(db); });
    return !cancelled && result == QStringList{u"ok"_s};
}

// Copies the file's bytes as the engine's own file handle reads them (encrypted, as they lie on disk) into
// the new file target, then syncs it. The caller holds a read, so the bytes are one state of the file.
// false when cancelled; throws BackupError when the target cannot be written.
bool CopyFileBytes(sqlite3* db, const QString& target, const BackupProgress& progress, BackupStep step)
{
    sqlite3_file* file = nullptr;
    CheckSqlite(db, sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file));
    sqlite3_int64 size = 0;
    CheckSqlite(db, file->pMethods->xFileSize(file, &size));

    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw BackupError(u"不能写入文件 %1 (%2)."_s.arg(target, SystemReason()));
    const auto fail = [&](const QString& reason) {
        ::close(fd);
        QFile::remove(target);
        throw BackupError(u"不能写入文件 %1 (%2)."_s.arg(target, reason));
    };
    constexpr int kChunk = 1 << 20;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    StepReporter reporter(progress, step);
    for (sqlite3_int64 done = 0; done < size;) {
        const int n = static_cast<int>(std::min<sqlite3_int64>(kChunk, size - done));
        CheckSqlite(db, file->pMethods->xRead(file, buffer.data(), n, done));
        for (int written = 0; written < n;) {
            const ssize_t w = ::write(fd, buffer.constData() + written, static_cast<size_t>(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                fail(SystemReason());
            }
            written += static_cast<int>(w);
        }
        done += n;
        if (!reporter.report(done, size, done == size)) {
            ::close(fd);
            QFile::remove(target);
            return false;
        }
    }
    if (::fsync(fd) != 0)
        fail(SystemReason());
    if (::close(fd) != 0) {
        QFile::remove(target);
        throw BackupError(u"不能写入文件 %1 (%2)."_s.arg(target, SystemReason()));
    }
    return true;
}

const QRegularExpression& CopyNamePattern()
{
    static const QRegularExpression pattern(u"^PotkitDB-(\\d{8}-\\d{6})(?:-(\\d+))?(-auto)?\\.mdb$"_s);
    return pattern;
}

QString CopyName(const QDateTime& time, int sequence, BackupKind kind)
{
    return u"PotkitDB-"_s + time.toString(u"yyyyMMdd-HHmmss"_s) +
           (sequence > 1 ? u'-' + QString::number(sequence) : QString()) +
           (kind == BackupKind::Automatic ? u"-auto"_s : QString()) + u".mdb"_s;
}

Handle OpenSibling(const Connection& ledger, const QString& path, const std::optional<QString>& password)
{
    return Handle(password ? OpenWithPassword(path, *password) : ledger.openSibling(path));
}

// Checks a written file against the file it was copied from, as every verified copy of the ledger is
// checked (VerifyCopy: integrity, every table's rows, the counters, the balance total), on a thread of its
// own. false when cancelled; throws BackupError with what failed.
bool VerifyWritten(const Connection& ledger, sqlite3* source, const QString& path,
                   const BackupProgress& progress)
{
    try {
        const Handle copy = OpenSibling(ledger, path, std::nullopt);
        sqlite3* db = copy.get();
        std::atomic<bool> stop = false;
        return RunBeside([&] { VerifyCopy(source, db, [&stop] { return stop.load(); }); }, progress,
                         BackupStep::Verifying,
                         [&] {
                             stop = true;
                             sqlite3_interrupt(db);
                         });
    } catch (const DbError& e) {
        throw BackupError(e.message());
    }
}

// The temporary files of runs that died (each as large as the ledger): a file a run still writes has been
// written within the last few seconds, so one untouched for ten minutes is nobody's.
void RemoveAbandonedParts(const QDir& dir)
{
    const QDateTime abandoned = QDateTime::currentDateTime().addSecs(-600);
    for (const QFileInfo& part : dir.entryInfoList({u".PotkitDB-*.part"_s}, QDir::Files | QDir::Hidden))
        if (part.lastModified() < abandoned)
            QFile::remove(part.absoluteFilePath());
}

} // namespace

QString BackupFolder(const QString& ledgerFile)
{
    const QString setting = BackupFolderSetting();
    if (!setting.isEmpty())
        return QDir::cleanPath(QDir().absoluteFilePath(setting));
    return QFileInfo(ledgerFile).absoluteDir().filePath(u"backups"_s);
}

QVector<BackupCopy> ListBackups(const QString& folder)
{
    QVector<BackupCopy> copies;
    const QFileInfoList files = QDir(folder).entryInfoList({u"PotkitDB-*.mdb"_s}, QDir::Files);
    for (const QFileInfo& file : files) {
        const QRegularExpressionMatch match = CopyNamePattern().match(file.fileName());
        if (!match.hasMatch())
            continue;
        BackupCopy copy;
        copy.time = QDateTime::fromString(match.captured(1), u"yyyyMMdd-HHmmss"_s);
        if (!copy.time.isValid())
            continue;
        copy.path = file.absoluteFilePath();
        copy.sequence = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        copy.automatic = !match.captured(3).isEmpty();
        copy.size = file.size();
        copies.append(copy);
    }
    std::sort(copies.begin(), copies.end(), [](const BackupCopy& a, const BackupCopy& b) {
        return a.time != b.time ? a.time > b.time : a.sequence > b.sequence;
    });
    return copies;
}

bool HasAutomaticBackupOn(const QString& folder, const QDate& day)
{
    const QVector<BackupCopy> copies = ListBackups(folder);
    return std::any_of(copies.begin(), copies.end(),
                       [&](const BackupCopy& c) { return c.automatic && c.time.date() == day; });
}

LedgerFigures ReadFigures(sqlite3* db)
{
    const ReadSnapshot snapshot(db);
    return FiguresIn(db);
}

std::optional<QString> MakeBackup(Connection& ledger, const QString& folder, BackupKind kind,
                                  const BackupProgress& progress)
{
    if (ledger.inTransaction())
        throw BackupError(u"备份失败: 账本正在保存记录."_s);
    try {
        MakePrivateFolder(folder);
    } catch (const std::runtime_error&) {
        throw BackupError(u"备份失败: 不能建立备份文件夹 %1 (%2)."_s.arg(folder, SystemReason()));
    }
    const QDateTime now = Clock::now();
    const QDir dir(folder);
    int sequence = 1;
    while (QFileInfo::exists(dir.filePath(CopyName(now, sequence, BackupKind::Manual))) ||
           QFileInfo::exists(dir.filePath(CopyName(now, sequence, BackupKind::Automatic))))
        ++sequence;
    const QString path = dir.filePath(CopyName(now, sequence, kind));
    // Hidden and without the copies' ending: a run that dies leaves nothing under a copy's name.
    const QString temporary = dir.filePath(u'.' + QFileInfo(path).fileName() + u".part"_s);
    QFile::remove(temporary);
    RemoveAbandonedParts(dir);

    try {
        sqlite3* db = ledger.handle();
        // Held until the copy is checked: the ledger stays as it was copied.
        const ReadSnapshot snapshot(db);
        if (!CopyFileBytes(db, temporary, progress, BackupStep::Copying))
            return std::nullopt;
        // The check runs on a thread of its own, on a handle of its own.
        const Handle source(ledger.openSibling(ledger.fileName()));
        try {
            if (!VerifyWritten(ledger, source.get(), temporary, progress)) {
                QFile::remove(temporary);
                return std::nullopt;
            }
        } catch (const BackupError& e) {
            QFile::remove(temporary);
            throw BackupError(u"备份校验失败 (%1), 备份已删除."_s.arg(e.message()));
        }
    } catch (const DbError& e) {
        QFile::remove(temporary);
        throw BackupError(u"备份失败: "_s + e.message());
    }
    try {
        RenameDurably(temporary, path);
    } catch (const DbError& e) {
        QFile::remove(temporary);
        throw BackupError(u"备份失败: 不能写入文件 %1 (%2)."_s.arg(path, e.message()));
    }
    if (kind == BackupKind::Automatic)
        ThinAutomaticBackups(folder, now);
    return path;
}

void ThinAutomaticBackups(const QString& folder, const QDateTime& now)
{
    const QDate today = now.date();
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate thisMonth(today.year(), today.month(), 1);
    const auto weekOf = [&](const QDate& day) {
        return static_cast<int>(day.addDays(1 - day.dayOfWeek()).daysTo(monday) / 7);
    };
    const auto monthOf = [&](const QDate& day) {
        return (thisMonth.year() - day.year()) * 12 + thisMonth.month() - day.month();
    };
    QSet<int> weeksKept;
    QSet<int> monthsKept;
    // Newest first, so the first copy met in a week or month is that week's or month's newest.
    for (const BackupCopy& copy : ListBackups(folder)) {
        if (!copy.automatic)
            continue;
        const QDate day = copy.time.date();
        const int week = weekOf(day);
        const int month = monthOf(day);
        bool keep = copy.time > now || day.daysTo(today) < 7;
        if (week < 4 && !weeksKept.contains(week)) {
            weeksKept.insert(week);
            keep = true;
        }
        if (month < 12 && !monthsKept.contains(month)) {
            monthsKept.insert(month);
            keep = true;
        }
        if (!keep)
            QFile::remove(copy.path);
    }
}

BackupReading ReadBackup(const Connection& ledger, const BackupCopy& copy,
                         const std::optional<QString>& password)
{
    BackupReading reading;
    reading.copy = copy;
    try {
        const Handle db = OpenSibling(ledger, copy.path, password);
        reading.figures = ReadFigures(db.get());
    } catch (const WrongKey&) {
        reading.needsPassword = true;
    } catch (const DbError& e) {
        reading.problem = e.message();
    }
    return reading;
}

bool RestoreBackup(Connection& ledger, const BackupCopy& copy, const std::optional<QString>& password,
                   const QString& backupFolder, const BackupProgress& progress)
{
    if (ledger.inTransaction())
        throw BackupError(u"恢复失败: 账本正在保存记录."_s);
    const QString name = QFileInfo(copy.path).fileName();
    const QFileInfo ledgerFile(ledger.fileName());
    const QString temporary =
        ledgerFile.absoluteDir().filePath(u'.' + ledgerFile.fileName() + u".restoring"_s);
    try {
        Handle db = OpenSibling(ledger, copy.path, password);
        bool cancelled = false;
        if (!IntegrityOk(db.get(), progress, BackupStep::CheckingCopy, cancelled)) {
            if (cancelled)
                return false;
            throw BackupError(u"备份 %1 未通过完整性检查, 不能恢复."_s.arg(name));
        }

        // The ledger as it stands is kept first; without that copy nothing is replaced.
        if (!MakeBackup(ledger, backupFolder, BackupKind::Automatic, progress))
            return false;

        QFile::remove(temporary);
        if (password) {
            // Exported into a file keyed as the ledger, and checked against the copy as it is written.
            std::atomic<bool> stop = false;
            const Keying keying = ledger.keying();
            sqlite3* source = db.get();
            const bool written = RunBeside(
                [&] { WriteVerifiedCopy(source, temporary, keying, {}, [&stop] { return stop.load(); }); },
                progress, BackupStep::Restoring, [&stop] { stop = true; });
            if (!written)
                return false;
        } else {
            {
                const ReadSnapshot snapshot(db.get());
                if (!CopyFileBytes(db.get(), temporary, progress, BackupStep::Restoring))
                    return false;
            }
            if (!VerifyWritten(ledger, db.get(), temporary, progress)) {
                QFile::remove(temporary);
                return false;
            }
        }
    } catch (const DbError& e) {
        QFile::remove(temporary);
        throw BackupError(u"恢复失败: 备份 %1: %2"_s.arg(name, e.message()));
    } catch (const BackupError& e) {
        QFile::remove(temporary);
        throw BackupError(u"恢复失败: "_s + e.message());
    }
    const Keying keying = ledger.keying();
    try {
        RenameDurably(temporary, ledger.fileName());
    } catch (const DbError& e) {
        QFile::remove(temporary);
        throw BackupError(u"恢复失败: 不能替换账本文件 %1 (%2)."_s.arg(ledger.fileName(), e.message()));
    }
    // The connection goes on with the restored file, keyed as the ledger was.
    try {
        ledger.replaceHandle(ledger.openSibling(ledger.fileName()), keying);
    } catch (const DbError&) {
        // The file is in place; the next statement opens it and says what is wrong.
        ledger.close();
    }
    return true;
}
