/*
 * Exercises the encrypted SQLite store through its own calls and checks the settings that decide
 * how a new file is keyed. The store tests share the fixture's folder m_dir, its database at
 * dbPath() and the open connection db(); rows go in through addMember, exec or a Query and are
 * read back by scalar or a Query. Connections open lazily, so a failure to open shows at handle()
 * or at the first statement and not at construction. KeyCheck goes round the store and asks the
 * engine directly which key, rounds and page size a file has. The Settings tests use no database
 * but change stored settings, which the first one removes again at its end.
 */
#include "Fixture.h"
#include "MailServers.h"

#include "common/Text.h"
#include "store/DbError.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Settings.h"

#include <QSettings>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <chrono>
#include <limits>
#include <thread>

namespace {

using StoreTest = DbTest;

TEST_F(StoreTest, NewFileHoldsTheSeedRowsAndIsEncrypted)
{
    // The password is stored as its MD5 hex digest, so the expected value is hashed the same way
    // before comparing.
    EXPECT_EQ(S(scalar(QStringLiteral("select pwd from t_user where login_id='admin'"))),
              S(Md5Hex(kTestAdminPassword)));
    // In SQL, joining text with null gives null, and group_concat skips nulls. A config row whose
    // value was null would therefore vanish from this list, so the expected text also proves that
    // the four values are present.
    EXPECT_EQ(
        S(scalar(QStringLiteral("select group_concat(cfg_code || '=' || cfg_value, ',') from t_config"))),
        "SMTP=,PORT=,USER=,PWD=");
    EXPECT_EQ(S(scalar(QStringLiteral("select key_value from t_key where key_name='CONSUME_ID'"))), "1");
    EXPECT_EQ(S(scalar(QStringLiteral("select count(*) from t_zidian"))), "0");

    // The file is read as raw bytes, past the engine. A plain SQLite file starts with that header
    // text and keeps its create statements readable, so a visible table name would mean the schema
    // was stored unencrypted.
    QFile file(dbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("t_person"));

    // Creating over an existing file must fail, and the next line checks that the refused call did
    // not replace the admin row with one made from "x".
    EXPECT_THROW(CreateDatabase(dbPath(), QStringLiteral("x")), DbError);
    EXPECT_EQ(S(scalar(QStringLiteral("select pwd from t_user"))), S(Md5Hex(kTestAdminPassword)));
}

TEST_F(StoreTest, OpenFailuresCarryTheEngineTextAndCanBeRepeated)
{
    // Opened at the first statement, or started on a thread of its own beforehand: the same failures at
    // the same statement, and the next statement tries again.
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "opened in the background" : "opened at the first statement");
        // Neither the constructor nor openInBackground stands inside the try block: a wrong key is
        // reported by handle() alone, even when the attempt ran earlier on another thread.
        Connection wrongKey(dbPath(), QStringLiteral("not the password"));
        if (background)
            wrongKey.openInBackground();
        try {
            wrongKey.handle();
            FAIL() << "a wrong database password opened the file";
        } catch (const DbError& e) {
            EXPECT_EQ(S(e.message()), "file is encrypted or is not a database");
        }
        // A failed attempt must not leave a half-open handle behind that passes for an open
        // connection.
        EXPECT_FALSE(wrongKey.isOpen());

        // Each pass needs a path that does not exist yet. The first pass ends with missing.mdb
        // created, so the second uses another name.
        const QString missing =
            m_dir.filePath(background ? QStringLiteral("later.mdb") : QStringLiteral("missing.mdb"));
        Connection later(missing, kTestAdminPassword);
        if (background)
            later.openInBackground();
        EXPECT_THROW(later.handle(), DbError);
        EXPECT_FALSE(QFile::exists(missing)) << "opening must never create the file";
        // The file appears only now, and the same Connection object is asked again. Its earlier
        // failure must not be remembered, or the program would need a new connection once the file
        // is there.
        CreateDatabase(missing, kTestAdminPassword);
        EXPECT_NO_THROW(later.handle());
        EXPECT_TRUE(later.isOpen());

