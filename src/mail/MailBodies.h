#pragma once

#include "common/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

class Connection;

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

struct MailContent {
    QString subject;
    QString body; // HTML, every line ended by CR LF
};

// The statement: deposits and shares (with the participants of their expense) whose time lies on a
// calendar day from "from" to "to", both included, each in time order; a reversed share comes before
// its reversal of the same time.
MemberLedger ReadStatementLedger(Connection& connection, qint64 memberId, const QDate& from, const QDate& to);
// The arrears notice: the same rows for the 30 days up to today, without the participants.
MemberLedger ReadArrearsLedger(Connection& connection, qint64 memberId, const QDate& today);

// The statement mail. name is the member's text in the pick list; it names the mail in the subject
// and the heading.
MailContent StatementMail(const QString& name, const QDate& from, const QDate& to,
                          const MemberLedger& ledger);
// The arrears notice. itemText is the member's text in the arrears list ("name|amount"); the heading
// shows it up to its first "|", the subject the stored name.
MailContent ArrearsMail(const QString& itemText, const QDate& today, const MemberLedger& ledger);

// One member of the arrears list: active, balance below zero.
struct ArrearsMember {
    qint64 id = 0;
    QString itemText; // P_NAME + "|" + the amount owed in the currency form
};
// The members in arrears, in the engine's order.
QVector<ArrearsMember> ArrearsMembers(Connection& connection);
