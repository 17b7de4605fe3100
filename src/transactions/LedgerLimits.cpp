#include "LedgerLimits.h"

#include "common/Money.h"
#include "store/Connection.h"
#include "store/Query.h"

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kNoId = std::numeric_limits<qint64>::min();
// Ids read by one step ahead of the first booking: some milliseconds of reading.
constexpr qint64 kSliceIds = 50000;

// Magnitudes only grow; one past the 64-bit range is as far outside the limit as any.
std::int64_t Add(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::int64_t>::max() : sum;
}

std::int64_t Magnitude(Money negativeSum)
{
    const std::int64_t raw = negativeSum.raw();
    return raw == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -raw;
}

const QString kBalances = QStringLiteral("成员余额的合计");
const QString kLedger = QStringLiteral("缴费与消费的累计");

[[noreturn]] void Refuse(const QString& total)
{
    throw MoneyRangeError(QStringLiteral("记账后%1将超出金额范围, 本次记账没有保存 (").arg(total) +
                          MoneyLimitText() + u')');
}

void Check(std::int64_t magnitude, const QString& total)
{
    if (magnitude >= Money::kLimitRaw)
        Refuse(total);
}

// The engine's data version and the first and last ids of both ledger tables, with no sums yet.
LedgerSums Frame(Query& query)
{
    LedgerSums frame;
    query.open(QStringLiteral("pragma data_version"), {});
    frame.dataVersion = query.intAt(0, 0);
    query.open(QStringLiteral("select (select min(ID) from t_deposit), (select max(ID) from t_deposit), "
                              "(select min(ID) from t_consume), (select max(ID) from t_consume)"),
               {});
    frame.firstDeposit = query.intAt(0, 0);
    frame.lastDeposit = query.intAt(0, 1);
    frame.firstShare = query.intAt(0, 2);
    frame.lastShare = query.intAt(0, 3);
    return frame;
}

// Sums kept before hold while nobody else wrote the file and every row they cover is still there (ids
// are never given out twice, and the program only ever removes all rows at once).
bool Holds(const std::optional<LedgerSums>& kept, const LedgerSums& frame)
{
    return kept && kept->dataVersion == frame.dataVersion && kept->firstDeposit == frame.firstDeposit &&
           kept->firstShare == frame.firstShare && kept->lastDeposit <= frame.lastDeposit &&
           kept->lastShare <= frame.lastShare;
}

// Adds the amounts of the deposits with ids in (depositsAfter, depositsTo] and of the shares with ids in
// (sharesAfter, sharesTo]. An engine sum past its own range is a total past the limit.
void AddRows(Query& query, LedgerSums& sums, qint64 depositsAfter, qint64 depositsTo, qint64 sharesAfter,
             qint64 sharesTo)
{
    try {
        query.open(
            QStringLiteral("select 'D', sum(case when AMOUNT>0 then AMOUNT end), "
                           "sum(case when AMOUNT<0 then AMOUNT end) from t_deposit where ID>? and ID<=? "
                           "union all "
                           "select 'S', sum(case when AMOUNT>0 then AMOUNT end), "
                           "sum(case when AMOUNT<0 then AMOUNT end) from t_consume where ID>? and ID<=?"),
            {depositsAfter, depositsTo, sharesAfter, sharesTo});
    } catch (const MoneyRangeError&) {
        Refuse(kLedger);
    }
    for (int row = 0; row < query.recordCount(); ++row) {
        const bool deposits = query.textAt(row, 0) == u"D";
        std::int64_t& in = deposits ? sums.depositsIn : sums.sharesIn;
        std::int64_t& out = deposits ? sums.depositsOut : sums.sharesOut;
        in = Add(in, query.moneyAt(row, 1).raw());
        out = Add(out, Magnitude(query.moneyAt(row, 2)));
    }
}

} // namespace

void CheckLedgerLimits(Connection& connection)
{
    RequireTransaction(connection);
    Query query(connection);
    try {
        query.open(QStringLiteral("select sum(case when BALANCE>0 then BALANCE end), "
                                  "sum(case when BALANCE<0 then BALANCE end) from t_person"),
                   {});
    } catch (const MoneyRangeError&) {
        Refuse(kBalances);
    }
    Check(query.moneyAt(0, 0).raw(), kBalances);
    Check(Magnitude(query.moneyAt(0, 1)), kBalances);

    LedgerSums sums = Frame(query);
    const std::optional<LedgerSums>& kept = connection.keptSums();
    if (Holds(kept, sums)) {
        sums.depositsIn = kept->depositsIn;
        sums.depositsOut = kept->depositsOut;
        sums.sharesIn = kept->sharesIn;
        sums.sharesOut = kept->sharesOut;
        AddRows(query, sums, kept->lastDeposit, sums.lastDeposit, kept->lastShare, sums.lastShare);
    } else {
        AddRows(query, sums, kNoId, sums.lastDeposit, kNoId, sums.lastShare);
    }
    // Money comes into the balances by deposits and by reversed shares, and goes out by shares and by
    // negative deposits.
    Check(Add(sums.depositsIn, sums.sharesOut), kLedger);
    Check(Add(sums.depositsOut, sums.sharesIn), kLedger);
    connection.keepSums(sums);
}

bool LedgerSumsReader::step()
{
    if (m_connection.keptSums())
        return false;
    // A transaction of the program's own is open: its rows are not for good yet.
    if (m_connection.inTransaction())
        return true;
    Query query(m_connection);
    // Between the steps another program may have written, or all rows may have been removed: then the
    // reading starts over.
    if (m_sums && !Holds(m_sums, Frame(query)))
        m_sums.reset();
    if (!m_sums) {
        m_sums = Frame(query);
        m_depositsRead = std::max(m_sums->firstDeposit, kNoId + 1) - 1;
        m_sharesRead = std::max(m_sums->firstShare, kNoId + 1) - 1;
    }
    auto next = [](qint64 read, qint64 last) {
        qint64 left = 0;
        return __builtin_sub_overflow(last, read, &left) || left > kSliceIds ? read + kSliceIds : last;
    };
    const qint64 depositsTo = next(m_depositsRead, m_sums->lastDeposit);
    const qint64 sharesTo = next(m_sharesRead, m_sums->lastShare);
    AddRows(query, *m_sums, m_depositsRead, depositsTo, m_sharesRead, sharesTo);
    m_depositsRead = depositsTo;
    m_sharesRead = sharesTo;
    if (m_depositsRead < m_sums->lastDeposit || m_sharesRead < m_sums->lastShare)
        return true;
    m_connection.keepSums(*m_sums);
    return false;
}
