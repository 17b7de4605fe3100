#include "Fixture.h"

#include "store/Query.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

#include <algorithm>

RealKeyDerivation::RealKeyDerivation()
{
    SetKdfIterForTests(1300000);
}

// Sets the constant 2000, not a value remembered by the constructor, so these objects must not be
// nested: the end of the inner one would lower the rounds for the outer one too.
RealKeyDerivation::~RealKeyDerivation()
{
    SetKdfIterForTests(kTestKdfIter);
}

QByteArray ShellKeyLines(const Keying& keying)
{
    QByteArray lines = "pragma key='" + keying.password.toUtf8().replace('\'', "''") + "';\n";
    if (keying.kdfIter > 0)
        lines += "pragma kdf_iter=" + QByteArray::number(keying.kdfIter) + ";\n";
    return lines + "pragma cipher_page_size=" + QByteArray::number(keying.pageSize) + ";\n";
}

QString RunShell(const QString& file, const QByteArray& lines)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {file});
    if (!shell.waitForStarted())
        return QStringLiteral("the sqlcipher shell is missing (scripts/install-deps)");
    shell.write(lines);
    // End of input makes the shell quit. With the channel left open it would wait for more lines,
    // and waitForFinished would run into its default timeout of 30 seconds.
    shell.closeWriteChannel();
    shell.waitForFinished();
    return QString::fromUtf8(shell.readAllStandardOutput() + shell.readAllStandardError()).trimmed();
}

QString LedgerShell(const QString& file, const QString& statements, const QString& password)
{
    return RunShell(file,
                    ShellKeyLines(CurrentKeying(password, KeySource::AdminPassword)) + statements.toUtf8());
}

QString ShellLedgerView(const QString& file, const Keying& keying)
{
    // The second query glues its numbers into one line with ||, where a single null would blank
    // the whole line. A sum over no rows is null, hence the coalesce. The total counts
    // ten-thousandths: a balance of 86.6667 adds 866667.
    return RunShell(file,
                    ShellKeyLines(keying) +
                        "pragma integrity_check;\n"
                        "select (select count(*) from t_person) || ' ' || (select count(*) from t_deposit) "
                        "|| ' ' || (select count(*) from t_consume) || ' ' || (select count(*) from "
                        "t_consume_total) || ' ' || (select count(*) from t_user) || ' ' || "
                        "(select coalesce(sum(balance), 0) from t_person);\n"
                        "select pwd from t_user where login_id='admin';\n");
}

void ExpectOpensAsDocumentedOnly(const QString& file, const QByteArray& password, const QByteArray& other)
{
    const QByteArray count = "select count(*) from t_user;\n";
    const auto key = [](const QByteArray& text) { return "pragma key='" + text + "';\n"; };
    const QByteArray rounds = "pragma kdf_iter=1300000;\n";
    const QByteArray pages = "pragma cipher_page_size=4096;\n";
    // Each refused case differs from the first one in a single point (password, rounds or page
    // size), so a key that wrongly fits shows which setting did not matter.
    const struct {
        const char* what;
        QByteArray lines;
        bool opens;
    } cases[] = {
        {"the password, kdf_iter 1300000, 4 KiB pages", key(password) + rounds + pages + count, true},
        {"the earlier default password", key("kitty_pool_book") + rounds + pages + count, false},
        {"another password", key(other) + rounds + pages + count, false},
        {"the engine's default kdf_iter", key(password) + pages + count, false},
        {"the engine's default page size", key(password) + rounds + count, false},
    };
    for (const auto& c : cases) {
        const QString output = RunShell(file, c.lines);
        if (c.opens) {
            EXPECT_EQ(output.toStdString(), "1") << c.what;
        } else {
            EXPECT_TRUE(ShellRefusesKey(output)) << c.what << ": " << output.toStdString();
        }
    }
}

bool ShellRefusesKey(const QString& output)
{
    // Splitting an empty text still gives one empty line, so all_of has something to test: no
    // output at all yields false, as does one result line among the errors.
    const QStringList lines = output.split(u'\n');
    return std::all_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(u"Error: near line ") &&
               line.endsWith(u": file is encrypted or is not a database");
    });
}

