#pragma once

#include "common/Money.h"

#include <QDate>
#include <QString>
#include <QVector>

class Query;

// The three amounts of the summary bar.
struct Summary {
    Money balance;  // the whole pot, when it is not below zero
    Money advanced; // how far the shares exceed the deposits, when they do
    Money arrears;  // the sum of all negative balances, as a positive amount
};
// Reads the summary on the given query, which is left open on the arrears sum.
Summary ComputeSummary(Query& query);

struct MemberItem {
    qint64 id = 0;
    QString name;
};
// The active (not suspended) members in the engine's order, for the pick lists.
QVector<MemberItem> ActiveMembers(Query& query);

// The member grid: every column of every member, narrowed by the non-empty filters (contains, AND).
// The filters are passed trimmed; they are bound, never part of the statement text.
void OpenMembers(Query& query, const QString& nameContains, const QString& mailContains);

// Member maintenance. Values are stored as given; ids are those read from the member grid.
void AddMember(Query& query, const QString& name, const QString& mail, const QDate& openDate);
void UpdateMember(Query& query, qint64 id, const QString& name, const QString& mail);
void DeleteMember(Query& query, qint64 id);
void SuspendMember(Query& query, qint64 id, const QDate& closeDate);
void EnableMember(Query& query, qint64 id);

// A member's statement for the calendar days from..to (both included, whatever the time of day).
// Each opens its query, leaves its last row current and returns the sum of AMOUNT.
Money OpenMemberShares(Query& query, qint64 id, const QDate& from, const QDate& to);
Money OpenMemberDeposits(Query& query, qint64 id, const QDate& from, const QDate& to);
