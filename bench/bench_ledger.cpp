// The program against the raw engine on a generated ledger. Each benchmark runs the program's operation
// and, in the same iteration, the reference: the raw sqlite3 C API preparing and stepping the equivalent
// statements on the same file, reading every column of every row, and for an operation that shows rows a
// bare QTableView over a lean model of those rows, painted once offscreen. The reported time is the
// program's; the counter "ratio" is the program's time over the reference's.
//
// The ledger: the file named by POTKIT_BENCH_LEDGER (made by potkit-generate, keyed with the admin
// password in POTKIT_BENCH_ADMIN_PASSWORD or with the database password setting), or one generated here at
// POTKIT_BENCH_SCALE times the generator's default sizes (0.05 when not set; 1 is the full ten years and
// takes minutes).
#include "LedgerGenerator.h"
#include "LedgerKey.h"
#include "PeakMemory.h"
#include "admin/Reasons.h"
#include "app/controls/DBGrid.h"
#include "app/stats/StatisticsWindow.h"
#include "common/Text.h"
#include "export/FullExport.h"
#include "export/XlsWriter.h"
#include "members/Members.h"
#include "query/CombinedQuery.h"
#include "query/Statistics.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Settings.h"
#include "transactions/Consume.h"
#include "transactions/Deposit.h"
#include "transactions/LedgerLimits.h"
#include "transactions/Reversal.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Clocked = std::chrono::steady_clock;

struct Ledger {
    QTemporaryDir dir;
    QString path;
    // The admin login's password: the generator's "bench" for a ledger made here.
    QString adminPassword = qEnvironmentVariableIsSet("POTKIT_BENCH_ADMIN_PASSWORD")
                                ? qEnvironmentVariable("POTKIT_BENCH_ADMIN_PASSWORD")
                                : QStringLiteral("bench");
    QString password = LedgerKey(adminPassword);
    Keying keying;     // how the file is keyed, as found when it was first opened
    QDate last;        // the day of the last booking
    qint64 member = 0; // an active member with the most shares
    Ledger()
    {
        path = qEnvironmentVariable("POTKIT_BENCH_LEDGER");
        if (path.isEmpty()) {
            const double scale = qEnvironmentVariableIsSet("POTKIT_BENCH_SCALE")
                                     ? qEnvironmentVariable("POTKIT_BENCH_SCALE").toDouble()
                                     : 0.05;
            LedgerSizes sizes;
            sizes.expenses = static_cast<int>(sizes.expenses * scale);
            sizes.deposits = static_cast<int>(sizes.deposits * scale);
            path = dir.filePath(QStringLiteral("PotkitDB.mdb"));
            GenerateLedger(path, adminPassword, sizes);
        }
        Connection db(path, password);
        keying = db.keying();
        Query q(db);
        q.open(QStringLiteral("select max(CON_DATE) from t_consume_total"), {});
        last = ParseDbDateTime(q.textAt(0, 0)).date();
        q.open(
            QStringLiteral("select c.PERSON_ID from t_consume c join t_person p on p.ID=c.PERSON_ID "
                           "where p.CLOSE_DATE is null group by c.PERSON_ID order by count(*) desc limit 1"),
            {});
        member = q.intAt(0, 0);
    }
    QDate monthStart() const { return last.addDays(-29); }
};

Ledger& TheLedger()
{
    static Ledger ledger;
    return ledger;
}

// The program's connection as the login leaves it: open, so that deriving the key from the password
// (about a second, done once per run of the program) falls in no timed iteration. The raw engine's
// connections are opened before timing too.
struct OpenConnection : Connection {
    OpenConnection() : Connection(TheLedger().path, {TheLedger().keying}) { handle(); }
};

// The same rows in the form the program made files before: 1 KiB cipher pages and the member index on
// the member and date alone.
QString OlderFormLedger()
{
    static const QString path = [] {
        const Ledger& ledger = TheLedger();
        const QString older = ledger.dir.filePath(QStringLiteral("older.mdb"));
        // The connection opens files without creating them; an empty file is an empty database.
        QFile(older).open(QIODevice::WriteOnly);
        Connection db(ledger.path, ledger.password);
        Query q(db);
        q.execSql(QStringLiteral("attach database ? as older key ?"), {older, ledger.password});
        q.execSql(QStringLiteral("pragma older.cipher_page_size=1024"), {});
        q.open(QStringLiteral("select sqlcipher_export('older')"), {});
        q.execSql(QStringLiteral("detach database older"), {});
        Connection copy(older, ledger.password);
        copy.exec(QStringLiteral("drop index ix_consume_person_date; "
                                 "create index ix_consume_person_date on t_consume (PERSON_ID, CON_DATE); "
                                 "drop index ix_consume_total_group; "
                                 "create index ix_consume_total_group on t_consume_total (CONSUME_ID)"));
        return older;
    }();
    return path;
}

