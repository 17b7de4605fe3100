#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The sizes of a generated ledger. The defaults are ten years of a large group.
struct LedgerSizes {
    int members = 200;
    int suspended = 6; // suspended at some point of the ten years, taking part in nothing after
    int deleted = 4;   // deleted at some point; their rows stay
    int expenses = 200000;
    int deposits = 50000;
    int minParticipants = 2;
    int maxParticipants = 20;
    double reversedShare = 0.02; // the part of the expenses reversed a few days after
    int years = 10;
    int commitEvery = 5000; // bookings per outer transaction
    std::uint64_t seed = 1;
};

// Called after each commit with the bookings done so far and the total to do.
using LedgerProgress = std::function<void(qint64 done, qint64 total)>;

// Writes a new database file (an existing one is never touched; the admin login gets adminPassword) and
// fills it through the program's own booking operations: members, reasons, deposits, expenses with payers
// and pay-to-deposit, reversals, suspensions and deletions, in date order over the years ending now
// (Clock). The same sizes, seed and "now" give the same rows. Reversals run with the clock fixed at their
// own time; afterwards the clock is left on the system time. The file is filled under the name fileName
// followed by ".generating" and renamed when it is complete and checked; a run that throws (a failure, or
// progress throwing to stop it) leaves neither. The file is keyed as CreateDatabase keys it.
void GenerateLedger(const QString& fileName, const QString& adminPassword, const LedgerSizes& sizes,
                    const LedgerProgress& progress = {});
