#include "LedgerCopy.h"

#include "Connection.h"
#include "DbError.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Engine steps between two questions whether the work is to stop.
constexpr int kStepsPerAsk = 10000;

struct Statement {
    Statement(sqlite3* db, const QByteArray& sql) : m_db(db)
    {
        CheckSqlite(db, sqlite3_prepare_v2(db, sql.constData(), -1, &m_statement, nullptr));
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QByteArray& text)
    {
        CheckSqlite(m_db, sqlite3_bind_text(m_statement, index, text.constData(),
                                            static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    // Steps once; true while there is a row.
    bool step()
    {
        const int rc = sqlite3_step(m_statement);
        CheckSqlite(m_db, rc);
        return rc == SQLITE_ROW;
    }
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)));
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

void Exec(sqlite3* db, const QByteArray& sql)
{
    CheckSqlite(db, sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr));
}

QString Scalar(sqlite3* db, const QByteArray& sql)
{
    Statement statement(db, sql);
    return statement.step() ? statement.text(0) : QString();
}

// The engine's text for an interrupted statement says nothing to the keeper.
[[noreturn]] void ThrowCancelled()
{
    throw DbError(QStringLiteral("已取消."));
}

// Lets the engine ask cancelled while it works on db, until the object goes.
class AskWhileWorking {
public:
    AskWhileWorking(sqlite3* db, const CopyCancelled& cancelled) : m_db(db), m_cancelled(cancelled)
    {
        if (m_cancelled)
            sqlite3_progress_handler(m_db, kStepsPerAsk, &AskWhileWorking::ask, this);
    }
    ~AskWhileWorking() { sqlite3_progress_handler(m_db, 0, nullptr, nullptr); }
    AskWhileWorking(const AskWhileWorking&) = delete;
    AskWhileWorking& operator=(const AskWhileWorking&) = delete;

    void throwIfCancelled() const
    {
        if (m_stopped)
            ThrowCancelled();
    }

private:
    static int ask(void* self)
    {
        auto* asking = static_cast<AskWhileWorking*>(self);
        asking->m_stopped = asking->m_stopped || asking->m_cancelled();
        return asking->m_stopped ? 1 : 0;
    }
    sqlite3* m_db;
    const CopyCancelled& m_cancelled;
    bool m_stopped = false;
};

void StopIfCancelled(const CopyCancelled& cancelled)
{
    if (cancelled && cancelled())
        ThrowCancelled();
}

void RemoveCopy(const QString& target)
{
    QFile::remove(target);
    QFile::remove(target + QStringLiteral("-journal"));
}

