#pragma once

#include "common/Money.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>

class Connection;

// A run of whole calendar months, from the month of `first` to the month of `last`, both included.
// Every aggregate below gives one entry per month of the period, a month without rows included.
struct StatsPeriod {
    QDate first;
    QDate last;

    // The last twelve whole months and the month of `today`.
    static StatsPeriod lastYearTo(const QDate& today);
    // The first day of every month of the period, in order; none when `first` lies after `last`.
    QVector<QDate> months() const;
};

// The "yyyy-MM" label of a month.
QString MonthLabel(const QDate& month);

// One month of the pot or of one member. Deposits include payer credits and their cancellations; shares
// are counted with their signs, so a reversed expense and its reversal cancel out in the month of the
// source expense, whose date both carry.
struct MonthFlow {
    QDate month; // its first day
    Money deposits;
    Money shares;
    Money balance; // all deposits minus all shares dated up to the month's end
};

// The whole pot: every deposit and share row, those of deleted members included.
QVector<MonthFlow> PotByMonth(Connection& connection, const StatsPeriod& period);
// The pot's months when the balance before them is known already, so that a long period can be read a
// part at a time.
QVector<MonthFlow> PotByMonthFrom(Connection& connection, const StatsPeriod& period, Money balanceBefore);
// One member's deposits, shares and balance, and its balance before a day.
QVector<MonthFlow> MemberByMonth(Connection& connection, qint64 memberId, const StatsPeriod& period);
Money MemberBalanceBefore(Connection& connection, qint64 memberId, const QDate& day);

inline const QString kOtherReasons = QStringLiteral("其他");

// The shares booked under one reason: per month of the period, and their sum over the period.
struct ReasonSpending {
    QString reason;
    QVector<Money> perMonth;
    Money total;
};

struct SpendingByReason {
    QVector<QDate> months;
    // The largest reasons by their period's total, largest first (equal totals by reason text), then
    // kOtherReasons with the rest when there is any rest. A stored reason named like the rest joins it.
    // A reason whose shares all cancel out is left out.
    QVector<ReasonSpending> reasons;
};

SpendingByReason SpendingPerReason(Connection& connection, const StatsPeriod& period, int largest = 10);
// The two halves of it: every reason's shares per month of the period, in no order, and their ranking.
QVector<ReasonSpending> SharesPerReason(Connection& connection, const StatsPeriod& period);
SpendingByReason RankReasons(const QVector<QDate>& months, const QVector<ReasonSpending>& all,
                             int largest = 10);

// Every member, suspended ones included, in the order they were added.
struct StatsMember {
    qint64 id = 0;
    QString name;
    bool suspended = false;
};
QVector<StatsMember> AllMembersForStats(Connection& connection);

// Per member id, the sum and the count of the deposit rows, or of the share rows, dated on `from` (from
// the first row when it is not valid) or later and before `to`; deleted members' rows included.
struct MemberSums {
    Money amount;
    qint64 rows = 0;
};
QHash<qint64, MemberSums> DepositsByMember(Connection& connection, const QDate& from, const QDate& to);
QHash<qint64, MemberSums> SharesByMember(Connection& connection, const QDate& from, const QDate& to);