// A day range as the program binds it: from the first instant of `from` to before the day after `to`.
std::vector<std::string> Days(const QDate& from, const QDate& to)
{
    return {DbDateText(from).toStdString(), DbDateText(to.addDays(1)).toStdString()};
}

// The whole history: from long before the first booking to the last day.
QDate Beginning()
{
    return QDate(1900, 1, 1);
}

// Rows as the raw engine gives them, kept as the leanest model holds them: one text per cell.
struct RawRows {
    int columns = 0;
    std::vector<std::string> cells;
    int rows() const { return columns ? static_cast<int>(cells.size() / columns) : 0; }
};

// The engine as it comes: its default page cache, the file's own key derivation and cipher page size.
sqlite3* OpenPlain(const QString& path, const Keying& keying, int cipherPageSize)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray key = keying.password.toUtf8();
    sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
    if (keying.kdfIter > 0)
        sqlite3_exec(db, ("pragma kdf_iter=" + QByteArray::number(keying.kdfIter)).constData(), nullptr,
                     nullptr, nullptr);
    const QByteArray pragma = "pragma cipher_page_size=" + QByteArray::number(cipherPageSize);
    sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
    return db;
}

class RawEngine {
public:
    RawEngine() : m_db(OpenKeyed(TheLedger().path, TheLedger().keying, false)) {}
    explicit RawEngine(sqlite3* db) : m_db(db) {}
    ~RawEngine() { sqlite3_close_v2(m_db); }
    RawEngine(const RawEngine&) = delete;
    RawEngine& operator=(const RawEngine&) = delete;

    // Prepares, binds and steps the statement, reading every column of every row; with `keep` the rows are
    // kept as texts for a view.
    void run(const char* sql, const std::vector<std::string>& params = {}, RawRows* keep = nullptr,
             const std::vector<qint64>& ids = {})
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
        int index = 1;
        for (qint64 id : ids)
            sqlite3_bind_int64(s, index++, id);
        for (const std::string& p : params)
            sqlite3_bind_text(s, index++, p.data(), static_cast<int>(p.size()), SQLITE_STATIC);
        const int columns = sqlite3_column_count(s);
        if (keep) {
            keep->columns = columns;
            keep->cells.clear();
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                if (keep) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                    keep->cells.emplace_back(text ? text : "");
                } else if (sqlite3_column_type(s, c) == SQLITE_TEXT) {
                    benchmark::DoNotOptimize(sqlite3_column_text(s, c));
                } else {
                    benchmark::DoNotOptimize(sqlite3_column_int64(s, c));
                }
            }
        }
        sqlite3_finalize(s);
    }
    void exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db;
};

class LeanModel : public QAbstractTableModel {
public:
    void show(RawRows rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& = {}) const override { return m_rows.rows(); }
    int columnCount(const QModelIndex& = {}) const override { return m_rows.columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return QString::fromStdString(m_rows.cells[index.row() * m_rows.columns + index.column()]);
    }

private:
    RawRows m_rows;
};

// The toolkit's floor: a bare view over the lean model, painted once offscreen.
struct ReferenceView {
    LeanModel model;
    QTableView view;
    ReferenceView()
    {
        view.setModel(&model);
        view.resize(1000, 600);
        // The program's grids draw rows 18 pixels high beside a narrow row header; the view shows as many
        // rows and columns in the same space, so both paint the same cells.
        view.verticalHeader()->setDefaultSectionSize(18);
        view.verticalHeader()->setFixedWidth(12);
    }
    void show(RawRows rows)
    {
        model.show(std::move(rows));
        benchmark::DoNotOptimize(view.grab());
    }
};

// The program's grid over a query, painted once offscreen.
struct ProgramGrid {
    Query* query;
    DBGrid grid{QStringLiteral("bench")};
    explicit ProgramGrid(Query& q) : query(&q)
    {
        grid.bind(query, {}, true);
        grid.resize(1000, 600);
    }
    void paint() { benchmark::DoNotOptimize(grid.grab()); }
};

// Ahead of each iteration, untimed, the event loop runs once, as it does between two clicks of the
// keeper (a replaced large result is given back then), and then `before`.
template <typename Program, typename Reference, typename Before = void (*)()>
void Compare(
    benchmark::State& state, Program program, Reference reference, Before before = [] {})
{
    double programSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        QCoreApplication::processEvents();
        before();
        const auto t0 = Clocked::now();
        reference();
        const auto t1 = Clocked::now();
        program();
        const auto t2 = Clocked::now();
        const double programTime = std::chrono::duration<double>(t2 - t1).count();
        referenceSeconds += std::chrono::duration<double>(t1 - t0).count();
        programSeconds += programTime;
        state.SetIterationTime(programTime);
    }
    state.counters["ref_ms"] = referenceSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = programSeconds / referenceSeconds;
}

