/*
 * Undoes a booked expense by adding negated rows and marking the old ones, so nothing is deleted.
 * ReverseExpense first checks the header with CanReverse, then writes the mirror rows, corrects
 * the balances, takes back a payer's credit and checks the limits last. It relies on the caller's
 * transaction to undo a partly written reversal.
 */
#include "Reversal.h"

#include "Balance.h"
#include "Consume.h"
#include "LedgerLimits.h"
#include "common/Clock.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "store/Query.h"

bool CanReverse(const Query& query)
{
    if (query.currentRow() < 0)
        return false;
    const QString flag = query.fieldText(QStringLiteral("F_FLAG"));
    // BookExpense writes no F_FLAG, so whatever the column then holds, other than these two marks,
    // counts as an ordinary expense.
    return flag != u"1" && flag != u"2";
}

qint64 ReverseExpense(Connection& connection, qint64 consumeId)
{
    RequireTransaction(connection);
    Query query(connection);
    query.open(QStringLiteral("select * from t_consume_total where CONSUME_ID=?"), {consumeId});
    // A second reversal would give every share back twice.
    if (!CanReverse(query))
        throw DbError(
            QStringLiteral("The group number %1 is not an expense that can be reversed.").arg(consumeId));
    // The header's values are taken now because the same query object is opened again for the
    // shares below.
    const QString payDepFlag = query.fieldText(QStringLiteral("PAY_DEP_FLAG"));
    const qint64 payer = query.fieldInt(QStringLiteral("PAYER"));
    const QString payerName = query.fieldText(QStringLiteral("PAYER_NAME"));
    const Money total = query.fieldMoney(QStringLiteral("AMOUNT"));

    const qint64 reversalId = NextConsumeId(connection);
    // The mirror rows keep the expense's date and time, so they list next to it, and record no running
    // balance: the balances are corrected relative to whatever they are now.
    query.execSql(
        QStringLiteral("insert into t_consume_total (CONSUME_ID, PERSON_LIST_ID, PERSON_LIST_NAME, "
                       "AMOUNT, CON_DATE, CON_REASON, CON_MEMO, F_FLAG, F_CONSUME_ID, PAYER, PAYER_NAME) "
                       "select ?, PERSON_LIST_ID, PERSON_LIST_NAME, -AMOUNT, CON_DATE, CON_REASON, "
                       "'冲正', '1', ?, PAYER, PAYER_NAME from t_consume_total where CONSUME_ID=?"),
        {reversalId, consumeId, consumeId});
    // Both headers now fail CanReverse. If expense 7 is reversed as 12, row 12 has F_FLAG 1 and
    // F_CONSUME_ID 7, and row 7 has F_FLAG 2.
    query.execSql(QStringLiteral("update t_consume_total set F_FLAG='2' where CONSUME_ID=?"), {consumeId});
    query.execSql(
        QStringLiteral("insert into t_consume (CONSUME_ID, PERSON_ID, AMOUNT, CON_DATE, CON_REASON, "
                       "CON_MEMO, CON_BALANCE, F_FLAG, F_CONSUME_ID) "
                       "select ?, PERSON_ID, -AMOUNT, CON_DATE, CON_REASON, '冲正', 0, '1', ? "
                       "from t_consume where CONSUME_ID=? order by ID"),
        {reversalId, consumeId, consumeId});
    query.execSql(QStringLiteral("update t_consume set F_FLAG='2' where CONSUME_ID=?"), {consumeId});

    // Only the expense's own shares carry its group number; the mirror shares carry the new one.
    query.open(QStringLiteral("select PERSON_ID, AMOUNT from t_consume where CONSUME_ID=? order by ID"),
               {consumeId});
    // The original amounts are added as they stand, which gives each share back. A payer with a
    // share of 33.33 in a total of 100 gets 33.33 here and loses 100 below, undoing the net gain
    // of 66.67.
    for (int row = 0; row < query.recordCount(); ++row)
        AdjustBalance(connection, query.intAt(row, 0), query.moneyAt(row, 1));
    // BookExpense stores "0" when it credited the payer and -1 when there was no payer.
    if (payDepFlag == u"0" && payer != -1) {
        AdjustBalance(connection, payer, -total);
        Query(connection)
            .execSql(QStringLiteral("insert into t_deposit (PERSION_ID, PERSION_NAME, AMOUNT, DEP_DATE, "
                                    "DEP_MEMO, DEP_BALANCE) values (?, ?, ?, ?, ?, ?)"),
                     {payer, payerName, MoneyParam(-total), Clock::now(), QStringLiteral("取消支付转缴费"),
                      MoneyParam(Money())});
    }
    // The gross sums count negative deposits and reversed shares by size, so a reversal raises
    // them too and can be refused.
    CheckLedgerLimits(connection);
    return reversalId;
}
