#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

class Query;

// A statement narrowed by the filters in use: a base statement (ending in "where 1=1" or another
// condition), then one condition per filter, joined with "and". Every value is a bound parameter.
class FilteredStatement {
public:
    explicit FilteredStatement(QString base, QVariantList params = {});

    // "column like ?" with the value between two "%", when the trimmed value is not empty. The value is
    // bound as given, so a caller that stores trimmed text passes it trimmed.
    FilteredStatement& contains(const QString& column, const QString& value);
    // Any condition with its parameters.
    FilteredStatement& where(const QString& condition, const QVariantList& params = {});
    // The calendar days from..to, both whole: from the first instant of "from" to before the first
    // instant of the day after "to", so an index on the column serves the range.
    FilteredStatement& dayRange(const QString& column, const QDate& from, const QDate& to);
    // Text after the conditions (an ordering).
    FilteredStatement& then(const QString& tail);

    const QString& sql() const { return m_sql; }
    const QVariantList& params() const { return m_params; }
    void open(Query& query) const;

private:
    QString m_sql;
    QVariantList m_params;
};