void RefreshSummary(benchmark::State& state)
{
    OpenConnection db;
    RawEngine raw;
    Compare(
        state, [&] { benchmark::DoNotOptimize(ComputeSummary(db).arrears); },
        [&] {
            raw.run("select sum(balance) as balance from t_person");
            raw.run("select sum(balance) as balance from t_person where balance<0");
        });
}
BENCHMARK(RefreshSummary)->UseManualTime()->Unit(benchmark::kMillisecond);

// The member page: the member grid, then one member's shares and deposits, every grid painted.
void MemberPage(benchmark::State& state, bool month)
{
    const Ledger& ledger = TheLedger();
    const QDate from = month ? ledger.monthStart() : Beginning();
    OpenConnection db;
    Query members(db);
    Query shares(db);
    Query deposits(db);
    ProgramGrid memberGrid(members);
    ProgramGrid shareGrid(shares);
    ProgramGrid depositGrid(deposits);
    RawEngine raw;
    ReferenceView memberView;
    ReferenceView shareView;
    ReferenceView depositView;
    const std::vector<std::string> days = Days(from, ledger.last);
    Compare(
        state,
        [&] {
            OpenMembers(members, {}, {});
            memberGrid.paint();
            benchmark::DoNotOptimize(OpenMemberShares(shares, ledger.member, from, ledger.last));
            shareGrid.paint();
            benchmark::DoNotOptimize(OpenMemberDeposits(deposits, ledger.member, from, ledger.last));
            depositGrid.paint();
        },
        [&] {
            RawRows rows;
            raw.run("select * from t_person where 1=1", {}, &rows);
            memberView.show(std::move(rows));
            raw.run("select a.*,b.PERSON_LIST_NAME from t_consume a,t_consume_total b where a.person_id=? "
                    "and a.consume_id=b.consume_id and a.con_date>=? and a.con_date<? "
                    "order by a.con_date asc,a.F_FLAG DESC",
                    days, &rows, {ledger.member});
            shareView.show(std::move(rows));
            raw.run("select * from t_deposit where persion_id=? and dep_date>=? and dep_date<? "
                    "order by dep_date asc",
                    days, &rows, {ledger.member});
            depositView.show(std::move(rows));
        });
}
BENCHMARK_CAPTURE(MemberPage, month, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MemberPage, history, false)->UseManualTime()->Unit(benchmark::kMillisecond);

const char kMemberShares[] =
    "select a.*,b.PERSON_LIST_NAME from t_consume a,t_consume_total b where a.person_id=? "
    "and a.consume_id=b.consume_id and a.con_date>=? and a.con_date<? "
    "order by a.con_date asc,a.F_FLAG DESC";

