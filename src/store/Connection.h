#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <future>
#include <optional>

struct sqlite3;

// The gross sums of the two ledger tables up to an id each: the positive amounts and the magnitude of
// the negative ones, added up on their own. A booking reads them once and then only the rows added
// since; they describe the file while no other connection has committed (the engine's data version
// says so) and no row up to the ids is gone.
struct LedgerSums {
    qint64 dataVersion = 0;
    qint64 firstDeposit = 0;
    qint64 lastDeposit = 0;
    qint64 firstShare = 0;
    qint64 lastShare = 0;
    std::int64_t depositsIn = 0;
    std::int64_t depositsOut = 0;
    std::int64_t sharesIn = 0;
    std::int64_t sharesOut = 0;
};

// The program's one database connection: the encrypted file, opened read-write (never created)
// at the first statement and kept open. A failed open leaves it closed, so the next statement tries again.
class Connection {
public:
    Connection(QString fileName, QString databasePassword);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file if it is not open yet; throws DbError with the engine's text on failure.
    sqlite3* handle();
    // Starts opening the file on a thread of its own: deriving the key from the password takes tens of
    // milliseconds, which the program spends showing its login window meanwhile. The first statement
    // waits for the open and reports its failure, as it would have opened the file itself. The
    // connection is then used by the calling thread alone.
    void openInBackground();
    bool isOpen() const { return m_db != nullptr; }
    // Closes the file, after waiting for an open under way (whose failure is dropped); the next statement
    // opens it afresh.
    void close();
    // Throws DbError with a message that says what is wrong when the file is no ledger of this program
    // (an empty file opens as a database without tables) or when the file or its folder cannot be
    // written: the engine would only fail at the first save, with "unable to open database file".
    void checkLedger();
    const QString& fileName() const { return m_fileName; }
    // How long a statement waits for another program's lock on the file before it fails.
    static constexpr std::chrono::milliseconds kLockWait{5000};
    void setLockWait(std::chrono::milliseconds wait);

    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction();

    // Runs statements without parameters or result (used by the creation program and the transaction calls).
    void exec(const QString& sql);

    // The ledger sums kept by a booking of the open transaction, or else by the last committed one.
    const std::optional<LedgerSums>& keptSums() const { return m_openSums ? m_openSums : m_committedSums; }
    // Keeps sums read inside the open transaction, rows of its own included: they hold for later
    // transactions once it commits, and its rollback drops them. Sums read outside a transaction hold at
    // once.
    void keepSums(const LedgerSums& sums) { (inTransaction() ? m_openSums : m_committedSums) = sums; }

private:
    void open();

    QString m_fileName;
    QString m_password;
    sqlite3* m_db = nullptr;
    std::future<sqlite3*> m_opening;
    std::chrono::milliseconds m_lockWait = kLockWait;
    std::optional<LedgerSums> m_openSums;
    std::optional<LedgerSums> m_committedSums;
};

// Throws DbError with the engine's message for a failed call.
void CheckSqlite(sqlite3* db, int rc);
// Registers the functions the program's statements use (datediff) on a fresh handle.
void RegisterFunctions(sqlite3* db);
// Opens (creating only when asked) and keys a file; throws DbError with the engine's text.
sqlite3* OpenKeyed(const QString& fileName, const QString& password, bool create);

// Booking operations run inside a transaction their caller owns, so that one entry is one transaction;
// throws DbError when the connection has none open.
void RequireTransaction(Connection& connection);

// Begins a transaction and rolls it back on destruction unless it was committed.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};
