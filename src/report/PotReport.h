#pragma once

#include "common/Money.h"
#include "query/Statistics.h"

#include <QString>
#include <QVector>

#include <functional>

class Connection;

// One member's money over a report's period.
struct MemberPeriod {
    enum Status { Active, Suspended, Deleted };
    qint64 id = 0;
    QString name; // a deleted member's name as the last deposit recorded it
    Status status = Active;
    Money opening;
    Money deposits;
    Money shares;
    Money closing;
};

// The pot's report over whole months: the month table, spending per reason, and every member with the
// pot's money. The member table lists all members, then the deleted ones whose rows still count: those
// with rows in the period or a balance before it, so that its totals are the pot's.
struct PotReport {
    StatsPeriod period;
    QVector<MonthFlow> pot;
    SpendingByReason reasons;
    QVector<MemberPeriod> members;
    MemberPeriod total; // the sums of the member table
};

// The report is read a year at a time, so that a long period goes in steps of a fraction of a second:
// the balances before the period, then per year the pot, the reasons and the members. Each step reports
// to `step`, which returns false to stop; then the report is left unfinished and the result says so.
struct PotReportRun {
    PotReport report;
    bool complete = false;
};
PotReportRun ComputePotReport(Connection& connection, const StatsPeriod& period,
                              const std::function<bool(int done, int total)>& step);

// "Potkit资金报告(first month至last month)".
QString PotReportBaseName(const StatsPeriod& period);
