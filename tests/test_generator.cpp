// The ledger generator: a small ledger booked through the program's operations keeps every balance equal
// to the member's deposits minus shares, and the same seed gives the same rows.
#include "Fixture.h"
#include "LedgerGenerator.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "members/Members.h"
#include "query/CombinedQuery.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "transactions/Consume.h"
#include "transactions/Deposit.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/resource.h>

namespace {

// Hidden and system entries are listed too, so a leftover journal or temporary file cannot escape
// the tests that expect an empty folder.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The admin login's password of generated files, which they are keyed with.
const QString kPassword = QStringLiteral("generator-test");
const QDateTime kNow(QDate(2026, 12, 16), QTime(14, 5, 9));

// Everything but the seed is fixed, so two ledgers differ only through it. The counts return in
// the tests: 12 members less 1 deleted leave 11 rows, and a reversed share of 0.1 of 300 expenses
// aims at about 30 reversals.
LedgerSizes TinySizes(std::uint64_t seed)
{
    LedgerSizes sizes;
    sizes.members = 12;
    sizes.suspended = 2;
    sizes.deleted = 1;
    sizes.expenses = 300;
    sizes.deposits = 100;
    sizes.reversedShare = 0.1;
    sizes.commitEvery = 50;
    sizes.seed = seed;
    return sizes;
}

class GeneratorTest : public ::testing::Test {
protected:
    QString generate(const QString& name, std::uint64_t seed)
    {
        const QString path = m_dir.filePath(name);
        // The generator leaves the clock on the system time after its reversals.
        Clock::setFixed(kNow);
        GenerateLedger(path, kPassword, TinySizes(seed));
        Clock::setFixed(kNow);
        return path;
    }

    static QString scalar(Connection& db, const QString& sql)
    {
        Query q(db);
        q.open(sql, {});
        // Reads the first cell without checking that there is a row, which suits the count, min
        // and max statements used here: an aggregate without grouping yields exactly one row.
        return q.value(0, 0).toString();
    }

    // Every stored value of the ledger's tables, row by row.
    static QStringList dump(const QString& path)
    {
        // Opens a connection of its own from the path, so it sees only what the generator has
        // committed to the file.
        Connection db(path, kPassword);
        Query q(db);
        QStringList lines;
        for (const char* table :
             {"t_person", "t_deposit", "t_consume_total", "t_consume", "t_zidian", "t_key"}) {
            // A fixed row order is needed because the dumps are compared line by line. Ids are
            // part of the rows, so two equal dumps also agree on the order in which rows were
            // numbered.
            q.open(QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(table)), {});
            for (int row = 0; row < q.recordCount(); ++row) {
                QStringList cells;
                for (int c = 0; c < q.fieldCount(); ++c)
                    cells.append(q.value(row, c).toString());
                lines.append(cells.join(u'|'));
            }
        }
        return lines;
    }

    QTemporaryDir m_dir;
};

