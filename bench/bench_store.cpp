// The store layer against the raw engine on the same file and the same statements: a ledger of five
// years (20 members, an expense every day shared by all, a deposit per member a month).
#include "LedgerKey.h"
#include "common/Money.h"
#include "common/Text.h"
#include "members/Members.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// The admin login's password of the ledger made here.
const QString kPassword = QStringLiteral("bench");
// Person ids 1 to 20 are used below without being read back, so the loop that adds persons and the
// loops that refer to them share this count.
constexpr int kMembers = 20;

// Member order matters: path is initialised from dir, so dir has to be declared first. The
// directory and the database in it are removed when the object is destroyed.
struct Ledger {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("PotkitDB.mdb"));
    Ledger()
    {
        CreateDatabase(path, kPassword);
        Connection db(path, LedgerKey(kPassword));
        // One transaction covers all 39,565 inserts: 20 persons, 1,825 totals, 36,500 shares and
        // 1,220 deposits. Outside a transaction SQLite would commit after each statement.
        Transaction t(db);
        Query q(db);
        for (int m = 1; m <= kMembers; ++m) {
            q.setSql(QStringLiteral(
                "insert into t_person (P_NAME, BALANCE, OPEN_DATE) values (?, 0, '2020-01-01')"));
            q.addParam(QStringLiteral("成员%1").arg(m));
            q.execSql();
        }
        const QDate start(2021, 1, 1);
        // Day 0 is 2021-01-01, day 1095 is 2024-01-01 and the last, 1824, is 2025-12-30, so the
        // year 2024 that is queried below is filled completely.
        for (int day = 0; day < 5 * 365; ++day) {
            const QString when = DbDateTimeText(QDateTime(start.addDays(day), QTime(12, 0)));
            q.setSql(
                QStringLiteral("insert into t_consume_total (CONSUME_ID, PERSON_LIST_NAME, AMOUNT, CON_DATE) "
                               "values (?, 'all', 2000000, ?)"));
            // day + 1 goes into the total and into its 20 shares, which is what the join on
            // consume_id relies on. The total matches them as well: 20 * 100000 = 2000000.
            q.addParam(day + 1);
            q.addParam(when);
            q.execSql();
            for (int m = 1; m <= kMembers; ++m) {
                q.setSql(QStringLiteral(
                    "insert into t_consume (CONSUME_ID, PERSON_ID, AMOUNT, CON_DATE, CON_BALANCE) "
                    "values (?, ?, 100000, ?, 0)"));
                q.addParam(day + 1);
                q.addParam(m);
                q.addParam(when);
                q.execSql();
                // True for days 0, 30 and so on up to 1800: 61 days with 20 deposits each.
                if (day % 30 == 0) {
                    q.setSql(
                        QStringLiteral("insert into t_deposit (PERSION_ID, PERSION_NAME, AMOUNT, DEP_DATE, "
                                       "DEP_BALANCE) values (?, 'x', 3000000, ?, 0)"));
                    q.addParam(m);
                    q.addParam(when);
                    q.execSql();
                }
            }
        }
        t.commit();
    }
};

Ledger& TheLedger()
{
    static Ledger ledger;
    return ledger;
}

// The upper date is exclusive, so binding 2025-01-01 takes in all of 2024-12-31.
const char kShares[] = "select a.*,b.PERSON_LIST_NAME from t_consume a,t_consume_total b "
                       "where a.person_id=? and a.consume_id=b.consume_id "
                       "and a.con_date>=? and a.con_date<? order by a.con_date asc,a.F_FLAG DESC";

// The reference: the same statement stepped on the raw engine, every column read, the amounts summed.
void RawShares(benchmark::State& state)
{
    sqlite3* db = OpenWithPassword(TheLedger().path, LedgerKey(kPassword));
    for (auto _ : state) {
        // Preparing and finalizing inside the loop makes parsing and planning part of each timed
        // iteration, while opening and keying the database stay outside it.
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, kShares, -1, &s, nullptr);
        // SQLITE_STATIC makes SQLite keep the pointer without copying; a string literal outlives
        // the statement, so that holds.
        sqlite3_bind_text(s, 1, "7", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, "2024-01-01 00:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 3, "2025-01-01 00:00:00", -1, SQLITE_STATIC);
        std::int64_t sum = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(s, c));
            // Read by position: the fourth column of a.*, so the sum depends on the column order
            // of t_consume.
            sum += sqlite3_column_int64(s, 3);
        }
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close_v2(db);
}
BENCHMARK(RawShares);

void StoreShares(benchmark::State& state)
{
    Connection db(TheLedger().path, LedgerKey(kPassword));
    Query q(db);
    // Both dates name days in 2024, where the raw statement is given the first day after the
    // range.
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenMemberShares(q, 7, QDate(2024, 1, 1), QDate(2024, 12, 31)));
}
BENCHMARK(StoreShares);

void RawSummary(benchmark::State& state)
{
    sqlite3* db = OpenWithPassword(TheLedger().path, LedgerKey(kPassword));
    for (auto _ : state) {
        for (const char* sql : {"select sum(balance) as balance from t_person",
                                "select sum(balance) as balance from t_person where balance<0"}) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
            // One step is enough, as sum() without grouping yields exactly one row. If no balance
            // is below 0 that row holds NULL, which is read as 0.
            sqlite3_step(s);
            benchmark::DoNotOptimize(sqlite3_column_int64(s, 0));
            sqlite3_finalize(s);
        }
    }
    sqlite3_close_v2(db);
}
BENCHMARK(RawSummary);

void StoreSummary(benchmark::State& state)
{
    Connection db(TheLedger().path, LedgerKey(kPassword));
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeSummary(db).arrears);
}
BENCHMARK(StoreSummary);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the ledger before any benchmark runs; later calls return the same object.
    TheLedger();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
