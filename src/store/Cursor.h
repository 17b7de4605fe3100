#pragma once

#include "common/Money.h"
#include "common/Text.h"
#include "store/Statement.h"

#include <QString>
#include <QVariantList>

#include <optional>

class Connection;

// One statement stepped row by row to its end, holding only the current row: for reading a whole table
// that a Query would keep in memory at once. Parameters are bound as Query binds them; the readers read
// the current row as Query's readers read a cell. Every failure throws DbError with the engine's text.
class Cursor {
public:
    Cursor(Connection& connection, const QString& sql, const QVariantList& params = {});

    // Moves to the next row (the first at the first call); false when there is none left.
    bool next();

    int fieldIndex(const QString& name) const; // -1 when there is no such field
    bool isNull(int column) const;
    // The stored text; a number as its plain text.
    QString textAt(int column) const;
    // A value stored as text, as its UTF-8 bytes, valid until the next row; nothing for any other value.
    std::optional<QByteArrayView> storedTextAt(int column) const;
    // A whole number; throws DbError for any other value.
    qint64 intAt(int column) const;
    // A value stored as a number, or a text that reads as one; nothing else.
    std::optional<double> numberAt(int column) const;
    // A money column's count of ten-thousandths; throws DbError for a value that is not one.
    Money moneyAt(int column) const;
    // A date-time in the stored form as its day and time of day; an invalid day for any other value.
    StoredDateTime storedDateAt(int column) const;

private:
    sqlite3* m_db;
    Statement m_statement;
    QStringList m_names;
};
