#pragma once

#include "store/Connection.h"

#include <optional>

// Refuses a booking after which a total the program computes could leave the money limit. Every total
// shown is a part of the gross sums this checks: a filter or a month adds up some deposit or share rows,
// a balance takes shares from deposits, the summary adds up balances. So all of them stay inside the
// limit while these do: the positive deposits with the reversed (negative) shares, the shares with the
// negative deposits, and the positive and the negative balances, each added up on its own.
//
// Runs inside the booking's transaction (DbError when none is open), after its rows and balances are
// written; throws MoneyRangeError, whose message names the total and the limit, so the caller's rollback
// leaves the file as it was. Reads the ledger tables in full once per connection and then only the rows
// added since the last booking.
void CheckLedgerLimits(Connection& connection);

// Reads the gross sums ahead of the first booking, one slice of rows per step, so that the window keeps
// painting while a ten-year ledger is read and the first booking does not wait for it. Steps do nothing
// inside a transaction; a booking that comes first reads the sums itself, and the reader stops.
class LedgerSumsReader {
public:
    explicit LedgerSumsReader(Connection& connection) : m_connection(connection) {}
    // Reads the next slice; false once the sums are kept with the connection. Throws MoneyRangeError for
    // a ledger whose sums the engine cannot add up (its bookings are then refused).
    bool step();

private:
    Connection& m_connection;
    std::optional<LedgerSums> m_sums; // added up so far, within the ids the reading began with
    qint64 m_depositsRead = 0;        // the last id read of each table
    qint64 m_sharesRead = 0;
};
