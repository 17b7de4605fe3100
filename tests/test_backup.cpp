// Backup copies of the ledger: made and checked on the real file, read back by the engine's own shell,
// thinned by their names, restored by a rename; and a backup process killed at any moment leaves no
// half-written copy under a copy's name.
#include "Fixture.h"
#include "LedgerGenerator.h"

#include "admin/Backup.h"
#include "common/Clock.h"
#include "store/DbError.h"
#include "store/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

// Copies take their names from this moment, hence the stamp 20261216-140509 in the names expected
// below.
const QDateTime kFixedNow(QDate(2026, 12, 16), QTime(14, 5, 9));

// Every entry of a folder, hidden ones too, sorted.
QStringList Entries(const QString& folder)
{
    // Temporary copies begin with a dot, so without the Hidden flag a leftover would go unnoticed.
    // A folder that doesn't exist gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The ledger's whole contents as SQL text. Two files compare equal by structure and rows even if
// their bytes differ, as they do under different keys.
QString Dump(const QString& path, const QString& password = kTestAdminPassword)
{
    return LedgerShell(path, u".dump"_s, password);
}

// Gives each test a ledger of its own, a stopped clock and the name of a backup folder beside the
// ledger. The folder isn't created here: MakeBackup does that, and a test that plants files first
// has to create it itself.
class BackupTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Clock::setFixed(kFixedNow);
        folder = m_dir.filePath(u"backups"_s);
    }
    void TearDown() override
    {
        // The clock and the settings outlive the test object. A moved clock would change the copy
        // names in later tests, and a folder setting left behind would send BackupFolder
        // elsewhere, since QSettings keeps it outside the temporary directory.
        Clock::setFixed(kFixedNow);
        QSettings(u"Potkit"_s, u"Potkit"_s).remove(u"backup/folder"_s);
    }

    // Adds a new member whose balance equals the one deposit booked for him. Each call makes
    // another member, even for a name used before.
    void book(const QString& name, const char* amount, const QString& when)
    {
        const qint64 id = addMember(name, Yuan(amount));
        addDeposit(id, name, Yuan(amount), when, u"会费"_s, Yuan(amount));
    }
    // For backups expected to succeed. A cancelled one is recorded as a failure and gives an empty
    // path, so the test runs on; a BackupError passes through to the test.
    QString backUp(BackupKind kind = BackupKind::Manual, const BackupProgress& progress = {})
    {
        const std::optional<QString> path = MakeBackup(db(), folder, kind, progress);
        EXPECT_TRUE(path.has_value());
        return path.value_or(QString());
    }
    // Finds a copy by way of ListBackups, so its time and kind come from the code under test.
    // Paths are compared as text and must be spelled as the listing spells them.
    BackupCopy copyAt(const QString& path)
    {
        for (const BackupCopy& copy : ListBackups(folder))
            if (copy.path == path)
                return copy;
        ADD_FAILURE() << "not listed: " << S(path);
        return {};
    }
    // Writes a file that is no database, enough where names alone decide. The ASSERT leaves just
    // this helper, not the calling test.
    void plant(const QString& name)
    {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << S(name);
        file.write("planted");
    }

    QString folder;
};

