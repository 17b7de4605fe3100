/*
 * Checks two reports computed from the ledger: the statement of one member, and the report on the
 * whole pot with its member table. The statement tests follow a running balance from the opening
 * figure through each row to the closing one, including empty periods and sums too large to hold.
 * The pot tests check that the member table adds up to the monthly figures, that the progress
 * callback can stop the run, and that reading a long period in yearly parts gives the same result
 * as reading it whole.
 */
#include "Fixture.h"

#include "report/MemberStatement.h"
#include "report/PotReport.h"

namespace {

// One line of a statement as "kind flag text in out balance", money in its general number text.
std::string LineText(const StatementLine& line)
{
    // An empty flag leaves two bars side by side, as in "D||首存V2|50|0|119.9999".
    return S(QStringList{line.kind == StatementLine::Deposit ? QStringLiteral("D") : QStringLiteral("S"),
                         line.flag, line.text, line.in.toString(), line.out.toString(),
                         line.balance.toString()}
                 .join(u'|'));
}

class MemberStatementTest : public DbTest {};

TEST_F(MemberStatementTest, RunsFromTheOpeningBalanceThroughEveryRowOfThePeriod)
{
    const qint64 id = addStatementMember();
    // Rows of another member, and of this one just outside the period or at its last second.
    const qint64 other = addMember(QStringLiteral("李四"));
    // Another member's deposit inside the period; if it leaked in, every balance after it would be
    // off by 999.
    addDeposit(other, QStringLiteral("李四"), Yuan("999"), QStringLiteral("2026-12-03 00:00:00"));
    // The amount is the share of each listed member, not a sum to divide. Falling one second
    // before the period, it lowers the opening balance by the smallest unit, from 70 to 69.9999.
    addExpense(10, {id, other}, QStringLiteral("张三,李四"), Yuan("0.0001"),
               QStringLiteral("2026-11-30 23:59:59"));
    // Flag "0" marks an ordinary share and appears in the statement as an empty flag.
    addExpense(11, {id}, QStringLiteral("张三"), Yuan("1"), QStringLiteral("2026-12-16 23:59:59"),
               QStringLiteral("0"));
    // Midnight after the last day is already outside, so this 5 appears in neither the lines nor
    // the closing balance.
    addDeposit(id, QStringLiteral("张三"), Yuan("5"), QStringLiteral("2026-12-17 00:00:00"));
    // Set by hand to the closing balance of this period, 69.9999 + 50 - 34.3333 = 85.6666, so that
    // the comparison at the end of the test holds.
    exec(QStringLiteral("update t_person set BALANCE=? where ID=?"), {MoneyParam(Yuan("85.6666")), id});

    const MemberStatement statement =
        ComputeMemberStatement(db(), id, QDate(2026, 12, 1), QDate(2026, 12, 16));
    EXPECT_EQ(S(statement.name), "张三");
    EXPECT_EQ(S(statement.opening.toString()), "69.9999");
    std::vector<std::string> lines;
    for (const StatementLine& line : statement.lines)
        lines.push_back(LineText(line));
    // At one date-time the shares come first in the order they were stored, then the payer's credit.
    const std::vector<std::string> expected{
        "D||首存V2|50|0|119.9999",
        "S|2|聚餐|0|20|99.9999",
        "S|1|聚餐 冲正|0|-20|119.9999",
        "D||支付转缴费|60|0|179.9999",
        "D||取消支付转缴费|-60|0|119.9999",
        "S||Member7餐费|0|33.3333|86.6666",
        "S||reason|0|1|85.6666",
    };
    // Each balance is the previous one plus in minus out. A reversal stays in its own column with
    // a negative amount: the -20 in the out column raises 99.9999 back to 119.9999.
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(S(statement.lines[1].voucher), "V2019-001");
    EXPECT_EQ(S(statement.lines[2].voucher), "");
    EXPECT_EQ(statement.lines[1].when.time, QTime(12, 0));
    // Totals are net of reversals: 50 + 60 - 60 paid in, and 20 - 20 + 33.3333 + 1 spent.
    EXPECT_EQ(S(statement.totalIn.toString()), "50");
    EXPECT_EQ(S(statement.totalOut.toString()), "34.3333");
    EXPECT_EQ(statement.closing, statement.opening + statement.totalIn - statement.totalOut);
    // Has to be a fatal check, because the next line dereferences the optional.
    ASSERT_TRUE(statement.storedBalance.has_value());
    EXPECT_EQ(*statement.storedBalance, statement.closing);
}

TEST_F(MemberStatementTest, EdgesOfThePeriodAndAMemberThatIsGone)
{
    const qint64 id = addMember(QStringLiteral("王五"), Yuan("7"));
    addDeposit(id, QStringLiteral("王五"), Yuan("7"), QStringLiteral("2026-03-01 08:00:00"));
    // One deposit of 7 on 1 March serves all cases. It is a line when the period contains that
    // day, part of the opening balance when the period starts later, and absent when the period
    // ends before it.
    const struct {
        QDate first;
        QDate last;
        const char* opening;
        int rows;
    } cases[] = {
        {QDate(2026, 3, 1), QDate(2026, 3, 1), "0", 1},
        {QDate(2026, 3, 2), QDate(2026, 3, 31), "7", 0},
        {QDate(2026, 2, 1), QDate(2026, 2, 28), "0", 0},
        // A first day after the last: nothing listed, the balance before the first day.
        {QDate(2026, 4, 1), QDate(2026, 2, 1), "7", 0},
    };
    for (const auto& c : cases) {
        const MemberStatement statement = ComputeMemberStatement(db(), id, c.first, c.last);
        EXPECT_EQ(S(statement.opening.toString()), c.opening) << S(c.first.toString());
        EXPECT_EQ(statement.lines.size(), c.rows) << S(c.first.toString());
        // The closing balance has to follow from the opening one and the totals even when no line
        // is listed or the days are reversed.
        EXPECT_EQ(statement.closing, statement.opening + statement.totalIn - statement.totalOut);
    }
    // Deleting the member removes the stored balance but not the ledger rows, so the statement
    // still has its one line and storedBalance is empty.
    exec(QStringLiteral("delete from t_person where ID=?"), {id});
    const MemberStatement gone = ComputeMemberStatement(db(), id, QDate(2026, 1, 1), QDate(2026, 12, 31));
    EXPECT_FALSE(gone.storedBalance.has_value());
    EXPECT_EQ(gone.lines.size(), 1);
}

TEST_F(MemberStatementTest, AStatementPastTheMoneyRangeSaysSo)
{
    // Rows another program wrote, each pair past what a 64-bit count of ten-thousandths holds: added up by
    // the engine before the period, or by the program along it.
    const struct {
        const char* label;
        const char* firstDay;
        const char* secondDay;
    } cases[] = {
        {"the opening balance", "2026-11-01 10:00:00", "2026-11-02 10:00:00"},
        {"the running balance", "2026-12-02 10:00:00", "2026-12-03 10:00:00"},
    };
    for (const auto& c : cases) {
        // A new member for each case keeps the first pair of deposits out of the second case's
        // opening balance.
        const qint64 id = addMember(QStringLiteral("张三"));
        for (const char* day : {c.firstDay, c.secondDay})
            addDeposit(id, QStringLiteral("张三"), Yuan("800000000000000"), QString::fromLatin1(day));
        try {
            // In the first case both deposits lie before 1 December and overflow the opening sum.
            // In the second the opening balance is 0, the first line still fits, and adding the
            // second one fails.
            ComputeMemberStatement(db(), id, QDate(2026, 12, 1), QDate(2026, 12, 16));
            ADD_FAILURE() << c.label << ": a statement was made";
        } catch (const MoneyRangeError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "合计超出了金额范围, 无法算出 (金额与合计的绝对值都须小于￥900,000,000,000,000.00)")
                << c.label;
        }
    }
}