        // No wait stands between starting the open and using the connection, so the query must
        // work whether the background open has finished or is still running.
        Connection opened(missing, kTestAdminPassword);
        opened.openInBackground();
        Query q(opened);
        q.open(QStringLiteral("select login_id from t_user"), {});
        EXPECT_EQ(S(q.fieldText(QStringLiteral("login_id"))), "admin");
    }
}

// The key check of a file keyed with the password, the rounds (0: the engine's default) and the cipher
// page size given: SQLITE_OK when the file opens.
int KeyCheck(const QString& path, const QString& password, int kdfIter, int pageSize)
{
    // READWRITE without the CREATE flag keeps the engine from making an empty file at a wrong
    // path, which would then pass as readable.
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray key = password.toUtf8();
    sqlite3_key(raw, key.constData(), static_cast<int>(key.size()));
    if (kdfIter > 0)
        sqlite3_exec(raw, ("pragma kdf_iter=" + QByteArray::number(kdfIter)).constData(), nullptr, nullptr,
                     nullptr);
    const QByteArray pragma = "pragma cipher_page_size=" + QByteArray::number(pageSize);
    sqlite3_exec(raw, pragma.constData(), nullptr, nullptr, nullptr);
    // Setting a key reports no mismatch by itself. Counting sqlite_master forces the first page to
    // be decrypted, and a wrong password, round count or page size shows here as SQLITE_NOTADB.
    const int rc = sqlite3_exec(raw, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close_v2(raw);
    return rc;
}

TEST_F(StoreTest, NewFilesHaveLargerCipherPagesAndFilesOfEarlierVersionsStillOpen)
{
    EXPECT_EQ(KeyCheck(dbPath(), kTestAdminPassword, kTestKdfIter, 4096), SQLITE_OK);
    EXPECT_EQ(KeyCheck(dbPath(), kTestAdminPassword, kTestKdfIter, 1024), SQLITE_NOTADB);
    EXPECT_EQ(KeyCheck(dbPath(), kTestAdminPassword, 0, 4096), SQLITE_NOTADB);

    // A copy of the same tables and rows in the form earlier versions made: the engine's 1 KiB pages.
    addMember(QStringLiteral("张三"), Yuan("12.5"));
    const QString older = m_dir.filePath(QStringLiteral("older.mdb"));
    WriteEarlierForm(db(), older, kTestAdminPassword, 1024);
    // These two are the premise of what follows: if the copy were not really in the 1 KiB form
    // with default rounds, opening it below would prove nothing. Hence ASSERT and not EXPECT.
    ASSERT_EQ(KeyCheck(older, kTestAdminPassword, 0, 1024), SQLITE_OK);
    ASSERT_EQ(KeyCheck(older, kTestAdminPassword, 0, 4096), SQLITE_NOTADB);

    // The connection is given only path and password, so it has to find out by itself that this
    // file uses the smaller pages.
    Connection connection(older, kTestAdminPassword);
    Query q(connection);
    // Writing matters as much as reading here: a changed page must be encrypted in the form the
    // file already has, which the KeyCheck after the reads confirms.
    q.execSql(QStringLiteral("insert into t_person (P_NAME, BALANCE) values (?, ?)"),
              {QStringLiteral("李四"), MoneyParam(Yuan("3"))});
    q.open(QStringLiteral("select P_NAME, BALANCE from t_person order by ID"), {});
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(S(q.textAt(0, 0)), "张三");
    EXPECT_EQ(q.moneyAt(1, 1), Yuan("3"));
    // The file keeps its form: it still opens only with the older page size.
    EXPECT_EQ(KeyCheck(older, kTestAdminPassword, 0, 1024), SQLITE_OK);

    // Opening may have to cope with more than one file form, but a wrong password must still end
    // in the same engine text as it does for a new file.
    Connection wrongKey(older, QStringLiteral("not the password"));
    try {
        wrongKey.handle();
        FAIL() << "a wrong database password opened the older file";
    } catch (const DbError& e) {
        EXPECT_EQ(S(e.message()), "file is encrypted or is not a database");
    }
}

TEST_F(StoreTest, QueryReadsFieldsByNameWithDefaultsForMissingValues)
{
    // The member is stored without a balance, so the balance column is null. The reads below show
    // the default for each type: no text, zero money and an invalid date.
    const qint64 id = addMember(QStringLiteral("张三"), std::nullopt);
    Query q(db());
    q.setSql(QStringLiteral("select * from t_person where id=?"));
    q.addParam(id);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    // The column is called P_NAME in the table; field names are matched without regard to case.
    EXPECT_EQ(S(q.fieldText(QStringLiteral("p_name"))), "张三");
    EXPECT_EQ(S(q.fieldText(QStringLiteral("Balance"))), "");
    EXPECT_TRUE(q.fieldMoney(QStringLiteral("balance")).isZero());
    EXPECT_FALSE(q.fieldDate(QStringLiteral("close_date")).isValid());
    EXPECT_EQ(q.fieldDate(QStringLiteral("open_date")), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    // The text form of a date drops the time when it is midnight and pads neither month nor day:
    // 2026-01-01 00:00:00 reads as 2026/1/1.
    EXPECT_EQ(S(q.fieldText(QStringLiteral("open_date"))), "2026/1/1");
    EXPECT_EQ(S(q.fieldText(QStringLiteral("no_such_field"))), "");

    // An empty result has no current row, so isEmpty and eof are both true and field reads fall
    // back to the same defaults instead of failing.
    q.setSql(QStringLiteral("select * from t_person where id=-1"));
    q.open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(S(q.fieldText(QStringLiteral("p_name"))), "");
    EXPECT_EQ(q.fieldInt(QStringLiteral("id")), 0);

    // An aggregate without "group by" returns one row even when nothing matches. The result
    // therefore has one record whose sum is null, and that null reads as zero money.
    q.setSql(QStringLiteral("select sum(balance) as balance from t_person where balance<0"));
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(q.fieldMoney(QStringLiteral("balance")).isZero());
}

// Rows are packed cell by cell, whole numbers in as few bytes as they need: every value comes back as
// stored, at each width's edges too, whatever stands before it in the row.
TEST_F(StoreTest, EveryStoredValueComesBackAsItWas)
{
    // The values sit on both sides of the signed 1, 2 and 4 byte limits, with the two 8 byte
    // extremes. For example 127 fits one byte and 128 needs two, while -128 fits one and -129
    // needs two.
    const qint64 integers[] = {0,
                               -1,
                               127,
                               128,
                               -128,
                               -129,
                               32767,
                               32768,
                               -32768,
                               -32769,
                               2147483647LL,
                               2147483648LL,
                               -2147483648LL,
                               -2147483649LL,
                               std::numeric_limits<qint64>::max(),
                               std::numeric_limits<qint64>::min()};
    Query q(db());
    q.execSql(QStringLiteral("create table t_cells (n integer, t text, b blob, r real, z text)"), {});
    // 300 characters take 900 bytes in UTF-8, far more than a single byte can count, so the length
    // of a long cell is tested as well.
    const QString longText(300, QChar(u'文'));
    // Odd numbers get the long text and even ones none. The test also holds for negative odd
    // numbers, since -1 % 2 is -1 and thus true. The cells behind the text start at different
    // places from row to row.
    for (qint64 n : integers)
        q.execSql(QStringLiteral("insert into t_cells values (?, ?, x'00ff', 0.5, null)"),
                  {n, n % 2 ? longText : QString()});
    q.execSql(QStringLiteral("insert into t_cells values (null, null, x'', null, '')"), {});
    // Column n is selected twice, first and last. The second copy is found only if the size of
    // each cell before it was worked out correctly.
    q.open(QStringLiteral("select n, t, b, r, z, n from t_cells order by rowid"), {});
    ASSERT_EQ(q.recordCount(), static_cast<int>(std::size(integers)) + 1);
    for (int row = 0; row < static_cast<int>(std::size(integers)); ++row) {
        const qint64 n = integers[row];
        EXPECT_EQ(q.value(row, 0).toLongLong(), n) << n;
        EXPECT_EQ(q.textAt(row, 1), n % 2 ? longText : QString()) << n;
        // The length is passed explicitly because the first byte is zero; without it the literal
        // would end there and give an empty array.
        EXPECT_EQ(q.value(row, 2).toByteArray(), QByteArray("\x00\xff", 2)) << n;
        EXPECT_EQ(q.value(row, 3).toDouble(), 0.5) << n;
        EXPECT_TRUE(q.isNull(row, 4)) << n;
        EXPECT_EQ(q.value(row, 5).toLongLong(), n) << n;
    }
    const int last = static_cast<int>(std::size(integers));
    // In the last row null and empty must stay apart. Comparing with an empty QByteArray or
    // QString does not tell them apart in Qt, so isNull is asked as well.
    EXPECT_TRUE(q.isNull(last, 0));
    EXPECT_TRUE(q.isNull(last, 1));
    EXPECT_EQ(q.value(last, 2).toByteArray(), QByteArray());
    EXPECT_FALSE(q.isNull(last, 2));
    EXPECT_TRUE(q.isNull(last, 3));
    EXPECT_EQ(q.value(last, 4).toString(), QString());
    EXPECT_FALSE(q.isNull(last, 4));
    // The row has columns 0 to 5; asking for column 6 reports null and does not read beyond the
    // row.
    EXPECT_TRUE(q.isNull(last, 6)) << "outside the row";
}

TEST_F(StoreTest, WalkingAResultAndItsNotifications)
{
    for (const char* name : {"a", "b", "c"})
        addMember(QString::fromLatin1(name));
    Query q(db());
    // The spy is attached before the first open, so the row change that opening causes is counted.
    QSignalSpy scrolled(&q, &Query::afterScroll);
    q.setSql(QStringLiteral("select p_name from t_person order by id"));
    q.open();
    EXPECT_EQ(scrolled.count(), 1) << "opening a non-empty result is a row change";
    QStringList seen;
    // next() runs three times for three rows. The first two calls move to b and c; the third finds
    // no further row, sets eof and leaves c as the current row.
    for (int i = 0; i < q.recordCount(); ++i, q.next())
        seen << q.fieldText(QStringLiteral("P_NAME"));
    EXPECT_EQ(seen.join(u','), QStringLiteral("a,b,c"));
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(S(q.fieldText(QStringLiteral("p_name"))), "c") << "stepping past the end stays on the last row";

    // The walk above may have added to the spy, so it is cleared; what is counted next belongs to
    // the empty result, which has no row to move to.
    scrolled.clear();
    q.setSql(QStringLiteral("select * from t_person where 1=0"));
    q.open();
    EXPECT_EQ(scrolled.count(), 0);
}

TEST_F(StoreTest, BoundTextIsNeverReadAsStatement)
{
    // Pasted between quotes, this name would end the string early, delete the users and turn the
    // rest into a comment. Bound as a parameter it is plain data: it comes back unchanged and the
    // one user is still there.
    const QString hostile = QStringLiteral("x'); delete from t_user; --");
    addMember(hostile);
    EXPECT_EQ(S(scalar(QStringLiteral("select p_name from t_person"))), S(hostile));
    EXPECT_EQ(S(scalar(QStringLiteral("select count(*) from t_user"))), "1");
}

TEST_F(StoreTest, OverLongTextFailsWithTheEngineErrorAndStoresNothing)
{
    // The limit counts characters and not bytes: 60 of these characters take 180 bytes in UTF-8
    // and are accepted below, while 61 are refused by the table's own check.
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
        // The block ends without commit(), so the destructor of t has to roll back. The braces are
        // therefore part of the test: they decide when that happens.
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
    // Had the first block's row survived, the joined text would be "gone,kept".
    EXPECT_EQ(S(scalar(QStringLiteral("select group_concat(p_name) from t_person"))), "kept");
}

TEST_F(StoreTest, DateDiffCountsCalendarDays)
{
    // The result is the second date minus the first in calendar days, whatever the hours. One
    // second across midnight counts 1, almost 24 hours within a day count 0, and noon on 28
    // February 2024 to midnight on 1 March counts 2 because of the leap day.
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
    // A null date gives a null result and not zero days; scalar turns it into empty text.
    EXPECT_EQ(S(scalar(QStringLiteral("select datediff('d', null, '2026-01-01')"))), "");
}

TEST_F(StoreTest, MoneyColumnsAreExact)
{
    // Amounts are stored as whole ten-thousandths of a yuan: 1000000 less 333300, 333300 and
    // 333400 leaves exactly 0. With binary fractions a tiny remainder could stay behind and count
    // as a debt.
    const qint64 id = addMember(QStringLiteral("m"), Yuan("100"));
    for (const char* share : {"33.33", "33.33", "33.34"})
        exec(QStringLiteral("update t_person set balance=balance-? where id=?"),
             {MoneyParam(Yuan(share)), id});
    EXPECT_TRUE(balanceOf(id).isZero());
    EXPECT_EQ(S(scalar(QStringLiteral("select count(*) from t_person where balance<0"))), "0");
    EXPECT_THROW(exec(QStringLiteral("update t_person set balance=0.5")), DbError)
        << "a money column takes only whole ten-thousandths";
}

TEST_F(StoreTest, MoneyIsReadOnlyWithItsScale)
{
    addMember(QStringLiteral("a"), Yuan("100"));
    addMember(QStringLiteral("b"), Yuan("-30.5"));
    Query q(db());
    // The stored values are 1000000 and -305000, so the sum is 695000 and fieldMoney returns 69.5.
    // Literals inside the SQL are in the stored unit too: -10000000 means -1000 yuan.
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"select sum(balance) as num from t_person", "69.5"},
        {"select -balance as num from t_person where p_name='b'", "30.5"},
        {"select case when balance<0 then balance else 0 end as num from t_person where p_name='b'", "-30.5"},
        {"select sum(balance) as num from t_person where balance<-10000000", "0"}, // no rows: no value
        {"select balance as num from t_person where p_name='a'", "100"},
    };
    for (const auto& c : cases) {
        q.open(QString::fromLatin1(c.sql), {});
        EXPECT_EQ(S(q.fieldMoney(QStringLiteral("num")).toString()), c.expected) << c.sql;
    }

    // A computed number has no unit the store could know: it is never read as text or a plain number.
    q.open(QStringLiteral("select sum(balance) as num, count(*) as n from t_person"), {});
    // The sum is 695000 in the engine. Returned as text it would look like an amount ten thousand
    // times too large, so the read fails instead.
    EXPECT_THROW(q.fieldText(QStringLiteral("num")), DbError);
    EXPECT_EQ(q.fieldInt(QStringLiteral("n")), 2);
    q.open(QStringLiteral("select balance, id, p_name, '12.5' as t, 1.5 as r from t_person where p_name='b'"),
           {});
    EXPECT_EQ(S(q.fieldText(QStringLiteral("balance"))), "-30.5") << "a money column reads in yuan";
    // A column of known kind is refused where the scale would be wrong: the balance as an integer
    // would give -305000, and an id of 2 read as money would give 0.0002 yuan.
    EXPECT_THROW(q.fieldInt(QStringLiteral("balance")), DbError);
    EXPECT_THROW(q.fieldMoney(QStringLiteral("id")), DbError);
    EXPECT_THROW(q.fieldMoney(QStringLiteral("p_name")), DbError);
    EXPECT_THROW(q.fieldMoney(QStringLiteral("t")), DbError) << "a text is not taken as yuan";
    EXPECT_THROW(q.fieldMoney(QStringLiteral("r")), DbError);
    // Only an existing field of the wrong kind is an error; a name the result lacks still gives
    // the default.
    EXPECT_TRUE(q.fieldMoney(QStringLiteral("no_such_field")).isZero());
}