TEST_F(BackupTest, ABackupIsAVerifiedCopyTheShellReadsRowForRow)
{
    book(u"张三"_s, "12.5", u"2026-12-01 10:00:00"_s);
    book(u"李四"_s, "-3", u"2026-12-10 09:30:00"_s);
    addExpense(4, {1, 2}, u"张三,李四"_s, Yuan("2"), u"2026-12-12 18:00:00"_s);

    const QString path = backUp();
    EXPECT_EQ(S(QFileInfo(path).fileName()), "PotkitDB-20261216-140509.mdb");
    EXPECT_EQ(S(Entries(folder).join(u' ')), "PotkitDB-20261216-140509.mdb") << "the temporary name is gone";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is closed to other users";
    const QString dump = Dump(path);
    // Known text is looked for first: if the shell failed on both files, two equal but useless
    // dumps would satisfy the comparison after it.
    EXPECT_TRUE(dump.contains(u"张三"_s) && dump.contains(u"2026-12-12 18:00:00"_s)) << S(dump);
    EXPECT_EQ(S(dump), S(Dump(dbPath())));
    EXPECT_EQ(S(LedgerShell(path, u"pragma integrity_check;"_s)), "ok");

    const QVector<BackupCopy> copies = ListBackups(folder);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].time, kFixedNow);
    EXPECT_FALSE(copies[0].automatic);
    EXPECT_EQ(copies[0].size, QFileInfo(dbPath()).size());
    const BackupReading reading = ReadBackup(db(), copies[0]);
    ASSERT_TRUE(reading.figures.has_value()) << S(reading.problem);
    EXPECT_EQ(reading.figures->members, 2);
    // 12.5 and -3 make 9.5. The expense planted above leaves the balances alone, as addExpense
    // doesn't move them.
    EXPECT_EQ(reading.figures->balanceTotal, Yuan("9.5"));
    // The expense of 12 December is later than both deposits, so the figure has to take expenses
    // into account as well.
    EXPECT_EQ(reading.figures->lastBooking, QDateTime(QDate(2026, 12, 12), QTime(18, 0)));
}

TEST_F(BackupTest, CopiesOfOneSecondGetNamesOfTheirOwnAndListNewestFirst)
{
    const QString first = backUp(BackupKind::Automatic);
    const QString second = backUp(BackupKind::Manual);
    // The number after the time is shared by both kinds. The manual copy gets -2 although no
    // manual copy of that second exists, and the next automatic one gets -3, so the numbers also
    // give the order within a second.
    const QString third = backUp(BackupKind::Automatic);
    Clock::setFixed(kFixedNow.addSecs(1));
    const QString later = backUp(BackupKind::Manual);
    QStringList listed;
    for (const BackupCopy& copy : ListBackups(folder))
        listed << QFileInfo(copy.path).fileName() + (copy.automatic ? u" auto"_s : u" manual"_s);
    EXPECT_EQ(S(listed.join(u", ")),
              "PotkitDB-20261216-140510.mdb manual, PotkitDB-20261216-140509-3-auto.mdb auto, "
              "PotkitDB-20261216-140509-2.mdb manual, PotkitDB-20261216-140509-auto.mdb auto");
    EXPECT_TRUE(HasAutomaticBackupOn(folder, kFixedNow.date()));
    EXPECT_FALSE(HasAutomaticBackupOn(folder, kFixedNow.date().addDays(-1)));
}

