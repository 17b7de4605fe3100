#include "Fixture.h"

#include "store/Connection.h"
#include "store/DbError.h"
#include "store/Query.h"
#include "transactions/Deposit.h"

#include <limits>
#include <stdexcept>

namespace {

class DepositTest : public DbTest {
protected:
    // One entry as the deposit page books it: its own transaction, committed when every member is booked.
    void book(const DepositEntry& entry, const QVector<DepositMember>& members)
    {
        Transaction transaction(db());
        BookDeposit(db(), entry, members);
        transaction.commit();
    }
    const QDateTime when{QDate(2026, 3, 4), QTime(9, 8, 7)};
};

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
    const Money huge = Money::fromRaw(std::numeric_limits<std::int64_t>::max() / 3 + 1);
    EXPECT_THROW(DepositTotal(huge, 3), std::overflow_error);
    EXPECT_THROW(DepositTotal(-huge, 3), std::overflow_error);

    const qint64 a = addMember(QStringLiteral("张三"), Yuan("1"));
    const qint64 b =
        addMember(QStringLiteral("李四"), Money::fromRaw(std::numeric_limits<std::int64_t>::max() - 5));
    EXPECT_THROW(book({Yuan("1"), when, {}}, {{a, QStringLiteral("张三")}, {b, QStringLiteral("李四")}}),
                 std::overflow_error);
    EXPECT_EQ(rowCount("t_deposit"), 0);
    EXPECT_EQ(balanceOf(a), Yuan("1"));
    EXPECT_FALSE(db().inTransaction());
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
    OpenDepositQuery(query, QStringLiteral("'B"), QDate(2026, 12, 1), QDate(2026, 12, 31));
    EXPECT_EQ(query.recordCount(), 1);
    OpenDepositQuery(query, QStringLiteral("' or 1=1 or '"), QDate(2026, 12, 1), QDate(2026, 12, 31));
    EXPECT_EQ(query.recordCount(), 0);
}

} // namespace
