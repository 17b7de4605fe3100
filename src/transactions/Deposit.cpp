#include "Deposit.h"

#include "common/Text.h"
#include "store/Connection.h"
#include "store/Query.h"

Money DepositTotal(Money amount, qsizetype members)
{
    return amount * members;
}

void BookDeposit(Connection& connection, Query& query, const DepositEntry& entry,
                 const QVector<DepositMember>& members)
{
    const QString when = DbDateTimeText(entry.when);
    Transaction transaction(connection);
    for (const DepositMember& member : members) {
        const QString id = QString::number(member.id);
        query.open(QStringLiteral("select balance from t_person where id=") + id, {});
        // The stored balance as it is now, whatever the chosen day: balances run in the order of entry.
        const Money balance = query.fieldMoney(QStringLiteral("balance")) + entry.amount;
        query.execSql(
            QStringLiteral("insert into t_deposit (PERSION_ID, PERSION_NAME, AMOUNT, DEP_DATE, "
                           "DEP_MEMO, DEP_BALANCE) values (?, ?, ?, ?, ?, ?)"),
            {member.id, member.name, MoneyParam(entry.amount), when, entry.memo, MoneyParam(balance)});
        query.execSql(QStringLiteral("update t_person set balance=") + QString::number(balance.raw()) +
                          QStringLiteral(" where id=") + id,
                      {});
    }
    transaction.commit();
}

void OpenDepositQuery(Query& query, const QString& nameFilter, const QDate& from, const QDate& to)
{
    QString sql = QStringLiteral("select * from t_deposit where 1=1");
    QVariantList params;
    if (!TrimText(nameFilter).isEmpty()) {
        sql += QStringLiteral(" and PERSION_NAME like ?");
        params.append(u'%' + nameFilter + u'%');
    }
    // Whole calendar days on both ends, compared on the stored text so the date index serves the range.
    sql += QStringLiteral(" and DEP_DATE >= '%1' and DEP_DATE < '%2' order by DEP_DATE, ID")
               .arg(DbDateText(from), DbDateText(to.addDays(1)));
    query.open(sql, params);
}
