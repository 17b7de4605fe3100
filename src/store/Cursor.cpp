/*
 * Steps one prepared statement through its rows and converts the current row's columns on demand.
 * The constructor opens the connection if needed, prepares the statement and keeps the column
 * names for lookups and error texts. The readers take their values straight from the engine's
 * current row, so next() has to return true before they are called.
 */
#include "Cursor.h"

#include "Connection.h"
#include "DbError.h"

namespace {

QString ColumnText(sqlite3_stmt* s, int column)
{
    // The text is fetched before its length: the fetch may convert the value to UTF-8, and the
    // byte count must be that of the converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(s, column));
}

} // namespace

// m_db is declared before m_statement, so the handle is set by the time Prepare uses it.
Cursor::Cursor(Connection& connection, const QString& sql, const QVariantList& params)
    : m_db(connection.handle()), m_statement(Prepare(m_db, sql, params))
{
    const int columns = sqlite3_column_count(m_statement.get());
    for (int c = 0; c < columns; ++c)
        m_names.append(QString::fromUtf8(sqlite3_column_name(m_statement.get(), c)));
}

bool Cursor::next()
{
    const int rc = sqlite3_step(m_statement.get());
    if (rc == SQLITE_ROW)
        return true;
    // The end of the rows also comes through here and passes without a throw.
    CheckSqlite(m_db, rc);
    return false;
}

int Cursor::fieldIndex(const QString& name) const
{
    return FieldIndex(m_names, name);
}

bool Cursor::isNull(int column) const
{
    return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL;
}

QString Cursor::textAt(int column) const
{
    switch (sqlite3_column_type(m_statement.get(), column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_FLOAT:
        return NumberText(sqlite3_column_double(m_statement.get(), column));
    default:
        return ColumnText(m_statement.get(), column);
    }
}

std::optional<double> Cursor::numberAt(int column) const
{
    switch (sqlite3_column_type(m_statement.get(), column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement.get(), column);
    // "12.5" gives 12.5, "12,5" gives nothing.
    case SQLITE_TEXT: {
        bool ok = false;
        const double number = ColumnText(m_statement.get(), column).toDouble(&ok);
        if (ok)
            return number;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QByteArrayView> Cursor::storedTextAt(int column) const
{
    if (sqlite3_column_type(m_statement.get(), column) != SQLITE_TEXT)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), column));
    return QByteArrayView(text, sqlite3_column_bytes(m_statement.get(), column));
}

qint64 Cursor::intAt(int column) const
{
    // No conversion is tried: the text "12" throws, and so does NULL.
    if (sqlite3_column_type(m_statement.get(), column) != SQLITE_INTEGER)
        throw DbError(QStringLiteral("The value '%1' of %2 is not a whole number.")
                          .arg(textAt(column), m_names.value(column)));
    return sqlite3_column_int64(m_statement.get(), column);
}

Money Cursor::moneyAt(int column) const
{
    switch (sqlite3_column_type(m_statement.get(), column)) {
    // NULL is no error here, unlike in intAt. A stored 12500 is 1.25, while a stored
    // floating-point 1.25 throws.
    case SQLITE_NULL:
        return Money();
    case SQLITE_INTEGER:
        return Money::fromRaw(sqlite3_column_int64(m_statement.get(), column));
    default:
        throw DbError(QStringLiteral("The value '%1' of %2 is not an amount of money.")
                          .arg(textAt(column), m_names.value(column)));
    }
}

StoredDateTime Cursor::storedDateAt(int column) const
{
    if (sqlite3_column_type(m_statement.get(), column) != SQLITE_TEXT)
        return {};
    return ParseStoredDateTime(ColumnText(m_statement.get(), column));
}