// One member's whole-history shares: the program on this file against the engine as it comes, on this
// file and on the same rows in the older form ("ratio_older").
void MemberHistoryEngineFloor(benchmark::State& state)
{
    const Ledger& ledger = TheLedger();
    const std::vector<std::string> days = Days(Beginning(), ledger.last);
    OpenConnection db;
    Query shares(db);
    RawEngine plain(OpenPlain(ledger.path, ledger.keying, 4096));
    RawEngine older(OpenPlain(OlderFormLedger(), Keying{ledger.password, 0, 1024}, 1024));
    double olderSeconds = 0;
    Compare(
        state,
        [&] { benchmark::DoNotOptimize(OpenMemberShares(shares, ledger.member, Beginning(), ledger.last)); },
        [&] {
            const auto t0 = Clocked::now();
            older.run(kMemberShares, days, nullptr, {ledger.member});
            olderSeconds += std::chrono::duration<double>(Clocked::now() - t0).count();
            plain.run(kMemberShares, days, nullptr, {ledger.member});
        });
    // Compare timed both references together; the older form's share is taken out again.
    const double iterations = static_cast<double>(state.iterations());
    const double programMs = state.counters["ratio"] * state.counters["ref_ms"];
    const double olderMs = olderSeconds * 1000 / iterations;
    state.counters["ref_ms"] = state.counters["ref_ms"] - olderMs;
    state.counters["ratio"] = programMs / state.counters["ref_ms"];
    state.counters["older_ms"] = olderMs;
    state.counters["ratio_older"] = programMs / olderMs;
}
BENCHMARK(MemberHistoryEngineFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

// A query page: the program's query into its grid against the raw statement into a bare view.
template <typename Open> void QueryPage(benchmark::State& state, bool month, const char* sql, Open open)
{
    const Ledger& ledger = TheLedger();
    const QDate from = month ? ledger.monthStart() : Beginning();
    OpenConnection db;
    Query query(db);
    ProgramGrid grid(query);
    RawEngine raw;
    ReferenceView view;
    const std::vector<std::string> days = Days(from, ledger.last);
    Compare(
        state,
        [&] {
            open(query, from, ledger.last);
            grid.paint();
        },
        [&] {
            RawRows rows;
            raw.run(sql, days, &rows);
            view.show(std::move(rows));
        });
    state.counters["rows"] = query.recordCount();
}

const char kDepositQuery[] =
    "select * from t_deposit where 1=1 and DEP_DATE>=? and DEP_DATE<? order by DEP_DATE, ID";

void DepositQuery(benchmark::State& state, bool month)
{
    QueryPage(state, month, kDepositQuery,
              [](Query& q, const QDate& from, const QDate& to) { OpenDepositQuery(q, {}, from, to); });
}
BENCHMARK_CAPTURE(DepositQuery, month, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DepositQuery, history, false)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 30-day deposit query right after one over the whole history: giving back the large result must not
// show in the short one's time. Between the two the event loop runs once, as it does between two clicks.
void DepositMonthAfterHistory(benchmark::State& state)
{
    const Ledger& ledger = TheLedger();
    OpenConnection db;
    Query query(db);
    ProgramGrid grid(query);
    RawEngine raw;
    ReferenceView view;
    const std::vector<std::string> days = Days(ledger.monthStart(), ledger.last);
    Compare(
        state,
        [&] {
            OpenDepositQuery(query, {}, ledger.monthStart(), ledger.last);
            grid.paint();
        },
        [&] {
            RawRows rows;
            raw.run(kDepositQuery, days, &rows);
            view.show(std::move(rows));
        },
        [&] {
            OpenDepositQuery(query, {}, Beginning(), ledger.last);
            grid.paint();
            QCoreApplication::processEvents();
        });
}
BENCHMARK(DepositMonthAfterHistory)->UseManualTime()->Unit(benchmark::kMillisecond);

void ConsumeQuery(benchmark::State& state, bool month)
{
    QueryPage(state, month,
              "select * from t_consume_total where 1=1 and CON_DATE>=? and CON_DATE<? "
              "order by CON_DATE, F_FLAG desc, ID",
              [](Query& q, const QDate& from, const QDate& to) { OpenConsumeQuery(q, {}, from, to); });
}
BENCHMARK_CAPTURE(ConsumeQuery, month, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConsumeQuery, history, false)->UseManualTime()->Unit(benchmark::kMillisecond);

const char kCombinedShares[] =
    "select '消费' as clsType, c.ID as id, c.PERSON_ID as pid, p.P_NAME as pname, c.AMOUNT as amount, "
    "c.CON_BALANCE as balance, c.CON_DATE as sdate, c.CON_REASON as reason, c.CON_MEMO as smemo, "
    "c.F_FLAG as fflag, c.VOUCHER_NO as voucherNo from t_consume c inner join t_person p on "
    "c.PERSON_ID=p.ID where 1=1 and c.CON_DATE>=? and c.CON_DATE<? "
    "and (c.F_FLAG is null or c.F_FLAG in ('', '0')) "
    "order by c.CON_DATE asc, c.PERSON_ID asc, c.F_FLAG desc";

void Combined(benchmark::State& state, CombinedFilters::Class cls, bool month)
{
    const char* sql =
        cls == CombinedFilters::Consumption
            ? kCombinedShares
            : "select '缴费' as clsType, ID as id, PERSION_ID as pid, PERSION_NAME as pname, AMOUNT as "
              "amount, "
              "DEP_BALANCE as balance, DEP_DATE as sdate, '' as reason, DEP_MEMO as smemo, '' as fflag, "
              "'' as voucherNo from t_deposit where 1=1 and DEP_DATE>=? and DEP_DATE<? order by DEP_DATE asc";
    QueryPage(state, month, sql, [cls](Query& q, const QDate& from, const QDate& to) {
        CombinedFilters filters;
        filters.cls = cls;
        filters.from = from;
        filters.to = to;
        OpenCombinedQuery(q, filters);
    });
}
BENCHMARK_CAPTURE(Combined, consumption_month, CombinedFilters::Consumption, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Combined, consumption_history, CombinedFilters::Consumption, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Combined, deposits_month, CombinedFilters::Deposits, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Combined, deposits_history, CombinedFilters::Deposits, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A copy of the ledger for a reference that writes: its commits on the program's own file would be another
// program's writes, after which the program's next booking reads the ledger's sums in full again.
QString LedgerCopy()
{
    static const QString path = [] {
        const QString copy = TheLedger().dir.filePath(QStringLiteral("copy.mdb"));
        QFile::copy(TheLedger().path, copy);
        return copy;
    }();
    return path;
}

// An expense of twenty participants with the payer's credit, then its reversal, each its own transaction.
void BookAndReverse(benchmark::State& state)
{
    const Ledger& ledger = TheLedger();
    OpenConnection db;
    // As the main window leaves the connection soon after the login: with the ledger's sums read ahead.
    for (LedgerSumsReader reader(db); reader.step();) {
    }
    QVector<ExpenseMember> participants;
    for (const MemberItem& m : ActiveMembers(db).mid(0, 20))
        participants.append({m.id, m.name});
    const QDateTime when(ledger.last, QTime(12, 0));
    const std::string whenText = DbDateTimeText(when).toStdString();
    QStringList ids;
    QStringList names;
    for (const ExpenseMember& m : participants) {
        ids.append(QString::number(m.id));
        names.append(m.name);
    }
    const std::pair<std::string, std::string> lists{ids.join(u',').toStdString(),
                                                    names.join(u',').toStdString()};
    qint64 reference = 0;
    RawEngine raw(OpenKeyed(LedgerCopy(), ledger.keying, false));
    Compare(
        state,
        [&] {
            ExpenseEntry entry{Money::fromRaw(2000000),
                               ConsumeShare(QStringLiteral("200"), 20),
                               when,
                               QStringLiteral("午餐"),
                               QStringLiteral("V1"),
                               {},
                               participants.first(),
                               true};
            Transaction booking(db);
            const qint64 consumeId = BookExpense(db, entry, participants);
            booking.commit();
            Transaction reversal(db);
            ReverseExpense(db, consumeId);
            reversal.commit();
        },
        [&] {
            // Group numbers of their own, below the program's, so each statement touches one group's rows.
            const qint64 group = reference -= 2;
            const qint64 mirror = group - 1;
            const std::vector<std::string> at{whenText};
            const qint64 payer = participants.first().id;
            raw.exec("begin immediate");
            raw.run("select key_value from t_key where key_name='CONSUME_ID'");
            raw.run("update t_key set key_value=key_value+0 where key_name='CONSUME_ID'");
            raw.run("insert into t_consume_total (CONSUME_ID, PERSON_LIST_ID, PERSON_LIST_NAME, AMOUNT, "
                    "CON_DATE, CON_REASON, CON_MEMO, VOUCHER_NO, PAYER, PAYER_NAME, PAY_DEP_FLAG) values "
                    "(?, ?, ?, 2000000, ?, '午餐', '', 'V1', ?, ?, '0')",
                    {lists.first, lists.second, whenText, std::to_string(payer), names.first().toStdString()},
                    nullptr, {group});
            for (const ExpenseMember& m : participants) {
                raw.run("select balance from t_person where id=?", {}, nullptr, {m.id});
                raw.run("insert into t_consume (CONSUME_ID, PERSON_ID, AMOUNT, CON_DATE, CON_REASON, "
                        "CON_MEMO, CON_BALANCE, VOUCHER_NO) values (?, ?, 100000, ?, '午餐', '', 0, 'V1')",
                        at, nullptr, {group, m.id});
                raw.run("update t_person set balance=balance+0 where id=?", {}, nullptr, {m.id});
            }
            raw.run("select balance from t_person where id=?", {}, nullptr, {payer});
            raw.run(
                "insert into t_deposit (PERSION_ID, PERSION_NAME, AMOUNT, DEP_DATE, DEP_MEMO, DEP_BALANCE) "
                "values (?, 'a', 2000000, ?, '支付转缴费', 0)",
                at, nullptr, {payer});
            raw.run("update t_person set balance=balance+0 where id=?", {}, nullptr, {payer});
            raw.exec("commit");
            raw.exec("begin immediate");
            raw.run("select * from t_consume_total where CONSUME_ID=?", {}, nullptr, {group});
            raw.run("select key_value from t_key where key_name='CONSUME_ID'");
            raw.run("update t_key set key_value=key_value+0 where key_name='CONSUME_ID'");
            raw.run("insert into t_consume_total (CONSUME_ID, PERSON_LIST_ID, PERSON_LIST_NAME, AMOUNT, "
                    "CON_DATE, CON_REASON, CON_MEMO, F_FLAG, F_CONSUME_ID, PAYER, PAYER_NAME) select ?, "
                    "PERSON_LIST_ID, PERSON_LIST_NAME, -AMOUNT, CON_DATE, CON_REASON, '冲正', '1', ?, PAYER, "
                    "PAYER_NAME from t_consume_total where CONSUME_ID=?",
                    {}, nullptr, {mirror, group, group});
            raw.run("update t_consume_total set F_FLAG='2' where CONSUME_ID=?", {}, nullptr, {group});
            raw.run("insert into t_consume (CONSUME_ID, PERSON_ID, AMOUNT, CON_DATE, CON_REASON, CON_MEMO, "
                    "CON_BALANCE, F_FLAG, F_CONSUME_ID) select ?, PERSON_ID, -AMOUNT, CON_DATE, CON_REASON, "
                    "'冲正', 0, '1', ? from t_consume where CONSUME_ID=? order by ID",
                    {}, nullptr, {mirror, group, group});
            raw.run("update t_consume set F_FLAG='2' where CONSUME_ID=?", {}, nullptr, {group});
            raw.run("select PERSON_ID, AMOUNT from t_consume where CONSUME_ID=? order by ID", {}, nullptr,
                    {group});
            for (const ExpenseMember& m : participants)
                raw.run("update t_person set balance=balance+0 where id=?", {}, nullptr, {m.id});
            raw.run("update t_person set balance=balance+0 where id=?", {}, nullptr, {payer});
            raw.run(
                "insert into t_deposit (PERSION_ID, PERSION_NAME, AMOUNT, DEP_DATE, DEP_MEMO, DEP_BALANCE) "
                "values (?, 'a', -2000000, ?, '取消支付转缴费', 0)",
                at, nullptr, {payer});
            raw.exec("commit");
        });
}
BENCHMARK(BookAndReverse)->UseManualTime()->Unit(benchmark::kMillisecond);

// The pick lists of the entry pages: the active members and the reasons.
void PickLists(benchmark::State& state)
{
    OpenConnection db;
    RawEngine raw;
    Compare(
        state,
        [&] {
            benchmark::DoNotOptimize(ActiveMembers(db));
            benchmark::DoNotOptimize(LoadReasons(db));
        },
        [&] {
            raw.run("select * from t_person where close_date is null");
            raw.run("select * from t_zidian where cls_code='XFSY'");
        });
}
BENCHMARK(PickLists)->UseManualTime()->Unit(benchmark::kMillisecond);

// Collects every statement the connection runs, with its bound values written in, as the engine saw it.
int CollectStatement(unsigned, void* statements, void* statement, void*)
{
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql)
        static_cast<std::vector<std::string>*>(statements)->emplace_back(sql);
    sqlite3_free(sql);
    return 0;
}

// Compares the program against the raw engine running exactly the statements the program ran on the
// connection, captured from the engine during one run before timing.
template <typename Program>
void CompareWithItsStatements(benchmark::State& state, Connection& db, Program program)
{
    std::vector<std::string> statements;
    sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, CollectStatement, &statements);
    program();
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
    RawEngine raw;
    Compare(state, program, [&] {
        for (const std::string& sql : statements)
            raw.run(sql.c_str());
    });
    state.counters["statements"] = static_cast<double>(statements.size());
}

