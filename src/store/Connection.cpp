#include "Connection.h"

#include "DbError.h"
#include "common/Money.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <utility>

void CheckSqlite(sqlite3* db, int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
        return;
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    QString message = QString::fromUtf8(text);
    // The engine's sum stops at the range of its whole numbers and says no more than this.
    if (message == u"integer overflow")
        throw MoneyRangeError(SumOutOfRangeText());
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        message += QStringLiteral(" (数据库文件正被另一个程序使用, 请关闭它后再试)");
    throw DbError(message);
}

void ExecBound(sqlite3* db, const QByteArray& sql, const QList<QByteArray>& texts)
{
    sqlite3_stmt* statement = nullptr;
    CheckSqlite(db, sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr));
    int rc = SQLITE_OK;
    for (qsizetype i = 0; i < texts.size() && rc == SQLITE_OK; ++i)
        rc = sqlite3_bind_text(statement, static_cast<int>(i + 1), texts[i].constData(),
                               static_cast<int>(texts[i].size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    CheckSqlite(db, rc);
}

namespace {

QDate DayOf(sqlite3_value* v)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return text ? QDate::fromString(QString::fromUtf8(text).left(10), QStringLiteral("yyyy-MM-dd")) : QDate();
}

// datediff('d', a, b): the number of calendar days from the day of a to the day of b.
void DateDiff(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto* interval = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!interval || QString::fromUtf8(interval).compare(u"d", Qt::CaseInsensitive) != 0) {
        sqlite3_result_error(ctx, "datediff: only the interval 'd' is supported", -1);
        return;
    }
    const QDate a = DayOf(argv[1]);
    const QDate b = DayOf(argv[2]);
    if (!a.isValid() || !b.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, a.daysTo(b));
}

} // namespace

void RegisterFunctions(sqlite3* db)
{
    CheckSqlite(db, sqlite3_create_function_v2(db, "datediff", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                               DateDiff, nullptr, nullptr, nullptr));
}

namespace {

// New files use 4 KiB cipher pages: a statement that reads many rows decrypts and checks a quarter as many
// pages as with the engine's default 1 KiB. Files made before keep their 1 KiB pages.
constexpr int kCipherPageSize = 4096;
constexpr int kOlderCipherPageSize = 1024;
constexpr int kKdfIter = 1300000;
std::atomic<int> g_kdfIter{kKdfIter};
// The page cache in KiB (the engine's default is 2 MB): the member statements and the query pages read
// the same index pages again and again.
constexpr int kCacheKiB = 32768;

void Pragma(sqlite3* db, const QByteArray& sql)
{
    CheckSqlite(db, sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr));
}

} // namespace

Keying CurrentKeying(const QString& password, KeySource source)
{
    return {password, g_kdfIter.load(), kCipherPageSize, source};
}

QList<Keying> EarlierKeyings(const QString& password, KeySource source)
{
    return {{password, 0, kCipherPageSize, source}, {password, 0, kOlderCipherPageSize, source}};
}

bool IsEarlierForm(const Keying& keying)
{
    return keying.kdfIter != g_kdfIter.load() || keying.pageSize != kCipherPageSize;
}

void SetKdfIterForTests(int rounds)
{
    g_kdfIter = rounds;
}

