#include "Query.h"

#include "Connection.h"
#include "DbError.h"
#include "common/Text.h"

#include <QCoreApplication>
#include <sqlite3.h>

#include <cmath>
#include <cstring>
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

void BindText(sqlite3* db, sqlite3_stmt* s, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    CheckSqlite(
        db, sqlite3_bind_text(s, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
}

void Bind(sqlite3* db, sqlite3_stmt* s, int index, const QVariant& v)
{
    if (v.isNull())
        CheckSqlite(db, sqlite3_bind_null(s, index));
    else if (v.typeId() == qMetaTypeId<Money>())
        CheckSqlite(db, sqlite3_bind_int64(s, index, v.value<Money>().raw()));
    else if (IsWholeNumber(v))
        CheckSqlite(db, sqlite3_bind_int64(s, index, v.toLongLong()));
    else if (v.typeId() == QMetaType::QString)
        BindText(db, s, index, v.toString());
    else if (v.typeId() == QMetaType::QDateTime)
        BindText(db, s, index, DbDateTimeText(v.toDateTime()));
    else if (v.typeId() == QMetaType::QDate)
        BindText(db, s, index, DbDateText(v.toDate()));
    else
        // A double would compare yuan with ten-thousandths, and other types have no stored form.
        throw DbError(QStringLiteral("Parameter %1 of type %2 cannot be bound; bind Money, a whole number, "
                                     "a text or a date.")
                          .arg(index)
                          .arg(QString::fromLatin1(v.metaType().name())));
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
    for (int i = 0; i < params.size(); ++i)
        Bind(db, raw, i + 1, params[i]);
    return statement;
}

// Cells hold the engine's storage classes.
enum CellType : quint8 { Null, Integer, Double, Text, Blob };

// Appends a text or blob cell's bytes after their length; the cell's number is where they start.
qint64 AppendBytes(std::string& bytes, const void* data, int size)
{
    const qint64 offset = static_cast<qint64>(bytes.size());
    bytes.append(reinterpret_cast<const char*>(&size), sizeof size);
    if (size > 0) // an empty blob comes without a pointer
        bytes.append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    return offset;
}

ColumnKind KindOf(sqlite3_stmt* s, int column)
{
    const char* decl = sqlite3_column_decltype(s, column);
    if (!decl)
        return ColumnKind::Computed;
    if (sqlite3_stricmp(decl, "MONEY") == 0)
        return ColumnKind::Money;
    if (sqlite3_stricmp(decl, "DATETIME") == 0)
        return ColumnKind::Date;
    if (sqlite3_strnicmp(decl, "INT", 3) == 0)
        return ColumnKind::Integer;
    return ColumnKind::Text;
}

bool IsNumber(const QVariant& v)
{
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
}

} // namespace

Query::Query(Connection& connection, QObject* parent) : QObject(parent), m_connection(connection) {}

void Query::replaceResult(QStringList names, QVector<ColumnKind> kinds, Cells cells)
{
    Q_EMIT resultAboutToChange();
    m_names = std::move(names);
    m_kinds = std::move(kinds);
    std::swap(m_cells, cells);
    m_row = isEmpty() ? -1 : 0;
    m_eof = isEmpty();
    Q_EMIT resultChanged();
    disposeLater(std::move(cells));
}

void Query::disposeLater(Cells&& old)
{
    // Giving back a result of many megabytes takes milliseconds. It is done when the event loop next
    // runs, after the new result has been shown, so it never delays the keeper's next list.
    constexpr std::size_t kLargeResultBytes = 1 << 20;
    const std::size_t held = old.types.capacity() + old.numbers.capacity() * sizeof(qint64) + old.bytes.capacity();
    if (held < kLargeResultBytes || !QCoreApplication::instance())
        return;
    auto cells = std::make_shared<Cells>(std::move(old));
    QMetaObject::invokeMethod(QCoreApplication::instance(), [cells] {}, Qt::QueuedConnection);
}

void Query::close()
{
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
    Cells cells;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            sqlite3_value* v = sqlite3_column_value(s.get(), c);
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER:
                cells.types.push_back(Integer);
                cells.numbers.push_back(sqlite3_value_int64(v));
                break;
            case SQLITE_FLOAT: {
                const double value = sqlite3_value_double(v);
                qint64 bits;
                std::memcpy(&bits, &value, sizeof bits);
                cells.types.push_back(Double);
                cells.numbers.push_back(bits);
                break;
            }
            case SQLITE_TEXT: {
                const unsigned char* text = sqlite3_value_text(v);
                cells.types.push_back(Text);
                cells.numbers.push_back(AppendBytes(cells.bytes, text, sqlite3_value_bytes(v)));
                break;
            }
            case SQLITE_BLOB: {
                const void* blob = sqlite3_value_blob(v);
                cells.types.push_back(Blob);
                cells.numbers.push_back(AppendBytes(cells.bytes, blob, sqlite3_value_bytes(v)));
                break;
            }
            default:
                cells.types.push_back(Null);
                cells.numbers.push_back(0);
            }
        }
        ++cells.rows;
    }
    CheckSqlite(db, rc);
    m_active = true;
    replaceResult(std::move(names), std::move(kinds), std::move(cells));
    if (!isEmpty())
        Q_EMIT afterScroll();
}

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
    if (isEmpty())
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
    if (row < 0 || row >= m_cells.rows || column < 0 || column >= m_names.size())
        return {};
    const std::size_t cell = static_cast<std::size_t>(row) * m_names.size() + column;
    const qint64 number = m_cells.numbers[cell];
    switch (m_cells.types[cell]) {
    case Integer:
        return QVariant::fromValue<qint64>(number);
    case Double: {
        double value;
        std::memcpy(&value, &number, sizeof value);
        return value;
    }
    case Text:
    case Blob: {
        int size;
        std::memcpy(&size, m_cells.bytes.data() + number, sizeof size);
        const char* data = m_cells.bytes.data() + number + sizeof size;
        if (m_cells.types[cell] == Text)
            return QString::fromUtf8(data, size);
        return QByteArray(data, size);
    }
    default:
        return {};
    }
}