// Provides members who are active, suspended and deleted, with rows on both sides of a period from
// January to March 2026. The expected member table depends on the order in which they are added,
// since a deleted member without a known name is shown by id.
class PotReportTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        a = addMember(QStringLiteral("甲"));
        b = addMember(QStringLiteral("乙"), Money(), {}, QStringLiteral("2026-05-01 00:00:00"));
        const qint64 inPeriod = addMember(QStringLiteral("丙"));
        const qint64 before = addMember(QStringLiteral("丁"));
        const qint64 settled = addMember(QStringLiteral("戊"));
        // One second before January, so this goes into the opening balance; the next deposit, at
        // midnight, is the first one inside the period.
        addDeposit(a, QStringLiteral("甲"), Yuan("100"), QStringLiteral("2025-12-31 23:59:59"));
        addDeposit(a, QStringLiteral("甲"), Yuan("10.0001"), QStringLiteral("2026-01-01 00:00:00"));
        addExpense(1, {a, b, inPeriod}, QStringLiteral("甲,乙,丙"), Yuan("3.3333"),
                   QStringLiteral("2026-02-10 10:00:00"));
        // A reversed expense whose rows cancel out: its member still has rows in the period.
        addExpense(2, {inPeriod}, QStringLiteral("丙"), Yuan("5"), QStringLiteral("2026-03-10 10:00:00"),
                   QStringLiteral("2"));
        addExpense(3, {inPeriod}, QStringLiteral("丙"), Yuan("-5"), QStringLiteral("2026-03-10 10:00:00"),
                   QStringLiteral("1"));
        // The name stored here differs from the member's own. Once the member is deleted, the
        // report takes the name from this deposit.
        addDeposit(before, QStringLiteral("丁老名"), Yuan("8"), QStringLiteral("2025-06-01 00:00:00"));
        addDeposit(settled, QStringLiteral("戊"), Yuan("4"), QStringLiteral("2025-06-01 00:00:00"));
        addExpense(4, {settled}, QStringLiteral("戊"), Yuan("4"), QStringLiteral("2025-07-01 00:00:00"));
        // Dated the first midnight after March, so the 1000 must not appear in any figure.
        addDeposit(b, QStringLiteral("乙"), Yuan("1000"), QStringLiteral("2026-04-01 00:00:00"));
        // The rows are written first and the members deleted afterwards, which leaves ledger rows
        // without a t_person entry. The member deleted with no deposit appears as "#3".
        exec(QStringLiteral("delete from t_person where ID in (?, ?, ?)"), {inPeriod, before, settled});
    }
    qint64 a = 0;
    qint64 b = 0;
    // Only the months count, not the days: the deposit of 1 January and the expense of 10 March
    // are both inside although they lie outside these two dates.
    const StatsPeriod period{QDate(2026, 1, 15), QDate(2026, 3, 2)};
};