// The statistics window's three figures over its default period (the pot, spending per reason, one
// member).
void Statistics(benchmark::State& state)
{
    OpenConnection db;
    const StatsPeriod period = StatsPeriod::lastYearTo(TheLedger().last);
    CompareWithItsStatements(state, db, [&] {
        benchmark::DoNotOptimize(PotByMonth(db, period));
        benchmark::DoNotOptimize(SpendingPerReason(db, period));
        benchmark::DoNotOptimize(MemberByMonth(db, TheLedger().member, period));
    });
}
BENCHMARK(Statistics)->UseManualTime()->Unit(benchmark::kMillisecond);

// Runs a program built beside this one on the ledger and waits for it to end.
QByteArray RunBeside(const char* name, benchmark::State& state)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("POTKIT_BENCH_LEDGER"), TheLedger().path);
    environment.insert(QStringLiteral("POTKIT_BENCH_ADMIN_PASSWORD"), TheLedger().adminPassword);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name), {});
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        state.SkipWithError((QByteArray(name) + " failed: " + child.readAllStandardError()).constData());
    return child.readAllStandardOutput();
}

// Seconds from starting a program beside this one to the first paint of its window, and the seconds of
// its login within them, as it reports them.
struct StartTimes {
    double firstPaint = 0;
    double login = 0;
};
StartTimes TimeToFirstPaint(const char* name, benchmark::State& state)
{
    const auto start = Clocked::now();
    const QList<QByteArray> lines = RunBeside(name, state).trimmed().split('\n');
    StartTimes times;
    for (const QByteArray& line : lines)
        if (line.startsWith("login "))
            times.login = static_cast<double>(line.mid(6).toLongLong()) / 1e9;
    times.firstPaint =
        static_cast<double>(
            lines.last().toLongLong() -
            std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count()) /
        1e9;
    return times;
}

