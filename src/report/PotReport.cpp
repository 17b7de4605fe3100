/*
 * Computes the pot report in parts of at most twelve months and merges them. The balance before
 * the period is summed once from the per-member sums, then each part starts from the balance the
 * part before it ended on. Reasons and member sums pile up over the parts, and only after the last
 * one are they ranked and turned into the member table. The step callback runs between the reads
 * and can end the work early.
 */
#include "PotReport.h"

#include "store/Query.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

using SumsById = QHash<qint64, MemberSums>;

void AddInto(SumsById& into, const SumsById& from)
{
    for (auto it = from.begin(); it != from.end(); ++it) {
        // A member met for the first time gets a zero entry here. Adding is right because the
        // parts do not overlap, so no row is counted twice.
        MemberSums& sums = into[it.key()];
        sums.amount += it->amount;
        sums.rows += it->rows;
    }
}

// Adds the reasons of a part of the period, whose first month is the period's month `offset`.
void AddInto(QVector<ReasonSpending>& into, const QVector<ReasonSpending>& part, qsizetype offset,
             qsizetype months)
{
    for (const ReasonSpending& reason : part) {
        auto found = std::find_if(into.begin(), into.end(),
                                  [&](const ReasonSpending& r) { return r.reason == reason.reason; });
        if (found == into.end()) {
            into.append({reason.reason, QVector<Money>(months), Money()});
            found = into.end() - 1;
        }
        // In an 18-month period the second part has offset 12, so its month 3 lands at index 15.
        // The offset plus the part's length must not exceed `months`.
        for (qsizetype m = 0; m < reason.perMonth.size(); ++m)
            found->perMonth[offset + m] += reason.perMonth[m];
        found->total += reason.total;
    }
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

struct MemberRows {
    SumsById depositsBefore;
    SumsById sharesBefore;
    SumsById deposits;
    SumsById shares;
};

QVector<MemberPeriod> MemberTable(Connection& connection, const MemberRows& rows)
{
    // value() gives zero sums for an id without an entry, so a member with no rows still gets a
    // full line.
    auto fill = [&](qint64 id, const QString& name, MemberPeriod::Status status) {
        MemberPeriod member;
        member.id = id;
        member.name = name;
        member.status = status;
        member.opening =
            rows.depositsBefore.value(member.id).amount - rows.sharesBefore.value(member.id).amount;
        member.deposits = rows.deposits.value(member.id).amount;
        member.shares = rows.shares.value(member.id).amount;
        member.closing = member.opening + member.deposits - member.shares;
        return member;
    };

    QVector<MemberPeriod> table;
    QSet<qint64> listed;
    for (const StatsMember& member : AllMembersForStats(connection)) {
        table.append(
            fill(member.id, member.name, member.suspended ? MemberPeriod::Suspended : MemberPeriod::Active));
        listed.insert(member.id);
    }
    // Ids that have rows but no member any more. They are sorted because a hash yields its keys in
    // no fixed order.
    QList<qint64> gone;
    for (const SumsById* sums : {&rows.depositsBefore, &rows.sharesBefore, &rows.deposits, &rows.shares})
        for (auto it = sums->begin(); it != sums->end(); ++it)
            if (!listed.contains(it.key()) && !gone.contains(it.key()))
                gone.append(it.key());
    std::sort(gone.begin(), gone.end());
    for (qint64 id : std::as_const(gone)) {
        MemberPeriod row = fill(id, {}, MemberPeriod::Deleted);
        // Counts rows, not sums: deposits of +50 and -50 come to zero, yet the member had rows in
        // the period and stays listed. A line skipped here is zero throughout, so the totals do
        // not change.
        if (row.opening.isZero() && rows.deposits.value(id).rows == 0 && rows.shares.value(id).rows == 0)
            continue;
        row.name = DeletedName(connection, id);
        table.append(row);
    }
    return table;
}

// The period in runs of at most twelve months.
QVector<StatsPeriod> Parts(const QVector<QDate>& months)
{
    QVector<StatsPeriod> parts;
    // Thirty months give parts of 12, 12 and 6; for the last, min(24 + 11, 29) stops at the final
    // month.
    for (qsizetype i = 0; i < months.size(); i += 12)
        parts.append({months[i], months[std::min(i + 11, months.size() - 1)]});
    return parts;
}

} // namespace

PotReportRun ComputePotReport(Connection& connection, const StatsPeriod& period,
                              const std::function<bool(int done, int total)>& step)
{
    PotReportRun run;
    PotReport& report = run.report;
    report.period = period;
    const QVector<QDate> months = period.months();
    const QVector<StatsPeriod> parts = Parts(months);
    // One step for the opening balances and three per part: thirty months make 1 + 3 * 3 = 10. A
    // period without months has just the first.
    const int total = 1 + 3 * static_cast<int>(parts.size());
    int done = 0;
    auto next = [&] { return step(++done, total); };

    MemberRows rows;
    // The pot's balance before the period is the sum of every member's, those of deleted members included.
    Money balance;
    if (!months.isEmpty()) {
        rows.depositsBefore = DepositsByMember(connection, {}, months.first());
        rows.sharesBefore = SharesByMember(connection, {}, months.first());
        for (const MemberSums& sums : std::as_const(rows.depositsBefore))
            balance += sums.amount;
        for (const MemberSums& sums : std::as_const(rows.sharesBefore))
            balance -= sums.amount;
    }
    if (!next())
        return run;
    QVector<ReasonSpending> reasons;
    qsizetype offset = 0;
    for (const StatsPeriod& part : parts) {
        const QVector<MonthFlow> flows = PotByMonthFrom(connection, part, balance);
        report.pot += flows;
        // Must be set before the next part is read, which starts from it. A part has at least one
        // month, so last() is valid.
        balance = flows.last().balance;
        if (!next())
            return run;
        AddInto(reasons, SharesPerReason(connection, part), offset, months.size());
        offset += flows.size();
        if (!next())
            return run;
        // Exclusive, and equal to the first day of the next part, so neighbouring parts meet
        // without gap or overlap.
        const QDate to = part.months().constLast().addMonths(1);
        AddInto(rows.deposits, DepositsByMember(connection, part.first, to));
        AddInto(rows.shares, SharesByMember(connection, part.first, to));
        if (!next())
            return run;
    }
    // Ranking has to wait for the merged sums: a reason that is small in each year can still be
    // among the largest over the whole period.
    report.reasons = RankReasons(months, reasons);
    report.members = MemberTable(connection, rows);
    for (const MemberPeriod& member : std::as_const(report.members)) {
        report.total.opening += member.opening;
        report.total.deposits += member.deposits;
        report.total.shares += member.shares;
        report.total.closing += member.closing;
    }
    // Set only here, so that each early return above hands back an unfinished run.
    run.complete = true;
    return run;
}

QString PotReportBaseName(const StatsPeriod& period)
{
    // An invalid or reversed period has no months; its own two dates then make the name.
    const QVector<QDate> months = period.months();
    const QString first = months.isEmpty() ? MonthLabel(period.first) : MonthLabel(months.first());
    const QString last = months.isEmpty() ? MonthLabel(period.last) : MonthLabel(months.last());
    return QStringLiteral("Potkit资金报告(") + first + u'至' + last + u')';
}
