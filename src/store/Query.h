#pragma once

#include "common/Money.h"
#include "common/Text.h"
#include "store/ResultRows.h"

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

class Connection;

Q_DECLARE_METATYPE(Money)

// A money value as a statement parameter: bound as its count of ten-thousandths, as the money columns
// hold it.
inline QVariant MoneyParam(Money value)
{
    return QVariant::fromValue(value);
}

// What a result column holds, from the type its table declares. An expression (a sum, a negation, a
// case) has no declared type: it is Computed and can only be read by a reader that names its unit,
// fieldMoney or fieldInt, so a sum of money is never read as a plain number.
enum class ColumnKind {
    Text,
    Integer,
    Money,
    Date,
    Computed,
};

// A statement on the connection and, once opened, its whole result held in memory, with a current row.
// Fields are found by name without regard to case; a missing value or no current row reads as
// empty text, 0 or no date.
//
// Parameters are bound by type: whole numbers, texts, Money (its ten-thousandths) and dates (QDate and
// QDateTime, in the stored date-time form); anything else, doubles included, is refused with DbError.
class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(Connection& connection, QObject* parent = nullptr);

    void close();
    void setSql(const QString& sql); // also forgets the parameters
    const QString& sql() const { return m_sql; }
    // Positional parameters, in the order of the statement's "?" marks.
    void addParam(const QVariant& value);
    void addParam(Money value) { addParam(MoneyParam(value)); }

    // Runs the statement and keeps its result, positioned on the first row.
    void open();
    // Runs a statement without result; returns the number of rows it changed.
    int execSql();
    // The same for a statement given with its parameters.
    void open(const QString& sql, const QVariantList& params);
    int execSql(const QString& sql, const QVariantList& params);
    qint64 lastInsertId() const;

    int recordCount() const { return m_rows.rows(); }
    bool isEmpty() const { return m_rows.rows() == 0; }
    bool eof() const { return m_eof; }
    int currentRow() const { return m_row; } // -1 when there is none
    void first();
    void next();
    void moveTo(int row);
    void last() { moveTo(recordCount() - 1); }

    int fieldCount() const { return static_cast<int>(m_names.size()); }
    QString fieldName(int column) const { return m_names.value(column); }
    int fieldIndex(const QString& name) const; // -1 when there is no such field
    ColumnKind columnKind(int column) const { return m_kinds.value(column, ColumnKind::Text); }
    // The stored value of a cell (invalid for a missing value).
    QVariant value(int row, int column) const;
    // Whether a cell holds no value (also outside the result).
    bool isNull(int row, int column) const;

    // Text of a field: money as its plain decimal in yuan, dates as the short date (and long time when
    // there is one). Throws DbError for a computed number, whose unit the store cannot know.
    QString fieldText(const QString& name) const;
    // A whole number (ids, counts, group numbers); throws DbError for a money column.
    qint64 fieldInt(const QString& name) const;
    // The one reader of money: a money column, or a computed column holding a sum or other expression of
    // money columns. Throws DbError for a column of another declared type or a value that is not a whole
    // count of ten-thousandths.
    Money fieldMoney(const QString& name) const;
    QDateTime fieldDate(const QString& name) const;

    // The same readings for any row without moving the current row (grids, totals).
    QString textAt(int row, int column) const;
    qint64 intAt(int row, int column) const;
    Money moneyAt(int row, int column) const;
    QDateTime dateAt(int row, int column) const;
    // A date cell's day and time of day, for showing it: no QDateTime is made.
    StoredDateTime storedDateAt(int row, int column) const;
    // The sum of a money field over every row; the current row stays where it is.
    Money columnTotal(const QString& name) const;

Q_SIGNALS:
    // The result is about to be replaced or closed: views let go of its rows first.
    void resultAboutToChange();
    // The result was opened or closed: grids reload.
    void resultChanged();
    // The current row changed, also right after a non-empty result was opened.
    void afterScroll();

private:
    void openResult();
    void setRow(int row);
    void replaceResult(QStringList names, QVector<ColumnKind> kinds, ResultRows rows);
    static void disposeLater(ResultRows&& old);
    // The cell of a row and column inside the result, or nothing.
    std::optional<ResultRows::Cell> cellAt(int row, int column) const;

    Connection& m_connection;
    QString m_sql;
    QVariantList m_params;
    QStringList m_names;
    QVector<ColumnKind> m_kinds;
    ResultRows m_rows;
    int m_row = -1;
    bool m_eof = true;
    bool m_active = false;
};