TEST_F(PotReportTest, MemberTableListsWhoCountsAndSumsToThePot)
{
    // The balances before the period, then the pot, the reasons and the members of its one year.
    std::vector<int> steps;
    // The callback gets the number of steps done and the total, and returns true to continue. One
    // year takes 1 + 3 = 4 steps.
    const PotReportRun run = ComputePotReport(db(), period, [&](int done, int total) {
        steps.push_back(done);
        EXPECT_EQ(total, 4);
        return true;
    });
    ASSERT_TRUE(run.complete);
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4}));
    std::vector<std::string> rows;
    for (const MemberPeriod& m : run.report.members)
        rows.push_back(S(QStringList{m.name, QString::number(m.status), m.opening.toString(),
                                     m.deposits.toString(), m.shares.toString(), m.closing.toString()}
                             .join(u'|')));
    // The deleted member whose rows settled to nothing before the period is left out.
    const std::vector<std::string> expected{
        "甲|0|100|10.0001|3.3333|106.6668",
        "乙|1|0|0|3.3333|-3.3333",
        "#3|2|0|0|3.3333|-3.3333",
        "丁老名|2|8|0|0|8",
    };
    // The number after the name is 0 for an active member, 1 for a suspended one and 2 for a
    // deleted one. Member 3 is listed with a share of 3.3333 because the reversed expense of 5
    // cancels out.
    EXPECT_EQ(rows, expected);
    const PotReport& report = run.report;
    // Fatal, because first() and last() below need a pot that is not empty.
    ASSERT_EQ(report.pot.size(), 3);
    EXPECT_EQ(report.total.closing, report.pot.last().balance);
    // The closing balances add up to it: 106.6668 - 3.3333 - 3.3333 + 8 = 108.0002.
    EXPECT_EQ(S(report.total.closing.toString()), "108.0002");
    Money deposits, shares;
    for (const MonthFlow& flow : report.pot) {
        deposits += flow.deposits;
        shares += flow.shares;
    }
    EXPECT_EQ(report.total.deposits, deposits);
    EXPECT_EQ(report.total.shares, shares);
    // The monthly figures hold no opening balance, so it is recovered by undoing the first month:
    // 118.0001 - 10.0001 + 0 = 108, which is the 100 and the 8 from before the period.
    EXPECT_EQ(report.total.opening,
              report.pot.first().balance - report.pot.first().deposits + report.pot.first().shares);
    EXPECT_EQ(S(PotReportBaseName(period)), "Potkit资金报告(2026-01至2026-03)");
}