TEST_F(GeneratorTest, EveryBalanceIsDepositsMinusSharesAndTheBookingsAreInDateOrder)
{
    Connection db(generate(QStringLiteral("ledger.mdb"), 7), kPassword);
    EXPECT_EQ(scalar(db, QStringLiteral("select count(*) from t_person")), u"11");
    EXPECT_EQ(scalar(db, QStringLiteral("select count(*) from t_person where CLOSE_DATE is not null")), u"2");
    // Counts the members whose stored balance differs from their rows, so 0 means that all agree.
    // Both sums and the balance fall back to 0, since a NULL in the comparison would drop a member
    // from the count unnoticed.
    EXPECT_EQ(
        scalar(db, QStringLiteral("select count(*) from t_person p where coalesce(p.BALANCE, 0) <> "
                                  "(select coalesce(sum(AMOUNT), 0) from t_deposit where PERSION_ID=p.ID) - "
                                  "(select coalesce(sum(AMOUNT), 0) from t_consume where PERSON_ID=p.ID)")),
        u"0");
    // A reversed expense keeps its row with flag 2 and its mirror carries flag 1, so leaving out
    // the mirrors gives back the number of expenses asked for.
    EXPECT_EQ(
        scalar(db, QStringLiteral("select count(*) from t_consume_total where F_FLAG is null or F_FLAG='2'")),
        u"300");
    const int reversals =
        scalar(db, QStringLiteral("select count(*) from t_consume_total where F_FLAG='1'")).toInt();
    // A bound well below the expected 30 leaves room for the random choice, yet fails if reversals
    // hardly occur.
    EXPECT_GT(reversals, 10);
    EXPECT_EQ(scalar(db, QStringLiteral("select count(*) from t_consume_total where F_FLAG='2'")),
              QString::number(reversals));
    // Deposits that come from an expense's payer, or take such a credit back, have memos of their
    // own, so these two memos pick out the 100 deposits asked for.
    EXPECT_EQ(scalar(db, QStringLiteral("select count(*) from t_deposit where DEP_MEMO in ('', '现金')")),
              u"100");
    EXPECT_NE(scalar(db, QStringLiteral("select count(*) from t_deposit where DEP_MEMO='支付转缴费'")), u"0");
    EXPECT_NE(scalar(db, QStringLiteral("select count(*) from t_consume_total where VOUCHER_NO<>''")), u"0");
    EXPECT_NE(scalar(db, QStringLiteral("select count(*) from t_zidian where CLS_CODE='XFSY'")), u"0");

    // Rows were written in date order: no row has a later id and an earlier date than another.
    EXPECT_EQ(scalar(db, QStringLiteral("select count(*) from t_deposit a join t_deposit b "
                                        "on b.ID=a.ID+1 where b.DEP_DATE<a.DEP_DATE")),
              u"0");
    // Mirrors are left out because they bear the date of the expense they reverse and so may
    // follow rows with later dates. Their ids leave gaps, hence the comparison with every later
    // row instead of the next id. The form "is not" keeps rows whose flag is NULL, which "<>"
    // would drop.
    EXPECT_EQ(scalar(db, QStringLiteral("select count(*) from t_consume_total a join t_consume_total b "
                                        "on b.ID>a.ID where a.F_FLAG is not '1' and b.F_FLAG is not '1' "
                                        "and b.CON_DATE<a.CON_DATE")),
              u"0");
    // Dates are stored with the year first and fixed widths, so comparing them as text is
    // comparing them in time.
    EXPECT_GE(scalar(db, QStringLiteral("select min(CON_DATE) from t_consume")),
              DbDateTimeText(kNow.addYears(-10)));
    EXPECT_LE(scalar(db, QStringLiteral("select max(DEP_DATE) from t_deposit")), DbDateTimeText(kNow));
}

TEST_F(GeneratorTest, TheSameSeedGivesTheSameRowsAndAnotherSeedOthers)
{
    const QStringList first = dump(generate(QStringLiteral("a.mdb"), 7));
    // Without a lower bound on the size, two empty dumps would pass as equal.
    EXPECT_GT(first.size(), 3000);
    // The file has another name, so equality also shows that the name does not influence the rows.
    EXPECT_EQ(dump(generate(QStringLiteral("b.mdb"), 7)), first);
    EXPECT_NE(dump(generate(QStringLiteral("c.mdb"), 8)), first);
}

// The statements of a range of days read through an index, never a walk over a whole table.
TEST_F(GeneratorTest, DayRangesAndMemberStatementsSearchAnIndex)
{
    Connection db(generate(QStringLiteral("plans.mdb"), 3), kPassword);
    const QDate to = kNow.date();
    const QDate from = to.addDays(-29);
    // The upper bound is the day after the last one: with 17 November to 16 December, 30 days, the
    // second parameter is 17 December. These values must match the placeholders of the statements
    // explained below in number and order.
    const QVariantList days{DbDateText(from), DbDateText(to.addDays(1))};
    const QVariantList memberDays{1, DbDateText(from), DbDateText(to.addDays(1))};
    const auto combined = [&](CombinedFilters::Class cls) {
        // The returned function runs after combined() has ended, so it holds copies of the class
        // and the dates and not references.
        return [cls, from, to](Query& q) {
            CombinedFilters filters;
            filters.cls = cls;
            filters.from = from;
            filters.to = to;
            OpenCombinedQuery(q, filters);
        };
    };
    const struct {
        const char* name;
        std::function<void(Query&)> open;
        QVariantList params;
    } cases[] = {
        {"deposits", [&](Query& q) { OpenDepositQuery(q, {}, from, to); }, days},
        {"expenses", [&](Query& q) { OpenConsumeQuery(q, {}, from, to); }, days},
        {"combined consumption", combined(CombinedFilters::Consumption), days},
        {"combined deposits", combined(CombinedFilters::Deposits), days},
        {"member shares", [&](Query& q) { OpenMemberShares(q, 1, from, to); }, memberDays},
        {"member deposits", [&](Query& q) { OpenMemberDeposits(q, 1, from, to); }, memberDays},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Query q(db);
        c.open(q);
        Query plan(db);
        // The operation is run first so that the plan is made for the very statement it builds,
        // taken from the query, and not for a copy kept in the test.
        plan.open(QStringLiteral("explain query plan ") + q.sql(), c.params);
        // With no plan steps the check against a scan would pass without having tested anything.
        ASSERT_GT(plan.recordCount(), 0);
        const int detail = plan.fieldIndex(QStringLiteral("detail"));
        QStringList steps;
        for (int row = 0; row < plan.recordCount(); ++row)
            steps.append(plan.textAt(row, detail));
        const QString text = steps.join(u'\n');
        EXPECT_FALSE(text.contains(QStringLiteral("SCAN TABLE"))) << text.toStdString();
        // A search by integer primary key is worded differently in SQLite's plan, so this asks for
        // a real index in at least one step.
        EXPECT_TRUE(text.contains(QStringLiteral("USING INDEX")) ||
                    text.contains(QStringLiteral("USING COVERING INDEX")))
            << text.toStdString();
    }
}

