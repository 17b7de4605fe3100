/*
 * Exercises the member filters, member maintenance, dated statements and the arrears list against
 * the database the DbTest fixture provides. Each test writes its own rows through fixture helpers,
 * calls one function or a short sequence of them, then checks either the rows left in a Query or
 * the raw table columns read with scalar(). Expected texts depend on row order, so ordering is
 * checked along with content.
 */
#include "Fixture.h"

#include "members/Members.h"
#include "store/DbError.h"
#include "store/Query.h"

namespace {

using MembersTest = DbTest;

// Joins the p_name of every row in result order, so one string comparison covers both which rows
// matched and their order; no rows give an empty string. It reads by row index and leaves the
// current row alone, which the currentRow() check after it relies on.
QString Names(Query& q)
{
    QStringList names;
    for (int row = 0; row < q.recordCount(); ++row)
        names << q.textAt(row, q.fieldIndex(QStringLiteral("p_name")));
    return names.join(u',');
}

TEST_F(MembersTest, FiltersContainAndCombine)
{
    addMember(QStringLiteral("张三"), Money(), QStringLiteral("zs@a.com"));
    addMember(QStringLiteral("张三丰"), Money(), QStringLiteral("sf@b.com"),
              QStringLiteral("2026-01-01 00:00:00"));
    addMember(QStringLiteral("李四"), Money(), QStringLiteral("ls@a.com"));
    // The percent sign and the missing mail address show that an empty filter adds no condition:
    // this member must still be listed when both filters are blank.
    addMember(QStringLiteral("100%"), Money(), {});
    Query q(db());
    const struct {
        const char* name;
        const char* mail;
        const char* expected;
    } cases[] = {
        {"", "", "张三,张三丰,李四,100%"}, // suspended members included
        {"张三", "", "张三,张三丰"},
        {"", "a.com", "张三,李四"},
        {"张", "b.com", "张三丰"}, // both filters: AND
        {"四", "b.com", ""},
        {"'", "", ""}, // typed text is a value, never statement text
    };
    for (const auto& c : cases) {
        OpenMembers(q, QString::fromUtf8(c.name), QString::fromUtf8(c.mail));
        EXPECT_EQ(Names(q).toStdString(), c.expected) << c.name << "/" << c.mail;
        // Opening leaves the first row current, or -1 when nothing matched.
        EXPECT_EQ(q.currentRow(), q.isEmpty() ? -1 : 0);
    }
}

TEST_F(MembersTest, MaintenanceWritesTheRow)
{
    AddMember(db(), QStringLiteral("王五"), QString(), QDate(2026, 12, 16));
    const qint64 id = scalar(QStringLiteral("select id from t_person")).toLongLong();
    // Concatenating a null gives null for the whole text, so the empty piece between the first two
    // bars proves the mail was stored as an empty string. The balance and close date do start as
    // null.
    EXPECT_EQ(
        scalar(QStringLiteral("select open_date || '|' || mail || '|' || ifnull(balance, 'null') || '|' || "
                              "ifnull(close_date, 'null') from t_person"))
            .toStdString(),
        "2026-12-16 00:00:00||null|null");

    // The null name is also stored as an empty string; a null column would wipe out the
    // concatenated text expected below.
    UpdateMember(db(), id, QString(), QStringLiteral("w@x.cn"));
    EXPECT_EQ(scalar(QStringLiteral("select p_name || '|' || mail from t_person")).toStdString(), "|w@x.cn");

    SuspendMember(db(), id, QDate(2026, 12, 17));
    EXPECT_EQ(scalar(QStringLiteral("select close_date || '' from t_person")).toStdString(),
              "2026-12-17 00:00:00");
    EnableMember(db(), id);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_person where close_date is null")).toStdString(),
              "1");

    // A 61-character name is refused with DbError. The same call passes an empty mail, so finding
    // the old address afterwards shows that no part of the failed update was applied.
    EXPECT_THROW(UpdateMember(db(), id, QString(61, u'x'), QString()), DbError);
    EXPECT_EQ(scalar(QStringLiteral("select mail from t_person")).toStdString(), "w@x.cn");
}

TEST_F(MembersTest, DeletingKeepsTheLedgerRows)
{
    // The stored balance of -10 matches the ledger written below, 10 paid in less 20 spent. A debt
    // therefore does not stop the deletion.
    const qint64 id = addMember(QStringLiteral("甲"), Yuan("-10"));
    addDeposit(id, QStringLiteral("甲"), Yuan("10"), QStringLiteral("2026-12-01 10:00:00"));
    addExpense(1, {id}, QStringLiteral("甲"), Yuan("20"), QStringLiteral("2026-12-02 10:00:00"));
    DeleteMember(db(), id);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t_person")).toStdString(), "0");
    // The member column is spelled persion_id in t_deposit and person_id in t_consume. Both must
    // keep the deleted member's id.
    EXPECT_EQ(scalar(QStringLiteral("select persion_id from t_deposit")).toStdString(),
              QString::number(id).toStdString());
    EXPECT_EQ(scalar(QStringLiteral("select person_id from t_consume")).toStdString(),
              QString::number(id).toStdString());
}