// Each case lets MakeBackup copy the ledger, spoils the temporary file from within the progress
// callback and expects the check that follows to notice. Afterwards the folder must be empty,
// hidden files included.
TEST_F(BackupTest, ACopyThatCannotBeWrittenOrFailsItsCheckLeavesNothingAndSaysWhy)
{
    book(u"张三"_s, "12.5", u"2026-12-01 10:00:00"_s);
    // A plain file where a parent folder would have to be makes creating the backup folder fail,
    // whatever rights the test runs with.
    QFile blocker(m_dir.filePath(u"a-file"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString copyFolder = folder;
    // The faults a test can bring about while the copy lies under its temporary name, after its last byte.
    const auto temporaryOf = [copyFolder] {
        // Exactly one temporary file is expected at this point; none or several give an empty
        // path, which the callback reports.
        const QStringList parts = QDir(copyFolder).entryList({u".*.part"_s}, QDir::Files | QDir::Hidden);
        return parts.size() == 1 ? QDir(copyFolder).filePath(parts[0]) : QString();
    };
    const struct {
        const char* what;
        QString folder;
        // Empty for the first case, where the backup fails before there is a copy to spoil.
        std::function<void(const QString& temporary)> fault;
        const char* message; // how the message starts (the engine's findings on a damaged page follow)
    } cases[] = {
        {"a folder below a plain file",
         m_dir.filePath(u"a-file/backups"_s),
         {},
         "备份失败: 不能建立备份文件夹 %1 (Not a directory)."},
        {"a row missing from the copy", folder,
         [](const QString& temporary) { LedgerShell(temporary, u"delete from t_deposit;"_s); },
         "备份校验失败 (副本的表 t_deposit 有 0 行, 原文件有 1 行.), 备份已删除."},
        {"a balance changed in the copy", folder,
         [](const QString& temporary) {
             // Adds one raw unit, a ten-thousandth, to the balance. Row counts stay equal and the
             // file is still sound, so the comparison of totals alone can catch it.
             LedgerShell(temporary, u"update t_person set balance=balance+1;"_s);
         },
         "备份校验失败 (副本的余额合计与原文件不同.), 备份已删除."},
        {"a damaged page", folder,
         [](const QString& temporary) {
             QFile file(temporary);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Zeroes 1000 bytes starting 2000 before the end. The file keeps its length, so a
             // check by size would miss the damage.
             file.seek(file.size() - 2000);
             file.write(QByteArray(1000, '\0'));
         },
         "备份校验失败 (副本没有通过检查: "},
    };
    for (const auto& c : cases) {
        bool faulted = false;
        const BackupProgress progress = [&](BackupStep step, qint64 done, qint64 total) {
            // The last copying report has done equal to total, when the file is complete but not
            // yet checked. The flag keeps a repeated report from applying the fault twice.
            if (step == BackupStep::Copying && done == total && c.fault && !faulted) {
                faulted = true;
                const QString temporary = temporaryOf();
                EXPECT_FALSE(temporary.isEmpty()) << c.what;
                c.fault(temporary);
            }
            return true;
        };
        try {
            MakeBackup(db(), c.folder, BackupKind::Manual, progress);
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const BackupError& e) {
            const QString expected = QString::fromUtf8(c.message);
            // arg() is called just where there is a %1 to fill, because Qt prints a warning for a
            // text without a place marker.
            const QString start = expected.contains(u"%1"_s) ? expected.arg(c.folder) : expected;
            EXPECT_TRUE(e.message().startsWith(start) && e.message().endsWith(u'.'))
                << c.what << ": " << S(e.message());
        }
        // Shows that the failure came from the planted fault; a callback that never reached its
        // moment would otherwise go unnoticed.
        EXPECT_EQ(faulted, bool(c.fault)) << c.what;
        EXPECT_TRUE(ListBackups(c.folder).isEmpty()) << c.what;
        EXPECT_TRUE(Entries(c.folder).isEmpty()) << c.what << ": " << S(Entries(c.folder).join(u' '));
    }
    EXPECT_EQ(S(LedgerShell(dbPath(), u"select count(*) from t_deposit;"_s)), "1")
        << "the ledger itself is untouched";
}

// A leftover goes if it carries a copy's name with the dot and .part around it and hasn't been
// written for a while: 11 minutes is long enough, 1 minute isn't. The file .other.part stays at
// any age, as its name isn't of that form.
TEST_F(BackupTest, TemporaryFilesOfKilledRunsAreRemovedOnceNobodyWritesThem)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        const char* name;
        int minutesAgo;
        bool kept;
    } cases[] = {
        {".PotkitDB-20261201-080000.mdb.part", 11, false},
        {".PotkitDB-20261201-090000-auto.mdb.part", 60 * 24, false},
        {".PotkitDB-20261216-140400.mdb.part", 1, true}, // a run may still be writing it
        {".other.part", 60, true},
    };
    for (const auto& c : cases) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("part");
        // Written out first: a write at the closing would make the file new again.
        ASSERT_TRUE(file.flush());
        // setFileTime needs the file open, so it comes before the closing. The ages count back
        // from the system clock, while the names of new copies follow the fixed one.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * c.minutesAgo),
                                     QFileDevice::FileModificationTime));
    }
    // One ordinary backup does the clearing up; no separate call is needed.
    backUp();
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(c.name))), c.kept) << c.name;
}

