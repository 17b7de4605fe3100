/*
 * Checks the combined search over expense shares and deposits: which rows each filter lets
 * through, their order, and the total computed separately from the same filters. One fixture
 * ledger places rows on the edges of 1 to 11 December 2026 and includes reversals, a former name
 * and a deleted member. Most cases are table entries that start from common filters, change a few
 * fields and compare one rendered string. The remaining tests cover invalid amounts, totals out of
 * range and the order of flags.
 */
#include "Fixture.h"

#include "query/CombinedQuery.h"
#include "store/Query.h"

#include <stdexcept>

namespace {

// Holds the ledger shared by the tests below. Adding a row dated 1 to 11 December to SetUp()
// changes the expected strings of many table cases at once.
class CombinedQueryTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        a = addMember(QStringLiteral("张三"));
        b = addMember(QStringLiteral("O'Brien"));
        c = addMember(QStringLiteral("100%满"));
        // This member is deleted once the share is written. The share row stores no name, so its
        // name has to come from t_person, and the 99 drops out of both list and total.
        const qint64 gone = addMember(QStringLiteral("离开"));
        share(1, a, "10", "2026-12-01 00:00:00", "午餐", "V-1", "first");
        share(1, b, "10", "2026-12-01 00:00:00", "午餐", "V-1", "first");
        // The reversed share carries flag 2 and its mirror flag 1, at the same second. Without
        // includeReversals both are left out, not just the negative one.
        share(2, a, "25.5", "2026-12-10 23:59:59", "晚餐", "", "dinner", "2");
        share(3, a, "-25.5", "2026-12-10 23:59:59", "晚餐", "", "冲正", "1");
        // Flag "0" counts as an ordinary share, just like the null flag of the other rows.
        share(4, c, "7", "2026-12-11 00:00:00", "饮料", "V-2", "", "0");
        share(5, b, "3", "2026-11-30 23:59:59", "午餐", "", "before");
        share(6, gone, "99", "2026-12-05 12:00:00", "午餐", "", "gone");
        exec(QStringLiteral("delete from t_person where id=?"), {gone});
        // A deposit made under a former name, and one of the deleted member.
        addDeposit(a, QStringLiteral("张小三"), Yuan("50"), QStringLiteral("2026-12-02 08:00:00"),
                   QStringLiteral("old name"));
        // The last second of the last day searched, so it must still be found.
        addDeposit(a, QStringLiteral("张三"), Yuan("-20"), QStringLiteral("2026-12-11 23:59:59"),
                   QStringLiteral("correction"));
        addDeposit(gone, QStringLiteral("离开"), Yuan("30"), QStringLiteral("2026-12-03 09:00:00"),
                   QStringLiteral("gone"));
    }

    void share(int group, qint64 member, const char* amount, const char* when, const char* reason,
               const char* voucher, const char* memo, const char* flag = nullptr)
    {
        // The bound values follow the column list, where the memo comes before the flag and
        // voucher, not the parameter order of this helper. Without a flag argument, F_FLAG is
        // stored as null and not as an empty string.
        exec(QStringLiteral(
                 "insert into t_consume (CONSUME_ID, PERSON_ID, AMOUNT, CON_DATE, CON_REASON, CON_MEMO, "
                 "CON_BALANCE, F_FLAG, VOUCHER_NO) values (?, ?, ?, ?, ?, ?, 0, ?, ?)"),
             {group, member, MoneyParam(Yuan(amount)), QString::fromUtf8(when), QString::fromUtf8(reason),
              QString::fromUtf8(memo), flag ? QVariant(QString::fromLatin1(flag)) : QVariant(),
              QString::fromUtf8(voucher)});
    }

    // The listed rows as "name amount" in order, and the total.
    std::string run(const CombinedFilters& filters)
    {
        Query rows(db());
        OpenCombinedQuery(rows, filters);
        QStringList listed;
        for (int row = 0; row < rows.recordCount(); ++row)
            listed << rows.textAt(row, rows.fieldIndex(QStringLiteral("pname"))) + u' ' +
                          rows.textAt(row, rows.fieldIndex(QStringLiteral("amount")));
        // The total comes from its own call rather than from adding up the listed rows, so a
        // condition applied to only one of the two shows up as a mismatch.
        return S(listed.join(QStringLiteral(", ")) + QStringLiteral(" = ") +
                 CombinedTotal(db(), filters).toString());
    }

    qint64 a = 0;
    qint64 b = 0;
    qint64 c = 0;
};