void WriteEarlierForm(Connection& db, const QString& target, const QString& password, int pageSize)
{
    // The connection opens files without creating them; an empty file is an empty database.
    ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));
    Query q(db);
    // The order matters from here: the page size has to be set on the attached file before the
    // export writes its first page, and the detach closes the file so that others can open it
    // complete.
    q.execSql(QStringLiteral("attach database ? as older key ?"), {target, password});
    q.execSql(QStringLiteral("pragma older.cipher_page_size=%1").arg(pageSize), {});
    q.open(QStringLiteral("select sqlcipher_export('older')"), {});
    q.execSql(QStringLiteral("detach database older"), {});
}

ScopedDatabasePassword::ScopedDatabasePassword(const QString& password)
{
    QSettings(QStringLiteral("Potkit"), QStringLiteral("Potkit"))
        .setValue(QStringLiteral("database/password"), password);
}

// Removes the key and does not restore an earlier value: a password stored before the object was
// made is gone afterwards.
ScopedDatabasePassword::~ScopedDatabasePassword()
{
    QSettings(QStringLiteral("Potkit"), QStringLiteral("Potkit")).remove(QStringLiteral("database/password"));
}

void DbTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    CreateDatabase(dbPath(), kTestAdminPassword);
    m_connection = std::make_unique<Connection>(dbPath(), kTestAdminPassword);
}

// The new connection is opened before the assignment destroys the old one. References taken from
// db() earlier are invalid afterwards.
void DbTest::reopen(const QString& password)
{
    m_connection = std::make_unique<Connection>(dbPath(), password);
}

QString DbTest::rowCounts()
{
    QStringList counts;
    Query tables(db());
    tables.open(QStringLiteral("select name from sqlite_master where type='table' order by name"), {});
    for (int row = 0; row < tables.recordCount(); ++row) {
        const QString table = tables.textAt(row, 0);
        counts << table + u'=' + scalar(QStringLiteral("select count(*) from \"%1\"").arg(table));
    }
    return counts.join(u' ');
}

QString DbTest::makeFolder(const char* name)
{
    const QString folder = QString::fromLatin1(name);
    EXPECT_TRUE(QDir(m_dir.path()).mkdir(folder)) << name;
    return m_dir.filePath(folder);
}

qint64 DbTest::exec(const QString& sql, const QVariantList& params)
{
    Query q(db());
    q.execSql(sql, params);
    return q.lastInsertId();
}

QString DbTest::scalar(const QString& sql, const QVariantList& params)
{
    Query q(db());
    q.open(sql, params);
    // The stored value itself, whatever its column: tests look at what the file holds.
    return q.value(q.currentRow(), 0).toString();
}

// A balance of nullopt is stored as null, unlike an omitted one, which stores a default Money. An
// empty closeDate becomes null too.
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
    q.open(QStringLiteral("select balance from t_person where id=?"), {id});
    return q.fieldMoney(QStringLiteral("balance"));
}

// The columns "ID AMOUNT" become ifnull(ID, 'null') || ' ' || ifnull(AMOUNT, 'null'). Without
// ifnull one missing value would make the whole row null, and group_concat skips nulls, so the row
// would vanish from the text. The inner select sorts the rows before they are joined.
std::string DbTest::tableRows(const char* table, const char* columns)
{
    QStringList values;
    for (const QString& column : QString::fromLatin1(columns).split(u' '))
        values << QStringLiteral("ifnull(%1, 'null')").arg(column);
    return S(scalar(QStringLiteral("select group_concat(%1, ' | ') from (select * from %2 order by ID)")
                        .arg(values.join(QStringLiteral(" || ' ' || ")), QString::fromLatin1(table))));
}

qint64 DbTest::rowCount(const char* table)
{
    return scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(table)).toLongLong();
}

qint64 DbTest::addDeposit(qint64 memberId, const QString& name, Money amount, const QString& when,
                          const QString& memo, Money balance)
{
    return exec(QStringLiteral("insert into t_deposit (PERSION_ID, PERSION_NAME, AMOUNT, DEP_DATE, DEP_MEMO, "
                               "DEP_BALANCE) values (?, ?, ?, ?, ?, ?)"),
                {memberId, name, MoneyParam(amount), when, memo, MoneyParam(balance)});
}

