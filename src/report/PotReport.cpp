#include "PotReport.h"

#include "common/Text.h"
#include "store/Query.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

struct Sums {
    Money before;
    Money inside;
    qint64 rowsInside = 0;
};

// Per member id, the sum of AMOUNT before the period and within it.
QHash<qint64, Sums> SumsByMember(Connection& connection, const QString& table, const QString& member,
                                 const QString& date, const QString& start, const QString& end)
{
    Query query(connection);
    query.open(QStringLiteral("select %1 as member, sum(case when %2<? then AMOUNT else 0 end) as before, "
                              "sum(case when %2>=? then AMOUNT else 0 end) as inside, "
                              "sum(%2>=?) as rows from %3 where %2<? group by %1")
                   .arg(member, date, table),
               {start, start, start, end});
    QHash<qint64, Sums> sums;
    for (int row = 0; row < query.recordCount(); ++row)
        sums.insert(query.intAt(row, 0), {query.moneyAt(row, 1), query.moneyAt(row, 2), query.intAt(row, 3)});
    return sums;
}

// A deleted member's name as its latest deposit recorded it, or its number.
QString DeletedName(Connection& connection, qint64 id)
{
    Query query(connection);
    query.open(QStringLiteral("select PERSION_NAME from t_deposit where PERSION_ID=? and "
                              "coalesce(PERSION_NAME,'')<>'' order by ID desc limit 1"),
               {id});
    return query.isEmpty() ? QStringLiteral("#%1").arg(id) : query.fieldText(QStringLiteral("PERSION_NAME"));
}

QVector<MemberPeriod> MemberTable(Connection& connection, const StatsPeriod& period)
{
    const QVector<QDate> months = period.months();
    if (months.isEmpty())
        return {};
    const QString start = DbDateText(months.first());
    const QString end = DbDateText(months.last().addMonths(1));
    const QHash<qint64, Sums> deposits =
        SumsByMember(connection, QStringLiteral("t_deposit"), QStringLiteral("PERSION_ID"),
                     QStringLiteral("DEP_DATE"), start, end);
    const QHash<qint64, Sums> shares =
        SumsByMember(connection, QStringLiteral("t_consume"), QStringLiteral("PERSON_ID"),
                     QStringLiteral("CON_DATE"), start, end);
    auto fill = [&](MemberPeriod& member) {
        const Sums d = deposits.value(member.id);
        const Sums s = shares.value(member.id);
        member.opening = d.before - s.before;
        member.deposits = d.inside;
        member.shares = s.inside;
        member.closing = member.opening + member.deposits - member.shares;
    };

    QVector<MemberPeriod> table;
    QSet<qint64> listed;
    for (const StatsMember& member : AllMembersForStats(connection)) {
        MemberPeriod row{
            member.id, member.name, member.suspended ? MemberPeriod::Suspended : MemberPeriod::Active, {}, {},
            {},        {}};
        fill(row);
        table.append(row);
        listed.insert(member.id);
    }
    QList<qint64> gone;
    for (const QHash<qint64, Sums>* sums : {&deposits, &shares})
        for (auto it = sums->begin(); it != sums->end(); ++it)
            if (!listed.contains(it.key()) && !gone.contains(it.key()))
                gone.append(it.key());
    std::sort(gone.begin(), gone.end());
    for (qint64 id : std::as_const(gone)) {
        MemberPeriod row{id, {}, MemberPeriod::Deleted, {}, {}, {}, {}};
        fill(row);
        const bool counts =
            !row.opening.isZero() || deposits.value(id).rowsInside > 0 || shares.value(id).rowsInside > 0;
        if (!counts)
            continue;
        row.name = DeletedName(connection, id);
        table.append(row);
    }
    return table;
}

} // namespace

PotReportRun ComputePotReport(Connection& connection, const StatsPeriod& period,
                              const std::function<bool(int done)>& step)
{
    PotReportRun run;
    run.report.period = period;
    run.report.pot = PotByMonth(connection, period);
    if (!step(1))
        return run;
    run.report.reasons = SpendingPerReason(connection, period);
    if (!step(2))
        return run;
    run.report.members = MemberTable(connection, period);
    for (const MemberPeriod& member : std::as_const(run.report.members)) {
        run.report.total.opening += member.opening;
        run.report.total.deposits += member.deposits;
        run.report.total.shares += member.shares;
        run.report.total.closing += member.closing;
    }
    run.complete = step(kPotReportSteps);
    return run;
}

QString PotReportBaseName(const StatsPeriod& period)
{
    const QVector<QDate> months = period.months();
    const QString first = months.isEmpty() ? MonthLabel(period.first) : MonthLabel(months.first());
    const QString last = months.isEmpty() ? MonthLabel(period.last) : MonthLabel(months.last());
    return QStringLiteral("Potkit资金报告(") + first + u'至' + last + u')';
}
