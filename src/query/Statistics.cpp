/*
 * Sums the ledger tables t_deposit and t_consume per calendar month, per reason and per member.
 * The month and member queries build their SQL from a Ledger, so both tables are read under the
 * same conditions. StatsPeriod::months() fixes the months of a result, and MonthIndex places each
 * grouped row among them, which is how months without rows keep an entry. Balances are deposits
 * minus shares, started by BalanceBefore and carried on by FlowsByMonth. No state is kept between
 * calls.
 */
#include "Statistics.h"

#include "store/Query.h"

#include <algorithm>
#include <optional>

namespace {

QDate FirstOfMonth(const QDate& day)
{
    return QDate(day.year(), day.month(), 1);
}

// Where a "yyyy-MM" group of the engine falls among the period's months.
std::optional<qsizetype> MonthIndex(const QVector<QDate>& months, const QString& label)
{
    if (months.isEmpty())
        return std::nullopt;
    const QDate month = QDate::fromString(label + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!month.isValid())
        return std::nullopt;
    // Counts across year ends: with 2023-11 as the first month, "2024-02" gives (2024 - 2023) * 12
    // + 2 - 11 = 3. A label before the first month comes out negative and is refused below, like
    // one past the last.
    const qsizetype index =
        (month.year() - months.first().year()) * 12 + month.month() - months.first().month();
    if (index < 0 || index >= months.size())
        return std::nullopt;
    return index;
}

// The table and column names of the two ledger tables, which spell the member column differently.
struct Ledger {
    const char16_t* table;
    const char16_t* member;
    const char16_t* date;
};
constexpr Ledger kDeposits{u"t_deposit", u"PERSION_ID", u"DEP_DATE"};
constexpr Ledger kShares{u"t_consume", u"PERSON_ID", u"CON_DATE"};

QString S(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// "where" with the member condition first when there is one, so that the index on (member, date) serves
// the date range that follows.
QString WhereMember(const Ledger& ledger, bool perMember)
{
    // Ends in "where" or "and", so the caller must append a condition straight after it. The
    // member's placeholder comes first, so its value must lead the parameters.
    return perMember ? QStringLiteral(" where %1=? and ").arg(S(ledger.member)) : QStringLiteral(" where ");
}

// The sum of AMOUNT per month of [from, to) of one ledger table, with its kind in the first column.
QString MonthlySums(const Ledger& ledger, const QString& kind, bool perMember)
{
    const QString date = S(ledger.date);
    // Each arg() fills only the literal it is called on: %1 is the kind in the first one and the
    // date column in the last. The first seven characters of the stored date are the "yyyy-MM"
    // that MonthIndex reads.
    return QStringLiteral("select '%1' as kind, substr(%2,1,7) as month, sum(AMOUNT) as amount from %3")
               .arg(kind, date, S(ledger.table)) +
           WhereMember(ledger, perMember) +
           QStringLiteral("%1>=? and %1<? group by substr(%1,1,7)").arg(date);
}

// The sum of AMOUNT of one ledger table before a date, as a subquery.
QString SumBefore(const Ledger& ledger, bool perMember)
{
    return QStringLiteral("(select sum(AMOUNT) from %1").arg(S(ledger.table)) +
           WhereMember(ledger, perMember) + QStringLiteral("%1<?)").arg(S(ledger.date));
}

Money BalanceBefore(Connection& connection, std::optional<qint64> memberId, const QDate& day)
{
    const bool perMember = memberId.has_value();
    QVariantList params;
    // One round per subquery, in their order in the statement: deposits, then shares. For member 7
    // the list is 7, day, 7, day; for the whole pot it is day, day.
    for (int table = 0; table < 2; ++table) {
        if (perMember)
            params << *memberId;
        params << day;
    }
    Query query(connection);
    query.open(QStringLiteral("select ") + SumBefore(kDeposits, perMember) +
                   QStringLiteral(" as deposits, ") + SumBefore(kShares, perMember) +
                   QStringLiteral(" as shares"),
               params);
    return query.fieldMoney(QStringLiteral("deposits")) - query.fieldMoney(QStringLiteral("shares"));
}

// The months of the period with the balance running on from the balance before them: one statement
// whatever the length.
QVector<MonthFlow> FlowsByMonth(Connection& connection, std::optional<qint64> memberId,
                                const StatsPeriod& period, Money balance)
{
    const QVector<QDate> months = period.months();
    if (months.isEmpty())
        return {};
    const QDate start = months.first();
    // The first day after the period, an exclusive bound, so that rows later on the last day still
    // count.
    const QDate end = months.last().addMonths(1);
    const bool perMember = memberId.has_value();
    // Puts the member id in front, where WhereMember puts its condition; each half of the union
    // needs its own set of values.
    auto withMember = [&](QVariantList params) {
        if (perMember)
            params.prepend(*memberId);
        return params;
    };

    QVector<MonthFlow> flows;
    flows.reserve(months.size());
    for (const QDate& month : months)
        flows.append({month, {}, {}, {}});
    Query query(connection);
    query.open(MonthlySums(kDeposits, QStringLiteral("D"), perMember) + QStringLiteral(" union all ") +
                   MonthlySums(kShares, QStringLiteral("S"), perMember),
               withMember({start, end}) + withMember({start, end}));
    const int kind = query.fieldIndex(QStringLiteral("kind"));
    const int month = query.fieldIndex(QStringLiteral("month"));
    const int amount = query.fieldIndex(QStringLiteral("amount"));
    for (int row = 0; row < query.recordCount(); ++row) {
        const std::optional<qsizetype> index = MonthIndex(months, query.textAt(row, month));
        if (!index)
            continue;
        MonthFlow& flow = flows[*index];
        (query.textAt(row, kind) == u"D" ? flow.deposits : flow.shares) += query.moneyAt(row, amount);
    }
    // Runs once all rows are placed, and in month order, since each balance builds on the one
    // before. From 100, a month with 50 in and 30 out ends at 120, and an empty month after it
    // stays at 120.
    for (MonthFlow& flow : flows) {
        balance += flow.deposits - flow.shares;
        flow.balance = balance;
    }
    return flows;
}

QVector<MonthFlow> FlowsByMonth(Connection& connection, std::optional<qint64> memberId,
                                const StatsPeriod& period)
{
    const QVector<QDate> months = period.months();
    if (months.isEmpty())
        return {};
    return FlowsByMonth(connection, memberId, period, BalanceBefore(connection, memberId, months.first()));
}

// True only if every single month is zero, or the list is empty. +10 in one month and -10 in the
// next add up to zero but are not all zero.
bool AllZero(const QVector<Money>& amounts)
{
    return std::all_of(amounts.begin(), amounts.end(), [](Money m) { return m.isZero(); });
}

void AddInto(ReasonSpending& into, const ReasonSpending& from)
{
    for (qsizetype i = 0; i < into.perMonth.size(); ++i)
        into.perMonth[i] += from.perMonth[i];
    into.total += from.total;
}

// The lower bound applies only when `from` is valid. Its condition and its value are added
// together, after those of `to`, which keeps placeholders and parameters in step. A member without
// rows has no entry in the result.
QHash<qint64, MemberSums> SumsByMember(Connection& connection, const Ledger& ledger, const QDate& from,
                                       const QDate& to)
{
    const QString date = S(ledger.date);
    QString sql = QStringLiteral("select %1, sum(AMOUNT) as amount, count(*) as rows from %2 where %3<?")
                      .arg(S(ledger.member), S(ledger.table), date);
    QVariantList params{to};
    if (from.isValid()) {
        sql += QStringLiteral(" and %1>=?").arg(date);
        params << from;
    }
    Query query(connection);
    query.open(sql + QStringLiteral(" group by ") + S(ledger.member), params);
    QHash<qint64, MemberSums> sums;
    for (int row = 0; row < query.recordCount(); ++row)
        sums.insert(query.intAt(row, 0), {query.moneyAt(row, 1), query.intAt(row, 2)});
    return sums;
}

} // namespace

// For 2024-05-17 this gives 2023-05-01 to 2024-05-01, thirteen months with the current one.
StatsPeriod StatsPeriod::lastYearTo(const QDate& today)
{
    const QDate month = FirstOfMonth(today);
    return {month.addMonths(-12), month};
}

QVector<QDate> StatsPeriod::months() const
{
    QVector<QDate> result;
    // Without this check an invalid first day would sort before the end and stay invalid under
    // addMonths, so the loop would not end.
    if (!first.isValid() || !last.isValid())
        return result;
    const QDate end = FirstOfMonth(last);
    // Stepping from a first day is exact, as every month has a day 1: 2024-01-31 to 2024-03-02
    // gives January, February and March.
    for (QDate month = FirstOfMonth(first); month <= end; month = month.addMonths(1))
        result.append(month);
    return result;
}

QString MonthLabel(const QDate& month)
{
    return month.toString(QStringLiteral("yyyy-MM"));
}

QVector<MonthFlow> PotByMonth(Connection& connection, const StatsPeriod& period)
{
    return FlowsByMonth(connection, std::nullopt, period);
}

QVector<MonthFlow> PotByMonthFrom(Connection& connection, const StatsPeriod& period, Money balanceBefore)
{
    return FlowsByMonth(connection, std::nullopt, period, balanceBefore);
}

QVector<MonthFlow> MemberByMonth(Connection& connection, qint64 memberId, const StatsPeriod& period)
{
    return FlowsByMonth(connection, memberId, period);
}

Money MemberBalanceBefore(Connection& connection, qint64 memberId, const QDate& day)
{
    return BalanceBefore(connection, memberId, day);
}

QVector<ReasonSpending> SharesPerReason(Connection& connection, const StatsPeriod& period)
{
    const QVector<QDate> months = period.months();
    QVector<ReasonSpending> all;
    if (months.isEmpty())
        return all;
    Query query(connection);
    // A null reason and an empty one form one group, since the grouping uses the same coalesce as
    // the selected column.
    query.open(QStringLiteral("select coalesce(CON_REASON,'') as reason, substr(CON_DATE,1,7) as month, "
                              "sum(AMOUNT) as amount from t_consume where CON_DATE>=? and CON_DATE<? "
                              "group by coalesce(CON_REASON,''), substr(CON_DATE,1,7)"),
               {months.first(), months.last().addMonths(1)});
    const int reason = query.fieldIndex(QStringLiteral("reason"));
    const int month = query.fieldIndex(QStringLiteral("month"));
    const int amount = query.fieldIndex(QStringLiteral("amount"));
    for (int row = 0; row < query.recordCount(); ++row) {
        const std::optional<qsizetype> index = MonthIndex(months, query.textAt(row, month));
        if (!index)
            continue;
        const QString name = query.textAt(row, reason);
        auto found =
            std::find_if(all.begin(), all.end(), [&](const ReasonSpending& r) { return r.reason == name; });
        if (found == all.end()) {
            all.append({name, QVector<Money>(months.size()), Money()});
            // append() may move the entries, so the iterator is taken anew.
            found = all.end() - 1;
        }
        const Money sum = query.moneyAt(row, amount);
        found->perMonth[*index] += sum;
        found->total += sum;
    }
    return all;
}

// Takes the reasons in any order. Each perMonth must have one entry per month in `months`, because
// AddInto matches them by position.
SpendingByReason RankReasons(const QVector<QDate>& months, const QVector<ReasonSpending>& all, int largest)
{
    SpendingByReason result;
    result.months = months;
    // A stored reason named like the rest is not ranked: its shares are part of the rest.
    ReasonSpending rest{kOtherReasons, QVector<Money>(result.months.size()), Money()};
    QVector<ReasonSpending> ranked;
    for (const ReasonSpending& r : all) {
        if (r.reason == kOtherReasons)
            AddInto(rest, r);
        else if (!AllZero(r.perMonth))
            ranked.append(r);
    }
    std::sort(ranked.begin(), ranked.end(), [](const ReasonSpending& a, const ReasonSpending& b) {
        return a.total != b.total ? a.total > b.total : a.reason < b.reason;
    });
    // With twelve ranked reasons and `largest` 10, the last two go into the rest, and the result
    // can hold eleven entries.
    for (qsizetype i = 0; i < ranked.size(); ++i) {
        if (i < largest)
            result.reasons.append(ranked[i]);
        else
            AddInto(rest, ranked[i]);
    }
    if (!AllZero(rest.perMonth))
        result.reasons.append(rest);
    return result;
}

SpendingByReason SpendingPerReason(Connection& connection, const StatsPeriod& period, int largest)
{
    return RankReasons(period.months(), SharesPerReason(connection, period), largest);
}

QHash<qint64, MemberSums> DepositsByMember(Connection& connection, const QDate& from, const QDate& to)
{
    return SumsByMember(connection, kDeposits, from, to);
}

QHash<qint64, MemberSums> SharesByMember(Connection& connection, const QDate& from, const QDate& to)
{
    return SumsByMember(connection, kShares, from, to);
}

QVector<StatsMember> AllMembersForStats(Connection& connection)
{
    Query query(connection);
    // A filled CLOSE_DATE is what marks a member as suspended.
    query.open(QStringLiteral("select ID, P_NAME, CLOSE_DATE from t_person order by ID"), {});
    QVector<StatsMember> members;
    for (int row = 0; row < query.recordCount(); ++row)
        members.append({query.intAt(row, 0), query.textAt(row, 1), !query.textAt(row, 2).isEmpty()});
    return members;
}