// From starting the program to its main window's first paint, the login included: each start a process
// of its own, against the engine's start-up work and a bare window in a process of its own. The login
// (deriving the key from the typed password: about a second, so that every guess costs as much) is also
// reported on its own: "login_ms" the program's, "ref_login_ms" the engine's open and key derivation, and
// "paint_ratio" the first paint's ratio with each side's login left out.
void StartUp(benchmark::State& state)
{
    StartTimes program;
    StartTimes reference;
    for (auto _ : state) {
        const StartTimes ref = TimeToFirstPaint("bench_start_reference", state);
        const StartTimes prog = TimeToFirstPaint("bench_start_program", state);
        reference.firstPaint += ref.firstPaint;
        reference.login += ref.login;
        program.firstPaint += prog.firstPaint;
        program.login += prog.login;
        state.SetIterationTime(prog.firstPaint);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ref_ms"] = reference.firstPaint * 1000 / runs;
    state.counters["ratio"] = program.firstPaint / reference.firstPaint;
    state.counters["login_ms"] = program.login * 1000 / runs;
    state.counters["ref_login_ms"] = reference.login * 1000 / runs;
    state.counters["paint_ratio"] =
        (program.firstPaint - program.login) / (reference.firstPaint - reference.login);
}
BENCHMARK(StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The size of rows written as CSV: every cell's text, quoted where it holds a comma, a quote or a line
// break, cells parted by commas and lines ended by CR LF.
qint64 CsvBytes(const char* sql, const std::vector<std::string>& params)
{
    RawRows rows;
    RawEngine().run(sql, params, &rows);
    qint64 bytes = 0;
    auto cell = [&](const std::string& text) {
        if (text.find_first_of(",\"\r\n") == std::string::npos)
            return static_cast<qint64>(text.size());
        qint64 quoted = 2;
        for (char c : text)
            quoted += c == '"' ? 2 : 1;
        return quoted;
    };
    for (std::size_t i = 0; i < rows.cells.size(); ++i)
        bytes += cell(rows.cells[i]) + ((i + 1) % rows.columns == 0 ? 2 : 1);
    return bytes;
}

// The peak resident memory of a process showing every share of the whole history through the combined
// query, against the same rows written as CSV ("ratio"); "added_ratio" leaves out what the process held
// before the query.
void CombinedMemory(benchmark::State& state)
{
    QList<QByteArray> figures;
    for (auto _ : state)
        figures = RunBeside("bench_combined_memory", state).trimmed().split(' ');
    if (figures.size() != 3)
        return;
    const double before = figures[0].toDouble() * 1024;
    const double peak = figures[1].toDouble() * 1024;
    const double csv = static_cast<double>(CsvBytes(kCombinedShares, Days(Beginning(), QDate(2999, 12, 31))));
    state.counters["rows"] = figures[2].toDouble();
    state.counters["peak_mb"] = peak / 1e6;
    state.counters["before_mb"] = before / 1e6;
    state.counters["csv_mb"] = csv / 1e6;
    state.counters["ratio"] = peak / csv;
    state.counters["added_ratio"] = (peak - before) / csv;
}
BENCHMARK(CombinedMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The statistics window as the keeper opens it: made, shown and painted on its first chart, then each
// other chart shown and painted.
void StatsWindow(benchmark::State& state)
{
    OpenConnection db;
    CompareWithItsStatements(state, db, [&] {
        StatisticsWindow window(db);
        window.show();
        window.refreshCurrentTab();
        benchmark::DoNotOptimize(window.grab());
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabStats"));
        for (int tab = 1; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            benchmark::DoNotOptimize(window.grab());
        }
    });
}
BENCHMARK(StatsWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

// The cells of the full export held in memory as the writer takes them, in the order written: a number,
// a text (an index into the texts, each kept once) or nothing for a missing value.
struct ExportCells {
    struct Cell {
        double number = 0;
        qint32 text = kNumber;
    };
    static constexpr qint32 kNumber = -1;
    static constexpr qint32 kMissing = -2;
    std::vector<std::vector<Cell>> tables; // per table, row by row
    std::vector<QString> texts;
};

// Reads the exported tables once through the raw engine, each value typed as the export types it.
ExportCells ReadExportCells(sqlite3* db)
{
    ExportCells cells;
    QHash<QString, qint32> known;
    const auto text = [&](const QString& value) {
        const auto found = known.constFind(value);
        if (found != known.cend())
            return *found;
        const auto index = static_cast<qint32>(cells.texts.size());
        known.insert(value, index);
        cells.texts.push_back(value);
        return index;
    };
    for (const FullExportTable& table : FullExportTables()) {
        std::vector<ExportCells::Cell>& out = cells.tables.emplace_back();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, table.sql().toUtf8().constData(), -1, &s, nullptr);
        std::vector<int> fields;
        for (const FullExportColumn& c : table.columns)
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                if (QString::fromUtf8(sqlite3_column_name(s, i))
                        .compare(QString::fromUtf16(c.field), Qt::CaseInsensitive) == 0)
                    fields.push_back(i);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (std::size_t c = 0; c < fields.size(); ++c) {
                const int f = fields[c];
                const int type = sqlite3_column_type(s, f);
                const QString value =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, f)));
                ExportCells::Cell cell;
                if (type == SQLITE_NULL)
                    cell.text = ExportCells::kMissing;
                else if (table.columns[c].kind == FullExportColumn::Kind::Money)
                    cell.number = static_cast<double>(sqlite3_column_int64(s, f)) / 10000;
                else if (table.columns[c].kind == FullExportColumn::Kind::Integer && type == SQLITE_INTEGER)
                    cell.number = static_cast<double>(sqlite3_column_int64(s, f));
                else if (table.columns[c].kind == FullExportColumn::Kind::DateTime)
                    cell.text = text(StoredDateTimeText(ParseStoredDateTime(value)));
                else
                    cell.text = text(value);
                out.push_back(cell);
            }
        }
        sqlite3_finalize(s);
    }
    return cells;
}

