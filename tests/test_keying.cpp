// How the ledger file is keyed: new files, the password change's re-keying, the verified copy it goes
// through, and a re-keying killed at several moments. Files are read back by the sqlcipher shell.
#include "Fixture.h"

#include "admin/Admin.h"
#include "common/Text.h"
#include "store/DbError.h"
#include "store/LedgerCopy.h"
#include "store/Schema.h"
#include "store/Settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <sqlite3.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray kNotADatabase = "Error: near line 4: file is encrypted or is not a database";

// A file made by the creation operation with the program's real key derivation, opened by the sqlcipher
// shell as the README tells the keeper to.
TEST(NewFile, OpensInTheShellWithTheAdminPasswordAndTheDocumentedSettingsOnly)
{
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("PotkitDB.mdb"));
    const QString password = QStringLiteral(" 管理员 pass ");
    {
        const RealKeyDerivation real;
        CreateDatabase(file, password);
    }
    ExpectOpensAsDocumentedOnly(file, " 管理员 pass ", "管理员 pass");
}

using KeyingTest = DbTest;

Keying Login(const QString& password)
{
    return CurrentKeying(password, KeySource::AdminPassword);
}

TEST_F(KeyingTest, ThePasswordChangeReKeysTheFileAndKeepsEveryRow)
{
    const qint64 a = addMember(QStringLiteral("甲"), Yuan("-5"));
    addDeposit(a, QStringLiteral("甲"), Yuan("5"), QStringLiteral("2026-12-01 10:00:00"));
    addExpense(7, {a}, QStringLiteral("甲"), Yuan("10"), QStringLiteral("2026-12-02 10:00:00"));
    const QString counts = rowCounts();
    const QString before = ShellLedgerView(dbPath(), Login(kTestAdminPassword));
    ASSERT_TRUE(before.startsWith(u"ok\n")) << S(before);

    Connection connection(dbPath(), {Login(kTestAdminPassword)});
    ChangeAdminPassword(connection, QStringLiteral(" 新 密码 "));

    EXPECT_EQ(S(RunShell(dbPath(),
                         ShellKeyLines(Login(kTestAdminPassword)) + "select count(*) from sqlite_master;\n")),
              "Error: near line 4: file is encrypted or is not a database");
    const QString after = ShellLedgerView(dbPath(), Login(QStringLiteral(" 新 密码 ")));
    EXPECT_EQ(S(after), S(before.left(before.lastIndexOf(u'\n') + 1) + Md5Hex(QStringLiteral(" 新 密码 "))));
    EXPECT_FALSE(QFile::exists(RekeyingName(dbPath())));

    // The connection goes on with the re-keyed file, and so does the next change.
    Query(connection).execSql(QStringLiteral("insert into t_person (P_NAME) values ('乙')"), {});
    ChangeAdminPassword(connection, QStringLiteral("third"));
    reopen(QStringLiteral("third"));
    EXPECT_EQ(S(scalar(QStringLiteral(
                  "select group_concat(P_NAME) from (select P_NAME from t_person order by ID)"))),
              "甲,乙");
    EXPECT_EQ(S(scalar(QStringLiteral("select pwd from t_user where login_id='admin'"))),
              S(Md5Hex(QStringLiteral("third"))));
    EXPECT_NE(S(rowCounts()), S(counts));
}

