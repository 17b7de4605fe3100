// Backup and restore on the page "其它": the buttons, the copies made without asking (the first login of
// a day, before a clearing), the restore window with what each copy holds, and the password of a copy made
// under another one.
#include "GuiFixture.h"

#include "admin/Backup.h"
#include "app/frame/frmMain.h"
#include "app/frame/frmRestore.h"
#include "app/pages/OtherPage.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

namespace {

using namespace Qt::StringLiterals;

const QDateTime kFixedNow(QDate(2026, 12, 16), QTime(14, 5, 9));

// Each test runs on a ledger with its own backup folder. The usual round is to queue the expected
// dialogs, click, and call verifyDone() before looking at the files and the page.
class BackupPageTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        folder = m_dir.filePath(u"backups"_s);
    }
    // The fixed clock and the settings outlive a test's objects. Without these resets a later test
    // could start at a moved time or with the folder that blockBackups() set.
    void TearDown() override
    {
        GuiTest::TearDown();
        Clock::setFixed(kFixedNow);
        QSettings(u"Potkit"_s, u"Potkit"_s).remove(u"backup/folder"_s);
    }
    // The login here is the first of the day, so it already leaves one automatic copy, which tests
    // that count copies must include or delete. Callers queue no progress dialog for it, unlike
    // with logsIn(). ASSERT_NE leaves only this function, so after a failed login the caller goes
    // on with a null page.
    void open()
    {
        main = login();
        ASSERT_NE(main, nullptr);
        page = qobject_cast<TOtherPage*>(reenterPage(main, 4));
    }
    void click(const char* button) { child<QPushButton>(page, QString::fromLatin1(button))->click(); }
    QLabel* lastBackup() { return child<QLabel>(page, u"labelLastBackup"_s); }
    QStringList copies()
    {
        QStringList names;
        for (const BackupCopy& copy : ListBackups(folder))
            names << QFileInfo(copy.path).fileName();
        return names;
    }
    // Whether a login through a login window of its own opens the main window.
    bool logsIn()
    {
        TfrmLogin frmLogin2;
        frmLogin2.show();
        child<QLineEdit>(&frmLogin2, u"edPwd"_s)->setText(kTestAdminPassword);
        QTest::mouseClick(child<QPushButton>(&frmLogin2, u"btnLogin"_s), Qt::LeftButton);
        // Noted before the main window is deleted, which keeps a second one from staying open
        // beside that of open(). After a refused login the pointer is null and the delete does
        // nothing.
        const bool opened = frmLogin2.mainWindow() != nullptr;
        delete frmLogin2.mainWindow();
        return opened;
    }
    // Points the backup folder below a plain file, where no folder can be made, and expects the copy's
    // progress and the error box that tells the failure.
    void blockBackups()
    {
        // The file stays on disk after this object is gone. That is what makes a-file/backups
        // impossible to create: its parent is no folder, hence "Not a directory".
        QFile blocker(m_dir.filePath(u"a-file"_s));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        const QString elsewhere = m_dir.filePath(u"a-file/backups"_s);
        // Stays in force after the return. A test that wants a later copy to succeed must remove
        // the key itself.
        QSettings(u"Potkit"_s, u"Potkit"_s).setValue(u"backup/folder"_s, elsewhere);
        dialogs.expectProgress();
        dialogs.expect(BoxKind::Error,
                       u"备份失败: 不能建立备份文件夹 %1 (Not a directory)."_s.arg(elsewhere));
    }
    // The restore's confirmation naming a copy's time and figures, answered.
    void expectConfirmation(const char* time, const QString& figures, bool yes)
    {
        dialogs.expect(
            BoxKind::Confirm,
            u"确定用 %1 的备份替换当前账本吗?\n%2\n当前账本会先备份."_s.arg(QString::fromUtf8(time), figures),
            yes);
    }
    // The restore runs behind a progress dialog and ends with its information box.
    void restoreRuns()
    {
        // Queued last, so the expectations for reading the copies, the restore window, a password
        // prompt and the confirmation must be in place before the call. The click below sets the
        // whole chain off.
        dialogs.expectProgress();
        dialogs.expect(BoxKind::Information, u"恢复完成."_s);
        click("btnRestore");
        dialogs.verifyDone();
    }
    // The members' names as the file holds them now (the fixture's own connection would still read a file
    // that a restore replaced).
    QString names()
    {
        // group_concat over no rows is null and prints as an empty line, so a cleared ledger gives
        // "" after the trim.
        return LedgerShell(dbPath(),
                           u"select group_concat(p_name) from (select p_name from t_person order by id);"_s)
            .trimmed();
    }

    QString folder;
    TfrmMain* main = nullptr;
    TOtherPage* page = nullptr;
};

