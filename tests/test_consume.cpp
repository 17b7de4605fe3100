#include "Fixture.h"

#include "store/Connection.h"
#include "store/DbError.h"
#include "store/Query.h"
#include "transactions/Consume.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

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

TEST(ConsumeShareTest, RefusesWhatIsNoAmountAndAnExpenseWithoutParticipants)
{
    for (const char* text : {"", "abc", "1,5", "0x10", "inf", "nan", "1e20"})
        EXPECT_THROW(ConsumeShare(QString::fromLatin1(text), 2), std::invalid_argument) << "'" << text << "'";
    EXPECT_THROW(ConsumeShare(QStringLiteral("10"), 0), std::invalid_argument);
}

class ConsumeTest : public DbTest {
protected:
    // The rows of a table in id order, one "a b c" per row joined by " | "; a missing value shows as
    // "null" and money as its stored count of ten-thousandths.
    std::string rows(const char* table, const char* columns)
    {
        QStringList values;
        for (const QString& column : QString::fromLatin1(columns).split(u' '))
            values << QStringLiteral("ifnull(%1, 'null')").arg(column);
        return S(scalar(QStringLiteral("select group_concat(%1, ' | ') from (select * from %2 order by ID)")
                            .arg(values.join(QStringLiteral(" || ' ' || ")), QString::fromLatin1(table))));
    }
    std::string counter() { return S(scalar(QStringLiteral("select key_value from t_key"))); }
    // One entry as the consumption page books it: its own transaction, committed when all is booked.
    qint64 book(const char* totalText, const QVector<ExpenseMember>& participants,
                std::optional<ExpenseMember> payer = std::nullopt, bool payToDeposit = false,
                const QString& reason = QStringLiteral("聚餐"), const QString& memo = {})
    {
        const QString text = QString::fromLatin1(totalText);
        Transaction transaction(db());
        const qint64 consumeId = BookExpense(db(),
                                             {*Money::parse(text), ConsumeShare(text, participants.size()),
                                              when, reason, QStringLiteral("V-7"), memo, payer, payToDeposit},
                                             participants);
        transaction.commit();
        return consumeId;
    }
    const QDateTime when{QDate(2026, 3, 4), QTime(9, 8, 7)};
};