TEST_F(CombinedQueryTest, FilterCombinations)
{
    const QDate first(2026, 12, 1);
    const QDate last(2026, 12, 11);
    // Sets the period to 1 to 11 December and applies the change last, so a case can also replace
    // the dates or switch to deposits.
    auto consumption = [&](auto change) {
        CombinedFilters f;
        f.from = first;
        f.to = last;
        change(f);
        return f;
    };
    // In the plain case the shares of 10, 10 and 7 make 27. Left out are the share of 30 November,
    // the reversed pair and the deleted member's 99.
    const struct {
        const char* what;
        CombinedFilters filters;
        const char* expected;
    } cases[] = {
        {"everything but reversals; deleted member's share neither listed nor counted",
         consumption([](CombinedFilters&) {}), "张三 10, O'Brien 10, 100%满 7 = 27"},
        {"with reversals: reversed before reversing at the same time",
         consumption([](CombinedFilters& f) { f.includeReversals = true; }),
         "张三 10, O'Brien 10, 张三 25.5, 张三 -25.5, 100%满 7 = 27"},
        {"name contains", consumption([](CombinedFilters& f) { f.name = QStringLiteral("三"); }),
         "张三 10 = 10"},
        {"an apostrophe is a value",
         consumption([](CombinedFilters& f) { f.name = QStringLiteral(" O'B "); }), "O'Brien 10 = 10"},
        {"a percent sign is the engine's wildcard",
         consumption([](CombinedFilters& f) { f.name = QStringLiteral("%"); }),
         "张三 10, O'Brien 10, 100%满 7 = 27"},
        {"blanks-only filters add nothing", consumption([](CombinedFilters& f) {
             // Each of these holds only white space, a tab included. Taken literally, the memo
             // would match no row and the amount would not parse as a number.
             f.name = QStringLiteral("  ");
             f.memo = QStringLiteral("\t");
             f.lowestAmount = QStringLiteral(" ");
         }),
         "张三 10, O'Brien 10, 100%满 7 = 27"},
        {"reason", consumption([](CombinedFilters& f) { f.reason = QStringLiteral("饮"); }), "100%满 7 = 7"},
        {"voucher", consumption([](CombinedFilters& f) { f.voucher = QStringLiteral("V-1"); }),
         "张三 10, O'Brien 10 = 20"},
        {"memo", consumption([](CombinedFilters& f) { f.memo = QStringLiteral("irs"); }),
         "张三 10, O'Brien 10 = 20"},
        {"amount bounds, inclusive", consumption([](CombinedFilters& f) {
             // The share of 7 equals the lower bound and stays in, while the shares of 10 exceed
             // 9.99. The blanks around the upper bound are ignored.
             f.lowestAmount = QStringLiteral("7");
             f.highestAmount = QStringLiteral(" 9.99 ");
         }),
         "100%满 7 = 7"},
        {"negative lower bound with reversals", consumption([](CombinedFilters& f) {
             f.includeReversals = true;
             f.highestAmount = QStringLiteral("-1");
         }),
         "张三 -25.5 = -25.5"},
        {"from 00:00 and to 23:59 edges", consumption([](CombinedFilters& f) {
             // A single day takes in its last second: the pair at 23:59:59 is listed, and the
             // share of 7 at 00:00:00 on the 11th is not.
             f.from = QDate(2026, 12, 10);
             f.to = QDate(2026, 12, 10);
             f.includeReversals = true;
         }),
         "张三 25.5, 张三 -25.5 = 0"},
        {"the day before the first is out", consumption([](CombinedFilters& f) {
             f.from = QDate(2026, 11, 30);
             f.to = QDate(2026, 11, 30);
         }),
         "O'Brien 3 = 3"},
        {"from after to", consumption([](CombinedFilters& f) { std::swap(f.from, f.to); }), " = 0"},
        {"deposits: stored name, deleted member listed",
         consumption([](CombinedFilters& f) { f.cls = CombinedFilters::Deposits; }),
         "张小三 50, 离开 30, 张三 -20 = 60"},
        {"deposits: a former name is found by that name", consumption([](CombinedFilters& f) {
             // Deposits are matched and listed by the name stored with them, so the member's
             // current name does not hide this one.
             f.cls = CombinedFilters::Deposits;
             f.name = QStringLiteral("小");
         }),
         "张小三 50 = 50"},
        {"deposits ignore reason, voucher and the reversal switch", consumption([](CombinedFilters& f) {
             // Either of these two texts would exclude every row if it were applied. The memo "o"
             // occurs in all three deposits' memos, and the upper bound of 0 then leaves only the
             // -20.
             f.cls = CombinedFilters::Deposits;
             f.reason = QStringLiteral("nothing");
             f.voucher = QStringLiteral("nothing");
             f.memo = QStringLiteral("o");
             f.highestAmount = QStringLiteral("0");
         }),
         "张三 -20 = -20"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(run(testCase.filters), testCase.expected) << testCase.what;
}

TEST_F(CombinedQueryTest, AnAmountThatIsNotANumberRunsNothing)
{
    CombinedFilters f;
    f.from = QDate(2026, 12, 1);
    f.to = QDate(2026, 12, 31);
    // The second character is the letter O, not a zero.
    f.highestAmount = QStringLiteral("1O");
    Query rows(db());
    try {
        OpenCombinedQuery(rows, f);
        FAIL() << "a text that is not a number was taken as an amount";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "'1O' is not a valid floating point value");
    }
    // The amount is checked before any statement is opened, so the query has no columns.
    EXPECT_EQ(rows.fieldCount(), 0);
}

TEST_F(CombinedQueryTest, ATotalPastTheMoneyRangeSaysSoAndTheRowsStillList)
{
    // Written by another program: two amounts whose sum no 64-bit count of ten-thousandths holds.
    share(7, a, "800000000000000", "2026-12-12 10:00:00", "午餐", "", "huge");
    // Each amount is 8,000,000,000,000,000,000 ten-thousandths, which fits below the signed 64-bit
    // limit of about 9.22 × 10^18; the two together do not.
    share(8, a, "800000000000000", "2026-12-12 11:00:00", "午餐", "", "huge");
    addDeposit(a, QStringLiteral("张三"), Yuan("800000000000000"), QStringLiteral("2026-12-12 10:00:00"));
    addDeposit(a, QStringLiteral("张三"), Yuan("800000000000000"), QStringLiteral("2026-12-12 11:00:00"));
    for (const CombinedFilters::Class cls : {CombinedFilters::Consumption, CombinedFilters::Deposits}) {
        CombinedFilters filters;
        filters.cls = cls;
        filters.from = QDate(2026, 12, 12);
        filters.to = QDate(2026, 12, 12);
        Query rows(db());
        // Listing works without the total, so both rows are available even though the next call
        // throws.
        OpenCombinedQuery(rows, filters);
        EXPECT_EQ(rows.recordCount(), 2) << cls;
        try {
            CombinedTotal(db(), filters);
            // ADD_FAILURE records the failure and carries on, so the second class is still
            // checked.
            ADD_FAILURE() << cls << ": a total was shown";
        } catch (const MoneyRangeError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "合计超出了金额范围, 无法算出 (金额与合计的绝对值都须小于￥900,000,000,000,000.00)")
                << cls;
        }
    }
}

TEST_F(CombinedQueryTest, SameTimeAndMemberComeInFlagOrderTwoOneZero)
{
    // Stored in the order 0, 1, 2, so plain insertion order would give the reverse of what is
    // expected.
    share(9, b, "1", "2026-12-20 10:00:00", "r", "", "zero", "0");
    share(8, b, "1", "2026-12-20 10:00:00", "r", "", "one", "1");
    share(7, b, "1", "2026-12-20 10:00:00", "r", "", "two", "2");
    CombinedFilters f;
    f.from = f.to = QDate(2026, 12, 20);
    // Without this the rows flagged 2 and 1 would be filtered out and only "0" would remain.
    f.includeReversals = true;
    Query rows(db());
    OpenCombinedQuery(rows, f);
    QStringList flags;
    for (int row = 0; row < rows.recordCount(); ++row)
        flags << rows.textAt(row, rows.fieldIndex(QStringLiteral("fflag")));
    EXPECT_EQ(S(flags.join(u',')), "2,1,0");
}

} // namespace
