#include "Deposit.h"

#include "common/Text.h"
#include "store/Connection.h"
#include "store/Query.h"

#include <stdexcept>

namespace {

[[noreturn]] void OutOfRange()
{
    throw std::overflow_error("Amount out of range");
}

Money Plus(Money a, Money b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a.raw(), b.raw(), &sum))
        OutOfRange();
    return Money::fromRaw(sum);
}

} // namespace

Money DepositTotal(Money amount, qsizetype members)
{
    std::int64_t total = 0;
    if (__builtin_mul_overflow(amount.raw(), static_cast<std::int64_t>(members), &total))
        OutOfRange();
    return Money::fromRaw(total);
}

void BookDeposit(Connection& connection, Query& query, const DepositEntry& entry,
                 const QVector<DepositMember>& members)
{
    const QString when = DbDateTimeText(entry.when);
    Transaction transaction(connection);
    for (const DepositMember& member : members) {
        const QString id = QString::number(member.id);
        query.close();
        query.setSql(QStringLiteral("select balance from t_person where id=") + id);
        query.open();
        // The stored balance as it is now, whatever the chosen day: balances run in the order of entry.
        const Money balance = Plus(query.fieldMoney(QStringLiteral("balance")), entry.amount);

        query.close();
        query.setSql(
            QStringLiteral("insert into t_deposit (PERSION_ID, PERSION_NAME, AMOUNT, DEP_DATE, DEP_MEMO, "
                           "DEP_BALANCE) values (?, ?, ?, ?, ?, ?)"));
        query.addParam(member.id);
        query.addParam(member.name);
        query.addParam(entry.amount);
        query.addParam(when);
        query.addParam(entry.memo);
        query.addParam(balance);
        query.execSql();

        query.close();
        query.setSql(QStringLiteral("update t_person set balance=") + QString::number(balance.raw()) +
                     QStringLiteral(" where id=") + id);
        query.execSql();
    }
    transaction.commit();
}

void OpenDepositQuery(Query& query, const QString& nameFilter, const QDate& from, const QDate& to)
{
    query.close();
    QString sql = QStringLiteral("select * from t_deposit where 1=1");
    const bool byName = !TrimText(nameFilter).isEmpty();
    if (byName)
        sql += QStringLiteral(" and PERSION_NAME like ?");
    // Whole calendar days on both ends, compared on the stored text so the date index serves the range.
    sql += QStringLiteral(" and DEP_DATE >= '%1' and DEP_DATE < '%2' order by DEP_DATE, ID")
               .arg(DbDateText(from), DbDateText(to.addDays(1)));
    query.setSql(sql);
    if (byName)
        query.addParam(u'%' + nameFilter + u'%');
    query.open();
}