// The writer writing the cells from memory, laid out as the full export lays them out.
void WriteExportCells(const ExportCells& cells, const QString& path)
{
    XlsWorkbook book;
    for (std::size_t t = 0; t < cells.tables.size(); ++t) {
        const FullExportTable& table = FullExportTables()[t];
        const int columns = static_cast<int>(table.columns.size());
        int part = 1;
        XlsSheet* sheet = nullptr;
        int row = XlsSheet::kMaxRows + 1;
        const std::vector<ExportCells::Cell>& values = cells.tables[t];
        for (std::size_t i = 0; i < values.size() || !sheet; i += static_cast<std::size_t>(columns)) {
            if (row > XlsSheet::kMaxRows) {
                QString name = QString::fromUtf16(table.sheet);
                if (sheet)
                    name += QStringLiteral("(%1)").arg(++part);
                sheet = &book.addSheet(name);
                for (int c = 0; c < columns; ++c)
                    sheet->setText(2, c + 2, QString::fromUtf16(table.columns[c].header));
                row = 3;
            }
            for (int c = 0; c < columns && i < values.size(); ++c) {
                const ExportCells::Cell& cell = values[i + static_cast<std::size_t>(c)];
                if (cell.text == ExportCells::kNumber)
                    sheet->setNumber(row, c + 2, cell.number);
                else if (cell.text != ExportCells::kMissing)
                    sheet->setText(row, c + 2, cells.texts[static_cast<std::size_t>(cell.text)]);
            }
            ++row;
        }
    }
    book.save(path);
}

