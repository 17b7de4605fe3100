#pragma once

#include "common/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

class Connection;

// The arrears notice covers the days from this many days before today up to today.
inline constexpr int kArrearsDays = 30;

struct LedgerDeposit {
    QDateTime date;
    Money amount;
    Money balance; // the member's balance right after it
    QString memo;
};

struct LedgerShare {
    QDateTime date;
    Money amount;
    Money balance;
    QString reason;
    QString participants; // the expense's participant names; only the statement reads them
    QString memo;
};

// What a mail to one member is made of: the member row and the ledger rows of its period.
struct MemberLedger {
    QString name; // P_NAME as stored
    QString mail;
    Money balance; // no balance reads as 0
    QVector<LedgerDeposit> deposits;
    QVector<LedgerShare> shares;
};

// The statement: deposits and shares (with the participants of their expense) whose time lies on a
// calendar day from "from" to "to", both included, each in time order; a reversed share comes before
// its reversal of the same time.
MemberLedger ReadStatementLedger(Connection& connection, qint64 memberId, const QDate& from, const QDate& to);
// The arrears notice: the same rows for the 30 days up to today, without the participants.
MemberLedger ReadArrearsLedger(Connection& connection, qint64 memberId, const QDate& today);
