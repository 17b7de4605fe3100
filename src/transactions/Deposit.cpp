/*
 * Books one amount for several members and lists the booked rows. Each member's stored balance is
 * read, raised, recorded in the deposit row and written back before the next member's turn.
 */
#include "Deposit.h"

#include "Balance.h"
#include "LedgerLimits.h"
#include "common/Text.h"
#include "store/Connection.h"
#include "store/Filter.h"
#include "store/Query.h"

Money DepositTotal(Money amount, qsizetype members)
{
    // A product that throws and one that merely lies outside the limit both end in the throw
    // below, with the same message.
    try {
        const Money total = amount * members;
        if (total.withinLimit())
            return total;
    } catch (const MoneyRangeError&) {
        // Past the 64-bit range the total is as far outside the limit as anywhere.
    }
    throw MoneyRangeError(QStringLiteral("缴费总金额超出范围 (") + MoneyLimitText() + u')');
}

void BookDeposit(Connection& connection, const DepositEntry& entry, const QVector<DepositMember>& members)
{
    RequireTransaction(connection);
    Query query(connection);
    const QString when = DbDateTimeText(entry.when);
    // A member listed twice is credited twice: with 100 stored and an amount of 50, the rows carry
    // 150 and 200.
    for (const DepositMember& member : members) {
        // The stored balance as it is now, whatever the chosen day.
        const Money balance = StoredBalance(connection, member.id) + entry.amount;
        query.execSql(
            QStringLiteral("insert into t_deposit (PERSION_ID, PERSION_NAME, AMOUNT, DEP_DATE, "
                           "DEP_MEMO, DEP_BALANCE) values (?, ?, ?, ?, ?, ?)"),
            {member.id, member.name, MoneyParam(entry.amount), when, entry.memo, MoneyParam(balance)});
        SetBalance(connection, member.id, balance);
    }
    CheckLedgerLimits(connection);
}

void OpenDepositQuery(Query& query, const QString& nameFilter, const QDate& from, const QDate& to)
{
    // Rows of one entry share the same DEP_DATE, so ID settles their order.
    FilteredStatement(QStringLiteral("select * from t_deposit where 1=1"))
        .contains(QStringLiteral("PERSION_NAME"), nameFilter)
        .dayRange(QStringLiteral("DEP_DATE"), from, to)
        .then(QStringLiteral("order by DEP_DATE, ID"))
        .open(query);
}
