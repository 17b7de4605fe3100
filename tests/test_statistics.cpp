#include "Fixture.h"

#include "query/Statistics.h"

#include <functional>
#include <map>

namespace {

// A small ledger over January to April 2026 with rows just outside it on both sides:
// - A and B deposit, A also by a payer credit; C takes part in an expense and is deleted afterwards;
// - an expense in February is reversed (its mirror shares carry its date) and the reversal takes the
//   payer credit back in April, on the day of the reversal;
// - March has no rows at all;
// - rows at 23:59:59 on a month's last day and 00:00:00 on the next month's first day.
class StatisticsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        a = addMember(QStringLiteral("甲"));
        b = addMember(QStringLiteral("乙"));
        c = addMember(QStringLiteral("丙"));
        d = addMember(QStringLiteral("丁"), Money(), {}, QStringLiteral("2026-03-01 00:00:00"));

        deposit(a, "100", "2025-12-31 23:59:59");
        expense(1, "早餐", "2025-12-15 08:00:00", {{b, "10"}});

        deposit(a, "50", "2026-01-01 00:00:00");
        deposit(b, "30", "2026-01-31 23:59:59");
        expense(2, "聚餐", "2026-01-10 19:30:00", {{a, "20"}, {b, "20"}, {c, "20"}});
        deposit(a, "60", "2026-01-10 19:30:00", "支付转缴费");

        deposit(b, "40", "2026-02-01 00:00:00");
        expense(3, "水果", "2026-02-14 10:00:00", {{a, "7.5"}, {b, "7.5"}}, "2");
        deposit(a, "15", "2026-02-14 10:00:00", "支付转缴费");
        expense(4, "水果", "2026-02-14 10:00:00", {{a, "-7.5"}, {b, "-7.5"}}, "1");

        deposit(a, "-15", "2026-04-02 09:00:00", "取消支付转缴费");
        expense(5, "交通", "2026-04-30 23:59:59", {{a, "5"}});
        expense(6, "交通", "2026-05-01 00:00:00", {{b, "9"}});
        deposit(b, "1000", "2026-05-01 00:00:00");

        exec(QStringLiteral("delete from t_person where id=?"), {c});
    }

    void deposit(qint64 member, const char* amount, const char* when, const char* memo = "")
    {
        addDeposit(member, QStringLiteral("name"), Yuan(amount), QString::fromLatin1(when),
                   QString::fromUtf8(memo));
    }

    // An expense header and its shares, all flagged alike, as an entry or a reversal leaves them.
    void expense(int group, const char* reason, const char* when, const std::map<qint64, const char*>& shares,
                 const char* flag = "")
    {
        Money total;
        for (const auto& [member, amount] : shares)
            total += Yuan(amount);
        const QVariantList common{group, QString::fromUtf8(reason), QString::fromLatin1(when),
                                  QString::fromLatin1(flag)};
        exec(QStringLiteral("insert into t_consume_total (CONSUME_ID, CON_REASON, CON_DATE, F_FLAG, AMOUNT, "
                            "PAYER) values (?, ?, ?, ?, ?, -1)"),
             common + QVariantList{MoneyParam(total)});
        for (const auto& [member, amount] : shares)
            exec(QStringLiteral("insert into t_consume (CONSUME_ID, CON_REASON, CON_DATE, F_FLAG, PERSON_ID, "
                                "AMOUNT, CON_BALANCE) values (?, ?, ?, ?, ?, ?, 0)"),
                 common + QVariantList{member, MoneyParam(Yuan(amount))});
    }

    const StatsPeriod period{QDate(2026, 1, 20), QDate(2026, 4, 3)};
    qint64 a = 0;
    qint64 b = 0;
    qint64 c = 0;
    qint64 d = 0;
};

