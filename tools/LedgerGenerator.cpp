#include "LedgerGenerator.h"

#include "admin/Reasons.h"
#include "common/Clock.h"
#include "common/Money.h"
#include "members/Members.h"
#include "store/Connection.h"
#include "store/DbError.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Settings.h"
#include "transactions/Consume.h"
#include "transactions/Deposit.h"
#include "transactions/Reversal.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace {

const QStringList kReasons{QStringLiteral("午餐"),   QStringLiteral("晚餐"),     QStringLiteral("下午茶"),
                           QStringLiteral("水果"),   QStringLiteral("团建"),     QStringLiteral("生日会"),
                           QStringLiteral("打车"),   QStringLiteral("办公用品"), QStringLiteral("快递"),
                           QStringLiteral("电影票"), QStringLiteral("球场"),     QStringLiteral("礼物")};

// A generator whose results depend on the seed alone, not on the standard library's distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_engine(seed) {}
    // A whole number from low to high, both included.
    qint64 between(qint64 low, qint64 high)
    {
        return low + static_cast<qint64>(m_engine() % static_cast<std::uint64_t>(high - low + 1));
    }
    bool chance(double p) { return static_cast<double>(m_engine() >> 11) * 0x1.0p-53 < p; }
    template <typename T> void shuffle(QVector<T>& items)
    {
        for (qsizetype i = items.size() - 1; i > 0; --i)
            std::swap(items[i], items[between(0, i)]);
    }

private:
    std::mt19937_64 m_engine;
};

enum class Event { Expense, Deposit, Suspend, Delete };

// An expense's total in cents, evenly from 10 to 2,000 yuan.
constexpr qint64 kLeastExpenseCents = 1000;
constexpr qint64 kMostExpenseCents = 200000;
// The part of the expenses with a payer, and the part of those credited to the payer's deposits.
constexpr double kPaidShare = 0.6;
constexpr double kCreditedShare = 0.5;

class Generator {
public:
    Generator(Connection& connection, const LedgerSizes& sizes, const LedgerProgress& progress)
        : m_connection(connection), m_sizes(sizes), m_progress(progress), m_random(sizes.seed),
          m_end(Clock::now()), m_start(m_end.addYears(-sizes.years)), m_query(connection)
    {
    }

    void run()
    {
        m_total = m_sizes.expenses + m_sizes.deposits;
        // The deposits bring in about what the expenses take out beyond the payers' credits, so the pot
        // stays near even over the years, as a kept pot does, instead of sinking ever deeper into arrears.
        if (m_sizes.deposits > 0) {
            const double meanExpenseYuan = (kLeastExpenseCents + kMostExpenseCents) / 200.0;
            const double uncredited = (1 - m_sizes.reversedShare) * (1 - kPaidShare * kCreditedShare);
            m_depositTens =
                std::llround(meanExpenseYuan * uncredited * m_sizes.expenses / m_sizes.deposits / 10);
        }
        m_connection.beginTrans();
        addMembersAndReasons();
        QVector<Event> events = shuffledEvents();
        const QVector<qint64> times = sortedTimes(events.size());
        for (qsizetype i = 0; i < events.size(); ++i) {
            const QDateTime when = m_start.addSecs(times[i]);
            reverseDueBy(when);
            switch (events[i]) {
            case Event::Expense:
                bookExpense(when);
                break;
            case Event::Deposit:
                bookDeposit(when);
                break;
            case Event::Suspend:
                SuspendMember(m_connection, leave(), when.date());
                break;
            case Event::Delete:
                DeleteMember(m_connection, leave());
                break;
            }
        }
        reverseDueBy(m_end);
        m_connection.commitTrans();
        if (m_progress)
            m_progress(m_done, m_total);
    }

private:
    void addMembersAndReasons()
    {
        for (const QString& reason : kReasons)
            AddReason(m_connection, reason);
        for (int m = 1; m <= m_sizes.members; ++m)
            AddMember(m_connection, QStringLiteral("成员%1").arg(m, 3, 10, QLatin1Char('0')),
                      QStringLiteral("member%1@example.org").arg(m), m_start.date());
        m_query.open(QStringLiteral("select ID, P_NAME from t_person order by ID"), {});
        for (int row = 0; row < m_query.recordCount(); ++row)
            m_active.append({m_query.intAt(row, 0), m_query.textAt(row, 1)});
        // The members who leave, in the order they leave: suspensions and deletions take turns from a
        // shuffled copy, so the leaving ones are spread over the whole list.
        m_leaving = m_active;
        m_random.shuffle(m_leaving);
        m_leaving.resize(std::min<qsizetype>(m_leaving.size(), m_sizes.suspended + m_sizes.deleted));
    }

    QVector<Event> shuffledEvents()
    {
        QVector<Event> events;
        events.reserve(m_total + m_leaving.size());
        events.insert(events.end(), m_sizes.expenses, Event::Expense);
        events.insert(events.end(), m_sizes.deposits, Event::Deposit);
        const int suspended = std::min<int>(m_sizes.suspended, m_leaving.size());
        events.insert(events.end(), suspended, Event::Suspend);
        events.insert(events.end(), m_leaving.size() - suspended, Event::Delete);
        m_random.shuffle(events);
        return events;
    }

    // Seconds after the start, one per event, in order.
    QVector<qint64> sortedTimes(qsizetype count)
    {
        const qint64 span = m_start.secsTo(m_end);
        QVector<qint64> times(count);
        for (qint64& t : times)
            t = m_random.between(0, span - 1);
        std::sort(times.begin(), times.end());
        return times;
    }

    // The next member to leave takes part in nothing from now on.
    qint64 leave()
    {
        const qint64 id = m_leaving.takeFirst().id;
        m_active.removeIf([id](const ExpenseMember& member) { return member.id == id; });
        return id;
    }

