/*
 * Reads and writes the balance column of t_person for deposits, expenses and reversals.
 */
#include "Balance.h"

#include "store/Query.h"

Money StoredBalance(Query& query, qint64 memberId)
{
    query.open(QStringLiteral("select balance from t_person where id=?"), {memberId});
    return query.fieldMoney(QStringLiteral("balance"));
}

void SetBalance(Query& query, qint64 memberId, Money balance)
{
    query.execSql(QStringLiteral("update t_person set balance=? where id=?"),
                  {MoneyParam(balance), memberId});
}

void AdjustBalance(Query& query, qint64 memberId, Money change)
{
    // The statement itself adds, so no balance read earlier can go stale: 500 with a change of
    // -200 becomes 300.
    query.execSql(QStringLiteral("update t_person set balance=balance+? where id=?"),
                  {MoneyParam(change), memberId});
}