// Returning false from the callback cancels. The result is then an empty optional and not an
// exception, the callback isn't called again, and the temporary file is gone.
TEST_F(BackupTest, ACancelledBackupLeavesNothing)
{
    book(u"张三"_s, "12.5", u"2026-12-01 10:00:00"_s);
    int calls = 0;
    const std::optional<QString> path =
        MakeBackup(db(), folder, BackupKind::Manual, [&](BackupStep, qint64, qint64) {
            ++calls;
            return false;
        });
    EXPECT_FALSE(path.has_value());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Entries(folder).isEmpty()) << S(Entries(folder).join(u' '));
}

// BackupFolder looks at the setting on each call, so the same ledger path gives two answers here,
// before and after the value is stored.
TEST_F(BackupTest, TheFolderIsBesideTheLedgerUnlessTheSettingNamesAnother)
{
    EXPECT_EQ(S(BackupFolder(dbPath())), S(m_dir.filePath(u"backups"_s)));
    const QString elsewhere = m_dir.filePath(u"stick/potkit"_s);
    QSettings(u"Potkit"_s, u"Potkit"_s).setValue(u"backup/folder"_s, elsewhere);
    EXPECT_EQ(S(BackupFolder(dbPath())), S(elsewhere));
    // Neither stick nor potkit exists yet, so the backup has to create both levels.
    const std::optional<QString> path = MakeBackup(db(), BackupFolder(dbPath()), BackupKind::Manual);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(S(QFileInfo(*path).absolutePath()), S(elsewhere));
}