TEST_F(MembersTest, StatementRangeIsInclusiveByCalendarDay)
{
    const qint64 id = addMember(QStringLiteral("甲"));
    const qint64 other = addMember(QStringLiteral("乙"));
    // The amounts are powers of two, so a sum tells exactly which rows were counted: 6 can only be
    // 2 + 4, the rows at the first and last second of the range. The 16 belongs to another member.
    addDeposit(id, QStringLiteral("甲"), Yuan("1"), QStringLiteral("2026-11-30 23:59:59"));
    addDeposit(id, QStringLiteral("甲"), Yuan("2"), QStringLiteral("2026-12-01 00:00:00"));
    addDeposit(id, QStringLiteral("甲"), Yuan("4"), QStringLiteral("2026-12-10 23:59:59"));
    addDeposit(id, QStringLiteral("甲"), Yuan("8"), QStringLiteral("2026-12-11 00:00:00"));
    addDeposit(other, QStringLiteral("乙"), Yuan("16"), QStringLiteral("2026-12-05 00:00:00"));
    addExpense(1, {id, other}, QStringLiteral("甲,乙"), Yuan("0.1"), QStringLiteral("2026-12-01 00:00:00"));
    addExpense(2, {id}, QStringLiteral("甲"), Yuan("0.2"), QStringLiteral("2026-12-10 23:59:59"));
    addExpense(3, {id}, QStringLiteral("甲"), Yuan("0.4"), QStringLiteral("2026-12-11 00:00:00"));

    Query shares(db());
    Query deposits(db());
    const qint64 member = id;
    EXPECT_EQ(OpenMemberDeposits(deposits, member, QDate(2026, 12, 1), QDate(2026, 12, 10)), Yuan("6"));
    EXPECT_EQ(deposits.recordCount(), 2);
    EXPECT_EQ(deposits.currentRow(), 1) << "the walk leaves the last row current";
    EXPECT_EQ(OpenMemberShares(shares, member, QDate(2026, 12, 1), QDate(2026, 12, 10)), Yuan("0.3"));
    // The last row is current after summing, so this reads expense 2; first() then moves to
    // expense 1, which lists both members.
    EXPECT_EQ(shares.fieldText(QStringLiteral("PERSON_LIST_NAME")).toStdString(), "甲");
    shares.first();
    EXPECT_EQ(shares.fieldText(QStringLiteral("PERSON_LIST_NAME")).toStdString(), "甲,乙");

    // Reopening the same queries with the first day after the last must replace the earlier rows
    // with none and return zero.
    EXPECT_TRUE(OpenMemberDeposits(deposits, member, QDate(2026, 12, 11), QDate(2026, 12, 1)).isZero());
    EXPECT_TRUE(deposits.isEmpty());
    EXPECT_TRUE(OpenMemberShares(shares, member, QDate(2026, 12, 11), QDate(2026, 12, 1)).isZero());
    EXPECT_TRUE(shares.isEmpty());
}

TEST_F(MembersTest, ReversedShareComesBeforeItsReversalAndTheyCancel)
{
    const qint64 id = addMember(QStringLiteral("甲"));
    const QString when = QStringLiteral("2026-12-05 09:00:00");
    // The reversal is stored before the expense it reverses, and all three rows share one time.
    // Neither insertion order nor expense number order gives the expected 2, 1, unflagged. The
    // total is -12.5 + 12.5 + 3 = 3.
    addExpense(7, {id}, QStringLiteral("甲"), Yuan("-12.5"), when, QStringLiteral("1"),
               QStringLiteral("冲正"));
    addExpense(6, {id}, QStringLiteral("甲"), Yuan("12.5"), when, QStringLiteral("2"));
    addExpense(5, {id}, QStringLiteral("甲"), Yuan("3"), when);
    Query shares(db());
    EXPECT_EQ(OpenMemberShares(shares, id, QDate(2026, 12, 5), QDate(2026, 12, 5)), Yuan("3"));
    QStringList flags;
    for (int row = 0; row < shares.recordCount(); ++row)
        flags << shares.textAt(row, shares.fieldIndex(QStringLiteral("f_flag")));
    EXPECT_EQ(flags.join(u'|').toStdString(), "2|1|");
}

TEST_F(MembersTest, ArrearsListHoldsActiveMembersBelowZero)
{
    // Only the first and last members qualify: a zero balance, a null balance and a suspended
    // member in debt are all left out.
    addMember(QStringLiteral("甲"), Yuan("-20"));
    addMember(QStringLiteral("乙"), Yuan("0"));
    addMember(QStringLiteral("丙"), std::nullopt);
    addMember(QStringLiteral("丁"), Yuan("-5"), {}, QStringLiteral("2026-01-02 00:00:00"));
    // The bar in the name also separates name from amount in the item text and is kept as typed;
    // the id travels in its own field.
    const qint64 last = addMember(QStringLiteral("戊|x"), Yuan("-0.004"));
    QStringList items;
    for (const ArrearsMember& m : ArrearsMembers(db()))
        items << QString::number(m.id) + u'=' + m.itemText;
    // Owing less than a cent is still owing; the amount is shown to the cent.
    EXPECT_EQ(items.join(u',').toStdString(),
              QStringLiteral("1=甲|￥20.00,%1=戊|x|￥0.00").arg(last).toStdString());
}

} // namespace
