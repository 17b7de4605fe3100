#pragma once

#include "common/Money.h"
#include "store/Connection.h"
#include "store/Query.h"

#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A text as the test output shows it.
inline std::string S(const QString& text)
{
    return text.toStdString();
}

// The admin login's password of the fixture's file, which the file is keyed with.
inline const QString kTestAdminPassword = QStringLiteral("secret");
// The key derivation rounds of files made by the tests (the program's own are far more): the test programs
// set them at their start, and a test that needs the real rounds says so with a RealKeyDerivation.
inline constexpr int kTestKdfIter = 2000;
struct RealKeyDerivation {
    RealKeyDerivation();
    ~RealKeyDerivation();
    RealKeyDerivation(const RealKeyDerivation&) = delete;
    RealKeyDerivation& operator=(const RealKeyDerivation&) = delete;
};

// The lines that key the sqlcipher shell for a file keyed so (the key as a bound literal of the shell).
QByteArray ShellKeyLines(const Keying& keying);
// Runs the sqlcipher shell on the file with the lines given on its input; returns what it printed on
// standard output and standard error, joined.
QString RunShell(const QString& file, const QByteArray& lines);
// The shell on a file keyed as the fixture's ledger is (or as one under another admin password), running the
// statements; what it printed, its errors included.
QString LedgerShell(const QString& file, const QString& statements,
                    const QString& password = kTestAdminPassword);

// The sqlcipher shell's view of a ledger file keyed so: its integrity check, the row counts of the member,
// deposit, share, expense and login tables with the balance total, and the admin digest, one a line; the
// shell's error lines when the key does not fit.
QString ShellLedgerView(const QString& file, const Keying& keying);
// Expects the sqlcipher shell to open a file made with the program's real key derivation with the key
// and the settings the README gives (password, kdf_iter 1300000, 4 KiB pages), and not with any other
// password (the earlier default, or other, here the one given), nor without those two settings.
void ExpectOpensAsDocumentedOnly(const QString& file, const QByteArray& password, const QByteArray& other);
// Whether the shell's output says, on every line, that the key does not fit the file.
bool ShellRefusesKey(const QString& output);

// Writes a copy of db's tables and rows into the new file target in a form that earlier versions made:
// keyed with the password through the engine's default rounds, with the cipher page size given.
void WriteEarlierForm(Connection& db, const QString& target, const QString& password, int pageSize);

// The setting database/password for the life of the object.
class ScopedDatabasePassword {
public:
    explicit ScopedDatabasePassword(const QString& password);
    ~ScopedDatabasePassword();
    ScopedDatabasePassword(const ScopedDatabasePassword&) = delete;
    ScopedDatabasePassword& operator=(const ScopedDatabasePassword&) = delete;
};

// A fresh database file in a temporary directory, made by the same code as the creation program,
// and a connection on it.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;

    QString dbPath() const { return m_dir.filePath(QStringLiteral("PotkitDB.mdb")); }
    // Makes a folder of that name in the test's temporary directory; returns its path.
    QString makeFolder(const char* name);
    Connection& db() { return *m_connection; }

    // Runs one statement with positional parameters; returns the id of an inserted row.
    qint64 exec(const QString& sql, const QVariantList& params = {});
    // After the file was re-keyed: the fixture's connection opens it again with the password.
    void reopen(const QString& password);
    // Every table's row count, "name=count" joined by blanks in the order of their names.
    QString rowCounts();
    // The first column of the first row, as text ("" for none).
    QString scalar(const QString& sql, const QVariantList& params = {});
    qint64 addMember(const QString& name, std::optional<Money> balance = Money(), const QString& mail = {},
                     const QString& closeDate = {});
    Money balanceOf(qint64 id);
    // The rows of a table in id order, one "a b c" per row (the space-separated columns) joined by " | ";
    // a missing value shows as "null" and money as its stored count of ten-thousandths.
    std::string tableRows(const char* table, const char* columns);
    qint64 rowCount(const char* table);
    // Ledger rows written directly, as the entry pages would have left them.
    qint64 addDeposit(qint64 memberId, const QString& name, Money amount, const QString& when,
                      const QString& memo = {}, Money balance = Money());
    // An expense header with the given participant names and one share row per member id.
    void addExpense(int consumeId, const QList<qint64>& memberIds, const QString& names, Money share,
                    const QString& when, const QString& flag = {}, const QString& memo = {});
    // 张三, whose stored balance 86.6667 agrees with the rows: 100 in and 30 out in November 2026; in
    // December 50 in ("首存V2") on the 2nd, an expense of 20 ("聚餐", voucher "V2019-001") on the 5th at
    // 12:00 that the member paid, credited 60 ("支付转缴费") and reversed (the mirror share at the same
    // time, the credit's undo on the 8th), and a share of 33.3333 ("Member7餐费") on the 10th.
    qint64 addStatementMember();

    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_connection;
};

inline Money Yuan(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// A query page's search: the rows whose name contains the filter, on the calendar days from..to.
using NameDayQuery = void (*)(Query& query, const QString& nameFilter, const QDate& from, const QDate& to);
struct NameDayCase {
    const char* filter;
    QDate from;
    QDate to;
    const char* expected; // the labels of the rows listed, in order, joined by blanks
};
// Runs every case and expects the texts of labelColumn in the rows the search lists.
void ExpectNameDayRows(Query& query, NameDayQuery search, const QString& labelColumn,
                       const std::vector<NameDayCase>& cases);

// Files of this process cannot grow past the given size, as on a full disk: a write past it is cut short
// and the next one fails (the signal the kernel sends for it is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_old.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