sqlite3* OpenKeyed(const QString& fileName, const Keying& keying, bool create)
{
    sqlite3* db = nullptr;
    // A connection is used by one thread at a time (one opened in the background is handed over before
    // its first statement), so the engine need not lock it around every call: reading a cell would take
    // and release a mutex each time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &db, flags, nullptr);
    try {
        CheckSqlite(db, rc);
        const QByteArray key = keying.password.toUtf8();
        CheckSqlite(db, sqlite3_key(db, key.constData(), static_cast<int>(key.size())));
        if (keying.kdfIter > 0)
            Pragma(db, "pragma kdf_iter=" + QByteArray::number(keying.kdfIter));
        Pragma(db, "pragma cipher_page_size=" + QByteArray::number(keying.pageSize));
        // Another program reading or writing the file holds its lock for a moment: wait for it a while
        // rather than failing the keeper's entry at once.
        CheckSqlite(db, sqlite3_busy_timeout(db, static_cast<int>(Connection::kLockWait.count())));
        // The key is derived and tried at the first read: a wrong password or a foreign file fails here.
        const int check = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
        if ((check & 0xff) == SQLITE_NOTADB)
            throw WrongKey(QString::fromUtf8(sqlite3_errstr(check)));
        CheckSqlite(db, check);
        Pragma(db, "pragma cache_size=-" + QByteArray::number(kCacheKiB));
        Pragma(db, "pragma foreign_keys=off");
        RegisterFunctions(db);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    return db;
}

sqlite3* OpenKeyedAny(const QString& fileName, const QList<Keying>& keyings, Keying* fitted)
{
    for (qsizetype i = 0; i < keyings.size(); ++i) {
        try {
            sqlite3* db = OpenKeyed(fileName, keyings[i], false);
            if (fitted)
                *fitted = keyings[i];
            return db;
        } catch (const WrongKey&) {
            if (i + 1 == keyings.size())
                throw;
        }
    }
    throw WrongKey(QString::fromUtf8(sqlite3_errstr(SQLITE_NOTADB)));
}

QList<Keying> AnyFormOf(const QString& password, KeySource source)
{
    return QList<Keying>{CurrentKeying(password, source)} + EarlierKeyings(password, source);
}

sqlite3* OpenWithPassword(const QString& fileName, const QString& password)
{
    return OpenKeyedAny(fileName, AnyFormOf(password, KeySource::DatabasePassword));
}

Connection::Connection(QString fileName, const QString& password, KeySource source)
    : Connection(std::move(fileName), AnyFormOf(password, source))
{
}

Connection::Connection(QString fileName, QList<Keying> keyings)
    : m_fileName(std::move(fileName)), m_keyings(std::move(keyings)), m_keyedByLogin(m_keyings.isEmpty())
{
}

Connection::~Connection()
{
    close();
}

sqlite3* Connection::handle()
{
    if (!m_db) {
        if (m_opening.valid())
            take(m_opening.get());
        else
            open();
        if (m_lockWait != kLockWait)
            setLockWait(m_lockWait);
    }
    return m_db;
}

void Connection::setLockWait(std::chrono::milliseconds wait)
{
    m_lockWait = wait;
    if (m_db)
        CheckSqlite(m_db, sqlite3_busy_timeout(m_db, static_cast<int>(wait.count())));
}

void Connection::openInBackground()
{
    if (m_db || m_opening.valid() || m_keyings.isEmpty())
        return;
    m_opening = std::async(std::launch::async, [name = m_fileName, keyings = m_keyings] {
        Opened opened;
        opened.db = OpenKeyedAny(name, keyings, &opened.keying);
        return opened;
    });
}

void Connection::open()
{
    if (m_keyings.isEmpty())
        throw DbError(QStringLiteral("The ledger is opened at the login."));
    Opened opened;
    opened.db = OpenKeyedAny(m_fileName, m_keyings, &opened.keying);
    take(opened);
}

void Connection::take(Opened opened)
{
    m_db = opened.db;
    m_keying = std::move(opened.keying);
}

void Connection::openWith(QList<Keying> keyings)
{
    close();
    m_keyings = std::move(keyings);
    open();
}

const Keying& Connection::keying()
{
    handle();
    return m_keying;
}

sqlite3* Connection::openSibling(const QString& fileName) const
{
    if (!m_db)
        throw DbError(QStringLiteral("The ledger is not open."));
    return OpenKeyed(fileName, m_keying, false);
}

void Connection::replaceHandle(sqlite3* db, const Keying& keying)
{
    close();
    m_db = db;
    m_keying = keying;
    m_keyings = {keying};
}

void Connection::switchTo(const Keying& keying)
{
    try {
        openWith({keying});
    } catch (const DbError&) {
        // Closed, with the keying kept for the next statement's open.
    }
}

void Connection::close()
{
    if (m_opening.valid()) {
        try {
            take(m_opening.get());
        } catch (...) {
            // Nothing was opened; closing runs in the destructor, which never throws.
        }
    }
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_openSums.reset();
    m_committedSums.reset();
}

namespace {

bool HasTable(sqlite3* db, const char* name)
{
    sqlite3_stmt* statement = nullptr;
    CheckSqlite(db, sqlite3_prepare_v2(db, "select 1 from sqlite_master where type='table' and lower(name)=?",
                                       -1, &statement, nullptr));
    sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    CheckSqlite(db, rc);
    return rc == SQLITE_ROW;
}

// The system's reason when this process may not write the path, or nothing.
std::optional<QString> WriteDenied(const QString& path, int mode)
{
    if (access(QFile::encodeName(path).constData(), mode) == 0)
        return std::nullopt;
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

void Connection::checkLedger()
{
    const QFileInfo file(m_fileName);
    if (!HasTable(handle(), "t_user"))
        throw DbError(QStringLiteral("文件 %1 不是 Potkit 账本.").arg(file.absoluteFilePath()));
    if (const std::optional<QString> reason = WriteDenied(file.absoluteFilePath(), W_OK))
        throw DbError(QStringLiteral("账本文件 %1 不能写入 (%2), 任何记录都无法保存. 请让它可写后再登录.")
                          .arg(file.absoluteFilePath(), *reason));
    // Every save writes its journal beside the file, so the folder must take new files too.
    if (const std::optional<QString> reason = WriteDenied(file.absolutePath(), W_OK | X_OK))
        throw DbError(
            QStringLiteral("账本文件所在的文件夹 %1 不能写入 (%2), 任何记录都无法保存. 请让它可写后再登录.")
                .arg(file.absolutePath(), *reason));
}

void Connection::exec(const QString& sql)
{
    sqlite3* db = handle();
    CheckSqlite(db, sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr));
}

void Connection::beginTrans()
{
    // Sums kept in a transaction the engine ended on its own (after a failed statement) never held.
    m_openSums.reset();
    exec(QStringLiteral("begin immediate"));
}

void Connection::commitTrans()
{
    exec(QStringLiteral("commit"));
    if (m_openSums)
        m_committedSums = std::exchange(m_openSums, std::nullopt);
}

void Connection::rollbackTrans()
{
    m_openSums.reset();
    exec(QStringLiteral("rollback"));
}

bool Connection::inTransaction()
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

void RequireTransaction(Connection& connection)
{
    if (!connection.inTransaction())
        throw DbError(QStringLiteral("A booking must run inside a transaction."));
}

Transaction::Transaction(Connection& connection) : m_connection(connection)
{
    m_connection.beginTrans();
}

Transaction::~Transaction()
{
    if (m_done || !m_connection.inTransaction())
        return;
    try {
        m_connection.rollbackTrans();
    } catch (...) {
        // A failed rollback leaves nothing more to undo here; destructors never throw.
    }
}

void Transaction::commit()
{
    m_connection.commitTrans();
    m_done = true;
}
