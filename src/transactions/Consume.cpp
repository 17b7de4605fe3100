#include "Consume.h"

#include "AmountFilter.h"
#include "Balance.h"
#include "LedgerLimits.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "store/Filter.h"
#include "store/Query.h"

#include <QByteArray>
#include <QStringList>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <stdexcept>

namespace {

// The share is computed in x86 extended precision. There half of the typed 0.59, in cents, comes out
// just below 29.5 (to 29), where doubles give exactly 29.5 (to the even 30). The text is read straight
// into that precision: through a double, 0.35 would lie just below 0.35 and half of it would no longer
// be an exact half cent (0.17 instead of the even 0.18).
static_assert(std::numeric_limits<long double>::digits == 64, "the share needs the 64-bit mantissa");

// The typed text as an extended value, read with "." as decimal point whatever the user's locale.
long double ExtendedFromText(const QString& text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const QByteArray digits = text.trimmed().toLatin1();
    return strtold_l(digits.constData(), nullptr, cLocale);
}

} // namespace

Money ConsumeShare(const QString& totalText, qsizetype participants)
{
    if (participants < 1)
        throw std::invalid_argument("An expense needs at least one participant.");
    // Whatever an amount box refuses throws here.
    AmountFromText(totalText);
    const long double total = ExtendedFromText(totalText);
    const long double cents = roundevenl(total / participants * 100.0L);
    const double share = static_cast<double>(cents / 100.0L);
    return Money::fromDouble(share);
}

qint64 NextConsumeId(Connection& connection)
{
    RequireTransaction(connection);
    Query query(connection);
    query.open(QStringLiteral("select key_value from t_key where key_name='CONSUME_ID'"), {});
    // Without its counter an expense would be booked under no group number at all.
    if (query.isEmpty() || query.value(0, 0).isNull())
        throw DbError(QStringLiteral("The counter CONSUME_ID is missing from t_key."));
    const qint64 consumeId = query.fieldInt(QStringLiteral("key_value"));
    query.execSql(QStringLiteral("update t_key set key_value=key_value+1 where key_name='CONSUME_ID'"), {});
    return consumeId;
}

qint64 BookExpense(Connection& connection, const ExpenseEntry& entry,
                   const QVector<ExpenseMember>& participants)
{
    RequireTransaction(connection);
    const qint64 consumeId = NextConsumeId(connection);
    QStringList ids;
    QStringList names;
    for (const ExpenseMember& member : participants) {
        ids.append(QString::number(member.id));
        names.append(member.name);
    }
    const bool credit = entry.payer && entry.payToDeposit;
    Query query(connection);
    query.execSql(QStringLiteral("insert into t_consume_total (CONSUME_ID, PERSON_LIST_ID, PERSON_LIST_NAME, "
                                 "AMOUNT, CON_DATE, CON_REASON, CON_MEMO, VOUCHER_NO, PAYER, PAYER_NAME, "
                                 "PAY_DEP_FLAG) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {consumeId, ids.join(u','), names.join(u','), MoneyParam(entry.total), entry.when,
                   entry.reason, entry.memo, entry.voucher, entry.payer ? entry.payer->id : qint64(-1),
                   entry.payer ? entry.payer->name : QString(),
                   credit ? QStringLiteral("0") : QStringLiteral("1")});
    for (const ExpenseMember& member : participants) {
        const Money balance = StoredBalance(connection, member.id) - entry.share;
        query.execSql(
            QStringLiteral("insert into t_consume (CONSUME_ID, PERSON_ID, AMOUNT, CON_DATE, CON_REASON, "
                           "CON_MEMO, CON_BALANCE, VOUCHER_NO) values (?, ?, ?, ?, ?, ?, ?, ?)"),
            {consumeId, member.id, MoneyParam(entry.share), entry.when, entry.reason, entry.memo,
             MoneyParam(balance), entry.voucher});
        SetBalance(connection, member.id, balance);
    }
    // The payer is credited after the shares, so a payer who took part first loses the share and then
    // gains the total, and the credit's balance shows both.
    // The credit's booking checks the limits after the last row; without it they are checked here.
    if (credit)
        BookDeposit(connection, {entry.total, entry.when, QStringLiteral("支付转缴费")}, {*entry.payer});
    else
        CheckLedgerLimits(connection);
    return consumeId;
}

void OpenConsumeQuery(Query& query, const QString& nameFilter, const QDate& from, const QDate& to)
{
    // A reversal keeps the date and time of the expense it reverses and lists right after it ("2" before
    // "1").
    FilteredStatement(QStringLiteral("select * from t_consume_total where 1=1"))
        .contains(QStringLiteral("PERSON_LIST_NAME"), nameFilter)
        .dayRange(QStringLiteral("CON_DATE"), from, to)
        .then(QStringLiteral("order by CON_DATE, F_FLAG desc, ID"))
        .open(query);
}