    // Distinct active members in random order.
    QVector<ExpenseMember> pickMembers(int count)
    {
        QVector<ExpenseMember> pool = m_active;
        count = std::min<int>(count, pool.size());
        for (int i = 0; i < count; ++i)
            std::swap(pool[i], pool[m_random.between(i, pool.size() - 1)]);
        pool.resize(count);
        return pool;
    }

    void bookExpense(const QDateTime& when)
    {
        const QVector<ExpenseMember> participants =
            pickMembers(static_cast<int>(m_random.between(m_sizes.minParticipants, m_sizes.maxParticipants)));
        if (participants.isEmpty())
            return;
        const Money total = Money::fromRaw(m_random.between(kLeastExpenseCents, kMostExpenseCents) * 100);
        ExpenseEntry entry;
        entry.total = total;
        entry.share = ConsumeShare(total.toString(), participants.size());
        entry.when = when;
        entry.reason = kReasons[m_random.between(0, kReasons.size() - 1)];
        entry.voucher = m_random.chance(0.3) ? QStringLiteral("V%1").arg(m_done + 1) : QString();
        entry.memo =
            m_random.chance(0.2) ? QStringLiteral("备注 %1").arg(m_random.between(1, 999)) : QString();
        if (m_random.chance(kPaidShare)) {
            entry.payer = participants[m_random.between(0, participants.size() - 1)];
            entry.payToDeposit = m_random.chance(kCreditedShare);
        }
        const qint64 consumeId = BookExpense(m_connection, entry, participants);
        if (m_random.chance(m_sizes.reversedShare)) {
            const QDateTime due = std::min(when.addSecs(m_random.between(60, 7 * 86400)), m_end);
            m_pendingReversals.emplace(m_start.secsTo(due), consumeId);
        }
        ++m_done;
        booked();
    }

    void bookDeposit(const QDateTime& when)
    {
        const QVector<DepositMember> member = pickMembers(1);
        if (member.isEmpty())
            return;
        // Whole tens of yuan, from half to one and a half times the mean.
        const qint64 tens = std::max<qint64>(1, m_depositTens);
        const Money amount =
            Money::fromRaw(m_random.between((tens + 1) / 2, tens * 3 / 2) * 10 * Money::kScale);
        const QString memo = m_random.chance(0.25) ? QStringLiteral("现金") : QString();
        BookDeposit(m_connection, {amount, when, memo}, member);
        ++m_done;
        booked();
    }

    // A reversal gives back a payer's credit dated "now": the clock is set to the reversal's own time, so
    // that row, too, comes in date order.
    void reverseDueBy(const QDateTime& when)
    {
        const qint64 limit = m_start.secsTo(when);
        while (!m_pendingReversals.empty() && m_pendingReversals.begin()->first <= limit) {
            const auto [at, consumeId] = *m_pendingReversals.begin();
            m_pendingReversals.erase(m_pendingReversals.begin());
            Clock::setFixed(m_start.addSecs(at));
            ReverseExpense(m_connection, consumeId);
            Clock::setFixed({});
            booked();
        }
    }

    // Reversals count towards the commits but not towards the progress, whose total is known up front.
    void booked()
    {
        if (++m_sinceCommit < m_sizes.commitEvery)
            return;
        m_sinceCommit = 0;
        m_connection.commitTrans();
        if (m_progress)
            m_progress(m_done, m_total);
        m_connection.beginTrans();
    }

    Connection& m_connection;
    const LedgerSizes& m_sizes;
    const LedgerProgress& m_progress;
    Random m_random;
    const QDateTime m_end;
    const QDateTime m_start;
    Query m_query;
    QVector<ExpenseMember> m_active;
    QVector<ExpenseMember> m_leaving;
    std::multimap<qint64, qint64> m_pendingReversals; // seconds after the start -> group number
    qint64 m_total = 0;
    qint64 m_done = 0;
    qint64 m_depositTens = 0; // the mean deposit in tens of yuan
    int m_sinceCommit = 0;
};

// A run stopped part way (a kill) leaves its file and perhaps its journal, which the engine would play back
// into the next new file of that name.
void RemovePartial(const QString& partial)
{
    QFile::remove(partial);
    QFile::remove(partial + QStringLiteral("-journal"));
}

// The finished file opens under its password and the engine finds every page sound.
void VerifyLedger(const QString& fileName, const Keying& keying)
{
    Connection connection(fileName, {keying});
    Query check(connection);
    check.open(QStringLiteral("pragma quick_check"), {});
    const QString verdict = check.textAt(0, 0);
    if (verdict != u"ok")
        throw DbError(QStringLiteral("The generated ledger failed its check: %1").arg(verdict));
}

} // namespace

void GenerateLedger(const QString& fileName, const QString& adminPassword, const LedgerSizes& sizes,
                    const LedgerProgress& progress)
{
    const Keying keying = NewFileKeying(adminPassword);
    if (QFileInfo::exists(fileName))
        throw DbError(QStringLiteral("%1 already exists; it is left as it is.").arg(fileName));
    // The ledger is filled under a name of its own beside the target and renamed into place only when it is
    // complete and checked, so a run that fails leaves no half-filled file under the target's name.
    const QString partial = fileName + QStringLiteral(".generating");
    RemovePartial(partial);
    try {
        CreateDatabase(partial, adminPassword);
        {
            Connection connection(partial, {keying});
            Generator(connection, sizes, progress).run();
        }
        VerifyLedger(partial, keying);
        if (!QFile::rename(partial, fileName))
            throw DbError(QStringLiteral("%1 could not be put in place.").arg(fileName));
    } catch (...) {
        RemovePartial(partial);
        throw;
    }
}