TEST_F(StoreTest, ParametersAreBoundByTypeAndTheRestIsRefused)
{
    const qint64 id = addMember(QStringLiteral("m"), Yuan("100"));
    Query q(db());
    // MoneyParam binds 100 yuan as 1000000, the unit of the column, which is why the comparison
    // finds the member.
    q.open(QStringLiteral("select count(*) as n from t_person where balance=?"), {MoneyParam(Yuan("100"))});
    EXPECT_EQ(q.fieldInt(QStringLiteral("n")), 1);
    EXPECT_THROW(q.open(QStringLiteral("select count(*) as n from t_person where balance=?"), {200.0}),
                 DbError)
        << "a double would compare yuan with ten-thousandths";
    // A type with no binding is refused outright; bound as null it would silently match nothing.
    EXPECT_THROW(q.open(QStringLiteral("select ?"), {QVariant::fromValue(QStringList{})}), DbError);

    // A QDateTime is stored with its time and a QDate as midnight of that day, so both columns
    // keep one text form that can be compared and sorted.
    q.execSql(QStringLiteral("update t_person set open_date=?, close_date=? where id=?"),
              {QDateTime(QDate(2026, 12, 5), QTime(9, 30)), QDate(2026, 12, 6), id});
    EXPECT_EQ(S(scalar(QStringLiteral("select open_date || '|' || close_date from t_person"))),
              "2026-12-05 09:30:00|2026-12-06 00:00:00");
    q.open(QStringLiteral("select * from t_person"), {});
    EXPECT_EQ(q.fieldDate(QStringLiteral("open_date")), QDateTime(QDate(2026, 12, 5), QTime(9, 30)));
}