TEST_F(BackupPageTest, TheButtonsSitBesideTheClearingAndTheExport)
{
    open();
    const QStringList names = {u"btnClearData"_s, u"btnExportAllData"_s, u"btnBackup"_s, u"btnRestore"_s};
    QStringList texts;
    for (const QString& name : names)
        texts << child<QPushButton>(page, name)->text();
    EXPECT_EQ(S(texts.join(u'|')), "数据清理|导出Excel|备份|恢复");
    expectInsidePage(page, {"btnClearData", "btnBackup", "btnRestore", "labelLastBackup"});
    EXPECT_EQ(child<QPushButton>(page, u"btnExportAllData"_s)->size(), QSize(75, 25));
    for (const char* name : {"btnBackup", "btnRestore", "labelLastBackup"})
        EXPECT_EQ(
            S(child<QWidget>(page, QString::fromLatin1(name))->parentWidget()->property("title").toString()),
            "数据管理")
            << name;
}

TEST_F(BackupPageTest, TheBackupButtonMakesAVerifiedCopyWithProgressAndNamesIt)
{
    addMember(u"张三"_s, Yuan("12.5"));
    open();
    // Half a minute after the login's copy, so the button's copy gets a name of its own: 14:05:09
    // plus 30 seconds is 140539, without the "-auto" of a copy made unasked.
    Clock::setFixed(kFixedNow.addSecs(30));
    const QString path = QDir(folder).filePath(u"PotkitDB-20261216-140539.mdb"_s);
    const std::shared_ptr<const ProgressLog> log = dialogs.expectProgress();
    dialogs.expect(BoxKind::Information, u"备份完成: "_s + path);
    click("btnBackup");
    dialogs.verifyDone();
    EXPECT_TRUE(log->closed);
    ASSERT_FALSE(log->steps.isEmpty());
    EXPECT_EQ(log->steps.last(), (ProgressStep{u"正在备份账本..."_s, 1000, 1000}));
    EXPECT_EQ(S(LedgerShell(path, u".dump"_s)), S(LedgerShell(dbPath(), u".dump"_s)));
    EXPECT_EQ(S(lastBackup()->text()), "最近备份: 2026/12/16 14:05:39");
    EXPECT_EQ(S(lastBackup()->styleSheet()), "");

    // A folder that cannot be made: an error box, and no copy.
    blockBackups();
    click("btnBackup");
    dialogs.verifyDone();
    // The label goes by the folder set now: the two copies in the earlier folder do not count.
    EXPECT_EQ(S(lastBackup()->text()), "最近备份: 无");
    EXPECT_EQ(S(lastBackup()->styleSheet()), "color: red;");
}

