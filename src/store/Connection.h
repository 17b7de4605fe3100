#pragma once

#include "DbError.h"

#include <QList>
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

// Where the password a file is keyed with comes from: the admin login's password, which the password change
// re-keys the file with, or the database password (the setting, or the default of earlier versions).
enum class KeySource {
    AdminPassword,
    DatabasePassword,
};

// How a file is keyed: the password's UTF-8 bytes through the engine's PBKDF2 with kdfIter rounds (0: the
// engine's default, which files of earlier versions have), and the cipher page size.
struct Keying {
    QString password;
    int kdfIter = 0;
    int pageSize = 0;
    KeySource source = KeySource::DatabasePassword;
};

// The form new files are keyed in: 1,300,000 rounds of PBKDF2-HMAC-SHA1 make every offline guess of the
// password cost about a second, and 4 KiB pages.
Keying CurrentKeying(const QString& password, KeySource source);
// The forms files of earlier versions were keyed in: the engine's default rounds, 4 KiB and then 1 KiB pages.
QList<Keying> EarlierKeyings(const QString& password, KeySource source);
// The current form and then the earlier ones.
QList<Keying> AnyFormOf(const QString& password, KeySource source);
// Whether a file keyed so would be keyed otherwise if it were made now.
bool IsEarlierForm(const Keying& keying);
// The rounds of the current form. Test programs lower them, so that each test's fresh file does not cost a
// second; the program and its tools never call this.
void SetKdfIterForTests(int rounds);

// The key does not fit the file: a wrong password, another form, or no database at all.
class WrongKey : public DbError {
public:
    using DbError::DbError;
};

// The program's one database connection: the encrypted file, opened read-write (never created)
// at the first statement and kept open. A failed open leaves it closed, so the next statement tries again.
class Connection {
public:
    // Keyed with the password in the current form or any earlier one.
    Connection(QString fileName, const QString& password, KeySource source = KeySource::DatabasePassword);
    // Keyed with the first of the keyings that fits; with none, the login keys it (openWith) and no
    // statement runs before.
    explicit Connection(QString fileName, QList<Keying> keyings = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file if it is not open yet; throws DbError with the engine's text on failure.
    sqlite3* handle();
    // Starts opening the file on a thread of its own when its key is known before the login (the database
    // password setting): deriving the key takes about a second, which the program spends showing its login
    // window meanwhile. The first statement waits for the open and reports its failure, as it would have
    // opened the file itself. The connection is then used by the calling thread alone.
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

    // Closes the file and opens it again keyed with the first of the keyings that fits it; throws WrongKey
    // when none does (the connection is then closed and the next statement tries the same keyings again).
    void openWith(QList<Keying> keyings);
    // Whether the connection was made without a key, for the login to key it with the password typed there.
    bool keyedByLogin() const { return m_keyedByLogin; }
    // How the file is keyed; opens it first when it is not open yet.
    const Keying& keying();
    // Opens (never creates) another file keyed exactly as this connection's file; the caller closes it with
    // sqlite3_close_v2. Throws DbError (WrongKey when the key does not fit).
    sqlite3* openSibling(const QString& fileName) const;
    // Goes on with db, a handle on the file keyed so (the one that made it); an open handle is closed.
    void replaceHandle(sqlite3* db, const Keying& keying);
    // After the file was replaced by a copy keyed otherwise: the handle on the old file is closed and the
    // new one opened with the keying. An open that fails is left to the next statement, which tries again:
    // the file is replaced whatever happens here.
    void switchTo(const Keying& keying);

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
    struct Opened {
        sqlite3* db = nullptr;
        Keying keying;
    };
    void open();
    void take(Opened opened);

    QString m_fileName;
    QList<Keying> m_keyings;
    Keying m_keying;
    bool m_keyedByLogin = false;
    sqlite3* m_db = nullptr;
    std::future<Opened> m_opening;
    std::chrono::milliseconds m_lockWait = kLockWait;
    std::optional<LedgerSums> m_openSums;
    std::optional<LedgerSums> m_committedSums;
};

// Throws DbError with the engine's message for a failed call.
void CheckSqlite(sqlite3* db, int rc);
// Runs one statement on a raw handle with text parameters bound in order; throws DbError.
void ExecBound(sqlite3* db, const QByteArray& sql, const QList<QByteArray>& texts);
// Registers the functions the program's statements use (datediff) on a fresh handle.
void RegisterFunctions(sqlite3* db);
// Opens (creating only when asked) and keys a file; throws WrongKey when the key does not fit, DbError with
// the engine's text for any other failure.
sqlite3* OpenKeyed(const QString& fileName, const Keying& keying, bool create);
// Opens a file with the first of the keyings that fits it and tells which one it was.
sqlite3* OpenKeyedAny(const QString& fileName, const QList<Keying>& keyings, Keying* fitted = nullptr);
// A file keyed with the password in the current form or an earlier one.
sqlite3* OpenWithPassword(const QString& fileName, const QString& password);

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
