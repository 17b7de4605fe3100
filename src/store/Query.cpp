#include "Query.h"

#include "Connection.h"
#include "DbError.h"
#include "common/Text.h"

#include <sqlite3.h>

#include <cmath>
#include <memory>

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

bool IsWholeNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

Statement Prepare(sqlite3* db, const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    CheckSqlite(db, sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &raw, nullptr));
    Statement statement(raw);
    if (!statement)
        throw DbError(QStringLiteral("The statement is empty."));
    if (sqlite3_bind_parameter_count(raw) != params.size())
        throw DbError(QStringLiteral("The statement expects %1 parameters, %2 were given.")
                          .arg(sqlite3_bind_parameter_count(raw))
                          .arg(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(raw, i + 1);
        } else if (IsWholeNumber(v)) {
            rc = sqlite3_bind_int64(raw, i + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(raw, i + 1, v.toDouble());
        } else {
            const QByteArray utf8 = v.toString().toUtf8();
            rc = sqlite3_bind_text(raw, i + 1, utf8.constData(), static_cast<int>(utf8.size()),
                                   SQLITE_TRANSIENT);
        }
        CheckSqlite(db, rc);
    }
    return statement;
}

QVariant ColumnValue(sqlite3_stmt* s, int column)
{
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(s, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(s, column);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
                                 sqlite3_column_bytes(s, column));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(s, column)),
                          sqlite3_column_bytes(s, column));
    default:
        return {};
    }
}

bool DeclaredAs(sqlite3_stmt* s, int column, const char* type)
{
    const char* decl = sqlite3_column_decltype(s, column);
    return decl && sqlite3_stricmp(decl, type) == 0;
}

} // namespace

Query::Query(Connection& connection, QObject* parent) : QObject(parent), m_connection(connection) {}

void Query::close()
{
    const bool wasActive = m_active;
    m_names.clear();
    m_money.clear();
    m_date.clear();
    m_rows.clear();
    m_row = -1;
    m_eof = true;
    m_active = false;
    if (wasActive)
        Q_EMIT resultChanged();
}

void Query::setSql(const QString& sql)
{
    close();
    m_sql = sql;
    m_params.clear();
}

void Query::addParam(const QVariant& value)
{
    m_params.append(value);
}

void Query::open()
{
    close();
    sqlite3* db = m_connection.handle();
    Statement s = Prepare(db, m_sql, m_params);
    const int columns = sqlite3_column_count(s.get());
    QStringList names;
    QVector<bool> money;
    QVector<bool> date;
    for (int c = 0; c < columns; ++c) {
        names.append(QString::fromUtf8(sqlite3_column_name(s.get(), c)));
        money.append(DeclaredAs(s.get(), c, "MONEY"));
        date.append(DeclaredAs(s.get(), c, "DATETIME"));
    }
    QVector<QVariantList> rows;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(ColumnValue(s.get(), c));
        rows.append(std::move(row));
    }
    CheckSqlite(db, rc);
    m_names = std::move(names);
    m_money = std::move(money);
    m_date = std::move(date);
    m_rows = std::move(rows);
    m_active = true;
    m_row = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    Q_EMIT resultChanged();
    if (!m_rows.isEmpty())
        Q_EMIT afterScroll();
}

void Query::open(const QString& sql, const QVariantList& params)
{
    setSql(sql);
    m_params = params;
    open();
}

int Query::execSql(const QString& sql, const QVariantList& params)
{
    setSql(sql);
    m_params = params;
    return execSql();
}

int Query::execSql()
{
    close();
    sqlite3* db = m_connection.handle();
    Statement s = Prepare(db, m_sql, m_params);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    }
    CheckSqlite(db, rc);
    return sqlite3_changes(db);
}

qint64 Query::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_connection.handle());
}

void Query::setRow(int row)
{
    m_eof = false;
    if (row == m_row)
        return;
    m_row = row;
    Q_EMIT afterScroll();
}

void Query::first()
{
    if (m_rows.isEmpty())
        return;
    setRow(0);
}

void Query::next()
{
    if (m_row + 1 < recordCount())
        setRow(m_row + 1);
    else
        m_eof = true;
}

void Query::moveTo(int row)
{
    if (row >= 0 && row < recordCount())
        setRow(row);
}

int Query::fieldIndex(const QString& name) const
{
    for (int c = 0; c < m_names.size(); ++c)
        if (m_names[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QVariant Query::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_names.size())
        return {};
    return m_rows[row][column];
}

QString Query::textAt(int row, int column) const
{
    const QVariant v = value(row, column);
    if (v.isNull())
        return {};
    if (isMoneyField(column))
        return moneyAt(row, column).toString();
    if (isDateField(column)) {
        const QDateTime dt = dateAt(row, column);
        if (!dt.isValid())
            return v.toString();
        return dt.time() == QTime(0, 0) ? ShortDateText(dt.date()) : ShortDateTimeText(dt);
    }
    if (v.typeId() == QMetaType::Double)
        return NumberText(v.toDouble());
    return v.toString();
}

Money Query::moneyAt(int row, int column) const
{
    const QVariant v = value(row, column);
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return Money::fromRaw(v.toLongLong());
    case QMetaType::Double:
        return Money::fromRaw(std::llround(v.toDouble()));
    case QMetaType::QString:
        return Money::parse(v.toString()).value_or(Money());
    default:
        return Money();
    }
}

QDateTime Query::dateAt(int row, int column) const
{
    const QVariant v = value(row, column);
    return v.typeId() == QMetaType::QString ? ParseDbDateTime(v.toString()) : QDateTime();
}

QVariant Query::current(const QString& name, int* column) const
{
    *column = fieldIndex(name);
    return value(m_row, *column);
}

QString Query::fieldText(const QString& name) const
{
    return textAt(m_row, fieldIndex(name));
}

double Query::fieldNumber(const QString& name) const
{
    int column;
    const QVariant v = current(name, &column);
    if (isMoneyField(column))
        return moneyAt(m_row, column).toDouble();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

Money Query::fieldMoney(const QString& name) const
{
    return moneyAt(m_row, fieldIndex(name));
}

QDateTime Query::fieldDate(const QString& name) const
{
    return dateAt(m_row, fieldIndex(name));
}