TEST_F(StatisticsTest, MonthlyFiguresOfThePotAndOfEachMember)
{
    enum Quantity { Deposits, Shares, Balance };
    std::map<std::string, QVector<MonthFlow>> series{{"pot", PotByMonth(db(), period)},
                                                     {"A", MemberByMonth(db(), a, period)},
                                                     {"B", MemberByMonth(db(), b, period)},
                                                     {"C", MemberByMonth(db(), c, period)}};
    for (const auto& [name, flows] : series) {
        QStringList months;
        for (const MonthFlow& flow : flows)
            months << MonthLabel(flow.month);
        EXPECT_EQ(S(months.join(u',')), "2026-01,2026-02,2026-03,2026-04") << name;
    }

    struct Case {
        const char* series;
        int month; // 1 to 4
        Quantity quantity;
        const char* expected;
        const char* why;
    };
    const Case cases[] = {
        {"pot", 1, Balance, "170",
         "opening 100 - 10 (the 23:59:59 deposit before the period), then +140 -60"},
        {"pot", 1, Deposits, "140", "50 at 00:00:00 on the 1st, 30 at 23:59:59 on the 31st, payer credit 60"},
        {"pot", 1, Shares, "60", "the share of the deleted member counts"},
        {"pot", 2, Deposits, "55", "40 at 00:00:00 on the 1st and the payer credit of the reversed expense"},
        {"pot", 2, Shares, "0", "the reversed expense and its reversal cancel out in its month"},
        {"pot", 2, Balance, "225", "the running sum goes on"},
        {"pot", 3, Deposits, "0", "a month without rows"},
        {"pot", 3, Shares, "0", "a month without rows"},
        {"pot", 3, Balance, "225", "a month without rows keeps the balance"},
        {"pot", 4, Deposits, "-15", "the credit taken back on the day of the reversal"},
        {"pot", 4, Shares, "5", "23:59:59 on the last day is in; 00:00:00 on the next month's first is out"},
        {"pot", 4, Balance, "205", "rows after the period do not count"},
        {"A", 1, Deposits, "110", "the payer credit is a deposit"},
        {"A", 1, Balance, "190", "opening 100 at 23:59:59 before the period"},
        {"A", 2, Shares, "0", "reversed share and mirror share"},
        {"A", 4, Balance, "185", "credit taken back, last share at 23:59:59"},
        {"B", 1, Balance, "0", "opening -10: the share of December"},
        {"B", 2, Deposits, "40", "00:00:00 on the 1st belongs to the new month"},
        {"B", 4, Balance, "40", "the share and deposit of 1 May are outside"},
        {"C", 1, Shares, "20", "a deleted member keeps their shares"},
        {"C", 4, Balance, "-20", "and their balance"},
    };
    for (const Case& t : cases) {
        const MonthFlow& flow = series.at(t.series).at(t.month - 1);
        const Money actual = t.quantity == Deposits ? flow.deposits
                             : t.quantity == Shares ? flow.shares
                                                    : flow.balance;
        EXPECT_EQ(S(actual.toString()), t.expected) << t.series << " month " << t.month << ": " << t.why;
    }
}

TEST_F(StatisticsTest, SpendingPerReasonRanksTheLargestAndGathersTheRest)
{
    // A stored reason named like the rest, and a smaller reason, both in the period.
    expense(7, "其他", "2026-03-05 12:00:00", {{a, "2"}});
    expense(8, "饮料", "2026-03-06 12:00:00", {{a, "1.25"}, {b, "1.25"}});

    auto render = [](const SpendingByReason& spending) {
        QStringList lines;
        for (const ReasonSpending& r : spending.reasons) {
            QStringList months;
            for (Money m : r.perMonth)
                months << m.toString();
            lines << r.reason + u' ' + months.join(u'/') + QStringLiteral(" = ") + r.total.toString();
        }
        return S(lines.join(QStringLiteral("; ")));
    };
    struct Case {
        int largest;
        const char* expected;
    };
    // The fully reversed "水果" is left out; "交通" keeps only its share inside the period.
    const Case cases[] = {
        {10, "聚餐 60/0/0/0 = 60; 交通 0/0/0/5 = 5; 饮料 0/0/2.5/0 = 2.5; 其他 0/0/2/0 = 2"},
        {2, "聚餐 60/0/0/0 = 60; 交通 0/0/0/5 = 5; 其他 0/0/4.5/0 = 4.5"},
        {1, "聚餐 60/0/0/0 = 60; 其他 0/0/4.5/5 = 9.5"},
    };
    for (const Case& t : cases) {
        const SpendingByReason spending = SpendingPerReason(db(), period, t.largest);
        EXPECT_EQ(spending.months.size(), 4);
        EXPECT_EQ(render(spending), t.expected) << "largest " << t.largest;
    }
    // Equal totals are ranked by their text, so the order does not depend on the engine's.
    expense(9, "午餐", "2026-03-07 12:00:00", {{b, "60"}});
    EXPECT_EQ(render(SpendingPerReason(db(), {QDate(2026, 1, 1), QDate(2026, 3, 1)}, 1)),
              "午餐 0/0/60 = 60; 其他 60/0/4.5 = 64.5");
}

