/*
 * Exercises shared expenses from the typed total to the stored rows, and their reversal.
 * BookExpense draws a group number from t_key, writes one header to t_consume_total and one share
 * per participant to t_consume, lowers the balances and may credit a payer through t_deposit.
 * ReverseExpense writes a mirrored group with negative amounts and marks the first one as
 * reversed. Both need an open transaction, which the fixture's helpers supply and commit, so a
 * booking that throws must leave tables, balances and counter as they were. The expected strings
 * hold raw ten-thousandths, with rows parted by " | " and nulls written as "null".
 */
#include "Fixture.h"

#include "store/Connection.h"
#include "store/DbError.h"
#include "store/Query.h"
#include "transactions/Consume.h"
#include "transactions/Reversal.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

// The total is divided first and rounded once, at the cent. 0.59 for 2 shows why the precision
// matters: an exact 29.5 cents would go to the even 30, but a value just below it goes to 29. The
// same rule lets 0.01 for 2 come out as 0, since half a cent lies between 0 and 1 and 0 is even.
TEST(ConsumeShareTest, RoundsTheExtendedShareToTheCentWithHalvesToEven)
{
    const struct {
        const char* total;
        int participants;
        const char* share;
    } cases[] = {
        {"100", 3, "33.33"},   {"0.25", 2, "0.12"}, // 12.5 cents: the even neighbour is below
        {"0.75", 2, "0.38"},                        // 37.5 cents: the even neighbour is above
        {"0.35", 2, "0.18"}, // an exact half only when the text is read in extended precision
        {"0.59", 2, "0.29"}, // just below a half in extended precision, exactly a half in doubles
        {"2", 3, "0.67"},      {"0.01", 2, "0"},    {"90", 3, "30"},
        {" 12.5 ", 1, "12.5"}, {"1e3", 8, "125"},   {"899999999999999", 1, "899999999999999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConsumeShare(QString::fromLatin1(c.total), c.participants), Yuan(c.share))
            << c.total << " for " << c.participants;
}

// Two exception types keep the causes apart: std::invalid_argument for text that is no plain
// number or for zero participants, MoneyRangeError for a number that is too large. C library
// parsing would accept "0x10", "inf" and "nan", so these need a refusal of their own.
TEST(ConsumeShareTest, RefusesWhatIsNoAmountAndAnExpenseWithoutParticipants)
{
    for (const char* text : {"", "abc", "1,5", "0x10", "inf", "nan"})
        EXPECT_THROW(ConsumeShare(QString::fromLatin1(text), 2), std::invalid_argument) << "'" << text << "'";
    EXPECT_THROW(ConsumeShare(QStringLiteral("1e20"), 2), MoneyRangeError);
    EXPECT_THROW(ConsumeShare(QStringLiteral("10"), 0), std::invalid_argument);
}

class ConsumeTest : public DbTest {
protected:
    // Gives the next group number as text. It reads t_key without a condition, so it relies on the
    // table holding a single row.
    std::string counter() { return S(scalar(QStringLiteral("select key_value from t_key"))); }
    // One entry as the consumption page books it: its own transaction, committed when all is booked.
    qint64 book(const char* totalText, const QVector<ExpenseMember>& participants,
                std::optional<ExpenseMember> payer = std::nullopt, bool payToDeposit = false,
                const QString& reason = QStringLiteral("聚餐"), const QString& memo = {})
    {
        const QString text = QString::fromLatin1(totalText);
        // If BookExpense throws, commit() is skipped and leaving the scope rolls everything back.
        // The failure tests depend on this.
        Transaction transaction(db());
        // The total and the share are passed separately, because the share is computed from the
        // text and rounded: 100 for 3 books a header of 100 and three shares of 33.33, which add
        // up to 99.99. The text must be a valid amount, since the result of parse() is
        // dereferenced unchecked.
        const qint64 consumeId = BookExpense(db(),
                                             {*Money::parse(text), ConsumeShare(text, participants.size()),
                                              when, reason, QStringLiteral("V-7"), memo, payer, payToDeposit},
                                             participants);
        transaction.commit();
        return consumeId;
    }
    // One reversal as the consumption query's button makes it: its own transaction.
    qint64 reverse(qint64 consumeId)
    {
        Transaction transaction(db());
        const qint64 reversalId = ReverseExpense(db(), consumeId);
        transaction.commit();
        return reversalId;
    }
    // A member's balance as its ledger rows add up: deposits in, shares out, reversals with their signs.
    Money ledgerBalance(qint64 id)
    {
        Query q(db());
        q.open(QStringLiteral("select (select ifnull(sum(AMOUNT), 0) from t_deposit where PERSION_ID=?) - "
                              "(select ifnull(sum(AMOUNT), 0) from t_consume where PERSON_ID=?) as ledger"),
               {id, id});
        return q.fieldMoney(QStringLiteral("ledger"));
    }
    const QDateTime when{QDate(2026, 3, 4), QTime(9, 8, 7)};
};

// The participants are passed as c, a, b, so the test also shows that the header's lists and the
// share rows keep the caller's order instead of sorting by id. Blanks, tab and line break in
// reason and memo are stored as typed.
TEST_F(ConsumeTest, BooksHeaderSharesAndBalancesWithoutAPayer)
{
    const ExpenseMember a{addMember(QStringLiteral("张三"), Yuan("10.25")), QStringLiteral("张三")};
    const ExpenseMember b{addMember(QStringLiteral("李四"), std::nullopt), QStringLiteral("李四")};
    const ExpenseMember c{addMember(QStringLiteral("王五"), Yuan("-20")), QStringLiteral("王五")};
    EXPECT_EQ(
        book("100", {c, a, b}, std::nullopt, false, QStringLiteral(" 聚餐\t"), QStringLiteral("一\n二")), 1);

    // Without a payer, PAYER is -1, PAYER_NAME is empty and PAY_DEP_FLAG is 1. F_FLAG and
    // F_CONSUME_ID stay null until a reversal is involved. An empty column prints as nothing,
    // which explains the doubled blank in the expected text.
    EXPECT_EQ(
        tableRows("t_consume_total", "CONSUME_ID PERSON_LIST_ID PERSON_LIST_NAME AMOUNT CON_DATE CON_REASON "
                                     "CON_MEMO VOUCHER_NO PAYER PAYER_NAME PAY_DEP_FLAG F_FLAG F_CONSUME_ID "
                                     "CON_BALANCE"),
        S(QStringLiteral("1 %1,%2,%3 王五,张三,李四 1000000 2026-03-04 09:08:07  聚餐\t 一\n二 V-7 -1  1 "
                         "null null null")
              .arg(c.id)
              .arg(a.id)
              .arg(b.id)))
        << "the header keeps the typed total, not three shares";
    // CON_BALANCE is the member's balance right after the share: -20 - 33.33 gives -53.33, stored
    // as -533300, and 10.25 - 33.33 gives -23.08, stored as -230800.
    EXPECT_EQ(tableRows("t_consume", "CONSUME_ID PERSON_ID AMOUNT CON_DATE CON_REASON CON_MEMO CON_BALANCE "
                                     "VOUCHER_NO F_FLAG F_CONSUME_ID"),
              S(QStringLiteral("1 %1 333300 2026-03-04 09:08:07  聚餐\t 一\n二 -533300 V-7 null null | "
                               "1 %2 333300 2026-03-04 09:08:07  聚餐\t 一\n二 -230800 V-7 null null | "
                               "1 %3 333300 2026-03-04 09:08:07  聚餐\t 一\n二 -333300 V-7 null null")
                    .arg(c.id)
                    .arg(a.id)
                    .arg(b.id)));
    EXPECT_EQ(balanceOf(a.id), Yuan("-23.08"));
    EXPECT_EQ(balanceOf(b.id), Yuan("-33.33")) << "a missing balance counts as 0";
    EXPECT_EQ(balanceOf(c.id), Yuan("-53.33"));
    EXPECT_EQ(tableRows("t_deposit", "ID"), "") << "no payer, no credit";
    EXPECT_EQ(counter(), "2");
    EXPECT_FALSE(db().inTransaction());
}

// The order of the two steps shows in the stored rows. With the share first, b's share row records
// -300000 and the deposit row 600000. With the credit first they would record 600000 and 900000,
// although the final balance of 60 would be the same.
TEST_F(ConsumeTest, APayerIsCreditedWithTheTotalAfterTheShares)
{
    const ExpenseMember a{addMember(QStringLiteral("张三")), QStringLiteral("张三")};
    const ExpenseMember b{addMember(QStringLiteral("李四")), QStringLiteral("李四")};
    const ExpenseMember c{addMember(QStringLiteral("王五")), QStringLiteral("王五")};
    book("90", {a, b, c}, b, true);

    EXPECT_EQ(balanceOf(a.id), Yuan("-30"));
    EXPECT_EQ(balanceOf(b.id), Yuan("60")) << "0 - 30 + 90";
    EXPECT_EQ(balanceOf(c.id), Yuan("-30"));
    EXPECT_EQ(tableRows("t_consume_total", "PAYER PAYER_NAME PAY_DEP_FLAG"),
              S(QStringLiteral("%1 李四 0").arg(b.id)));
    EXPECT_EQ(tableRows("t_consume", "CON_BALANCE"), "-300000 | -300000 | -300000")
        << "the payer's share row shows the balance before the credit";
    EXPECT_EQ(tableRows("t_deposit", "PERSION_ID PERSION_NAME AMOUNT DEP_DATE DEP_MEMO DEP_BALANCE"),
              S(QStringLiteral("%1 李四 900000 2026-03-04 09:08:07 支付转缴费 600000").arg(b.id)));
}

// PAY_DEP_FLAG reads the opposite way from what one might expect: 0 means the payment was
// credited, 1 means it was not. Reversal relies on this value to decide whether there is a credit
// to take back.
TEST_F(ConsumeTest, ThePayerFlagSaysWhetherThePaymentWasBookedAsADeposit)
{
    const ExpenseMember a{addMember(QStringLiteral("张三"), Yuan("5")), QStringLiteral("张三")};
    const ExpenseMember b{addMember(QStringLiteral("李四"), Yuan("5")), QStringLiteral("李四")};
    const ExpenseMember payer{addMember(QStringLiteral("王五"), Yuan("5")), QStringLiteral("王五")};

    book("10", {a, b}, payer, false);
    EXPECT_EQ(tableRows("t_consume_total", "PAYER PAYER_NAME PAY_DEP_FLAG"),
              S(QStringLiteral("%1 王五 1").arg(payer.id)));
    EXPECT_EQ(tableRows("t_deposit", "ID"), "") << "a payer without pay-to-deposit is only named";
    EXPECT_EQ(balanceOf(payer.id), Yuan("5"));

    book("10", {a, b}, payer, true);
    // 5 + 10 gives 15: no share is taken from a payer who is not among the participants. Each
    // participant has by now paid two shares of 5, which brings a from 5 to -5.
    EXPECT_EQ(balanceOf(payer.id), Yuan("15")) << "a payer outside the participants gains the whole total";
    EXPECT_EQ(balanceOf(a.id), Yuan("-5"));
    EXPECT_EQ(tableRows("t_deposit", "AMOUNT DEP_MEMO DEP_BALANCE"), "100000 支付转缴费 150000");

    book("10", {a, b}, std::nullopt, true);
    EXPECT_EQ(tableRows("t_consume_total", "PAY_DEP_FLAG"), "1 | 0 | 1") << "pay-to-deposit needs a payer";
    EXPECT_EQ(tableRows("t_deposit", "ID"), "1");
}

// The number handed out is the stored value, and the counter is then raised by one: starting at
// 41, two bookings get 41 and 42 and leave 43.
TEST_F(ConsumeTest, ExpensesGetConsecutiveGroupNumbersFromTheCounter)
{
    const ExpenseMember a{addMember(QStringLiteral("张三")), QStringLiteral("张三")};
    exec(QStringLiteral("update t_key set key_value=41"));
    EXPECT_EQ(book("1", {a}), 41);
    EXPECT_EQ(book("2", {a}), 42);
    EXPECT_EQ(tableRows("t_consume", "CONSUME_ID"), "41 | 42");
    EXPECT_EQ(counter(), "43");

    EXPECT_THROW(NextConsumeId(db()), DbError) << "outside a transaction a number could be handed out twice";
    // Calls BookExpense directly, because book() would open the transaction whose absence is
    // tested here. The unchanged counter and rows show that the refusal leaves no write behind.
    EXPECT_THROW(BookExpense(db(), {Yuan("1"), Yuan("1"), when, {}, {}, {}, {}, false}, {a}), DbError);
    EXPECT_EQ(counter(), "43");
    EXPECT_EQ(tableRows("t_consume", "CONSUME_ID"), "41 | 42");
}

TEST_F(ConsumeTest, AFailedEntryStoresNothingAndLeavesTheCounter)
{
    const ExpenseMember a{addMember(QStringLiteral("张三"), Yuan("1")), QStringLiteral("张三")};
    const ExpenseMember b{addMember(QStringLiteral("李四"), Yuan("2")), QStringLiteral("李四")};
    // This member serves both failures. The 60-character name makes the joined list too long, and
    // a balance 5 raw units below the integer maximum overflows on any credit above 5.
    const ExpenseMember rich{
        addMember(QString(60, u'钱'), Money::fromRaw(std::numeric_limits<std::int64_t>::max() - 5)),
        QString(60, u'钱')};
    // In the first case five names of 60 characters, two of 2 and six commas make 310 characters,
    // past the 255 the header takes. In the second, the credit of 90000 raw units fails only after
    // the shares of a and b were taken, so the rollback has real work to undo.
    const struct {
        const char* label;
        QVector<ExpenseMember> participants;
        std::optional<ExpenseMember> payer;
        const char* error;
    } cases[] = {
        {"participant names past 255 characters",
         {a, rich, b, rich, rich, rich, rich},
         std::nullopt,
         "CHECK constraint failed: PERSON_LIST_NAME is at most 255 characters"},
        {"a credit past the money range, after the shares",
         {a, b},
         rich,
         "合计超出了金额范围, 无法算出 (金额与合计的绝对值都须小于￥900,000,000,000,000.00)"},
    };
    for (const auto& c : cases) {
        try {
            book("9", c.participants, c.payer, true);
            ADD_FAILURE() << c.label << ": stored";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.label;
        }
        // The counter is part of the same transaction, so a failed entry gives its number back and
        // leaves no gap.
        EXPECT_EQ(counter(), "1") << c.label;
        EXPECT_EQ(tableRows("t_consume_total", "ID") + tableRows("t_consume", "ID") +
                      tableRows("t_deposit", "ID"),
                  "")
            << c.label;
        EXPECT_EQ(balanceOf(a.id), Yuan("1")) << c.label;
        EXPECT_EQ(balanceOf(b.id), Yuan("2")) << c.label;
        EXPECT_FALSE(db().inTransaction());
    }

    // A balance past the limit refuses every booking.
    exec(QStringLiteral("update t_person set BALANCE=0 where ID=?"), {rich.id});
    // Without its row the counter cannot supply a number. The booking must then fail with a clear
    // message instead of starting again from some default.
    exec(QStringLiteral("delete from t_key"));
    try {
        book("9", {a, b});
        FAIL() << "an expense was booked without a group number";
    } catch (const DbError& e) {
        EXPECT_EQ(S(e.message()), "The counter CONSUME_ID is missing from t_key.");
    }
    EXPECT_EQ(tableRows("t_consume_total", "ID") + tableRows("t_consume", "ID"), "");
    EXPECT_EQ(balanceOf(a.id), Yuan("1"));

    exec(QStringLiteral("insert into t_key (key_name, key_value) values ('CONSUME_ID', 7)"));
    EXPECT_EQ(book("9", {a, b}), 7) << "the connection takes the next entry";
}

// Two different totals are guarded. The sum of the members' balances can reach the limit, and so
// can the running totals of deposits and expenses, even where the balances cancel out. Each case
// first books something that fits, then something that does not, and compares the stored state
// before and after the refusal.
TEST_F(ConsumeTest, AnExpenseOrAReversalAfterWhichATotalWouldReachTheLimitStoresNothing)
{
    const ExpenseMember a{addMember(QStringLiteral("张三"), Money()), QStringLiteral("张三")};
    const ExpenseMember b{addMember(QStringLiteral("李四"), Money()), QStringLiteral("李四")};
    auto deposit = [&](const char* amount) {
        Transaction transaction(db());
        BookDeposit(db(), {Yuan(amount), when, {}}, {a, b});
        transaction.commit();
    };
    // Set by the third case's first step and read by its second. The lambdas capture it by
    // reference, so the reversal sees the number assigned during the run.
    qint64 expense = 0;
    // Case one: 800 trillion of shares plus 200 trillion brings the balances to -1000 trillion.
    // Case two: each expense is credited in full, so the balances add up to 0, but the deposits
    // would reach 1200 trillion. Case three: expense and deposits cancel to 0 and the reversal
    // would lift the balances to only 600 trillion, so it is the running total that refuses it.
    const struct {
        const char* label;
        std::function<void()> before; // stays
        std::function<void()> refused;
        const char* total;
    } cases[] = {
        {"the shares of two expenses",
         [&] {
             book("800000000000000", {a, b});
         },
         [&] {
             book("200000000000000", {a, b});
         },
         "成员余额的合计"},
        {"a payer credited twice",
         [&] {
             book("600000000000000", {a, b}, a, true);
         },
         [&] {
             book("600000000000000", {a, b}, a, true);
         },
         "缴费与消费的累计"},
        {"a reversal on top of the deposits that paid the expense",
         [&] {
             expense = book("600000000000000", {a, b});
             deposit("300000000000000");
         },
         [&] { reverse(expense); }, "缴费与消费的累计"},
    };
    for (const auto& c : cases) {
        for (const char* table : {"t_deposit", "t_consume", "t_consume_total"})
            exec(QStringLiteral("delete from ") + QString::fromLatin1(table));
        // The rows and balances start afresh for each case, but t_key does not. The expected
        // counter is therefore read after the first step instead of being written as a fixed
        // number.
        exec(QStringLiteral("update t_person set BALANCE=0"));
        c.before();
        const std::string stored = tableRows("t_consume_total", "CONSUME_ID AMOUNT F_FLAG") + " / " +
                                   tableRows("t_consume", "CONSUME_ID AMOUNT F_FLAG") + " / " +
                                   tableRows("t_deposit", "AMOUNT");
        const std::string next = counter();
        const Money balanceA = balanceOf(a.id);
        const Money balanceB = balanceOf(b.id);
        try {
            c.refused();
            // Records the failure without leaving the test, so the state checks and the remaining
            // cases still run.
            ADD_FAILURE() << c.label << ": stored";
        } catch (const MoneyRangeError& e) {
            EXPECT_EQ(std::string(e.what()),
                      S(QStringLiteral("记账后%1将超出金额范围, 本次记账没有保存 (金额与合计的绝对值都须小于"
                                       "￥900,000,000,000,000.00)")
                            .arg(QString::fromUtf8(c.total))))
                << c.label;
        }
        EXPECT_EQ(tableRows("t_consume_total", "CONSUME_ID AMOUNT F_FLAG") + " / " +
                      tableRows("t_consume", "CONSUME_ID AMOUNT F_FLAG") + " / " +
                      tableRows("t_deposit", "AMOUNT"),
                  stored)
            << c.label;
        EXPECT_EQ(counter(), next) << c.label;
        EXPECT_EQ(balanceOf(a.id), balanceA) << c.label;
        EXPECT_EQ(balanceOf(b.id), balanceB) << c.label;
        EXPECT_FALSE(db().inTransaction()) << c.label;
    }
}

// The rows are stored directly and out of date order, with times on both edges of the range. The
// last second of the end day must be found and midnight of the following day must not.
TEST_F(ConsumeTest, QueryFiltersByContainedParticipantNameAndWholeDays)
{
    const struct {
        const char* names;
        const char* when;
        const char* flag;
        const char* label;
    } stored[] = {
        {"张三,李四", "2026-12-10 23:59:59", "", "to-end"},
        {"李四", "2026-11-30 23:59:59", "", "before"},
        {"王五,张三丰", "2026-12-01 00:00:00", "1", "from-start-reversal"},
        {"王五,张三丰", "2026-12-01 00:00:00", "2", "from-start-reversed"},
        {"王张", "2026-12-11 00:00:00", "", "after"},
        {"李四", "2026-12-01 23:59:59", "0", "from-end"},
        {"赵六", "2026-12-10 00:00:00", "", "to-start"},
    };
    int consumeId = 1;
    for (const auto& row : stored)
        addExpense(consumeId++, {1}, QString::fromUtf8(row.names), Yuan("1"), QString::fromUtf8(row.when),
                   QString::fromLatin1(row.flag), QString::fromUtf8(row.label));

    Query query(db());
    const QDate from(2026, 12, 1);
    const QDate to(2026, 12, 10);
    // Labels are listed in the order the query returns them: by time, and at the same moment the
    // reversed expense (flag 2) before its reversal (flag 1). A filter of blanks alone counts as
    // no filter. "张三" also finds 张三丰, because a contained name is enough, and "," finds rows with
    // several participants. A range whose end lies before its start gives no rows.
    ExpectNameDayRows(
        query, OpenConsumeQuery, QStringLiteral("CON_MEMO"),
        {
            {"", from, to, "from-start-reversed from-start-reversal from-end to-start to-end"},
            {" \t ", from, to, "from-start-reversed from-start-reversal from-end to-start to-end"},
            {"张三", from, to, "from-start-reversed from-start-reversal to-end"},
            {"四", from, to, "from-end to-end"},
            {",", from, to, "from-start-reversed from-start-reversal to-end"},
            {"张 ", from, to, ""}, // the filter is used as typed, blanks included
            {"'", from, to, ""},
            {"", to, to, "to-start to-end"},
            {"", to.addDays(1), to.addDays(1), "after"},
            {"", to, from, ""},
        });
}

// The expense keeps its data and only gets F_FLAG 2. The mirror gets F_FLAG 1 and the expense's
// number in F_CONSUME_ID, negated amounts, its own memo and no voucher number. It also keeps the
// expense's date, so one day's query shows both rows.
TEST_F(ConsumeTest, AReversalMirrorsTheExpenseAndGivesTheSharesBack)
{
    const ExpenseMember a{addMember(QStringLiteral("张三"), Yuan("10.25")), QStringLiteral("张三")};
    const ExpenseMember b{addMember(QStringLiteral("李四"), std::nullopt), QStringLiteral("李四")};
    const ExpenseMember c{addMember(QStringLiteral("王五"), Yuan("-20")), QStringLiteral("王五")};
    const qint64 expense =
        book("100", {a, b, c}, std::nullopt, false, QStringLiteral("聚餐"), QStringLiteral("备注"));
    EXPECT_EQ(reverse(expense), 2);

    const QString ids = QStringLiteral("%1,%2,%3").arg(a.id).arg(b.id).arg(c.id);
    EXPECT_EQ(
        tableRows("t_consume_total", "CONSUME_ID PERSON_LIST_ID PERSON_LIST_NAME AMOUNT CON_DATE CON_REASON "
                                     "CON_MEMO VOUCHER_NO PAYER PAYER_NAME PAY_DEP_FLAG F_FLAG F_CONSUME_ID "
                                     "CON_BALANCE"),
        S(QStringLiteral("1 %1 张三,李四,王五 1000000 2026-03-04 09:08:07 聚餐 备注 V-7 -1  1 2 null null | "
                         "2 %1 张三,李四,王五 -1000000 2026-03-04 09:08:07 聚餐 冲正 null -1  null 1 1 null")
              .arg(ids)));
    // The mirrored share rows store 0 in CON_BALANCE, not the balance after the reversal. Anyone
    // reading that column must not take it for a running balance on rows with F_FLAG 1.
    EXPECT_EQ(tableRows("t_consume", "CONSUME_ID PERSON_ID AMOUNT CON_DATE CON_REASON CON_MEMO CON_BALANCE "
                                     "VOUCHER_NO F_FLAG F_CONSUME_ID"),
              S(QStringLiteral("1 %1 333300 2026-03-04 09:08:07 聚餐 备注 -230800 V-7 2 null | "
                               "1 %2 333300 2026-03-04 09:08:07 聚餐 备注 -333300 V-7 2 null | "
                               "1 %3 333300 2026-03-04 09:08:07 聚餐 备注 -533300 V-7 2 null | "
                               "2 %1 -333300 2026-03-04 09:08:07 聚餐 冲正 0 null 1 1 | "
                               "2 %2 -333300 2026-03-04 09:08:07 聚餐 冲正 0 null 1 1 | "
                               "2 %3 -333300 2026-03-04 09:08:07 聚餐 冲正 0 null 1 1")
                    .arg(a.id)
                    .arg(b.id)
                    .arg(c.id)));
    EXPECT_EQ(balanceOf(a.id), Yuan("10.25"));
    // This member began without a balance. Share and reversal treat that as 0, so the result is a
    // stored 0 and not a return to null.
    EXPECT_EQ(balanceOf(b.id), Yuan("0"));
    EXPECT_EQ(balanceOf(c.id), Yuan("-20"));
    EXPECT_EQ(tableRows("t_deposit", "ID"), "") << "no payer, nothing to take back";
    EXPECT_EQ(counter(), "3") << "the reversal takes a group number of its own";

    Query query(db());
    OpenConsumeQuery(query, {}, when.date(), when.date());
    ASSERT_EQ(query.recordCount(), 2);
    EXPECT_EQ(S(query.fieldText(QStringLiteral("F_FLAG"))), "2") << "the reversed expense lists first";
    // CanReverse judges the row the query currently stands on, so next() below must come before
    // the second check.
    EXPECT_FALSE(CanReverse(query));
    query.next();
    EXPECT_EQ(S(query.fieldText(QStringLiteral("F_FLAG"))), "1");
    EXPECT_FALSE(CanReverse(query));
}

// Two expenses name the same payer, but only the first credited him. Before any reversal, b stands
// at 0 - 30 + 90 = 60, while a and c each owe 30 + 15 = 45.
TEST_F(ConsumeTest, AReversalTakesBackOnlyACreditThatWasBooked)
{
    const ExpenseMember a{addMember(QStringLiteral("张三")), QStringLiteral("张三")};
    const ExpenseMember b{addMember(QStringLiteral("李四")), QStringLiteral("李四")};
    const ExpenseMember c{addMember(QStringLiteral("王五")), QStringLiteral("王五")};
    const qint64 credited = book("90", {a, b, c}, b, true);
    const qint64 named = book("30", {a, c}, b, false);
    ASSERT_EQ(balanceOf(b.id), Yuan("60"));

    reverse(credited);
    EXPECT_EQ(balanceOf(a.id), Yuan("-15"));
    EXPECT_EQ(balanceOf(b.id), Yuan("0")) << "60 + 30 - 90";
    EXPECT_EQ(balanceOf(c.id), Yuan("-15"));
    EXPECT_EQ(tableRows("t_deposit", "PERSION_ID PERSION_NAME AMOUNT DEP_DATE DEP_MEMO DEP_BALANCE"),
              S(QStringLiteral("%1 李四 900000 2026-03-04 09:08:07 支付转缴费 600000 | "
                               "%1 李四 -900000 2026-12-16 14:05:09 取消支付转缴费 0")
                    .arg(b.id)))
        << "the credit is taken back now, not on the expense's day";
    EXPECT_EQ(tableRows("t_consume_total", "PAYER PAY_DEP_FLAG F_FLAG"),
              S(QStringLiteral("%1 0 2 | %1 1 null | %1 null 1").arg(b.id)))
        << "the mirror header names the payer but carries no pay-to-deposit flag";

    reverse(named);
    EXPECT_EQ(tableRows("t_deposit", "ID"), "1 | 2") << "a payer only named was never credited";
    // With both expenses reversed, the stored balance and the one recomputed from the ledger must
    // agree on 0. For b the ledger holds deposits of 90 and -90 and shares of 30 and -30.
    for (const ExpenseMember& m : {a, b, c}) {
        EXPECT_EQ(balanceOf(m.id), Money()) << S(m.name);
        EXPECT_EQ(ledgerBalance(m.id), Money()) << S(m.name);
    }

    // Builds a combination that book() does not produce: a flag of 0, which says a credit was
    // booked, with no payer to take it from. The direct insert leaves the member's balance at 0,
    // so giving back the share of 5 lifts it to 5.
    addExpense(9, {a.id}, a.name, Yuan("5"), QStringLiteral("2026-03-05 10:00:00"));
    exec(QStringLiteral("update t_consume_total set PAY_DEP_FLAG='0' where CONSUME_ID=9"));
    reverse(9);
    EXPECT_EQ(tableRows("t_deposit", "ID"), "1 | 2") << "without a payer the flag takes nothing back";
    EXPECT_EQ(balanceOf(a.id), Yuan("5"));
}

// The share rows are mirrored for all three participants so that the two groups still cancel out
// in the ledger. Only the members still present get their balance back: c goes from 0 - 30 + 90 =
// 60 to 60 + 30 - 90 = 0.
TEST_F(ConsumeTest, AParticipantDeletedSinceTheEntryDoesNotStopTheReversal)
{
    const ExpenseMember a{addMember(QStringLiteral("张三")), QStringLiteral("张三")};
    const ExpenseMember b{addMember(QStringLiteral("李四")), QStringLiteral("李四")};
    const ExpenseMember c{addMember(QStringLiteral("王五")), QStringLiteral("王五")};
    const qint64 expense = book("90", {a, b, c}, c, true);
    exec(QStringLiteral("delete from t_person where id=?"), {b.id});

    reverse(expense);
    EXPECT_EQ(tableRows("t_consume", "PERSON_ID AMOUNT F_FLAG"),
              S(QStringLiteral("%1 300000 2 | %2 300000 2 | %3 300000 2 | %1 -300000 1 | %2 -300000 1 | "
                               "%3 -300000 1")
                    .arg(a.id)
                    .arg(b.id)
                    .arg(c.id)))
        << "the deleted member's share is mirrored too";
    EXPECT_EQ(balanceOf(a.id), Money());
    EXPECT_EQ(balanceOf(c.id), Money());
    EXPECT_EQ(S(scalar(QStringLiteral("select group_concat(ID) from t_person"))),
              S(QStringLiteral("%1,%2").arg(a.id).arg(c.id)))
        << "no member row comes back";
}

TEST_F(ConsumeTest, OnlyAnOrdinaryExpenseCanBeReversed)
{
    const ExpenseMember a{addMember(QStringLiteral("张三")), QStringLiteral("张三")};
    const qint64 expense = book("10", {a});
    addExpense(5, {a.id}, a.name, Yuan("1"), QStringLiteral("2026-03-04 09:00:00"), QStringLiteral("0"));
    addExpense(6, {a.id}, a.name, Yuan("1"), QStringLiteral("2026-03-04 09:00:01"));
    const qint64 reversal = reverse(expense);
    EXPECT_EQ(balanceOf(a.id), Money());

    const std::string before = tableRows("t_consume", "CONSUME_ID AMOUNT F_FLAG") + counter();
    // An expense already reversed, a reversal itself and a number that does not exist. Each
    // attempt runs in its own transaction, so the refusal cannot come from a missing one, and
    // nothing is committed.
    for (const qint64 consumeId : {expense, reversal, qint64(99)}) {
        Transaction transaction(db());
        EXPECT_THROW(ReverseExpense(db(), consumeId), DbError) << consumeId;
    }
    EXPECT_EQ(tableRows("t_consume", "CONSUME_ID AMOUNT F_FLAG") + counter(), before);
    EXPECT_EQ(balanceOf(a.id), Money()) << "no share is given back twice";
    // Group 5 is an ordinary expense and is reversed successfully further down, so here only the
    // missing transaction can be the reason for the refusal.
    EXPECT_THROW(ReverseExpense(db(), 5), DbError) << "outside a transaction";

    Query query(db());
    OpenConsumeQuery(query, {}, when.date(), when.date());
    QStringList reversible;
    for (int row = 0; row < query.recordCount(); ++row) {
        query.moveTo(row);
        reversible << query.fieldText(QStringLiteral("CONSUME_ID")) + QChar(CanReverse(query) ? u'+' : u'-');
    }
    // Rows 5 and 6 come first because their times, 09:00:00 and 09:00:01, precede the 09:08:07
    // shared by the expense and its mirror.
    EXPECT_EQ(S(reversible.join(u' ')), "5+ 6+ 1- 2-") << "ordinary rows: '0', empty and no flag at all";
    OpenConsumeQuery(query, QStringLiteral("没有"), when.date(), when.date());
    EXPECT_FALSE(CanReverse(query)) << "no rows";
    // Shows that a flag of '0' really can be reversed, beyond CanReverse saying so. The balance
    // rises from 0 to 1 because the row was stored without charging the member.
    reverse(5);
    EXPECT_EQ(balanceOf(a.id), Yuan("1"));
}

} // namespace