void ExportInto(sqlite3* source, const QString& target, const Keying& keying, const CopyCancelled& cancelled)
{
    const QByteArray schema("newfile");
    {
        Statement attach(source, "attach database ? as " + schema + " key ?");
        attach.bind(1, target.toUtf8());
        attach.bind(2, keying.password.toUtf8());
        attach.step();
    }
    try {
        if (keying.kdfIter > 0)
            Exec(source, "pragma " + schema + ".kdf_iter=" + QByteArray::number(keying.kdfIter));
        Exec(source, "pragma " + schema + ".cipher_page_size=" + QByteArray::number(keying.pageSize));
        // One transaction, which writes the copy alone: the file is only read, so no journal of a
        // transaction over both files is ever left beside it.
        Exec(source, "begin");
        try {
            const AskWhileWorking asking(source, cancelled);
            try {
                Statement exporting(source, "select sqlcipher_export('" + schema + "')");
                exporting.step();
            } catch (const DbError&) {
                asking.throwIfCancelled();
                throw;
            }
            Exec(source, "commit");
        } catch (...) {
            sqlite3_exec(source, "rollback", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (...) {
        sqlite3_exec(source, QByteArray("detach database " + schema).constData(), nullptr, nullptr, nullptr);
        throw;
    }
    Exec(source, "detach database " + schema);
}

} // namespace

void VerifyCopy(sqlite3* source, sqlite3* copy, const CopyCancelled& cancelled)
{
    {
        const AskWhileWorking asking(copy, cancelled);
        QString verdict;
        try {
            verdict = Scalar(copy, "pragma integrity_check");
        } catch (const DbError&) {
            asking.throwIfCancelled();
            throw;
        }
        if (verdict != u"ok")
            throw DbError(QStringLiteral("副本没有通过检查: %1").arg(verdict));
    }
    Statement tables(source, "select name from sqlite_master where type='table' order by name");
    while (tables.step()) {
        const QString table = tables.text(0);
        // The name comes from the file's own catalogue; it is quoted as an identifier all the same.
        const QByteArray count = "select count(*) from \"" + table.toUtf8().replace('"', "\"\"") + '"';
        const QString inSource = Scalar(source, count);
        QString inCopy;
        try {
            inCopy = Scalar(copy, count);
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("副本缺少表 %1: %2").arg(table, e.message()));
        }
        if (inSource != inCopy)
            throw DbError(
                QStringLiteral("副本的表 %1 有 %2 行, 原文件有 %3 行.").arg(table, inCopy, inSource));
    }
    const QByteArray counters = "select group_concat(name || '=' || seq, ',') from "
                                "(select name, seq from sqlite_sequence order by name)";
    if (Scalar(source, counters) != Scalar(copy, counters))
        throw DbError(QStringLiteral("副本的自动编号与原文件不同."));
    const QByteArray balances = "select coalesce(sum(BALANCE), 0) from t_person";
    if (Scalar(source, balances) != Scalar(copy, balances))
        throw DbError(QStringLiteral("副本的余额合计与原文件不同."));
}

void ExportCopy(sqlite3* source, const QString& target, const Keying& keying, const CopyCancelled& cancelled)
{
    // Made here, and only when no file has the name: a file of someone else is never written into.
    QFile made(target);
    if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw DbError(QStringLiteral("%1 不能创建: %2").arg(target, made.errorString()));
    made.close();
    try {
        StopIfCancelled(cancelled);
        ExportInto(source, target, keying, cancelled);
        StopIfCancelled(cancelled);
    } catch (...) {
        RemoveCopy(target);
        throw;
    }
}

void WriteVerifiedCopy(sqlite3* source, const QString& target, const Keying& keying, const CopyChange& change,
                       const CopyCancelled& cancelled)
{
    ExportCopy(source, target, keying, cancelled);
    try {
        sqlite3* copy = OpenKeyed(target, keying, false);
        try {
            if (change) {
                Exec(copy, "begin immediate");
                try {
                    change(copy);
                    Exec(copy, "commit");
                } catch (...) {
                    sqlite3_exec(copy, "rollback", nullptr, nullptr, nullptr);
                    throw;
                }
            }
            VerifyCopy(source, copy, cancelled);
            StopIfCancelled(cancelled);
        } catch (...) {
            sqlite3_close_v2(copy);
            throw;
        }
        sqlite3_close_v2(copy);
    } catch (...) {
        RemoveCopy(target);
        throw;
    }
}

void RenameDurably(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DbError(QStringLiteral("%1 不能改名为 %2: %3")
                          .arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
    const int folder =
        ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

QString RekeyingName(const QString& file)
{
    return file + QStringLiteral(".rekeying");
}

void RekeyLedger(const QString& file, const Keying& from, const Keying& to, const CopyChange& change,
                 const CopyCancelled& cancelled)
{
    const QString copy = RekeyingName(file);
    // A copy left by a run that was killed is of no use: the file it was made from is still in place.
    RemoveCopy(copy);
    sqlite3* source = OpenKeyed(file, from, false);
    try {
        // The connection keeps every lock it takes until it closes: from its first read on, nobody else can
        // change the file, so the copy stays the same as the file until the copy has replaced it.
        Exec(source, "pragma main.locking_mode=exclusive");
        Scalar(source, "select count(*) from sqlite_master");
        WriteVerifiedCopy(source, copy, to, change, cancelled);
        try {
            RenameDurably(copy, file);
        } catch (...) {
            RemoveCopy(copy);
            throw;
        }
    } catch (...) {
        sqlite3_close_v2(source);
        throw;
    }
    sqlite3_close_v2(source);
}
