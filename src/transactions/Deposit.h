#pragma once

#include "common/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

class Connection;
class Query;

// One chosen member of a deposit entry: the id, and the name as the pick list shows it (stored as a copy).
struct DepositMember {
    qint64 id = 0;
    QString name;
};

// What one deposit entry books for each chosen member.
struct DepositEntry {
    Money amount;
    QDateTime when; // the chosen day with the time of day of the entry
    QString memo;
};

// The total of an entry: the amount once per member. Throws MoneyRangeError outside the money limit.
Money DepositTotal(Money amount, qsizetype members);

// Books the entry inside the caller's transaction on the connection (DbError when none is open): per
// member, in order, a deposit row carrying the balance right after it, and the member's balance set to
// that value. A failing statement throws DbError with the engine's text, and a booking after which a
// total would leave the money limit throws MoneyRangeError (CheckLedgerLimits); the caller rolls back.
void BookDeposit(Connection& connection, const DepositEntry& entry, const QVector<DepositMember>& members);

// Opens every deposit row whose name contains nameFilter (no filter when it is blank) and whose date
// lies on a calendar day from "from" to "to", both included, in date order.
void OpenDepositQuery(Query& query, const QString& nameFilter, const QDate& from, const QDate& to);
