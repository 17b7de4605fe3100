/*
 * Keeps the expense reasons as t_zidian rows of class XFSY, with one statement per call and no
 * list held in memory, so a caller has to load again to see a change.
 */
#include "Reasons.h"

#include "store/Query.h"

QStringList LoadReasons(Connection& connection)
{
    Query query(connection);
    query.open(QStringLiteral("select * from t_zidian where cls_code='XFSY'"), {});
    QStringList reasons;
    // Looked up once by name, because select * leaves the column's position to the table.
    const int column = query.fieldIndex(QStringLiteral("CON_NAME"));
    for (int row = 0; row < query.recordCount(); ++row)
        reasons.append(query.textAt(row, column));
    return reasons;
}

void AddReason(Connection& connection, const QString& text)
{
    Query query(connection);
    query.execSql(QStringLiteral("insert into t_zidian (CLS_CODE, CLS_NAME, CON_VALUE, CON_NAME) "
                                 "values ('XFSY', '消费事由', '', ?)"),
                  {text});
}

void DeleteReason(Connection& connection, const QString& text)
{
    Query query(connection);
    query.execSql(QStringLiteral("delete from t_zidian where CON_NAME=? and CLS_CODE='XFSY'"), {text});
}