TEST_F(StoreTest, AWriterWaitsForAnotherProgramsLockAndSaysWhoHoldsIt)
{
    addMember(QStringLiteral("m"));
    // The wait must be shorter than Connection::kLockWait, since the upper bound checked below is
    // what shows that this setting replaced the default.
    db().setLockWait(std::chrono::milliseconds(500));
    Connection other(dbPath(), kTestAdminPassword);
    other.beginTrans(); // "begin immediate": the other program holds the write lock
    QElapsedTimer waited;
    waited.start();
    try {
        exec(QStringLiteral("update t_person set p_name='n'"));
        FAIL() << "a write went through another program's lock";
    } catch (const DbError& e) {
        EXPECT_GE(waited.elapsed(), 500) << "the lock is waited for before failing";
        EXPECT_LT(waited.elapsed(), Connection::kLockWait.count()) << "the connection's own wait applies";
        // The message keeps the engine's text in front and adds a hint in the user's language that
        // another program holds the lock.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("database is locked"))) << S(e.message());
        EXPECT_TRUE(e.message().contains(QStringLiteral("另一个程序"))) << S(e.message());
    }
    other.rollbackTrans();

    // A lock released while the writer waits lets the write through.
    db().setLockWait(std::chrono::milliseconds(3000));
    other.beginTrans();
    // The lock goes after about 100 ms, well inside the 3000 ms the writer is willing to wait.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other.rollbackTrans();
    });
    EXPECT_NO_THROW(exec(QStringLiteral("update t_person set p_name='n'")));
    // The thread uses "other" by reference, and destroying a thread that was not joined ends the
    // program. EXPECT_NO_THROW catches a failing write, so the join is reached either way.
    release.join();
    EXPECT_EQ(S(scalar(QStringLiteral("select p_name from t_person"))), "n");
}