TEST_F(KeyingTest, AChangeThatFailsOrIsCancelledLeavesTheFileItsKeyAndItsDigest)
{
    addMember(QStringLiteral("甲"), Yuan("3"));
    const QString before = ShellLedgerView(dbPath(), Login(kTestAdminPassword));
    const struct {
        const char* what;
        const char* trigger;
        CopyCancelled cancelled;
        const char* message;
    } cases[] = {
        {"the digest's update aborts",
         "create trigger keep before update on t_user begin select raise(abort, 'kept'); end",
         {},
         "kept"},
        {"cancelled at once", nullptr, [] { return true; }, "已取消."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.trigger)
            exec(QString::fromUtf8(c.trigger));
        Connection connection(dbPath(), {Login(kTestAdminPassword)});
        try {
            ChangeAdminPassword(connection, QStringLiteral("new"), c.cancelled);
            ADD_FAILURE() << "the change went through";
        } catch (const DbError& e) {
            EXPECT_EQ(S(e.message()), c.message);
        }
        EXPECT_EQ(S(ShellLedgerView(dbPath(), Login(kTestAdminPassword))), S(before));
        EXPECT_EQ(S(RunShell(dbPath(), ShellKeyLines(Login(QStringLiteral("new"))) +
                                           "select count(*) from sqlite_master;\n")),
                  S(QString::fromUtf8(kNotADatabase)));
        EXPECT_FALSE(QFile::exists(RekeyingName(dbPath())));
        Query members(connection);
        members.open(QStringLiteral("select count(*) from t_person"), {});
        EXPECT_EQ(members.intAt(0, 0), 1) << "the connection still works";
        if (c.trigger)
            exec(QStringLiteral("drop trigger keep"));
    }
}

TEST_F(KeyingTest, WithTheDatabasePasswordSetTheFileIsKeyedWithItAndTheChangeOnlyWritesTheDigest)
{
    const ScopedDatabasePassword setting(QStringLiteral("chosen 库"));
    const QString file = m_dir.filePath(QStringLiteral("chosen.mdb"));
    CreateDatabase(file, QStringLiteral("admin pw"));
    const Keying chosen = CurrentKeying(QStringLiteral("chosen 库"), KeySource::DatabasePassword);
    EXPECT_EQ(S(RunShell(file, ShellKeyLines(chosen) + "select pwd from t_user;\n")),
              S(Md5Hex(QStringLiteral("admin pw"))));
    EXPECT_EQ(S(RunShell(file, ShellKeyLines(Login(QStringLiteral("admin pw"))) +
                                   "select count(*) from sqlite_master;\n")),
              S(QString::fromUtf8(kNotADatabase)));

    Connection connection(file, ExplicitDatabasePassword().value());
    ChangeAdminPassword(connection, QStringLiteral("changed"));
    EXPECT_EQ(S(RunShell(file, ShellKeyLines(chosen) + "select pwd from t_user;\n")),
              S(Md5Hex(QStringLiteral("changed"))));
}

// Another file keyed exactly as the ledger (a backup of it, say) opens through the ledger's connection;
// a missing file is not made, and a file keyed otherwise does not open.
TEST_F(KeyingTest, ASiblingOpensWithTheLedgersKeyingOnly)
{
    addMember(QStringLiteral("甲"), Yuan("2"));
    const QString same = m_dir.filePath(QStringLiteral("same.mdb"));
    const QString other = m_dir.filePath(QStringLiteral("other.mdb"));
    const QString missing = m_dir.filePath(QStringLiteral("missing.mdb"));
    WriteVerifiedCopy(db().handle(), same, db().keying(), {}, {});
    WriteVerifiedCopy(db().handle(), other, Login(QStringLiteral("other")), {}, {});

    sqlite3* sibling = db().openSibling(same);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(sibling, "select P_NAME from t_person", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "甲");
    sqlite3_finalize(statement);
    sqlite3_close_v2(sibling);

    EXPECT_THROW(db().openSibling(other), WrongKey);
    EXPECT_THROW(db().openSibling(missing), DbError);
    EXPECT_FALSE(QFile::exists(missing));
}