// Automatic copies planted twice a day over more than 400 days, and two made by hand long ago: after one
// more automatic copy, the rule's survivors for Thursday 31 December 2026.
TEST_F(BackupTest, ThinningKeepsTheLastWeekTheNewestOfFourWeeksAndTwelveMonthsAndEveryManualCopy)
{
    const QDateTime now(QDate(2026, 12, 31), QTime(10, 0));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Starts on 26 November 2025 and stops at 30 December 2026; the copies of the 31st are added
    // separately, one planted at 03:00 and one made at 10:00.
    for (QDate day = now.date().addDays(-400); day < now.date(); day = day.addDays(1))
        for (const char* time : {"030000", "150000"})
            plant(u"PotkitDB-%1-%2-auto.mdb"_s.arg(day.toString(u"yyyyMMdd"_s), QLatin1String(time)));
    plant(u"PotkitDB-20261231-030000-auto.mdb"_s);
    plant(u"PotkitDB-20251201-120000.mdb"_s);
    plant(u"PotkitDB-20260315-080000.mdb"_s);
    plant(u"notes.txt"_s);
    Clock::setFixed(now);
    // Making an automatic copy is what sets off the thinning, and the new copy counts among those
    // judged.
    backUp(BackupKind::Automatic);

    // A copy stays if any one rule keeps it. The four weeks begin on 28, 21, 14 and 7 December;
    // the newest of the first two, today's and Sunday the 27th's, already stay under the seven-day
    // rule, so the weeks add two names. The automatic copies of November and December 2025 all go,
    // being older than the twelve months.
    const QStringList expected = {
        // made by hand, and no copy at all
        u"PotkitDB-20251201-120000.mdb"_s,
        u"PotkitDB-20260315-080000.mdb"_s,
        u"notes.txt"_s,
        // the newest of each of the twelve months January to November (December's is today's)
        u"PotkitDB-20260131-150000-auto.mdb"_s,
        u"PotkitDB-20260228-150000-auto.mdb"_s,
        u"PotkitDB-20260331-150000-auto.mdb"_s,
        u"PotkitDB-20260430-150000-auto.mdb"_s,
        u"PotkitDB-20260531-150000-auto.mdb"_s,
        u"PotkitDB-20260630-150000-auto.mdb"_s,
        u"PotkitDB-20260731-150000-auto.mdb"_s,
        u"PotkitDB-20260831-150000-auto.mdb"_s,
        u"PotkitDB-20260930-150000-auto.mdb"_s,
        u"PotkitDB-20261031-150000-auto.mdb"_s,
        u"PotkitDB-20261130-150000-auto.mdb"_s,
        // the newest of the weeks from Monday 7 and Monday 14 December
        u"PotkitDB-20261213-150000-auto.mdb"_s,
        u"PotkitDB-20261220-150000-auto.mdb"_s,
        // every copy of the last seven days, 25 to 31 December
        u"PotkitDB-20261225-030000-auto.mdb"_s,
        u"PotkitDB-20261225-150000-auto.mdb"_s,
        u"PotkitDB-20261226-030000-auto.mdb"_s,
        u"PotkitDB-20261226-150000-auto.mdb"_s,
        u"PotkitDB-20261227-030000-auto.mdb"_s,
        u"PotkitDB-20261227-150000-auto.mdb"_s,
        u"PotkitDB-20261228-030000-auto.mdb"_s,
        u"PotkitDB-20261228-150000-auto.mdb"_s,
        u"PotkitDB-20261229-030000-auto.mdb"_s,
        u"PotkitDB-20261229-150000-auto.mdb"_s,
        u"PotkitDB-20261230-030000-auto.mdb"_s,
        u"PotkitDB-20261230-150000-auto.mdb"_s,
        u"PotkitDB-20261231-030000-auto.mdb"_s,
        u"PotkitDB-20261231-100000-auto.mdb"_s,
    };
    QStringList sortedExpected = expected;
    // The list above is grouped by rule, whereas Entries sorts by name.
    sortedExpected.sort();
    EXPECT_EQ(S(Entries(folder).join(u'\n')), S(sortedExpected.join(u'\n')));

    // A manual copy never thins anything.
    plant(u"PotkitDB-20251101-030000-auto.mdb"_s);
    // The copy planted from 1 November 2025 is outside the seven days, the four weeks and the
    // twelve months, so it is one that an automatic backup would remove.
    backUp(BackupKind::Manual);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(u"PotkitDB-20251101-030000-auto.mdb"_s)));
}

TEST_F(BackupTest, ARestoreBringsBackTheCopysRowsAndKeepsTheLedgerAsItWasFirst)
{
    book(u"张三"_s, "12.5", u"2026-12-01 10:00:00"_s);
    const QString copyPath = backUp();
    const QString copyDump = Dump(copyPath);
    Clock::setFixed(kFixedNow.addSecs(60));
    book(u"王五"_s, "40", u"2026-12-15 11:00:00"_s);
    const QString laterDump = Dump(dbPath());
    // If the later booking hadn't changed the dump, finding the copy's dump after the restore
    // would prove nothing.
    ASSERT_NE(S(laterDump), S(copyDump));

    Clock::setFixed(kFixedNow.addSecs(120));
    // Holds the sequence of steps with repeated reports folded into one. A step may come up again
    // later, which is why the check below takes the first Copying and the last Restoring.
    QList<BackupStep> steps;
    ASSERT_TRUE(
        RestoreBackup(db(), copyAt(copyPath), std::nullopt, folder, [&](BackupStep step, qint64, qint64) {
            if (steps.isEmpty() || steps.last() != step)
                steps << step;
            return true;
        }));
    EXPECT_EQ(S(Dump(dbPath())), S(copyDump));
    // The ledger is copied before the chosen copy is written over it.
    EXPECT_TRUE(steps.contains(BackupStep::Copying) &&
                steps.indexOf(BackupStep::Copying) < steps.lastIndexOf(BackupStep::Restoring));
    // The connection reads the restored file.
    EXPECT_EQ(S(scalar(u"select group_concat(p_name) from t_person"_s)), "张三");
    // Two minutes after 14:05:09 is 14:07:09. The copy made ahead of a restore carries the
    // automatic mark in its name.
    const QString before = QDir(folder).filePath(u"PotkitDB-20261216-140709-auto.mdb"_s);
    ASSERT_TRUE(QFileInfo::exists(before)) << S(Entries(folder).join(u' '));
    EXPECT_EQ(S(Dump(before)), S(laterDump)) << "the copy made first holds the later rows";
    EXPECT_EQ(S(Entries(m_dir.path()).join(u' ')), "PotkitDB.mdb backups") << "no temporary file is left";
    // The restored ledger takes bookings again.
    book(u"赵六"_s, "1", u"2026-12-16 12:00:00"_s);
    // 王五 was booked after the copy and is gone. Reading by path through the shell proves that the
    // new booking reached the restored file; a connection still holding the replaced file would
    // write where the path no longer leads.
    EXPECT_EQ(S(LedgerShell(dbPath(), u"select group_concat(p_name) from t_person;"_s)), "张三,赵六");
}