// A run that fails part way leaves no file under the target's name, nor a partly made one beside it.
TEST_F(GeneratorTest, ARunThatFailsLeavesNoFileBehind)
{
    Clock::setFixed(kNow);
    const auto stopAtFirstCommit = [](qint64 done, qint64) {
        if (done > 0)
            throw std::runtime_error("stopped by the test");
    };
    EXPECT_THROW(GenerateLedger(m_dir.filePath(QStringLiteral("ledger.mdb")), kPassword, TinySizes(7),
                                stopAtFirstCommit),
                 std::runtime_error);
    Clock::setFixed(kNow);
    EXPECT_EQ(S(Entries(m_dir.path()).join(u' ')), "");
}

// The program ends every failure (a database error or any other) with one line on standard error and a
// non-zero exit, and leaves no file behind.
TEST_F(GeneratorTest, TheProgramReportsAFailureInOneLineAndLeavesNoFile)
{
    const struct {
        const char* name;
        QStringList arguments;
        int resource; // a limit set on the program, as a full disk or a small machine would; -1 for none
        rlim_t limit;
        const char* reason; // a part of the line
    } cases[] = {
        {"the target exists", {}, -1, 0, "already exists"},
        {"a full disk",
         {QStringLiteral("--members"), QStringLiteral("12"), QStringLiteral("--expenses"),
          QStringLiteral("20000"), QStringLiteral("--deposits"), QStringLiteral("2000"),
          QStringLiteral("--commit-every"), QStringLiteral("100")},
         RLIMIT_FSIZE,
         256 << 10,
         "disk"},
        {"too little memory",
         {QStringLiteral("--expenses"), QStringLiteral("1000000000")},
         RLIMIT_AS,
         1u << 30,
         "memory"},
    };
    int number = 0;
    for (const auto& c : cases) {
#ifdef __SANITIZE_ADDRESS__
        // AddressSanitizer reserves terabytes of address space for its shadow memory as the program
        // starts: under an address-space limit it cannot start at all.
        if (c.resource == RLIMIT_AS)
            continue;
#endif
        SCOPED_TRACE(c.name);
        const QString folder = m_dir.filePath(QString::number(++number));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = QDir(folder).filePath(QStringLiteral("ledger.mdb"));
        const bool exists = c.resource < 0;
        if (exists) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not to be touched");
        }
        QProcess program;
        program.setChildProcessModifier([&c] {
            if (c.resource < 0)
                return;
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(c.resource, &limit);
            limit.rlim_cur = c.limit;
            ::setrlimit(c.resource, &limit);
        });
        program.start(QStringLiteral(POTKIT_GENERATE_PROGRAM), c.arguments + QStringList{target});
        ASSERT_TRUE(program.waitForStarted());
        program.write("secret\n");
        program.closeWriteChannel();
        ASSERT_TRUE(program.waitForFinished(120000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(program.exitCode(), 0);

        // A progress line is rewritten in place; the failure is one line after it.
        const QStringList lines =
            QString::fromUtf8(program.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.size() == 1 || (lines.size() == 2 && lines.first().startsWith(u'\r')))
            << S(lines.join(u'\n'));
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("potkit-generate: "))) << S(lines.last());
        EXPECT_TRUE(lines.last().contains(QLatin1String(c.reason))) << S(lines.last());

        EXPECT_EQ(S(Entries(folder).join(u' ')), exists ? "ledger.mdb" : "");
        if (exists) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "not to be touched");
        }
    }
}

} // namespace