// The copy's check finds what the export could have lost: a row, a counter, a balance.
TEST_F(KeyingTest, ACopyThatDiffersFromTheFileIsRefusedAndRemoved)
{
    const qint64 a = addMember(QStringLiteral("甲"), Yuan("3"));
    addExpense(7, {a}, QStringLiteral("甲"), Yuan("1"), QStringLiteral("2026-12-02 10:00:00"));
    const struct {
        const char* change;
        const char* message; // empty: the copy is taken
    } cases[] = {
        {"", ""},
        {"delete from t_consume", "副本的表 t_consume 有 0 行, 原文件有 1 行."},
        {"update t_person set balance = balance + 1", "副本的余额合计与原文件不同."},
        {"update sqlite_sequence set seq = 0 where name = 't_person'", "副本的自动编号与原文件不同."},
        {"drop table t_zidian", "副本缺少表 t_zidian: no such table: t_zidian"},
    };
    const Keying keying = Login(QStringLiteral("copy pw"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const QString target = m_dir.filePath(QStringLiteral("copy.mdb"));
        const CopyChange change = [&](sqlite3* copy) { ExecBound(copy, c.change, {}); };
        try {
            WriteVerifiedCopy(db().handle(), target, keying, *c.change ? change : CopyChange(), {});
            EXPECT_STREQ(c.message, "");
            EXPECT_TRUE(ShellLedgerView(target, keying).startsWith(u"ok\n1 0 1 1 1 30000\n"))
                << S(ShellLedgerView(target, keying));
        } catch (const DbError& e) {
            EXPECT_EQ(S(e.message()), c.message);
            EXPECT_FALSE(QFile::exists(target)) << "a refused copy stays behind";
        }
        QFile::remove(target);
    }
}

// The moments a re-keying is killed at: while the copy is written, while it is checked, and right after the
// rename, each by watching the files as the change goes on; then at fractions of an undisturbed change's
// time.
enum class Moment { CopyAppears, CopyHalfWritten, Renamed, AtFraction };

class KilledChangeTest : public KeyingTest {
protected:
    void SetUp() override
    {
        KeyingTest::SetUp();
        // Enough rows that writing and checking the copy takes a while.
        exec(QStringLiteral("insert into t_person (P_NAME, BALANCE) values ('甲', 10000), ('乙', -10000)"));
        exec(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 60000) "
            "insert into t_consume (CONSUME_ID, PERSON_ID, AMOUNT, CON_DATE, CON_REASON, CON_MEMO) "
            "select i, 1 + i % 2, 10000, '2026-01-01 00:00:00', 'reason ' || i, hex(randomblob(40)) from n"));
        m_connection.reset();
        pristine = m_dir.filePath(QStringLiteral("pristine.mdb"));
        ASSERT_TRUE(QFile::copy(dbPath(), pristine));
        oldView = ShellLedgerView(pristine, Login(kTestAdminPassword));
        ASSERT_TRUE(oldView.startsWith(u"ok\n2 0 60000 0 1 0\n")) << S(oldView);
        newView = oldView.left(oldView.lastIndexOf(u'\n') + 1) + Md5Hex(kNewPassword);
    }

    // Starts the change in a child process on a fresh copy of the pristine file.
    pid_t startChange()
    {
        QFile::remove(dbPath());
        QFile::remove(RekeyingName(dbPath()));
        QFile::remove(RekeyingName(dbPath()) + QStringLiteral("-journal"));
        if (!QFile::copy(pristine, dbPath()))
            return -1;
        const pid_t child = fork();
        if (child == 0) {
            try {
                Connection connection(dbPath(), {Login(kTestAdminPassword)});
                ChangeAdminPassword(connection, kNewPassword);
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        return child;
    }

    static ino_t Inode(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }

    // Waits for the moment, then kills the child; false when the child had ended before it.
    bool killAt(pid_t child, Moment moment, qint64 afterMs)
    {
        const ino_t original = Inode(dbPath());
        const qint64 half = QFileInfo(dbPath()).size() / 2;
        const QDeadlineTimer deadline(60000);
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            bool reached = false;
            switch (moment) {
            case Moment::CopyAppears:
                reached = QFile::exists(RekeyingName(dbPath()));
                break;
            case Moment::CopyHalfWritten:
                reached = QFileInfo(RekeyingName(dbPath())).size() >= half;
                break;
            case Moment::Renamed:
                reached = Inode(dbPath()) != original;
                break;
            case Moment::AtFraction:
                reached = clock.elapsed() >= afterMs;
                break;
            }
            if (reached || deadline.hasExpired()) {
                ::kill(child, SIGKILL);
                break;
            }
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child)
                return false;
        }
        ::waitpid(child, nullptr, 0);
        return true;
    }

    // The file after the kill: opened by exactly one of the passwords, whole, with that password's digest,
    // and nothing left beside it but the copy under its own name. Returns which password opened it.
    QString check(const std::string& when)
    {
        const QString withOld = ShellLedgerView(dbPath(), Login(kTestAdminPassword));
        const QString withNew = ShellLedgerView(dbPath(), Login(kNewPassword));
        const bool oldOpens = withOld == oldView;
        const bool newOpens = withNew == newView;
        EXPECT_NE(oldOpens, newOpens) << when << "\nold: " << S(withOld) << "\nnew: " << S(withNew);
        EXPECT_TRUE(ShellRefusesKey(oldOpens ? withNew : withOld)) << when;
        const QStringList left = QDir(m_dir.path()).entryList(QDir::Files, QDir::Name);
        for (const QString& name : left)
            EXPECT_TRUE(name == u"PotkitDB.mdb" || name == u"pristine.mdb" ||
                        name.startsWith(u"PotkitDB.mdb.rekeying"))
                << when << ": " << S(name);
        return oldOpens ? QStringLiteral("old") : QStringLiteral("new");
    }

    const QString kNewPassword = QStringLiteral("新的 password");
    QString pristine;
    QString oldView;
    QString newView;
};

