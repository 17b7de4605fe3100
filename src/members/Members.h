#pragma once

#include "common/Money.h"

#include <QDate>
#include <QString>
#include <QVector>

class Connection;
class Query;

// The three amounts of the summary bar.
struct Summary {
    Money balance;  // the whole pot, when it is not below zero
    Money advanced; // how far the shares exceed the deposits, when they do
    Money arrears;  // the sum of all negative balances, as a positive amount
};
Summary ComputeSummary(Connection& connection);

struct MemberItem {
    qint64 id = 0;
    QString name;
};
// The active (not suspended) members in the engine's order, for the pick lists.
QVector<MemberItem> ActiveMembers(Connection& connection);

// The member grid: every column of every member, narrowed by the non-empty filters (contains, AND).
// The filters are passed trimmed; they are bound, never part of the statement text.
void OpenMembers(Query& query, const QString& nameContains, const QString& mailContains);

// Member maintenance. Values are stored as given; ids are those read from the member grid.
void AddMember(Connection& connection, const QString& name, const QString& mail, const QDate& openDate);
void UpdateMember(Connection& connection, qint64 id, const QString& name, const QString& mail);
void DeleteMember(Connection& connection, qint64 id);
void SuspendMember(Connection& connection, qint64 id, const QDate& closeDate);
void EnableMember(Connection& connection, qint64 id);

// One member of the arrears list: active, balance below zero.
struct ArrearsMember {
    qint64 id = 0;
    QString itemText; // P_NAME + "|" + the amount owed in the currency form
};
// The members in arrears, in the engine's order.
QVector<ArrearsMember> ArrearsMembers(Connection& connection);

// A member's statement for the calendar days from..to (both included, whatever the time of day).
// Each opens its query, leaves its last row current and returns the sum of AMOUNT.
Money OpenMemberShares(Query& query, qint64 id, const QDate& from, const QDate& to);
Money OpenMemberDeposits(Query& query, qint64 id, const QDate& from, const QDate& to);
