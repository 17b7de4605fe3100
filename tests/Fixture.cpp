#include "Fixture.h"

#include "store/Query.h"
#include "store/Schema.h"

void DbTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    CreateDatabase(dbPath(), kTestDbPassword, kTestAdminPassword);
    m_connection = std::make_unique<Connection>(dbPath(), kTestDbPassword);
}

qint64 DbTest::exec(const QString& sql, const QVariantList& params)
{
    Query q(db());
    q.setSql(sql);
    for (const QVariant& p : params)
        q.addParam(p);
    q.execSql();
    return q.lastInsertId();
}

QString DbTest::scalar(const QString& sql, const QVariantList& params)
{
    Query q(db());
    q.setSql(sql);
    for (const QVariant& p : params)
        q.addParam(p);
    q.open();
    return q.textAt(q.currentRow(), 0);
}

qint64 DbTest::addMember(const QString& name, std::optional<Money> balance, const QString& mail,
                         const QString& closeDate)
{
    return exec(QStringLiteral("insert into t_person (P_NAME, BALANCE, OPEN_DATE, MAIL, CLOSE_DATE) "
                               "values (?, ?, '2026-01-01 00:00:00', ?, ?)"),
                {name, balance ? MoneyParam(*balance) : QVariant(), mail,
                 closeDate.isEmpty() ? QVariant() : QVariant(closeDate)});
}

Money DbTest::balanceOf(qint64 id)
{
    Query q(db());
    q.setSql(QStringLiteral("select balance from t_person where id=?"));
    q.addParam(id);
    q.open();
    return q.fieldMoney(QStringLiteral("balance"));
}