TEST_F(KilledChangeTest, TheFileOpensWithOneOfThePasswordsWhateverTheMoment)
{
    // An undisturbed change, timed for the kills at fractions of it.
    QElapsedTimer whole;
    whole.start();
    const pid_t undisturbed = startChange();
    ASSERT_GT(undisturbed, 0);
    int status = 0;
    ::waitpid(undisturbed, &status, 0);
    const qint64 wholeMs = whole.elapsed();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(S(check("undisturbed")), "new");
    EXPECT_FALSE(QFile::exists(RekeyingName(dbPath())));

    const struct {
        Moment moment;
        double fraction;
        const char* expected; // the password that opens the file, or "" where either may
    } cases[] = {
        {Moment::CopyAppears, 0, "old"}, {Moment::CopyHalfWritten, 0, "old"}, {Moment::Renamed, 0, "new"},
        {Moment::AtFraction, 0.1, ""},   {Moment::AtFraction, 0.3, ""},       {Moment::AtFraction, 0.5, ""},
        {Moment::AtFraction, 0.7, ""},   {Moment::AtFraction, 0.9, ""},
    };
    int killed = 0;
    for (const auto& c : cases) {
        const std::string when =
            "moment " + std::to_string(static_cast<int>(c.moment)) + " at " + std::to_string(c.fraction);
        const pid_t child = startChange();
        ASSERT_GT(child, 0);
        killed +=
            killAt(child, c.moment, static_cast<qint64>(c.fraction * static_cast<double>(wholeMs))) ? 1 : 0;
        const QString opened = check(when);
        if (*c.expected) {
            EXPECT_EQ(S(opened), c.expected) << when;
        }
    }
    EXPECT_GE(killed, 3) << "the change ended before most of the moments";

    // A copy left by a killed change is no obstacle to the next change.
    const pid_t child = startChange();
    killAt(child, Moment::CopyHalfWritten, 0);
    Connection connection(dbPath(), {Login(kTestAdminPassword)});
    ChangeAdminPassword(connection, kNewPassword);
    EXPECT_EQ(S(check("after a killed change")), "new");
    EXPECT_FALSE(QFile::exists(RekeyingName(dbPath())));
}

} // namespace
