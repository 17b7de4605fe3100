#pragma once

#include "common/Money.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Connection;

// A money value as a statement parameter: its count of ten-thousandths, as the money columns hold it.
inline QVariant MoneyParam(Money value)
{
    return QVariant::fromValue<qint64>(value.raw());
}

// A statement on the connection and, once opened, its whole result held in memory, with a current row.
// Fields are found by name without regard to case; a missing value or no current row reads as
// empty text, 0 or no date.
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

    int recordCount() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    bool eof() const { return m_eof; }
    int currentRow() const { return m_row; } // -1 when there is none
    void first();
    void next();
    void moveTo(int row);

    int fieldCount() const { return static_cast<int>(m_names.size()); }
    QString fieldName(int column) const { return m_names.value(column); }
    int fieldIndex(const QString& name) const; // -1 when there is no such field
    bool isMoneyField(int column) const { return m_money.value(column); }
    bool isDateField(int column) const { return m_date.value(column); }
    // The stored value of a cell (invalid for a missing value).
    QVariant value(int row, int column) const;

    QString fieldText(const QString& name) const;
    double fieldNumber(const QString& name) const;
    Money fieldMoney(const QString& name) const;
    QDateTime fieldDate(const QString& name) const;

    // The same readings for any row, used by grids.
    QString textAt(int row, int column) const;
    Money moneyAt(int row, int column) const;
    QDateTime dateAt(int row, int column) const;

Q_SIGNALS:
    // The result was opened or closed: grids reload.
    void resultChanged();
    // The current row changed, also right after a non-empty result was opened.
    void afterScroll();

private:
    QVariant current(const QString& name, int* column) const;
    void setRow(int row);

    Connection& m_connection;
    QString m_sql;
    QVariantList m_params;
    QStringList m_names;
    QVector<bool> m_money;
    QVector<bool> m_date;
    QVector<QVariantList> m_rows;
    int m_row = -1;
    bool m_eof = true;
    bool m_active = false;
};