bool Query::isNull(int row, int column) const
{
    if (row < 0 || row >= m_cells.rows || column < 0 || column >= m_names.size())
        return true;
    return m_cells.types[static_cast<std::size_t>(row) * m_names.size() + column] == Null;
}

QString Query::textAt(int row, int column) const
{
    if (isNull(row, column))
        return {};
    const std::size_t cell = static_cast<std::size_t>(row) * m_names.size() + column;
    // Most cells shown are plain texts: read them straight from the stored bytes.
    const ColumnKind kind = columnKind(column);
    if (m_cells.types[cell] == Text && kind != ColumnKind::Date && kind != ColumnKind::Money) {
        int size;
        std::memcpy(&size, m_cells.bytes.data() + m_cells.numbers[cell], sizeof size);
        return QString::fromUtf8(m_cells.bytes.data() + m_cells.numbers[cell] + sizeof size, size);
    }
    const QVariant v = value(row, column);
    switch (kind) {
    case ColumnKind::Money:
        return moneyAt(row, column).toString();
    case ColumnKind::Date: {
        const StoredDateTime stored = storedDateAt(row, column);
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

qint64 Query::intAt(int row, int column) const
{
    if (columnKind(column) == ColumnKind::Money)
        throw DbError(
            QStringLiteral("The money column %1 cannot be read as a whole number.").arg(fieldName(column)));
    const QVariant v = value(row, column);
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 n = v.typeId() == QMetaType::Double ? 0 : v.toLongLong(&ok);
    if (!ok)
        throw DbError(QStringLiteral("The value '%1' of %2 is not a whole number.")
                          .arg(v.toString(), fieldName(column)));
    return n;
}

Money Query::moneyAt(int row, int column) const
{
    const ColumnKind kind = columnKind(column);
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

Money Query::columnTotal(const QString& name) const
{
    const int column = fieldIndex(name);
    Money total;
    for (int row = 0; row < recordCount(); ++row)
        total += moneyAt(row, column);
    return total;
}
