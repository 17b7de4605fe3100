/*
 * Runs the admin password change and the ledger clearing against a real temporary ledger and
 * judges both by the rows left behind. Each test plants its rows through the fixture, calls one
 * function of admin/Admin.h and reads the tables back as text. The clearing tests share a ledger
 * with one row per table, set up so that a single string of counts shows what went and what
 * stayed. Failures are brought about inside the database, by a missing admin row or a trigger.
 */
#include "Fixture.h"

#include "admin/Admin.h"
#include "store/DbError.h"

namespace {

using AdminTest = DbTest;

TEST_F(AdminTest, PasswordChangeWritesTheDigestOfTheTextAsTyped)
{
    exec(QStringLiteral("insert into t_user (LOGIN_ID, PWD) values ('other', 'x')"));
    ChangeAdminPassword(db(), QStringLiteral(" 新 密码 "));
    // The MD5 of the text's GBK bytes, blanks included; the other login keeps its digest.
    EXPECT_EQ(tableRows("t_user", "LOGIN_ID PWD"), "admin c1e137258323774f034fa7619b606e2b | other x");

    exec(QStringLiteral("delete from t_user where LOGIN_ID='admin'"));
    ChangeAdminPassword(db(), QStringLiteral("p"));
    EXPECT_EQ(tableRows("t_user", "LOGIN_ID PWD"), "other x") << "no admin row: nothing is changed or added";
}

TEST_F(AdminTest, APasswordChangeWithoutAnAdminRowLeavesTheFilesKey)
{
    // The file is keyed with the admin password; a key that no digest follows would lock every login out.
    exec(QStringLiteral("update t_user set LOGIN_ID='other' where LOGIN_ID='admin'"));
    // Opened after the admin row is gone, so this connection is keyed by the admin password yet
    // finds no digest to change.
    Connection connection(dbPath(), kTestAdminPassword, KeySource::AdminPassword);
    ChangeAdminPassword(connection, QStringLiteral("p"));
    EXPECT_EQ(S(connection.keying().password), S(kTestAdminPassword));
    // The shell opens the file apart from the connection, so the key on disk is tested too, not
    // just the one the connection remembers.
    EXPECT_EQ(S(LedgerShell(dbPath(), QStringLiteral("select LOGIN_ID from t_user;")).trimmed()), "other");
}

class ClearingTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The balance is what the two bookings come to: 5 paid in less 10 spent is -5.
        const qint64 a = addMember(QStringLiteral("甲"), Yuan("-5"));
        addDeposit(a, QStringLiteral("甲"), Yuan("5"), QStringLiteral("2026-12-01 10:00:00"));
        addExpense(7, {a}, QStringLiteral("甲"), Yuan("10"), QStringLiteral("2026-12-02 10:00:00"));
        exec(QStringLiteral(
            "insert into t_zidian (CLS_CODE, CLS_NAME, CON_NAME) values ('XFSY', '消费事由', '午餐')"));
        exec(QStringLiteral("update t_config set CFG_VALUE='smtp.example.org' where CFG_CODE='SMTP'"));
        // One past the 7 given to the expense above; a clearing that reset the counter would
        // change the last figure of counts().
        exec(QStringLiteral("update t_key set key_value=8 where key_name='CONSUME_ID'"));
    }
    // The row counts of the ledger tables, then of the tables a clearing keeps.
    QString counts()
    {
        return scalar(QStringLiteral(
            "select (select count(*) from t_deposit) || ' ' || (select count(*) from t_consume) || ' ' || "
            "(select count(*) from t_consume_total) || ' ' || (select count(*) from t_person) || ' | ' || "
            "(select count(*) from t_user) || ' ' || (select count(*) from t_zidian) || ' ' || "
            "(select group_concat(CFG_VALUE) from t_config) || ' ' || "
            "(select key_value from t_key where key_name='CONSUME_ID')"));
    }
};

TEST_F(ClearingTest, EmptiesTheLedgerAndKeepsLoginReasonsSettingsAndCounter)
{
    ASSERT_EQ(S(counts()), "1 1 1 1 | 1 1 smtp.example.org,,, 8");
    ClearLedger(db());
    EXPECT_EQ(S(counts()), "0 0 0 0 | 1 1 smtp.example.org,,, 8");
    // The rows alone would look right even with a transaction left open, so its end is checked
    // separately.
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(ClearingTest, AClearingThatFailsPartWayLeavesEveryTableAsItWas)
{
    // The last delete fails after the first three have run.
    exec(QStringLiteral("create trigger keep_members before delete on t_person "
                        "begin select raise(abort, 'members are kept'); end"));
    // SQLite's raise(abort) undoes just the failing statement and leaves the transaction open. The
    // three earlier deletes come back only through a rollback of the whole, which the counts and
    // inTransaction() below confirm.
    try {
        ClearLedger(db());
        FAIL() << "the clearing went through";
    } catch (const DbError& e) {
        EXPECT_EQ(S(e.message()), "members are kept");
    }
    EXPECT_EQ(S(counts()), "1 1 1 1 | 1 1 smtp.example.org,,, 8");
    EXPECT_FALSE(db().inTransaction());
}

} // namespace
