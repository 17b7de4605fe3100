/*
 * Runs SQL on a shared connection and reads the whole result into packed rows, so later reads
 * never touch the database. A new result is built in locals and swapped in at one point, between
 * the signals that tell views to let go and to reload. Field readers look up the name, take the
 * current row and hand both to the row-and-column readers, which rest on one bounds-checked cell
 * lookup. The declared kind of a column decides which readers accept it.
 */
#include "Query.h"

#include "Connection.h"
#include "DbError.h"
#include "Statement.h"
#include "common/Text.h"

#include <QCoreApplication>
#include <sqlite3.h>

#include <memory>

namespace {

// Two types are enough, because value() widens stored integers of every width to qint64.
bool IsNumber(const QVariant& v)
{
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
}

} // namespace

// The connection is held by reference and must outlive the query. Its handle is asked for at each
// run, not kept here.
Query::Query(Connection& connection, QObject* parent) : QObject(parent), m_connection(connection) {}

void Query::replaceResult(QStringList names, QVector<ColumnKind> kinds, ResultRows rows)
{
    Q_EMIT resultAboutToChange();
    m_names = std::move(names);
    m_kinds = std::move(kinds);
    // After the swap, rows holds the old result. It stays alive through resultChanged and is given
    // up only afterwards.
    std::swap(m_rows, rows);
    m_row = isEmpty() ? -1 : 0;
    m_eof = isEmpty();
    Q_EMIT resultChanged();
    disposeLater(std::move(rows));
}

void Query::disposeLater(ResultRows&& old)
{
    // Giving back a result of many megabytes takes milliseconds. It is done when the event loop next
    // runs, after the new result has been shown, so it never delays the keeper's next list.
    constexpr std::size_t kLargeResultBytes = 1 << 20;
    // A smaller result, or one without an application to post to, is left with the caller and
    // freed when its parameter goes.
    if (old.heldBytes() < kLargeResultBytes || !QCoreApplication::instance())
        return;
    // ResultRows can only be moved, as its blocks are unique pointers; the shared pointer makes
    // the lambda copyable. The lambda does nothing when called: the rows are freed when the posted
    // call is destroyed.
    auto rows = std::make_shared<ResultRows>(std::move(old));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [rows] {}, Qt::QueuedConnection);
}

void Query::close()
{
    // Closing twice sends no second pair of signals; execSql with a statement relies on this,
    // since setSql has already closed the result.
    if (!m_active)
        return;
    m_active = false;
    replaceResult({}, {}, {});
}

void Query::setSql(const QString& sql)
{
    close();
    m_sql = sql;
    m_params.clear();
}

// Parameters survive a run, so opening again binds the same values. Only setSql or a call that
// brings its own list replaces them.
void Query::addParam(const QVariant& value)
{
    m_params.append(value);
}

void Query::open()
{
    // The old result stays until the new one is complete, so views reset once; a failure leaves none.
    try {
        openResult();
    } catch (...) {
        close();
        throw;
    }
}

void Query::openResult()
{
    sqlite3* db = m_connection.handle();
    Statement s = Prepare(db, m_sql, m_params);
    const int columns = sqlite3_column_count(s.get());
    QStringList names;
    QVector<ColumnKind> kinds;
    for (int c = 0; c < columns; ++c) {
        names.append(QString::fromUtf8(sqlite3_column_name(s.get(), c)));
        kinds.append(KindOf(s.get(), c));
    }
    ResultRows rows;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        rows.append(s.get(), columns);
    // The loop ends on an error as well as on the last row, so the code is checked before the old
    // result is given up.
    CheckSqlite(db, rc);
    m_active = true;
    replaceResult(std::move(names), std::move(kinds), std::move(rows));
    if (!isEmpty())
        Q_EMIT afterScroll();
}

// Sets the members directly, not through setSql, which would close the old result before the new
// one is ready.
void Query::open(const QString& sql, const QVariantList& params)
{
    m_sql = sql;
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
    // Rows the statement may return are stepped over, so that it runs to its end.
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    }
    CheckSqlite(db, rc);
    return sqlite3_changes(db);
}

// The id belongs to the connection, not to this query: an insert through another Query replaces
// it, so read it straight after the insert.
qint64 Query::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_connection.handle());
}

// The end mark is cleared even when the row stays the same. With one row, next() sets eof at row
// 0, and first() must clear it though no afterScroll is due.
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
    if (isEmpty())
        return;
    setRow(0);
}

// Past the last row only eof changes. With three rows, two calls reach row 2, and the third leaves
// row 2 current and sets eof.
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
    return FieldIndex(m_names, name);
}

// An unknown field or an absent current row arrives here as -1 and becomes "no cell", which the
// readers turn into their empty values.
std::optional<ResultRows::Cell> Query::cellAt(int row, int column) const
{
    if (row < 0 || row >= m_rows.rows() || column < 0 || column >= m_names.size())
        return std::nullopt;
    return m_rows.cell(row, column);
}

