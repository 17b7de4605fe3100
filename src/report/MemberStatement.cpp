/*
 * Builds one member's statement by merging deposits and shares into a single dated list and
 * running a balance through it. The opening balance comes from MemberBalanceBefore, each line
 * moves it on, and what is left after the last line is the closing balance. The balance stored
 * with the member is only handed along beside these figures and takes no part in them.
 */
#include "MemberStatement.h"

#include "query/Statistics.h"
#include "store/Query.h"

MemberStatement ComputeMemberStatement(Connection& connection, qint64 memberId, const QDate& first,
                                       const QDate& last)
{
    MemberStatement statement;
    statement.memberId = memberId;
    statement.first = first;
    statement.last = last;
    const QString from = DbDateText(first);
    // The day after the last, as an exclusive bound: for a last day of 2024-03-31, rows at any
    // time on that day lie before 2024-04-01.
    const QString to = DbDateText(last.addDays(1));

    Query query(connection);
    query.open(QStringLiteral("select P_NAME, BALANCE from t_person where ID=?"), {memberId});
    if (!query.isEmpty()) {
        statement.name = query.fieldText(QStringLiteral("P_NAME"));
        statement.storedBalance = query.fieldMoney(QStringLiteral("BALANCE"));
    }

    statement.opening = MemberBalanceBefore(connection, memberId, first);

    // A period whose first day lies after its last holds no rows.
    if (first <= last) {
        // The first select names the columns for both halves. Kind 0 sorts before 1, which puts
        // shares before deposits of the same date-time.
        query.open(
            QStringLiteral(
                "select 1 as kind, ID, DEP_DATE as day, AMOUNT, '' as flag, coalesce(DEP_MEMO,'') as text, "
                "'' as voucher from t_deposit where PERSION_ID=? and DEP_DATE>=? and DEP_DATE<? "
                "union all select 0, ID, CON_DATE, AMOUNT, coalesce(F_FLAG,''), "
                "trim(coalesce(CON_REASON,'') || ' ' || coalesce(CON_MEMO,'')), coalesce(VOUCHER_NO,'') "
                "from t_consume where PERSON_ID=? and CON_DATE>=? and CON_DATE<? "
                "order by day, kind, ID"),
            {memberId, from, to, memberId, from, to});
    } else {
        // The query still holds the name and balance row, which the loop below would otherwise
        // take for a statement line.
        query.close();
    }
    const int kind = query.fieldIndex(QStringLiteral("kind"));
    const int day = query.fieldIndex(QStringLiteral("day"));
    const int amount = query.fieldIndex(QStringLiteral("AMOUNT"));
    const int flag = query.fieldIndex(QStringLiteral("flag"));
    const int text = query.fieldIndex(QStringLiteral("text"));
    const int voucher = query.fieldIndex(QStringLiteral("voucher"));
    Money balance = statement.opening;
    statement.lines.reserve(query.recordCount());
    for (int row = 0; row < query.recordCount(); ++row) {
        StatementLine line;
        line.when = query.storedDateAt(row, day);
        line.kind = query.intAt(row, kind) == 1 ? StatementLine::Deposit : StatementLine::Share;
        line.flag = query.textAt(row, flag);
        if (line.flag == u"0")
            line.flag.clear();
        line.text = query.textAt(row, text);
        line.voucher = query.textAt(row, voucher);
        (line.kind == StatementLine::Deposit ? line.in : line.out) = query.moneyAt(row, amount);
        // One of the two is zero, as a line fills only its own side: from 100, a deposit of 50
        // gives 150, then a share of 30 gives 120.
        balance += line.in - line.out;
        line.balance = balance;
        statement.totalIn += line.in;
        statement.totalOut += line.out;
        statement.lines.append(line);
    }
    statement.closing = balance;
    return statement;
}