// Goes through reading, a refused restore and a successful one with a copy the current key can't
// open. The password belongs to the copy alone; the ledger keeps its own key throughout.
TEST_F(BackupTest, ACopyUnderAnEarlierPasswordAsksForItAndIsRekeyedAsItIsRestored)
{
    const QString earlierPassword = u"earlier-db-password"_s;
    const QString earlier = m_dir.filePath(u"earlier.mdb"_s);
    CreateDatabase(earlier, earlierPassword);
    // Balances are raw here: 70000 and 50000 are 7 and 5, hence the total of 12 below.
    LedgerShell(earlier, u"insert into t_person (P_NAME, BALANCE) values ('老王', 70000), ('老李', 50000);"_s,
                earlierPassword);
    const QString earlierDump = Dump(earlier, earlierPassword);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString copyPath = QDir(folder).filePath(u"PotkitDB-20261101-080000.mdb"_s);
    // A plain file copy under a copy's name is enough for ListBackups to offer it.
    ASSERT_TRUE(QFile::copy(earlier, copyPath));
    book(u"张三"_s, "12.5", u"2026-12-01 10:00:00"_s);

    const BackupCopy copy = copyAt(copyPath);
    // A missing or wrong password isn't an error when reading: needsPassword is set and the
    // figures stay empty, so the caller can ask again. RestoreBackup throws for a wrong one
    // instead.
    const BackupReading unread = ReadBackup(db(), copy);
    EXPECT_TRUE(unread.needsPassword);
    EXPECT_FALSE(unread.figures.has_value());
    EXPECT_TRUE(ReadBackup(db(), copy, u"wrong"_s).needsPassword);
    const BackupReading read = ReadBackup(db(), copy, earlierPassword);
    ASSERT_TRUE(read.figures.has_value()) << S(read.problem);
    EXPECT_EQ(read.figures->members, 2);
    EXPECT_EQ(read.figures->balanceTotal, Yuan("12"));
    // Members without any deposit or expense leave no last booking, which shows as an invalid
    // time.
    EXPECT_FALSE(read.figures->lastBooking.isValid());

    EXPECT_THROW(RestoreBackup(db(), copy, u"wrong"_s, folder), BackupError);
    EXPECT_EQ(S(scalar(u"select group_concat(p_name) from t_person"_s)), "张三")
        << "a wrong password changes nothing";
    ASSERT_TRUE(RestoreBackup(db(), copy, earlierPassword, folder));
    // Dump uses the ledger's own password here, so equal dumps show both the right rows and the
    // changed key.
    EXPECT_EQ(S(Dump(dbPath())), S(earlierDump)) << "the current key opens the restored rows";
    EXPECT_EQ(S(LedgerShell(dbPath(), u"pragma integrity_check;"_s)), "ok");
    // The inner select puts the rows in id order before group_concat joins the names.
    EXPECT_EQ(S(scalar(u"select group_concat(p_name) from (select p_name from t_person order by id)"_s)),
              "老王,老李");
    // Still opened with the earlier password: the change of key has to be made on another file
    // than the copy.
    EXPECT_EQ(S(Dump(copyPath, earlierPassword)), S(earlierDump)) << "the copy itself is left as it was";
}