QVariant Query::value(int row, int column) const
{
    const std::optional<ResultRows::Cell> cell = cellAt(row, column);
    if (!cell)
        return {};
    switch (cell->type) {
    case ResultRows::Null:
        return {};
    case ResultRows::Double:
        return cell->real();
    case ResultRows::Text:
        return QString::fromUtf8(cell->data, cell->size);
    case ResultRows::Blob:
        return QByteArray(cell->data, cell->size);
    default:
        return QVariant::fromValue<qint64>(cell->integer());
    }
}

bool Query::isNull(int row, int column) const
{
    const std::optional<ResultRows::Cell> cell = cellAt(row, column);
    return !cell || cell->type == ResultRows::Null;
}

// A missing value gives empty text here, even in a money column, where moneyAt would give zero.
QString Query::textAt(int row, int column) const
{
    const std::optional<ResultRows::Cell> cell = cellAt(row, column);
    if (!cell || cell->type == ResultRows::Null)
        return {};
    // Most cells shown are plain texts: read them straight from the stored bytes.
    const ColumnKind kind = columnKind(column);
    if (cell->type == ResultRows::Text && kind != ColumnKind::Date && kind != ColumnKind::Money)
        return QString::fromUtf8(cell->data, cell->size);
    const QVariant v = value(row, column);
    switch (kind) {
    case ColumnKind::Money:
        return moneyAt(row, column).toString();
    case ColumnKind::Date: {
        const StoredDateTime stored = storedDateAt(row, column);
        // Text that does not parse as a date is shown as it is stored.
        if (!stored.date.isValid())
            return v.toString();
        return StoredDateTimeText(stored);
    }
    case ColumnKind::Computed:
        if (IsNumber(v))
            throw DbError(QStringLiteral("The computed column %1 holds a number of unknown unit; read it "
                                         "as money or as a whole number.")
                              .arg(fieldName(column)));
        break;
    case ColumnKind::Integer:
    case ColumnKind::Text:
        break;
    }
    if (v.typeId() == QMetaType::Double)
        return NumberText(v.toDouble());
    return v.toString();
}

// A money column is refused before its cell is looked at, so even a missing amount throws. Text is
// converted: '12' reads as 12, 'abc' throws.
qint64 Query::intAt(int row, int column) const
{
    if (columnKind(column) == ColumnKind::Money)
        throw DbError(
            QStringLiteral("The money column %1 cannot be read as a whole number.").arg(fieldName(column)));
    const QVariant v = value(row, column);
    if (v.isNull())
        return 0;
    bool ok = false;
    // Doubles are refused, even 3.0, by leaving ok false; toLongLong would round them.
    const qint64 n = v.typeId() == QMetaType::Double ? 0 : v.toLongLong(&ok);
    if (!ok)
        throw DbError(QStringLiteral("The value '%1' of %2 is not a whole number.")
                          .arg(v.toString(), fieldName(column)));
    return n;
}

Money Query::moneyAt(int row, int column) const
{
    const ColumnKind kind = columnKind(column);
    // Column -1 would count as Text and throw; it is let through so that an unknown field reads as
    // zero money.
    if (column >= 0 && kind != ColumnKind::Money && kind != ColumnKind::Computed)
        throw DbError(QStringLiteral("The column %1 does not hold money.").arg(fieldName(column)));
    const QVariant v = value(row, column);
    if (v.isNull())
        return Money();
    if (v.typeId() != QMetaType::LongLong)
        throw DbError(QStringLiteral("The value '%1' of %2 is not an amount of money.")
                          .arg(v.toString(), fieldName(column)));
    return Money::fromRaw(v.toLongLong());
}

QDateTime Query::dateAt(int row, int column) const
{
    const QVariant v = value(row, column);
    return v.typeId() == QMetaType::QString ? ParseDbDateTime(v.toString()) : QDateTime();
}

StoredDateTime Query::storedDateAt(int row, int column) const
{
    const QVariant v = value(row, column);
    return v.typeId() == QMetaType::QString ? ParseStoredDateTime(v.toString()) : StoredDateTime();
}

QString Query::fieldText(const QString& name) const
{
    return textAt(m_row, fieldIndex(name));
}

qint64 Query::fieldInt(const QString& name) const
{
    return intAt(m_row, fieldIndex(name));
}

Money Query::fieldMoney(const QString& name) const
{
    return moneyAt(m_row, fieldIndex(name));
}

QDateTime Query::fieldDate(const QString& name) const
{
    return dateAt(m_row, fieldIndex(name));
}

// Missing amounts add zero, and an unknown name gives a zero total. A column of another kind
// throws as soon as there is a row.
Money Query::columnTotal(const QString& name) const
{
    const int column = fieldIndex(name);
    Money total;
    for (int row = 0; row < recordCount(); ++row)
        total += moneyAt(row, column);
    return total;
}
