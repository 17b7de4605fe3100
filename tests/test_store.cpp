#include "Fixture.h"

#include "common/Text.h"
#include "store/DbError.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Settings.h"

#include <QSettings>

#include <QFile>
#include <QSignalSpy>

namespace {

using StoreTest = DbTest;

std::string S(const QString& s)
{
    return s.toStdString();
}

TEST_F(StoreTest, NewFileHoldsTheSeedRowsAndIsEncrypted)
{
    EXPECT_EQ(S(scalar(QStringLiteral("select pwd from t_user where login_id='admin'"))),
              S(Md5Hex(kTestAdminPassword)));
    EXPECT_EQ(
        S(scalar(QStringLiteral("select group_concat(cfg_code || '=' || cfg_value, ',') from t_config"))),
        "SMTP=,PORT=,USER=,PWD=");
    EXPECT_EQ(S(scalar(QStringLiteral("select key_value from t_key where key_name='CONSUME_ID'"))), "1");
    EXPECT_EQ(S(scalar(QStringLiteral("select count(*) from t_zidian"))), "0");

    QFile file(dbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("t_person"));

    EXPECT_THROW(CreateDatabase(dbPath(), kTestDbPassword, QStringLiteral("x")), DbError);
    EXPECT_EQ(S(scalar(QStringLiteral("select pwd from t_user"))), S(Md5Hex(kTestAdminPassword)));
}

TEST_F(StoreTest, OpenFailuresCarryTheEngineTextAndCanBeRepeated)
{
    Connection wrongKey(dbPath(), QStringLiteral("not the password"));
    try {
        wrongKey.handle();
        FAIL() << "a wrong database password opened the file";
    } catch (const DbError& e) {
        EXPECT_EQ(S(e.message()), "file is encrypted or is not a database");
    }
    EXPECT_FALSE(wrongKey.isOpen());

    const QString missing = m_dir.filePath(QStringLiteral("missing.mdb"));
    Connection later(missing, kTestDbPassword);
    EXPECT_THROW(later.handle(), DbError);
    EXPECT_FALSE(QFile::exists(missing)) << "opening must never create the file";
    CreateDatabase(missing, kTestDbPassword, kTestAdminPassword);
    EXPECT_NO_THROW(later.handle());
    EXPECT_TRUE(later.isOpen());
}

TEST_F(StoreTest, QueryReadsFieldsByNameWithDefaultsForMissingValues)
{
    const qint64 id = addMember(QStringLiteral("张三"), std::nullopt);
    Query q(db());
    q.setSql(QStringLiteral("select * from t_person where id=?"));
    q.addParam(id);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(S(q.fieldText(QStringLiteral("p_name"))), "张三");
    EXPECT_EQ(S(q.fieldText(QStringLiteral("Balance"))), "");
    EXPECT_EQ(q.fieldNumber(QStringLiteral("BALANCE")), 0.0);
    EXPECT_TRUE(q.fieldMoney(QStringLiteral("balance")).isZero());
    EXPECT_FALSE(q.fieldDate(QStringLiteral("close_date")).isValid());
    EXPECT_EQ(q.fieldDate(QStringLiteral("open_date")), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    EXPECT_EQ(S(q.fieldText(QStringLiteral("open_date"))), "2026/1/1");
    EXPECT_EQ(S(q.fieldText(QStringLiteral("no_such_field"))), "");

    q.setSql(QStringLiteral("select * from t_person where id=-1"));
    q.open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(S(q.fieldText(QStringLiteral("p_name"))), "");
    EXPECT_EQ(q.fieldNumber(QStringLiteral("id")), 0.0);

    q.setSql(QStringLiteral("select sum(balance) as balance from t_person where balance<0"));
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(q.fieldMoney(QStringLiteral("balance")).isZero());
}

TEST_F(StoreTest, WalkingAResultAndItsNotifications)
{
    for (const char* name : {"a", "b", "c"})
        addMember(QString::fromLatin1(name));
    Query q(db());
    QSignalSpy scrolled(&q, &Query::afterScroll);
    q.setSql(QStringLiteral("select p_name from t_person order by id"));
    q.open();
    EXPECT_EQ(scrolled.count(), 1) << "opening a non-empty result is a row change";
    QStringList seen;
    for (int i = 0; i < q.recordCount(); ++i, q.next())
        seen << q.fieldText(QStringLiteral("P_NAME"));
    EXPECT_EQ(seen.join(u','), QStringLiteral("a,b,c"));
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(S(q.fieldText(QStringLiteral("p_name"))), "c") << "stepping past the end stays on the last row";

    scrolled.clear();
    q.setSql(QStringLiteral("select * from t_person where 1=0"));
    q.open();
    EXPECT_EQ(scrolled.count(), 0);
}

TEST_F(StoreTest, BoundTextIsNeverReadAsStatement)
{
    const QString hostile = QStringLiteral("x'); delete from t_user; --");
    addMember(hostile);
    EXPECT_EQ(S(scalar(QStringLiteral("select p_name from t_person"))), S(hostile));
    EXPECT_EQ(S(scalar(QStringLiteral("select count(*) from t_user"))), "1");
}

TEST_F(StoreTest, OverLongTextFailsWithTheEngineErrorAndStoresNothing)
{
    try {
        addMember(QString(61, u'名'));
        FAIL() << "a 61-character name was stored";
    } catch (const DbError& e) {
        EXPECT_EQ(S(e.message()), "CHECK constraint failed: P_NAME is at most 60 characters");
    }
    EXPECT_NO_THROW(addMember(QString(60, u'名')));
    EXPECT_EQ(S(scalar(QStringLiteral("select count(*) from t_person"))), "1");
}

TEST_F(StoreTest, TransactionRollsBackUnlessCommitted)
{
    {
        Transaction t(db());
        addMember(QStringLiteral("gone"));
        EXPECT_TRUE(db().inTransaction());
    }
    EXPECT_FALSE(db().inTransaction());
    {
        Transaction t(db());
        addMember(QStringLiteral("kept"));
        t.commit();
    }
    EXPECT_EQ(S(scalar(QStringLiteral("select group_concat(p_name) from t_person"))), "kept");
}

TEST_F(StoreTest, DateDiffCountsCalendarDays)
{
    const struct {
        const char* a;
        const char* b;
        const char* days;
    } cases[] = {
        {"2026-12-16 23:59:59", "2026-12-17 00:00:00", "1"},
        {"2026-12-16 00:00:00", "2026-12-16 23:59:59", "0"},
        {"2026-12-17 00:00:00", "2026-12-16 23:59:59", "-1"},
        {"2024-02-28 12:00:00", "2024-03-01 00:00:00", "2"},
        {"2025-12-31", "2026-01-01 08:00:00", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(scalar(QStringLiteral("select datediff('d', ?, ?)"),
                           {QString::fromLatin1(c.a), QString::fromLatin1(c.b)})),
                  c.days)
            << c.a << " .. " << c.b;
    EXPECT_EQ(S(scalar(QStringLiteral("select datediff('d', null, '2026-01-01')"))), "");
}

TEST_F(StoreTest, MoneyColumnsAreExact)
{
    const qint64 id = addMember(QStringLiteral("m"), Yuan("100"));
    for (const char* share : {"33.33", "33.33", "33.34"})
        exec(QStringLiteral("update t_person set balance=balance-? where id=?"),
             {MoneyParam(Yuan(share)), id});
    EXPECT_TRUE(balanceOf(id).isZero());
    EXPECT_EQ(S(scalar(QStringLiteral("select count(*) from t_person where balance<0"))), "0");
    EXPECT_THROW(exec(QStringLiteral("update t_person set balance=0.5")), DbError)
        << "a money column takes only whole ten-thousandths";
}

TEST(Settings, DatabasePasswordDefaultsAndFollowsTheSetting)
{
    QSettings settings(QStringLiteral("Potkit"), QStringLiteral("Potkit"));
    settings.remove(QStringLiteral("database/password"));
    settings.sync();
    EXPECT_EQ(DatabasePassword().toStdString(), "kitty_pool_book");
    settings.setValue(QStringLiteral("database/password"), QStringLiteral("另一个 password"));
    settings.sync();
    EXPECT_EQ(DatabasePassword().toStdString(), "另一个 password");
    settings.remove(QStringLiteral("database/password"));
}

} // namespace