TEST_F(ConsumeTest, BooksHeaderSharesAndBalancesWithoutAPayer)
{
    const ExpenseMember a{addMember(QStringLiteral("张三"), Yuan("10.25")), QStringLiteral("张三")};
    const ExpenseMember b{addMember(QStringLiteral("李四"), std::nullopt), QStringLiteral("李四")};
    const ExpenseMember c{addMember(QStringLiteral("王五"), Yuan("-20")), QStringLiteral("王五")};
    EXPECT_EQ(
        book("100", {c, a, b}, std::nullopt, false, QStringLiteral(" 聚餐\t"), QStringLiteral("一\n二")), 1);

    EXPECT_EQ(
        rows("t_consume_total", "CONSUME_ID PERSON_LIST_ID PERSON_LIST_NAME AMOUNT CON_DATE CON_REASON "
                                "CON_MEMO VOUCHER_NO PAYER PAYER_NAME PAY_DEP_FLAG F_FLAG F_CONSUME_ID "
                                "CON_BALANCE"),
        S(QStringLiteral("1 %1,%2,%3 王五,张三,李四 1000000 2026-03-04 09:08:07  聚餐\t 一\n二 V-7 -1  1 "
                         "null null null")
              .arg(c.id)
              .arg(a.id)
              .arg(b.id)))
        << "the header keeps the typed total, not three shares";
    EXPECT_EQ(rows("t_consume", "CONSUME_ID PERSON_ID AMOUNT CON_DATE CON_REASON CON_MEMO CON_BALANCE "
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
    EXPECT_EQ(rows("t_deposit", "ID"), "") << "no payer, no credit";
    EXPECT_EQ(counter(), "2");
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(ConsumeTest, APayerIsCreditedWithTheTotalAfterTheShares)
{
    const ExpenseMember a{addMember(QStringLiteral("张三")), QStringLiteral("张三")};
    const ExpenseMember b{addMember(QStringLiteral("李四")), QStringLiteral("李四")};
    const ExpenseMember c{addMember(QStringLiteral("王五")), QStringLiteral("王五")};
    book("90", {a, b, c}, b, true);

    EXPECT_EQ(balanceOf(a.id), Yuan("-30"));
    EXPECT_EQ(balanceOf(b.id), Yuan("60")) << "0 - 30 + 90";
    EXPECT_EQ(balanceOf(c.id), Yuan("-30"));
    EXPECT_EQ(rows("t_consume_total", "PAYER PAYER_NAME PAY_DEP_FLAG"),
              S(QStringLiteral("%1 李四 0").arg(b.id)));
    EXPECT_EQ(rows("t_consume", "CON_BALANCE"), "-300000 | -300000 | -300000")
        << "the payer's share row shows the balance before the credit";
    EXPECT_EQ(rows("t_deposit", "PERSION_ID PERSION_NAME AMOUNT DEP_DATE DEP_MEMO DEP_BALANCE"),
              S(QStringLiteral("%1 李四 900000 2026-03-04 09:08:07 支付转缴费 600000").arg(b.id)));
}

TEST_F(ConsumeTest, ThePayerFlagSaysWhetherThePaymentWasBookedAsADeposit)
{
    const ExpenseMember a{addMember(QStringLiteral("张三"), Yuan("5")), QStringLiteral("张三")};
    const ExpenseMember b{addMember(QStringLiteral("李四"), Yuan("5")), QStringLiteral("李四")};
    const ExpenseMember payer{addMember(QStringLiteral("王五"), Yuan("5")), QStringLiteral("王五")};

    book("10", {a, b}, payer, false);
    EXPECT_EQ(rows("t_consume_total", "PAYER PAYER_NAME PAY_DEP_FLAG"),
              S(QStringLiteral("%1 王五 1").arg(payer.id)));
    EXPECT_EQ(rows("t_deposit", "ID"), "") << "a payer without pay-to-deposit is only named";
    EXPECT_EQ(balanceOf(payer.id), Yuan("5"));

    book("10", {a, b}, payer, true);
    EXPECT_EQ(balanceOf(payer.id), Yuan("15")) << "a payer outside the participants gains the whole total";
    EXPECT_EQ(balanceOf(a.id), Yuan("-5"));
    EXPECT_EQ(rows("t_deposit", "AMOUNT DEP_MEMO DEP_BALANCE"), "100000 支付转缴费 150000");

    book("10", {a, b}, std::nullopt, true);
    EXPECT_EQ(rows("t_consume_total", "PAY_DEP_FLAG"), "1 | 0 | 1") << "pay-to-deposit needs a payer";
    EXPECT_EQ(rows("t_deposit", "ID"), "1");
}

TEST_F(ConsumeTest, ExpensesGetConsecutiveGroupNumbersFromTheCounter)
{
    const ExpenseMember a{addMember(QStringLiteral("张三")), QStringLiteral("张三")};
    exec(QStringLiteral("update t_key set key_value=41"));
    EXPECT_EQ(book("1", {a}), 41);
    EXPECT_EQ(book("2", {a}), 42);
    EXPECT_EQ(rows("t_consume", "CONSUME_ID"), "41 | 42");
    EXPECT_EQ(counter(), "43");

    EXPECT_THROW(NextConsumeId(db()), DbError) << "outside a transaction a number could be handed out twice";
    EXPECT_THROW(BookExpense(db(), {Yuan("1"), Yuan("1"), when, {}, {}, {}, {}, false}, {a}), DbError);
    EXPECT_EQ(counter(), "43");
    EXPECT_EQ(rows("t_consume", "CONSUME_ID"), "41 | 42");
}

TEST_F(ConsumeTest, AFailedEntryStoresNothingAndLeavesTheCounter)
{
    const ExpenseMember a{addMember(QStringLiteral("张三"), Yuan("1")), QStringLiteral("张三")};
    const ExpenseMember b{addMember(QStringLiteral("李四"), Yuan("2")), QStringLiteral("李四")};
    const ExpenseMember rich{
        addMember(QString(60, u'钱'), Money::fromRaw(std::numeric_limits<std::int64_t>::max() - 5)),
        QString(60, u'钱')};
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
        {"a credit past the money range, after the shares", {a, b}, rich, "Amount out of range"},
    };
    for (const auto& c : cases) {
        try {
            book("9", c.participants, c.payer, true);
            ADD_FAILURE() << c.label << ": stored";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.label;
        }
        EXPECT_EQ(counter(), "1") << c.label;
        EXPECT_EQ(rows("t_consume_total", "ID") + rows("t_consume", "ID") + rows("t_deposit", "ID"), "")
            << c.label;
        EXPECT_EQ(balanceOf(a.id), Yuan("1")) << c.label;
        EXPECT_EQ(balanceOf(b.id), Yuan("2")) << c.label;
        EXPECT_FALSE(db().inTransaction());
    }

    exec(QStringLiteral("delete from t_key"));
    try {
        book("9", {a, b});
        FAIL() << "an expense was booked without a group number";
    } catch (const DbError& e) {
        EXPECT_EQ(S(e.message()), "The counter CONSUME_ID is missing from t_key.");
    }
    EXPECT_EQ(rows("t_consume_total", "ID") + rows("t_consume", "ID"), "");
    EXPECT_EQ(balanceOf(a.id), Yuan("1"));

    exec(QStringLiteral("insert into t_key (key_name, key_value) values ('CONSUME_ID', 7)"));
    EXPECT_EQ(book("9", {a, b}), 7) << "the connection takes the next entry";
}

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

} // namespace