TEST_F(BackupTest, ACopyThatFailsItsCheckIsNeverRestored)
{
    book(u"张三"_s, "12.5", u"2026-12-01 10:00:00"_s);
    const QString copyPath = backUp();
    {
        // The block closes the file, so the zeroes are written out before the copy is read again.
        QFile file(copyPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(file.size() - 2000);
        file.write(QByteArray(1000, '\0'));
    }
    Clock::setFixed(kFixedNow.addSecs(60));
    book(u"王五"_s, "40", u"2026-12-15 11:00:00"_s);
    const QString ledgerDump = Dump(dbPath());
    try {
        RestoreBackup(db(), copyAt(copyPath), std::nullopt, folder);
        ADD_FAILURE() << "a damaged copy was restored";
    } catch (const BackupError& e) {
        EXPECT_EQ(S(e.message()), "恢复失败: 备份 PotkitDB-20261216-140509.mdb 未通过完整性检查, 不能恢复.");
    }
    EXPECT_EQ(S(Dump(dbPath())), S(ledgerDump));
    // Just the damaged copy itself is listed. The chosen copy is checked before the ledger is
    // backed up, so a hopeless restore adds no file.
    EXPECT_EQ(ListBackups(folder).size(), 1) << "nothing was backed up for a restore that could not run";
}

TEST_F(BackupTest, ACancelledRestoreLeavesTheLedger)
{
    book(u"张三"_s, "12.5", u"2026-12-01 10:00:00"_s);
    const QString copyPath = backUp();
    Clock::setFixed(kFixedNow.addSecs(60));
    book(u"王五"_s, "40", u"2026-12-15 11:00:00"_s);
    const QString ledgerDump = Dump(dbPath());
    // Stops once while the ledger is being backed up and once while the chosen copy is being
    // written. The second pass starts from the ledger the first one left, so that must be whole as
    // well.
    for (const BackupStep cancelAt : {BackupStep::Copying, BackupStep::Restoring}) {
        EXPECT_FALSE(RestoreBackup(db(), copyAt(copyPath), std::nullopt, folder,
                                   [&](BackupStep step, qint64, qint64) { return step != cancelAt; }));
        EXPECT_EQ(S(Dump(dbPath())), S(ledgerDump));
        EXPECT_EQ(S(Entries(m_dir.path()).join(u' ')), "PotkitDB.mdb backups");
    }
}

// A ledger large enough that a backup takes a while, so that kills land in each of its phases.
class BackupKillTest : public ::testing::Test {
protected:
    // Generating the ledger is slow, so it is done once for the whole suite. The directory is held
    // by pointer so that it can be deleted, files and all, when the suite ends and not at program
    // exit.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        LedgerSizes sizes;
        sizes.members = 80;
        sizes.expenses = 30000;
        sizes.deposits = 8000;
        GenerateLedger(s_dir->filePath(u"PotkitDB.mdb"_s), kTestAdminPassword, sizes);
        Clock::setFixed(kFixedNow);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString ledger() { return s_dir->filePath(u"PotkitDB.mdb"_s); }

    static QTemporaryDir* s_dir;
};
QTemporaryDir* BackupKillTest::s_dir = nullptr;

// Starts a backup in a child process, which writes the number of each step it reports to the pipe.
pid_t StartBackup(const QString& ledger, const QString& folder, int report)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    try {
        // Opened in the child, after the fork, because an SQLite connection must not be carried
        // across one.
        Connection connection(ledger, kTestAdminPassword);
        MakeBackup(connection, folder, BackupKind::Manual, [report](BackupStep step, qint64, qint64) {
            const char code = static_cast<char>('0' + static_cast<int>(step));
            // A report that can't be written returns false, which cancels the backup.
            return ::write(report, &code, 1) == 1;
        });
    } catch (...) {
        // _exit ends the child on the spot. Returning or calling exit would run the rest of the
        // test program, or its exit handlers, a second time.
        _exit(2);
    }
    _exit(0);
}

