#pragma once

#include "common/Money.h"
#include "common/Text.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

class Connection;

// One deposit or one share of a member's printed statement, with the balance after it.
struct StatementLine {
    enum Kind { Deposit, Share };
    StoredDateTime when;
    Kind kind = Deposit;
    // "" for an ordinary row, "1" for a reversing share, "2" for a share that has been reversed.
    QString flag;
    QString text; // the deposit's memo, or the share's reason followed by its memo
    QString voucher;
    Money in;  // a deposit's amount
    Money out; // a share's amount
    Money balance;

    bool isReversal() const { return flag == u"1" || flag == u"2"; }
};

// A member's deposits and shares dated on the calendar days first..last, with the running balance
// from the balance before the first day. The figures are the engine's exact sums.
struct MemberStatement {
    qint64 memberId = 0;
    QString name;
    QDate first;
    QDate last;
    Money opening;
    QVector<StatementLine> lines;
    Money totalIn;
    Money totalOut;
    Money closing; // opening + totalIn - totalOut
    // The member's stored balance; none when the member row is gone.
    std::optional<Money> storedBalance;
};

// Rows of one date-time keep the order they were stored in: an expense books its shares before the
// payer's credit, so shares come before deposits, each kind by its row id.
MemberStatement ComputeMemberStatement(Connection& connection, qint64 memberId, const QDate& first,
                                       const QDate& last);
