/*
 * Fills a MemberLedger from the database for one member and one period. Both public functions go
 * through ReadLedger and differ in the period and in the SQL that fetches the shares; the member
 * row and the deposits are read the same way for both.
 */
#include "MemberLedger.h"

#include "common/Text.h"
#include "store/Query.h"

namespace {

// Reads the member row, then the deposits and shares of the whole calendar days from..to.
MemberLedger ReadLedger(Connection& connection, qint64 memberId, const QDate& from, const QDate& to,
                        const QString& sharesSql)
{
    // One query object serves three statements in turn, so the member's values are copied out
    // before the next open. The balance is the one stored for the member now, not the one at the
    // end of the period.
    Query query(connection);
    MemberLedger ledger;
    query.open(QStringLiteral("select p_name,mail,balance from t_person where id=?"), {memberId});
    ledger.name = query.fieldText(QStringLiteral("P_NAME"));
    ledger.mail = query.fieldText(QStringLiteral("MAIL"));
    ledger.balance = query.fieldMoney(QStringLiteral("BALANCE"));

    // The upper bound is the day after the last one and is excluded, so times late on the last day
    // still count: 1 to 31 March binds 1 March and 1 April. The SQL for the shares must take its
    // three placeholders in this same order.
    const QVariantList range = {memberId, DbDateText(from), DbDateText(to.addDays(1))};
    query.open(QStringLiteral("select * from t_deposit where persion_id=? and dep_date>=? and dep_date<? "
                              "order by dep_date asc, id"),
               range);
    for (; !query.eof(); query.next())
        ledger.deposits.append(
            {query.fieldDate(QStringLiteral("DEP_DATE")), query.fieldMoney(QStringLiteral("AMOUNT")),
             query.fieldMoney(QStringLiteral("DEP_BALANCE")), query.fieldText(QStringLiteral("DEP_MEMO"))});

    query.open(sharesSql, range);
    // Tells the two share statements apart by their result columns: without the joined column the
    // participants stay empty.
    const bool joined = query.fieldIndex(QStringLiteral("PERSON_LIST_NAME")) >= 0;
    for (; !query.eof(); query.next())
        ledger.shares.append(
            {query.fieldDate(QStringLiteral("CON_DATE")), query.fieldMoney(QStringLiteral("AMOUNT")),
             query.fieldMoney(QStringLiteral("CON_BALANCE")), query.fieldText(QStringLiteral("CON_REASON")),
             joined ? query.fieldText(QStringLiteral("PERSON_LIST_NAME")) : QString(),
             query.fieldText(QStringLiteral("CON_MEMO"))});
    return ledger;
}

} // namespace

// The join drops a share whose consume_id has no row in t_consume_total.
MemberLedger ReadStatementLedger(Connection& connection, qint64 memberId, const QDate& from, const QDate& to)
{
    // A reversed share ("2") sorts before its reversal ("1") of the same time; the id keeps equal rows in
    // the order they were entered.
    return ReadLedger(connection, memberId, from, to,
                      QStringLiteral("select a.*,b.person_list_name from t_consume a,t_consume_total b "
                                     "where a.consume_id=b.consume_id and a.person_id=? "
                                     "and a.con_date>=? and a.con_date<? "
                                     "order by a.con_date asc,a.F_FLAG DESC,a.id"));
}

MemberLedger ReadArrearsLedger(Connection& connection, qint64 memberId, const QDate& today)
{
    // Both ends are included: for 31 March the rows run from 1 March through 31 March.
    return ReadLedger(
        connection, memberId, today.addDays(-kArrearsDays), today,
        QStringLiteral("select * from t_consume where person_id=? and con_date>=? and con_date<? "
                       "order by con_date asc,F_FLAG DESC,id"));
}
