#pragma once

#include "common/Money.h"

#include <QtGlobal>

class Connection;

// A member's balance as an entry reads and writes it. Balances run in the order of entry, not of date.

// The balance stored now; a missing value (or a member deleted meanwhile) reads as 0.
Money StoredBalance(Connection& connection, qint64 memberId);
// Writes the balance an entry computed from the stored one, as an absolute value.
void SetBalance(Connection& connection, qint64 memberId, Money balance);
// Corrects whatever is stored by a relative amount (a reversal); a member no longer on file is left alone.
void AdjustBalance(Connection& connection, qint64 memberId, Money change);