TEST_F(StoreTest, AFailedCreationLeavesNoFileBehind)
{
    // A directory where the file's temporary companion would go makes the creation fail part-way.
    const QString target = m_dir.filePath(QStringLiteral("new.mdb"));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("new.mdb.creating")));
    EXPECT_ANY_THROW(CreateDatabase(target, kTestAdminPassword));
    EXPECT_FALSE(QFileInfo::exists(target)) << "no empty or half-made file may pass for a database";
    // rmdir removes only an empty folder, so its success also shows that the failed creation put
    // nothing inside.
    ASSERT_TRUE(QDir(m_dir.path()).rmdir(QStringLiteral("new.mdb.creating")));
    EXPECT_NO_THROW(CreateDatabase(target, kTestAdminPassword));
    // The retry must give a complete database and not merely a file: it opens with the password,
    // holds the seed user and has left no companion behind.
    Connection made(target, kTestAdminPassword);
    Query q(made);
    q.open(QStringLiteral("select count(*) as n from t_user"), {});
    EXPECT_EQ(q.fieldInt(QStringLiteral("n")), 1);
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".creating")));
}

TEST_F(StoreTest, ViewsHearOfANewResultBeforeItReplacesTheRows)
{
    addMember(QStringLiteral("a"));
    Query q(db());
    q.open(QStringLiteral("select * from t_person"), {});
    QStringList seen;
    // Both slots ask for recordCount() at the moment of the signal. "about:1" shows the old row
    // still in place and "changed:0" the new result, the order a view needs to let go of rows
    // before they vanish.
    QObject::connect(&q, &Query::resultAboutToChange,
                     [&] { seen << QStringLiteral("about:%1").arg(q.recordCount()); });
    QObject::connect(&q, &Query::resultChanged,
                     [&] { seen << QStringLiteral("changed:%1").arg(q.recordCount()); });
    q.open(QStringLiteral("select * from t_person where 1=0"), {});
    EXPECT_EQ(S(seen.join(u' ')), "about:1 changed:0");
}