// Kills backup processes at seven points of a run. Either no copy is listed afterwards or the one
// listed is whole, with as many expenses as the ledger.
TEST_F(BackupKillTest, AKilledBackupNeverLeavesAFileUnderACopysName)
{
    const QString folder = s_dir->filePath(u"backups"_s);
    const QString ledgerRows = LedgerShell(ledger(), u"select count(*) from t_consume;"_s);
    // A whole run first, to know how long one takes.
    QElapsedTimer timer;
    timer.start();
    {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = StartBackup(ledger(), folder, pipeEnds[1]);
        ::close(pipeEnds[1]);
        int status = 0;
        waitpid(child, &status, 0);
        ::close(pipeEnds[0]);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Covers starting and ending the process too, as do the waits measured by it.
    const qint64 wholeRun = timer.elapsed();
    ASSERT_EQ(ListBackups(folder).size(), 1);
    // Cleared away so that a copy listed below can only come from a killed run.
    ASSERT_TRUE(QFile::remove(ListBackups(folder)[0].path));

    QString phasesSeen;
    // The wait is in microseconds: milliseconds times percent times 10. For a whole run of 400 ms,
    // 25 percent gives 100000, which is 100 ms.
    for (const int percent : {2, 10, 25, 45, 65, 85, 97}) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
        const pid_t child = StartBackup(ledger(), folder, pipeEnds[1]);
        ::close(pipeEnds[1]);
        ::usleep(static_cast<useconds_t>(wholeRun * percent * 10));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits until the process is really gone, so that nothing changes the folder during the
        // checks. SIGKILL can't be caught, so the child does no clearing up.
        waitpid(child, &status, 0);
        char codes[4096];
        QByteArray reported;
        // What the child wrote stays in the pipe after its death. Reading ends at 0, the end of
        // the data, or at -1 when nothing is waiting.
        for (ssize_t n; (n = ::read(pipeEnds[0], codes, sizeof codes)) > 0;)
            reported.append(codes, n);
        ::close(pipeEnds[0]);
        // The last code shows the phase the kill came in, such as "25:0"; nothing follows the
        // colon if no step had been reported.
        phasesSeen += QString::number(percent) + u':' + QString::fromLatin1(reported.right(1)) + u' ';

        // A name in this list means the run got as far as the rename before the kill. An empty
        // list is just as good a result.
        for (const BackupCopy& copy : ListBackups(folder)) {
            EXPECT_EQ(S(LedgerShell(copy.path, u"pragma integrity_check;"_s)), "ok")
                << percent << "%: " << S(copy.path);
            EXPECT_EQ(S(LedgerShell(copy.path, u"select count(*) from t_consume;"_s)), S(ledgerRows));
            QFile::remove(copy.path);
        }
        // The next run wouldn't remove a temporary file this young, so it is done here and each
        // round starts with an empty folder.
        for (const QString& left : QDir(folder).entryList({u".*.part"_s}, QDir::Files | QDir::Hidden))
            QFile::remove(QDir(folder).filePath(left));
        EXPECT_EQ(S(LedgerShell(ledger(), u"pragma quick_check;"_s)), "ok") << percent << "%";
    }
    // The kills hit the copying (0) and the check (1).
    std::printf("kills (percent of a whole run of %lld ms: last step reported): %s\n", wholeRun,
                S(phasesSeen).c_str());
    // Guards the test itself: if the timing put every kill in one phase, the rounds above would
    // pass without having tried the other.
    EXPECT_TRUE(phasesSeen.contains(u":0"_s) && phasesSeen.contains(u":1"_s)) << S(phasesSeen);
}

} // namespace
