#pragma once

#include "common/Money.h"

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
    QString id;
    QString name;
};
// The active (not suspended) members in the engine's order, for the pick lists.
QVector<MemberItem> ActiveMembers(Query& query);
