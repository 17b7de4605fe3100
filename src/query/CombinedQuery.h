#pragma once

#include "common/Money.h"

#include <QDate>
#include <QString>

class Connection;
class Query;

// The filters of the query page as typed. Texts are trimmed here; a filter whose trimmed text is empty
// adds no condition.
struct CombinedFilters {
    enum Class { Consumption = 0, Deposits = 1 };
    Class cls = Consumption;
    QDate from;
    QDate to;
    QString name;
    QString reason;  // consumption only
    QString voucher; // consumption only
    QString memo;
    QString lowestAmount;
    QString highestAmount;
    bool includeReversals = false; // consumption only
};

// Opens every matching share or deposit in the eleven result columns (clsType, id, pid, pname, amount,
// balance, sdate, reason, smemo, fflag, voucherNo). An amount bound that is not a number throws
// std::invalid_argument with the conversion error's message before anything runs.
void OpenCombinedQuery(Query& result, const CombinedFilters& filters);
// The sum of AMOUNT over the same rows (zero when none match).
Money CombinedTotal(Connection& connection, const CombinedFilters& filters);
