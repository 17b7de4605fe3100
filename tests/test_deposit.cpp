/*
 * Covers deposits for one or several members, the limits on the ledger's totals and the deposit
 * query. BookDeposit adds a row to t_deposit and raises t_person.BALANCE for each member, inside a
 * transaction the caller must have opened. It also refuses a booking after which a total would
 * reach Money::kLimitRaw. The sums for that check can be kept on the Connection and read ahead by
 * LedgerSumsReader, so several tests change the table behind them and expect the next booking to
 * notice.
 */
#include "Fixture.h"

#include "store/Connection.h"
#include "store/DbError.h"
#include "store/Query.h"
#include "transactions/Deposit.h"
#include "transactions/LedgerLimits.h"

#include <limits>
#include <stdexcept>

namespace {

class DepositTest : public DbTest {
protected:
    // One entry as the deposit page books it: its own transaction, committed when every member is booked.
    void book(const DepositEntry& entry, const QVector<DepositMember>& members)
    {
        // When BookDeposit throws, commit() is not reached and the destructor rolls back the
        // members already booked.
        Transaction transaction(db());
        BookDeposit(db(), entry, members);
        transaction.commit();
    }
    const QDateTime when{QDate(2026, 3, 4), QTime(9, 8, 7)};
};

// The amount is given to each member in full, not divided. DEP_BALANCE records the balance after
// the row: 10.25 + 50.5 = 60.75, stored as 607500.
TEST_F(DepositTest, BooksEachMemberWithTheBalanceRightAfterIt)
{
    const qint64 a = addMember(QStringLiteral("张三"), Yuan("10.25"));
    const qint64 b = addMember(QStringLiteral("李四"), std::nullopt);
    const qint64 c = addMember(QStringLiteral("王五"), Yuan("-20"));
    book({Yuan("50.5"), when, QStringLiteral("第一行\n第二行")},
         {{a, QStringLiteral("张三")}, {b, QStringLiteral("李四")}, {c, QStringLiteral("王五")}});

    // Money columns hold ten-thousandths: 50.5 is 505000.
    EXPECT_EQ(tableRows("t_deposit", "PERSION_ID PERSION_NAME AMOUNT DEP_DATE DEP_MEMO DEP_BALANCE"),
              S(QStringLiteral("%1 张三 505000 2026-03-04 09:08:07 第一行\n第二行 607500 | "
                               "%2 李四 505000 2026-03-04 09:08:07 第一行\n第二行 505000 | "
                               "%3 王五 505000 2026-03-04 09:08:07 第一行\n第二行 305000")
                    .arg(a)
                    .arg(b)
                    .arg(c)));
    EXPECT_EQ(balanceOf(a), Yuan("60.75"));
    EXPECT_EQ(balanceOf(b), Yuan("50.5")) << "a missing balance counts as 0";
    EXPECT_EQ(balanceOf(c), Yuan("30.5"));
    EXPECT_FALSE(db().inTransaction());
}

// The correction is dated January, before the deposit of June, yet its row shows 100 - 30 = 70.
// The balance comes from t_person and not from adding up the rows until that day. A negative
// amount is an ordinary booking.
TEST_F(DepositTest, BalanceIsTheStoredOneWhateverTheChosenDay)
{
    const qint64 a = addMember(QStringLiteral("张三"), Yuan("100"));
    addDeposit(a, QStringLiteral("张三"), Yuan("100"), QStringLiteral("2026-06-01 10:00:00"), {},
               Yuan("100"));
    book({Yuan("-30"), QDateTime(QDate(2026, 1, 5), QTime(14, 5, 9)), QStringLiteral("更正")},
         {{a, QStringLiteral("张三")}});
    EXPECT_EQ(
        S(scalar(QStringLiteral("select DEP_BALANCE || ' ' || DEP_DATE from t_deposit order by ID desc"))),
        "700000 2026-01-05 14:05:09");
    EXPECT_EQ(balanceOf(a), Yuan("70"));
}

TEST_F(DepositTest, AFailureOnALaterMemberLeavesNothingStored)
{
    const qint64 a = addMember(QStringLiteral("张三"), Yuan("10"));
    const qint64 b = addMember(QStringLiteral("李四"), Yuan("20"));
    // A name the deposit table cannot take, so the first member is booked before the second one fails.
    const QString tooLong(61, u'名');
    try {
        book({Yuan("5"), when, {}}, {{a, QStringLiteral("张三")}, {b, tooLong}});
        FAIL() << "an over-long name was stored";
    } catch (const DbError& e) {
        EXPECT_EQ(S(e.message()), "CHECK constraint failed: PERSION_NAME is at most 60 characters");
    }
    // The first member's row and balance had already been written when the second failed, so both
    // must be gone again.
    EXPECT_EQ(rowCount("t_deposit"), 0);
    EXPECT_EQ(balanceOf(a), Yuan("10"));
    EXPECT_EQ(balanceOf(b), Yuan("20"));
    EXPECT_FALSE(db().inTransaction());

    book({Yuan("5"), when, {}}, {{a, QStringLiteral("张三")}});
    EXPECT_EQ(balanceOf(a), Yuan("15")) << "the connection takes the next entry";
}

TEST_F(DepositTest, BookingsRunInTheCallersTransactionAndComposeInOne)
{
    const qint64 a = addMember(QStringLiteral("张三"), Yuan("10"));
    EXPECT_THROW(BookDeposit(db(), {Yuan("5"), when, {}}, {{a, QStringLiteral("张三")}}), DbError)
        << "a booking outside a transaction could be left half done";
    {
        // Left without commit() on purpose. Inside the scope both bookings are visible, 10 + 5 + 7
        // = 22, and at its end they are undone together, which shows that BookDeposit does not
        // commit by itself.
        Transaction transaction(db());
        BookDeposit(db(), {Yuan("5"), when, {}}, {{a, QStringLiteral("张三")}});
        BookDeposit(db(), {Yuan("7"), when, {}}, {{a, QStringLiteral("张三")}});
        EXPECT_EQ(balanceOf(a), Yuan("22"));
    }
    EXPECT_EQ(balanceOf(a), Yuan("10")) << "the caller's rollback undoes both bookings";
    EXPECT_EQ(rowCount("t_deposit"), 0);
}

TEST_F(DepositTest, AmountsPastTheMoneyRangeAreRefusedNotWrapped)
{
    EXPECT_EQ(DepositTotal(Yuan("50"), 3), Yuan("150"));
    EXPECT_EQ(DepositTotal(Yuan("-0.01"), 7), Yuan("-0.07"));
    // The smallest raw amount whose triple leaves the integer range. The maximum ends in 807 and
    // the triple in 809. The negative triple also misses the minimum, which ends in 808, by one.
    const Money huge = Money::fromRaw(std::numeric_limits<std::int64_t>::max() / 3 + 1);
    EXPECT_THROW(DepositTotal(huge, 3), MoneyRangeError);
    EXPECT_THROW(DepositTotal(-huge, 3), MoneyRangeError);

    const qint64 a = addMember(QStringLiteral("张三"), Yuan("1"));
    // Only 5 raw units remain below the integer maximum, so adding 1 yuan, which is 10000 units,
    // overflows for this member. The other member's balance must then stay as it was.
    const qint64 b =
        addMember(QStringLiteral("李四"), Money::fromRaw(std::numeric_limits<std::int64_t>::max() - 5));
    EXPECT_THROW(book({Yuan("1"), when, {}}, {{a, QStringLiteral("张三")}, {b, QStringLiteral("李四")}}),
                 MoneyRangeError);
    EXPECT_EQ(rowCount("t_deposit"), 0);
    EXPECT_EQ(balanceOf(a), Yuan("1"));
    EXPECT_FALSE(db().inTransaction());
}

// The refusal's message, naming the total and the limit.
std::string Refusal(const char* total)
{
    return S(QStringLiteral(
                 "记账后%1将超出金额范围, 本次记账没有保存 (金额与合计的绝对值都须小于￥900,000,000,000,"
                 "000.00)")
                 .arg(QString::fromUtf8(total)));
}

// A total must stay strictly below the limit on either side of zero: 450 + 450 trillion equals the
// limit and is refused, and so is the same sum in arrears. One raw unit less is accepted. After
// 800 trillion in and out again the balance is 0, but the incoming deposits still count, so
// another 100 trillion reaches the limit.
TEST_F(DepositTest, ABookingAfterWhichATotalWouldReachTheLimitStoresNothing)
{
    const qint64 a = addMember(QStringLiteral("张三"), Money());
    const qint64 b = addMember(QStringLiteral("李四"), Money());
    const QVector<DepositMember> both{{a, QStringLiteral("张三")}, {b, QStringLiteral("李四")}};
    const QVector<DepositMember> first{both.first()};
    const Money half = Yuan("450000000000000");
    const Money most = Money::fromRaw(Money::kLimitRaw - 1);
    const struct {
        const char* label;
        QVector<std::pair<Money, QVector<DepositMember>>> before; // bookings that stay
        Money amount;
        QVector<DepositMember> members;
        const char* refusedFor; // the total named, or nothing when the booking stays
    } cases[] = {
        {"the same amount for two members", {}, Yuan("899999999999999"), both, "成员余额的合计"},
        {"one member's balance", {{half, first}}, half, first, "成员余额的合计"},
        {"the arrears", {}, -half, both, "成员余额的合计"},
        {"deposits that a correction cancelled still count",
         {{Yuan("800000000000000"), first}, {Yuan("-800000000000000"), first}},
         Yuan("100000000000000"),
         first,
         "缴费与消费的累计"},
        // Stays only when the sums of the case before were not carried past its rows' removal.
        {"just inside the limit", {}, most, first, nullptr},
        {"the limit itself", {{most, first}}, Money::fromRaw(1), first, "成员余额的合计"},
    };
    for (const auto& c : cases) {
        // The rows are deleted with plain SQL, not through BookDeposit, so each case also checks
        // that sums kept from earlier bookings do not outlive the rows they counted.
        exec(QStringLiteral("delete from t_deposit"));
        exec(QStringLiteral("update t_person set BALANCE=0"));
        for (const auto& [amount, members] : c.before)
            book({amount, when, {}}, members);
        const std::string stored =
            tableRows("t_deposit", "PERSION_ID PERSION_NAME AMOUNT DEP_DATE DEP_MEMO DEP_BALANCE");
        const Money balanceA = balanceOf(a);
        const Money balanceB = balanceOf(b);
        try {
            book({c.amount, when, {}}, c.members);
            EXPECT_EQ(c.refusedFor, nullptr) << c.label << ": stored";
        } catch (const MoneyRangeError& e) {
            // Must stop the test here, because Refusal() below needs a text and cannot be given a
            // null pointer.
            ASSERT_NE(c.refusedFor, nullptr) << c.label << ": " << e.what();
            EXPECT_EQ(e.what(), Refusal(c.refusedFor)) << c.label;
            EXPECT_EQ(tableRows("t_deposit", "PERSION_ID PERSION_NAME AMOUNT DEP_DATE DEP_MEMO DEP_BALANCE"),
                      stored)
                << c.label;
            EXPECT_EQ(balanceOf(a), balanceA) << c.label;
            EXPECT_EQ(balanceOf(b), balanceB) << c.label;
        }
        EXPECT_FALSE(db().inTransaction()) << c.label;
    }
}

TEST_F(DepositTest, TheLimitCountsWhatOthersWroteAndNothingThatWasRolledBack)
{
    const qint64 a = addMember(QStringLiteral("张三"), Money());
    const QVector<DepositMember> first{{a, QStringLiteral("张三")}};
    // A booking that held but was rolled back with its transaction is not counted.
    {
        Transaction transaction(db());
        BookDeposit(db(), {Yuan("800000000000000"), when, {}}, first);
    }
    // Fits only if the 800 trillion rolled back above is forgotten, since 800 + 300 would pass the
    // limit. The bookings that stay leave 300 + 200 = 500 trillion of incoming deposits.
    book({Yuan("300000000000000"), when, {}}, first);
    book({Yuan("-300000000000000"), when, QStringLiteral("更正")}, first);
    book({Yuan("200000000000000"), when, {}}, first);
    EXPECT_EQ(balanceOf(a), Yuan("200000000000000"));

    // Another program changes an amount in place; the next booking counts it.
    {
        Connection other(dbPath(), kTestAdminPassword);
        // The condition matches the deposit of 300 trillion but not its correction, which is
        // negative. Incoming deposits become 700 + 200 = 900 trillion while t_person still says
        // 200, so only the ledger's running total can refuse the next booking.
        Query(other).execSql(QStringLiteral("update t_deposit set AMOUNT=? where AMOUNT=?"),
                             {MoneyParam(Yuan("700000000000000")), MoneyParam(Yuan("300000000000000"))});
    }
    try {
        book({Yuan("1"), when, {}}, first);
        ADD_FAILURE() << "stored";
    } catch (const MoneyRangeError& e) {
        EXPECT_EQ(e.what(), Refusal("缴费与消费的累计"));
    }
    EXPECT_EQ(rowCount("t_deposit"), 3);
}

TEST_F(DepositTest, SumsReadAheadInSlicesCountEveryRowAndStartOverAfterAnotherProgramWrote)
{
    const qint64 a = addMember(QStringLiteral("张三"), Money());
    // Rows of earlier sessions, their ids far enough apart to take several slices.
    for (const qint64 id : {1, 60000, 120000})
        exec(QStringLiteral("insert into t_deposit (ID, PERSION_ID, AMOUNT, DEP_DATE) values (?, ?, ?, ?)"),
             {id, a, MoneyParam(Yuan("250000000000000")), DbDateTimeText(when)});
    const struct {
        const char* label;
        bool otherWritesBetweenSlices;
        int steps; // until the sums are kept
    } cases[] = {
        {"read slice by slice", false, 3},
        {"another program changed a row already read", true, 4},
    };
    for (const auto& c : cases) {
        exec(QStringLiteral("update t_deposit set AMOUNT=? where ID=1"),
             {MoneyParam(Yuan("250000000000000"))});
        // A fresh connection for each case, so that no sums are kept from the case before.
        Connection session(dbPath(), kTestAdminPassword);
        LedgerSumsReader reader(session);
        // Counts the calls of step(), including the last one, which returns false. Three slices
        // take 3 calls. When the other connection writes after the first call, that slice is
        // wasted and reading starts over, giving 1 + 3 = 4.
        int steps = 1;
        for (; reader.step(); ++steps)
            if (c.otherWritesBetweenSlices && steps == 1) {
                Connection other(dbPath(), kTestAdminPassword);
                Query(other).execSql(QStringLiteral("update t_deposit set AMOUNT=? where ID=1"),
                                     {MoneyParam(Yuan("400000000000000"))});
            }
        EXPECT_EQ(steps, c.steps) << c.label;
        ASSERT_TRUE(session.keptSums()) << c.label;
        // 250 + 250 + 250 trillion, or 400 + 250 + 250 after the other program's change, which is
        // exactly the limit.
        EXPECT_EQ(session.keptSums()->depositsIn,
                  (c.otherWritesBetweenSlices ? Money::kLimitRaw : Yuan("750000000000000").raw()))
            << c.label;
        Transaction transaction(session);
        // With 750 trillion already counted, 150 more reaches the limit. Had one slice been
        // missed, 500 + 150 would have passed. The member's own balance is 0, so the refusal can
        // only come from the sums over the rows.
        EXPECT_THROW(BookDeposit(session, {Yuan("150000000000000"), when, {}}, {{a, QStringLiteral("张三")}}),
                     MoneyRangeError)
            << c.label;
    }
}

TEST_F(DepositTest, QueryFiltersByContainedNameAndWholeDays)
{
    Query query(db());
    const struct {
        const char* name;
        const char* when;
        const char* label;
    } stored[] = {
        {"张三", "2026-12-10 23:59:59", "to-end"},       {"李四", "2026-11-30 23:59:59", "before"},
        {"张三丰", "2026-12-01 00:00:00", "from-start"}, {"王张", "2026-12-11 00:00:00", "after"},
        {"李四", "2026-12-01 23:59:59", "from-end"},     {"赵六", "2026-12-10 00:00:00", "to-start"},
    };
    for (const auto& row : stored)
        addDeposit(1, QString::fromUtf8(row.name), Yuan("1"), QString::fromUtf8(row.when),
                   QString::fromUtf8(row.label));

    const QDate from(2026, 12, 1);
    const QDate to(2026, 12, 10);
    // The rows were stored out of order, so the expected labels also check the sorting by time.
    // Both days of the range count in full, from midnight to 23:59:59.
    ExpectNameDayRows(query, OpenDepositQuery, QStringLiteral("DEP_MEMO"),
                      {
                          {"", from, to, "from-start from-end to-start to-end"},
                          {" \t ", from, to, "from-start from-end to-start to-end"},
                          {"张", from, to, "from-start to-end"},
                          {"三", from, to, "from-start to-end"},
                          {"张三", from, to, "from-start to-end"},
                          {"张 ", from, to, ""}, // the filter is used as typed, blanks included
                          {"四", from, from, "from-end"},
                          {"", to, to, "to-start to-end"},
                          {"", to.addDays(1), to.addDays(1), "after"},
                          {"", to, from, ""},
                      });
}

TEST_F(DepositTest, QueryTakesTheNameFilterAsAValueNotAsStatementText)
{
    Query query(db());
    addDeposit(1, QStringLiteral("O'Brien"), Yuan("1"), QStringLiteral("2026-12-05 12:00:00"),
               QStringLiteral("x"));
    // The quote is matched as an ordinary character and finds O'Brien.
    OpenDepositQuery(query, QStringLiteral("'B"), QDate(2026, 12, 1), QDate(2026, 12, 31));
    EXPECT_EQ(query.recordCount(), 1);
    // Read as part of the statement, this text would select the stored row. As a value it is just
    // a name nobody has, so the result is empty.
    OpenDepositQuery(query, QStringLiteral("' or 1=1 or '"), QDate(2026, 12, 1), QDate(2026, 12, 31));
    EXPECT_EQ(query.recordCount(), 0);
}

} // namespace
