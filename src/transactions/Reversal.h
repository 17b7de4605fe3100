#pragma once

#include <QtGlobal>

class Connection;
class Query;

// Whether the current row of an expense query can be reversed: there is one, and it is an ordinary
// expense, neither a reversal ("1") nor reversed already ("2").
bool CanReverse(const Query& query);

// Reverses the expense of group number consumeId inside the caller's transaction (DbError when none is
// open) and returns the reversal's own group number. The reversal mirrors the header and every share
// with negated amounts under the new number, keeping the expense's date; the expense's rows are marked
// reversed; every participant gets the share back and the payer of a pay-to-deposit expense gives the
// credit back, both relative to the stored balances. Throws DbError for a group number that is not an
// ordinary expense; a failing statement throws DbError with the engine's text, a total past the money
// limit MoneyRangeError (CheckLedgerLimits), and the caller rolls back.
qint64 ReverseExpense(Connection& connection, qint64 consumeId);