TEST_F(StatisticsTest, AFigurePastTheMoneyRangeSaysSo)
{
    // Rows another program wrote, each pair past what a 64-bit count of ten-thousandths holds: added up by
    // the engine, or (deposits less reversed shares) by the program.
    const struct {
        const char* label;
        std::function<void()> write;
        std::function<void()> figure;
    } cases[] = {
        {"one month's deposits",
         [&] {
             deposit(a, "800000000000000", "2026-02-03 10:00:00");
             deposit(b, "800000000000000", "2026-02-04 10:00:00");
         },
         [&] { PotByMonth(db(), period); }},
        {"a member's balance before the period",
         [&] {
             deposit(a, "800000000000000", "2025-11-03 10:00:00");
             expense(7, "退款", "2025-11-04 10:00:00", {{a, "-800000000000000"}}, "1");
         },
         [&] { MemberByMonth(db(), a, period); }},
        {"one reason's spending",
         [&] {
             expense(8, "房租", "2026-03-03 10:00:00", {{a, "800000000000000"}});
             expense(9, "房租", "2026-03-04 10:00:00", {{b, "800000000000000"}});
         },
         [&] { SpendingPerReason(db(), period); }},
    };
    for (const auto& figure : cases) {
        exec(QStringLiteral("savepoint one_case"));
        figure.write();
        try {
            figure.figure();
            ADD_FAILURE() << figure.label << ": a figure was shown";
        } catch (const MoneyRangeError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "合计超出了金额范围, 无法算出 (金额与合计的绝对值都须小于￥900,000,000,000,000.00)")
                << figure.label;
        }
        exec(QStringLiteral("rollback to one_case"));
        exec(QStringLiteral("release one_case"));
    }
}

TEST_F(StatisticsTest, PeriodsAndMembers)
{
    const StatsPeriod year = StatsPeriod::lastYearTo(QDate(2026, 12, 16));
    const QVector<QDate> months = year.months();
    ASSERT_EQ(months.size(), 13);
    EXPECT_EQ(S(MonthLabel(months.first())), "2025-12");
    EXPECT_EQ(S(MonthLabel(months.last())), "2026-12");
    EXPECT_EQ(months.first(), QDate(2025, 12, 1));

    // A period that ends before it starts has no months and no figures.
    const StatsPeriod backwards{QDate(2026, 4, 1), QDate(2026, 3, 31)};
    EXPECT_TRUE(backwards.months().isEmpty());
    EXPECT_TRUE(PotByMonth(db(), backwards).isEmpty());
    EXPECT_TRUE(SpendingPerReason(db(), backwards).reasons.isEmpty());

    // Suspended members are offered, deleted ones are not.
    QStringList members;
    for (const StatsMember& m : AllMembersForStats(db()))
        members << m.name + (m.suspended ? QStringLiteral("(suspended)") : QString());
    EXPECT_EQ(S(members.join(u',')), "甲,乙,丁(suspended)");
}

} // namespace