// The full export of the whole ledger against, in the same iteration, the raw engine stepping the same
// four statements and reading every column, plus the writer writing the same cells from memory (read
// before timing). Also reported: the file's size, its sheets, and how far the resident memory of the
// process peaked above where it was while the program's export ran ("peak_per_file" over the file).
void FullExport(benchmark::State& state)
{
    const Ledger& ledger = TheLedger();
    OpenConnection db;
    RawEngine raw;
    sqlite3* cellsDb = OpenKeyed(ledger.path, ledger.keying, false);
    const ExportCells cells = ReadExportCells(cellsDb);
    sqlite3_close_v2(cellsDb);
    QTemporaryDir dir;
    const QString programFile = dir.filePath(QStringLiteral("program.xls"));
    const QString referenceFile = dir.filePath(QStringLiteral("reference.xls"));
    double programSeconds = 0;
    double referenceSeconds = 0;
    double peakMb = 0;
    for (auto _ : state) {
        QFile::remove(programFile);
        QFile::remove(referenceFile);
        const auto t0 = Clocked::now();
        for (const FullExportTable& table : FullExportTables())
            raw.run(table.sql().toUtf8().constData());
        WriteExportCells(cells, referenceFile);
        const auto t1 = Clocked::now();
        malloc_trim(0);
        const qint64 before = StatusKb("VmRSS:");
        ResetPeakMemory();
        const auto t2 = Clocked::now();
        ExportAllData(db, programFile);
        const auto t3 = Clocked::now();
        peakMb = std::max(peakMb, static_cast<double>(StatusKb("VmHWM:") - before) / 1024);
        const double programTime = std::chrono::duration<double>(t3 - t2).count();
        referenceSeconds += std::chrono::duration<double>(t1 - t0).count();
        programSeconds += programTime;
        state.SetIterationTime(programTime);
    }
    const double fileMb = static_cast<double>(QFileInfo(programFile).size()) / (1024 * 1024);
    // A sheet holds its header row and the records of rows 3 to the last.
    int sheets = 0;
    for (const FullExportTable& table : FullExportTables()) {
        Query q(db);
        q.open(QStringLiteral("select count(*) from ") + QString::fromUtf16(table.name), {});
        const qint64 rows = q.intAt(0, 0);
        sheets +=
            static_cast<int>(std::max<qint64>(1, (rows + XlsSheet::kMaxRows - 3) / (XlsSheet::kMaxRows - 2)));
    }
    state.counters["ref_ms"] = referenceSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = programSeconds / referenceSeconds;
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = peakMb;
    state.counters["peak_per_file"] = peakMb / fileMb;
    state.counters["sheets"] = sheets;
    state.counters["same_size"] = QFileInfo(programFile).size() == QFileInfo(referenceFile).size();
}
BENCHMARK(FullExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TheLedger();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