// share is the part of one member and the header gets the product: 20 for three members gives a
// header of 60 and three rows of 20. Balances in t_person stay as they are, so the caller has to
// choose them to fit.
void DbTest::addExpense(int consumeId, const QList<qint64>& memberIds, const QString& names, Money share,
                        const QString& when, const QString& flag, const QString& memo)
{
    QStringList ids;
    for (qint64 id : memberIds)
        ids << QString::number(id);
    exec(QStringLiteral("insert into t_consume_total (CONSUME_ID, PERSON_LIST_ID, PERSON_LIST_NAME, AMOUNT, "
                        "CON_DATE, CON_REASON, CON_MEMO, F_FLAG, PAYER, PAY_DEP_FLAG) "
                        "values (?, ?, ?, ?, ?, 'reason', ?, ?, -1, '1')"),
         {consumeId, ids.join(u','), names, MoneyParam(share * memberIds.size()), when, memo, flag});
    for (qint64 id : memberIds)
        exec(QStringLiteral(
                 "insert into t_consume (CONSUME_ID, PERSON_ID, AMOUNT, CON_DATE, CON_REASON, CON_MEMO, "
                 "CON_BALANCE, F_FLAG) values (?, ?, ?, ?, 'reason', ?, 0, ?)"),
             {consumeId, id, MoneyParam(share), when, memo, flag});
}

// The rows add up to the balance: 100 - 30 = 70 before the period, then 70 + 50 - 20 + 60 + 20 -
// 60 - 33.3333 = 86.6667. Whoever changes an amount has to change the balance with it.
qint64 DbTest::addStatementMember()
{
    const qint64 id = addMember(QStringLiteral("张三"), Yuan("86.6667"));
    // Before the period: 100 in, 30 out.
    addDeposit(id, QStringLiteral("张三"), Yuan("100"), QStringLiteral("2026-11-20 10:00:00"));
    addExpense(1, {id}, QStringLiteral("张三"), Yuan("30"), QStringLiteral("2026-11-25 10:00:00"));
    addDeposit(id, QStringLiteral("张三"), Yuan("50"), QStringLiteral("2026-12-02 09:00:00"),
               QStringLiteral("首存V2"));
    // An expense paid by the member and credited, then reversed: the mirror share carries the expense's
    // date, the credit's undo the day of the reversal.
    addExpense(2, {id}, QStringLiteral("张三"), Yuan("20"), QStringLiteral("2026-12-05 12:00:00"),
               QStringLiteral("2"));
    addDeposit(id, QStringLiteral("张三"), Yuan("60"), QStringLiteral("2026-12-05 12:00:00"),
               QStringLiteral("支付转缴费"));
    addExpense(3, {id}, QStringLiteral("张三"), Yuan("-20"), QStringLiteral("2026-12-05 12:00:00"),
               QStringLiteral("1"), QStringLiteral("冲正"));
    addDeposit(id, QStringLiteral("张三"), Yuan("-60"), QStringLiteral("2026-12-08 15:00:00"),
               QStringLiteral("取消支付转缴费"));
    addExpense(4, {id}, QStringLiteral("张三"), Yuan("33.3333"), QStringLiteral("2026-12-10 18:00:00"));
    // Rows are picked by CONSUME_ID alone, so a test using this member must not give the numbers 2
    // to 4 to other expenses. The headers in t_consume_total keep 'reason'.
    exec(QStringLiteral(
        "update t_consume set CON_REASON='聚餐', VOUCHER_NO='V2019-001' where CONSUME_ID in (2,3)"));
    exec(QStringLiteral("update t_consume set VOUCHER_NO=null where CONSUME_ID=3"));
    exec(QStringLiteral("update t_consume set CON_REASON='Member7餐费' where CONSUME_ID=4"));
    return id;
}

// Each search refills the same query. The labels are compared as one joined text, so the order of
// the rows counts as well as their presence, and a case that should list nothing expects "".
void ExpectNameDayRows(Query& query, NameDayQuery search, const QString& labelColumn,
                       const std::vector<NameDayCase>& cases)
{
    for (const NameDayCase& c : cases) {
        search(query, QString::fromUtf8(c.filter), c.from, c.to);
        QStringList labels;
        for (int row = 0; row < query.recordCount(); ++row)
            labels << query.textAt(row, query.fieldIndex(labelColumn));
        EXPECT_EQ(labels.join(u' ').toStdString(), c.expected)
            << "'" << c.filter << "' " << c.from.toString().toStdString() << " to "
            << c.to.toString().toStdString();
    }
}