TEST_F(StoreTest, AddingUpAResultDoesNotMoveItsCurrentRow)
{
    for (int i = 0; i < 50; ++i)
        addMember(QString::number(i), Yuan("1.5"));
    Query q(db());
    q.open(QStringLiteral("select * from t_person"), {});
    QSignalSpy scrolled(&q, &Query::afterScroll);
    // Fifty times 1.5 gives 75. The spy was attached after opening, so a signal counted here could
    // come only from the adding up.
    EXPECT_EQ(q.columnTotal(QStringLiteral("balance")), Yuan("75"));
    EXPECT_EQ(scrolled.count(), 0);
    EXPECT_EQ(q.currentRow(), 0);
}

TEST(Settings, NewFilesAreKeyedWithTheAdminPasswordUnlessTheDatabasePasswordIsSet)
{
    // However the tests are started, settings go to a folder of their own, never the user's.
    QSettings settings(QStringLiteral("Potkit"), QStringLiteral("Potkit"));
    // On Linux QSettings builds its file path from XDG_CONFIG_HOME, so this proves that the
    // changes below reach the test folder.
    EXPECT_TRUE(settings.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + u'/'));
    EXPECT_TRUE(qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(QDir::tempPath()))
        << S(qEnvironmentVariable("XDG_CONFIG_HOME"));
    settings.remove(QStringLiteral("database/password"));
    settings.sync();
    EXPECT_EQ(ExplicitDatabasePassword(), std::nullopt);
    // Blanks at both ends and non-ASCII characters must survive: a trimmed password would derive
    // another key and the file would not open with what was typed.
    Keying keying = NewFileKeying(QStringLiteral(" 管理 pw "));
    EXPECT_EQ(S(keying.password), " 管理 pw ");
    EXPECT_EQ(keying.source, KeySource::AdminPassword);
    EXPECT_EQ(keying.pageSize, 4096);
    EXPECT_EQ(keying.kdfIter, kTestKdfIter);
    {
        // The tests otherwise run with the cheaper kTestKdfIter. While this object lives the real
        // number of rounds applies, and the braces end that before the loop.
        const RealKeyDerivation real;
        EXPECT_EQ(NewFileKeying(QStringLiteral("x")).kdfIter, 1300000);
    }
    for (const char* setting : {"另一个 password", ""}) {
        // Once stored, the setting wins over the admin password handed to NewFileKeying, and the
        // source reported changes with it.
        settings.setValue(QStringLiteral("database/password"), QString::fromUtf8(setting));
        settings.sync();
        EXPECT_EQ(ExplicitDatabasePassword(), QString::fromUtf8(setting));
        keying = NewFileKeying(QStringLiteral(" 管理 pw "));
        EXPECT_EQ(S(keying.password), setting);
        EXPECT_EQ(keying.source, KeySource::DatabasePassword);
    }
    // The setting lives in a file, so left in place it would still be there for whatever reads the
    // settings next.
    settings.remove(QStringLiteral("database/password"));
}

// A settings folder left open to other users (made by an earlier version under an open umask) is closed to
// them as soon as a setting is read, so nobody else can put a settings file of their own there from then on.
TEST(Settings, AnOpenSettingsFolderIsClosedToOtherUsersWhenASettingIsRead)
{
    const ScopedSettingsFolder config;
    const QString folder = config.path() + QStringLiteral("/Potkit");
    ASSERT_TRUE(QDir().mkpath(folder));
    // On Unix, Qt reports the rights of the owner and those of the current user as separate flags.
    // The exact comparison at the end therefore needs both sets.
    const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                       QFile::WriteUser | QFile::ExeUser;
    ASSERT_TRUE(QFile::setPermissions(folder, owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                  QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    // The read itself is the step under test: it finds no password, and on the way takes the
    // rights of group and others off the folder.
    EXPECT_EQ(ExplicitDatabasePassword(), std::nullopt);
    EXPECT_EQ(QFile::permissions(folder), owner);
}

} // namespace
