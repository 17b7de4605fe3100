#pragma once

#include "Deposit.h"
#include "common/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

class Connection;
class Query;

// A participant or the payer of an expense: the member's id and the name as the pick list shows it, the
// same pair a deposit entry books.
using ExpenseMember = DepositMember;

// The equal share of one participant in an expense whose total was typed as totalText: the total
// divided by the number of participants, rounded to the cent, an exact half going to the even cent.
// Every participant gets this same share; what n shares miss of the total is not spread anywhere.
// totalText passes the same checks as every amount box: a text that is not a number throws
// std::invalid_argument, as does an expense without participants.
Money ConsumeShare(const QString& totalText, qsizetype participants);

// What one expense entry books.
struct ExpenseEntry {
    Money total;    // the typed total, exactly: the header keeps it and a payer credit books it
    Money share;    // ConsumeShare of the typed total
    QDateTime when; // the chosen day with the time of day of the entry
    QString reason;
    QString voucher;
    QString memo;
    std::optional<ExpenseMember> payer;
    bool payToDeposit = false; // credit the payer with the total as a deposit; only with a payer
};

// The next group number: the CONSUME_ID counter's value, which is advanced past it. Runs inside the
// caller's transaction (DbError when none is open), so a failed entry gives its number back; throws
// DbError when the counter row is missing.
qint64 NextConsumeId(Connection& connection);

// Books the expense inside the caller's transaction (DbError when none is open) under the next group
// number, which it returns: the header with the participants' ids and names in the order given, one share
// row per participant carrying that member's balance right after it, each balance set to that value, and
// with a payer and payToDeposit the payer's credit as a deposit. A failing statement (a participant list
// past 255 characters, say) throws DbError with the engine's text, one after which a total would leave
// the money limit MoneyRangeError (CheckLedgerLimits); the caller rolls back.
qint64 BookExpense(Connection& connection, const ExpenseEntry& entry,
                   const QVector<ExpenseMember>& participants);

// Opens every expense header whose participant names contain nameFilter (no filter when it is blank) and
// whose date lies on a calendar day from "from" to "to", both included, in date order.
void OpenConsumeQuery(Query& query, const QString& nameFilter, const QDate& from, const QDate& to);
