/*
 * Reads and writes the balance of one t_person row. Bookings read it, compute and write the result
 * back, while reversals let the database do the sum.
 */
#include "Balance.h"

#include "store/Query.h"

Money StoredBalance(Connection& connection, qint64 memberId)
{
    Query query(connection);
    query.open(QStringLiteral("select balance from t_person where id=?"), {memberId});
    return query.fieldMoney(QStringLiteral("balance"));
}

void SetBalance(Connection& connection, qint64 memberId, Money balance)
{
    Query(connection)
        .execSql(QStringLiteral("update t_person set balance=? where id=?"), {MoneyParam(balance), memberId});
}

// The addition happens inside the update, so no balance read earlier can go stale; a negative
// change lowers it.
void AdjustBalance(Connection& connection, qint64 memberId, Money change)
{
    Query(connection)
        .execSql(QStringLiteral("update t_person set balance=balance+? where id=?"),
                 {MoneyParam(change), memberId});
}