// The limit is exact to the second. With the clock at 16 December 14:05:09, a copy of 9 December
// 14:05:08 is seven days and one second old and turns red, while one of 14:05:09 is just seven
// days old and does not.
TEST_F(BackupPageTest, TheNewestCopysTimeTurnsRedAfterSevenDays)
{
    open();
    // The login's own copy would be newer than every planted one and hide it.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const struct {
        const char* planted; // a copy's name, or none
        const char* text;
        bool red;
    } cases[] = {
        {nullptr, "最近备份: 无", true},
        {"PotkitDB-20261209-140508.mdb", "最近备份: 2026/12/9 14:05:08", true},
        {"PotkitDB-20261209-140509-auto.mdb", "最近备份: 2026/12/9 14:05:09", false},
        {"PotkitDB-20261215-090000.mdb", "最近备份: 2026/12/15 09:00:00", false},
    };
    for (const auto& c : cases) {
        if (c.planted) {
            QDir().mkpath(folder);
            // Left empty, since the label takes the time from the name. The files pile up from
            // case to case, which works because each is newer than the one before.
            QFile file(QDir(folder).filePath(QString::fromLatin1(c.planted)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        page = qobject_cast<TOtherPage*>(reenterPage(main, 4));
        EXPECT_EQ(S(lastBackup()->text()), c.text);
        EXPECT_EQ(lastBackup()->styleSheet() == u"color: red;"_s, c.red) << c.text;
    }
}

TEST_F(BackupPageTest, TheFirstLoginOfADayMakesACopyAndLaterLoginsThatDayNone)
{
    addMember(u"张三"_s, Yuan("12.5"));
    open();
    EXPECT_EQ(S(copies().join(u' ')), "PotkitDB-20261216-140509-auto.mdb");
    EXPECT_EQ(S(LedgerShell(QDir(folder).filePath(copies()[0]), u"select p_name from t_person;"_s)), "张三");

    Clock::setFixed(kFixedNow.addSecs(3600));
    EXPECT_TRUE(logsIn());
    dialogs.verifyDone();
    EXPECT_EQ(copies().size(), 1) << "a second login of the day makes none";

    // The calendar day decides, not a span of 24 hours: 08:00 on the 17th is less than 18 hours
    // after the last copy and still gets one.
    Clock::setFixed(QDateTime(QDate(2026, 12, 17), QTime(8, 0)));
    dialogs.expectProgress();
    EXPECT_TRUE(logsIn());
    dialogs.verifyDone();
    EXPECT_EQ(S(copies().join(u' ')), "PotkitDB-20261217-080000-auto.mdb PotkitDB-20261216-140509-auto.mdb");

    // A failed copy is told, and the login goes on; the next login tries again.
    Clock::setFixed(QDateTime(QDate(2026, 12, 18), QTime(8, 0)));
    blockBackups();
    EXPECT_TRUE(logsIn());
    // The clock stays at 08:00 on the 18th. The failed attempt left no copy for that day, so this
    // login has to make it.
    QSettings(u"Potkit"_s, u"Potkit"_s).remove(u"backup/folder"_s);
    dialogs.expectProgress();
    EXPECT_TRUE(logsIn());
    dialogs.verifyDone();
    EXPECT_EQ(copies().first(), u"PotkitDB-20261218-080000-auto.mdb"_s);
}

TEST_F(BackupPageTest, AClearingRunsOnlyAfterItsCopyWasMade)
{
    const qint64 zs = addMember(u"张三"_s, Yuan("5"));
    addDeposit(zs, u"张三"_s, Yuan("5"), u"2026-12-01 10:00:00"_s);
    open();
    ASSERT_TRUE(QDir(folder).removeRecursively());

    dialogs.expect(BoxKind::Confirm, u"确定清理数据吗(此操作不可恢复)?"_s, true);
    blockBackups();
    click("btnClearData");
    dialogs.verifyDone();
    EXPECT_EQ(S(names()), "张三") << "no clearing without its copy";

    QSettings(u"Potkit"_s, u"Potkit"_s).remove(u"backup/folder"_s);
    dialogs.expect(BoxKind::Confirm, u"确定清理数据吗(此操作不可恢复)?"_s, true);
    // The argument has the progress dialog cancel the running copy. The members must survive, and
    // no unfinished file may stay in the folder.
    dialogs.expectProgress(1);
    click("btnClearData");
    dialogs.verifyDone();
    EXPECT_EQ(S(names()), "张三") << "a cancelled copy cancels the clearing";
    EXPECT_TRUE(copies().isEmpty());

    dialogs.expect(BoxKind::Confirm, u"确定清理数据吗(此操作不可恢复)?"_s, true);
    dialogs.expectProgress();
    click("btnClearData");
    dialogs.verifyDone();
    EXPECT_EQ(S(names()), "");
    ASSERT_EQ(copies().size(), 1);
    // The copy holds both the member and the deposit, so it was taken before the clearing touched
    // either table.
    EXPECT_EQ(S(LedgerShell(QDir(folder).filePath(copies()[0]),
                            u"select p_name, (select count(*) from t_deposit) from t_person;"_s)),
              "张三|1");
}

TEST_F(BackupPageTest, APasswordChangeReKeysOnlyAfterItsCopyWasMade)
{
    open();
    child<QLineEdit>(page, u"edPassword"_s)->setText(u"新密码"_s);
    dialogs.expect(BoxKind::Confirm, u"确定要修改密码吗?"_s, true);
    blockBackups();
    click("btnSavePwd");
    dialogs.verifyDone();
    // The shell still opens the file with its usual key, so the file was not re-keyed, and the
    // digest shows that t_user was not changed either.
    EXPECT_EQ(S(LedgerShell(dbPath(), u"select pwd from t_user where login_id='admin';"_s)),
              S(Md5Hex(kTestAdminPassword)))
        << "the file keeps its key and its digest";
    EXPECT_TRUE(ShellRefusesKey(LedgerShell(dbPath(), u"select count(*) from t_user;"_s, u"新密码"_s)));
}

// The grid's rows, cells joined by "," and rows by "|".
std::string GridRows(const QTableWidget* grid)
{
    QStringList rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList cells;
        // item() returns null for a cell that was never filled, so this suits only grids with an
        // item in every cell.
        for (int column = 0; column < grid->columnCount(); ++column)
            cells << grid->item(row, column)->text();
        rows << cells.join(u',');
    }
    return rows.join(u'|').toStdString();
}

TEST_F(BackupPageTest, ARestoreListsTheCopiesAndBringsTheChosenOneBackAfterTheConfirmation)
{
    const qint64 zs = addMember(u"张三"_s, Yuan("12.5"));
    addDeposit(zs, u"张三"_s, Yuan("12.5"), u"2026-12-01 10:00:00"_s);
    open(); // the day's copy: 张三 alone
    Clock::setFixed(kFixedNow.addSecs(600));
    const qint64 ls = addMember(u"李四"_s, Yuan("-3"));
    addDeposit(ls, u"李四"_s, Yuan("-3"), u"2026-12-16 14:10:00"_s);
    // The second member was written past the window, so the summary must be reloaded by hand:
    // 12.50 - 3 = 9.50.
    main->RefreshSummary();
    EXPECT_EQ(S(child<QLabel>(main, u"Label_Balance"_s)->text()), "￥9.50");
    const QString laterDump = LedgerShell(dbPath(), u".dump"_s);

    dialogs.expectProgress(); // reading the copies
    dialogs.expectDialog([&](QDialog& d) {
        auto& frmRestore = dynamic_cast<TfrmRestore&>(d);
        EXPECT_EQ(S(frmRestore.windowTitle()), "恢复");
        EXPECT_TRUE(frmRestore.isModal());
        QStringList titles;
        for (int column = 0; column < frmRestore.gridBackups->columnCount(); ++column)
            titles << frmRestore.gridBackups->horizontalHeaderItem(column)->text();
        EXPECT_EQ(S(titles.join(u',')), "时间,大小,人数,总余额,最后记账");
        EXPECT_EQ(S(frmRestore.btnRestoreOk->text()), "恢复");
        EXPECT_EQ(S(frmRestore.btnRestoreCancel->text()), "取消");
        EXPECT_EQ(frmRestore.gridBackups->rowCount(), 1);
        const QString size = frmRestore.gridBackups->item(0, 1)->text();
        // The size is shown rounded to a tenth, so it may be off by half of that, 0.05. As it is
        // not a fixed number, the cell is overwritten with "-" before the whole grid is compared.
        const double kib = QFileInfo(QDir(folder).filePath(copies()[0])).size() / 1024.0;
        EXPECT_TRUE(size.endsWith(u" kB"_s) && qAbs(size.section(u' ', 0, 0).toDouble() - kib) <= 0.05)
            << S(size);
        frmRestore.gridBackups->item(0, 1)->setText(u"-"_s);
        EXPECT_EQ(GridRows(frmRestore.gridBackups),
                  "2026/12/16 14:05:09 (自动),-,1,￥12.50,2026/12/1 10:00:00");
        // No row is selected first, so the window must open with the top copy already chosen.
        QTest::mouseClick(frmRestore.btnRestoreOk, Qt::LeftButton);
        return frmRestore.result();
    });
    expectConfirmation("2026/12/16 14:05:09", u"人数: 1, 总余额: ￥12.50, 最后记账: 2026/12/1 10:00:00"_s,
                       true);
    restoreRuns();

    EXPECT_EQ(S(names()), "张三");
    EXPECT_EQ(S(child<QLabel>(main, u"Label_Balance"_s)->text()), "￥12.50") << "the summary is reloaded";
    EXPECT_EQ(S(copies().join(u' ')), "PotkitDB-20261216-141509-auto.mdb PotkitDB-20261216-140509-auto.mdb");
    EXPECT_EQ(S(LedgerShell(QDir(folder).filePath(copies()[0]), u".dump"_s)), S(laterDump))
        << "the ledger as it was is kept first";
    EXPECT_EQ(S(lastBackup()->text()), "最近备份: 2026/12/16 14:15:09");

    // Answering No, or closing the window, changes nothing.
    dialogs.expectProgress();
    dialogs.expectDialog([](QDialog& d) {
        auto& frmRestore = dynamic_cast<TfrmRestore&>(d);
        EXPECT_EQ(frmRestore.gridBackups->rowCount(), 2);
        // Row 0 is now the copy that the restore made at 14:15:09 of the ledger it replaced, so
        // the confirmation names two members and 9.50.
        frmRestore.gridBackups->selectRow(0);
        QTest::mouseClick(frmRestore.btnRestoreOk, Qt::LeftButton);
        return frmRestore.result();
    });
    expectConfirmation("2026/12/16 14:15:09", u"人数: 2, 总余额: ￥9.50, 最后记账: 2026/12/16 14:10:00"_s,
                       false);
    // Second round. Both are queued ahead, and each click below uses up its own part: the first
    // ends with No, the second with the cancel button.
    dialogs.expectProgress();
    dialogs.expectDialog([](QDialog& d) {
        auto& frmRestore = dynamic_cast<TfrmRestore&>(d);
        QTest::mouseClick(frmRestore.btnRestoreCancel, Qt::LeftButton);
        return frmRestore.result();
    });
    click("btnRestore");
    click("btnRestore");
    dialogs.verifyDone();
    EXPECT_EQ(S(names()), "张三");
    EXPECT_EQ(copies().size(), 2);
}

TEST_F(BackupPageTest, ACopyUnderAnEarlierPasswordAsksForItMaskedAndIsRestoredUnderTheCurrentOne)
{
    open();
    const QString earlierPassword = u"earlier-db-password"_s;
    const QString earlier = m_dir.filePath(u"earlier.mdb"_s);
    CreateDatabase(earlier, earlierPassword);
    // Balances are stored in ten-thousandths of a yuan, so 70000 shows as ￥7.00 in the
    // confirmation. No entry is booked, which is why the last entry reads "-".
    LedgerShell(earlier, u"insert into t_person (P_NAME, BALANCE) values ('老王', 70000);"_s,
                earlierPassword);
    // QFile::copy() makes no folders; this one exists because open() left the day's copy in it.
    // The time shown later, 2026/11/1 08:00:00, comes from this name.
    ASSERT_TRUE(QFile::copy(earlier, QDir(folder).filePath(u"PotkitDB-20261101-080000.mdb"_s)));
    const QString prompt = u"这个备份不能用当前的密码打开, 请输入备份时的密码:"_s;

    const auto chooseTheEarlierCopy = [this] {
        dialogs.expectProgress();
        dialogs.expectDialog([](QDialog& d) {
            auto& frmRestore = dynamic_cast<TfrmRestore&>(d);
            // The login's copy is newer and takes row 0. A copy that the current password does not
            // open is still listed, with this text instead of its figures.
            EXPECT_EQ(S(frmRestore.gridBackups->item(1, 2)->text()), "需要密码");
            frmRestore.gridBackups->selectRow(1);
            QTest::mouseClick(frmRestore.btnRestoreOk, Qt::LeftButton);
            return frmRestore.result();
        });
    };
    chooseTheEarlierCopy();
    dialogs.expectInput(u"输入框"_s, prompt, QString(), 255, u"wrong"_s, InputEcho::Masked);
    // A wrong password ends the attempt with nothing restored, so the second try below has to
    // start again from the button and the list.
    dialogs.expect(BoxKind::Error, u"密码不对, 备份打不开."_s);
    click("btnRestore");
    dialogs.verifyDone();

    chooseTheEarlierCopy();
    dialogs.expectInput(u"输入框"_s, prompt, QString(), 255, earlierPassword, InputEcho::Masked);
    expectConfirmation("2026/11/1 08:00:00", u"人数: 1, 总余额: ￥7.00, 最后记账: -"_s, true);
    restoreRuns();
    EXPECT_EQ(S(names()), "老王");
    EXPECT_EQ(S(LedgerShell(dbPath(), u"select p_name from t_person;"_s)), "老王")
        << "the current key opens the restored ledger";
}

} // namespace