TEST_F(PotReportTest, StopsAtTheStepThatIsRefused)
{
    // Refuses at each of the four steps in turn. The callback must not be asked again after a
    // refusal, and refusing even the last step leaves the run incomplete.
    for (int refused = 1; refused <= 4; ++refused) {
        int asked = 0;
        const PotReportRun run = ComputePotReport(db(), period, [&](int done, int) {
            ++asked;
            return done < refused;
        });
        EXPECT_FALSE(run.complete) << refused;
        EXPECT_EQ(asked, refused);
    }
}

// Read a year at a time, a long period gives the figures of reading it whole: the balance runs on from
// year to year, and reasons are ranked over the whole period, not per year.
TEST_F(PotReportTest, ALongPeriodReadInYearsAgreesWithThePeriodReadWhole)
{
    // Writes January 2024 to June 2026, which is more than the period read below on both sides, so
    // there is an opening balance to carry and later rows to leave out.
    for (int month = 0; month < 30; ++month) {
        const QString when = DbDateTimeText(QDateTime(QDate(2024, 1, 15).addMonths(month), QTime(12, 0)));
        addDeposit(a, QStringLiteral("甲"), Money::fromRaw(1000003 * (month + 1)), when);
        // Twelve reasons, each largest in another stretch of months.
        addExpense(100 + month, {a}, QStringLiteral("甲"), Money::fromRaw(70001 * (1 + (month * 7) % 30)),
                   when);
        // The helper takes no reason, so it is set afterwards. Numbers from 100 up keep clear of
        // the expenses 1 to 4 written in SetUp().
        exec(QStringLiteral("update t_consume set CON_REASON=? where CONSUME_ID=?"),
             {QStringLiteral("事由%1").arg(month % 12), 100 + month});
    }
    const StatsPeriod longPeriod{QDate(2024, 3, 1), QDate(2026, 5, 31)};
    int total = 0;
    const PotReportRun run = ComputePotReport(db(), longPeriod, [&](int, int steps) {
        total = steps;
        return true;
    });
    ASSERT_TRUE(run.complete);
    // One step for the opening balances and three for each of the three parts that the 27 months
    // are read in.
    EXPECT_EQ(total, 1 + 3 * 3);

    const QVector<MonthFlow> whole = PotByMonth(db(), longPeriod);
    // Fatal, because the loop indexes both lists by the same position.
    ASSERT_EQ(run.report.pot.size(), whole.size());
    for (qsizetype m = 0; m < whole.size(); ++m) {
        EXPECT_EQ(run.report.pot[m].month, whole[m].month);
        EXPECT_EQ(run.report.pot[m].deposits, whole[m].deposits) << m;
        EXPECT_EQ(run.report.pot[m].shares, whole[m].shares) << m;
        EXPECT_EQ(run.report.pot[m].balance, whole[m].balance) << m;
    }
    const SpendingByReason reasons = SpendingPerReason(db(), longPeriod);
    ASSERT_EQ(run.report.reasons.reasons.size(), reasons.reasons.size());
    EXPECT_EQ(run.report.reasons.months, reasons.months);
    for (qsizetype r = 0; r < reasons.reasons.size(); ++r) {
        // Compared position by position, so the ranking has to agree as well as the amounts.
        EXPECT_EQ(S(run.report.reasons.reasons[r].reason), S(reasons.reasons[r].reason)) << r;
        EXPECT_EQ(run.report.reasons.reasons[r].perMonth, reasons.reasons[r].perMonth) << r;
        EXPECT_EQ(run.report.reasons.reasons[r].total, reasons.reasons[r].total) << r;
    }
    // Shows that there were more reasons than are listed singly, so gathering the rest was really
    // part of the comparison.
    EXPECT_EQ(S(reasons.reasons.constLast().reason), S(kOtherReasons));
    // The member table is checked against the pot read whole, which ties the third part of the
    // report to the same figures.
    EXPECT_EQ(run.report.total.closing, whole.constLast().balance);
    Money deposits;
    for (const MonthFlow& flow : whole)
        deposits += flow.deposits;
    EXPECT_EQ(run.report.total.deposits, deposits);
}

} // namespace
