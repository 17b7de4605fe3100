/*
 * Grows one SQL text and one parameter list side by side, each value added together with the text
 * whose "?" it fills, until open hands both to a Query.
 */
#include "Filter.h"

#include "Query.h"
#include "common/Text.h"

FilteredStatement::FilteredStatement(QString base, QVariantList params)
    : m_sql(std::move(base)), m_params(std::move(params))
{
}

FilteredStatement& FilteredStatement::contains(const QString& column, const QString& value)
{
    if (TrimText(value).isEmpty())
        return *this;
    return where(column + QStringLiteral(" like ?"), {u'%' + value + u'%'});
}

FilteredStatement& FilteredStatement::where(const QString& condition, const QVariantList& params)
{
    // A condition holding "or" must bring its own parentheses, since "and" binds tighter.
    m_sql += QStringLiteral(" and ") + condition;
    m_params += params;
    return *this;
}

FilteredStatement& FilteredStatement::dayRange(const QString& column, const QDate& from, const QDate& to)
{
    // 1 to 31 March binds 1 March and 1 April, so 23:59 on 31 March still matches.
    return where(column + QStringLiteral(">=? and ") + column + QStringLiteral("<?"), {from, to.addDays(1)});
}

FilteredStatement& FilteredStatement::then(const QString& tail)
{
    m_sql += u' ' + tail;
    return *this;
}

void FilteredStatement::open(Query& query) const
{
    query.open(m_sql, m_params);
}
