// The administration side of the page "其它": the login password, the ledger clearing, the full export
// and the reason list.
#include "GuiFixture.h"
#include "XlsReadBack.h"

#include "admin/Backup.h"
#include "app/frame/frmLogin.h"
#include "app/frame/frmMain.h"
#include "app/pages/OtherPage.h"
#include "common/Clock.h"
#include "common/Text.h"
#include "export/ExportFile.h"
#include "export/FullExport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the administration page through its real buttons. Each test fills an encrypted ledger
// through the fixture's helpers, logs in, enters the page and scripts the expected message boxes,
// folder choosers and progress dialogs before the click that raises them. The outcome is then read
// from the widgets and, by SQL or from the files on disk, from what was really stored. The widget
// pointers are null until open() has run, so it comes before click(), listed() and enter(). Rows
// changed by SQL while the page is open reach its lists only after another enter() or an action
// that reloads them.
class OtherPageTest : public GuiTest {
protected:
    void open()
    {
        // ASSERT_NE returns from the enclosing function without a value, so this helper has to
        // stay void.
        main = login();
        ASSERT_NE(main, nullptr);
        enter();
    }
    void enter()
    {
        // The reason list is looked up again with the page, so listed() reads the list that
        // belongs to this entry.
        page = qobject_cast<TOtherPage*>(reenterPage(main, 4));
        reasons = child<QListWidget>(page, QStringLiteral("listboxReason"));
    }
    // click() runs the connected slots before it returns, so whatever dialogs they open must be
    // scripted beforehand.
    void click(const char* button) { child<QPushButton>(page, QString::fromLatin1(button))->click(); }
    QString listed() const
    {
        // The brackets make spaces at the ends and repeated texts visible: a reason typed with a
        // space on both sides shows as "[ 午餐 ]". An empty list gives an empty string.
        QStringList items;
        for (int i = 0; i < reasons->count(); ++i)
            items << u'[' + reasons->item(i)->text() + u']';
        return items.join(QString());
    }
    QString storedReasons()
    {
        // The same bracketed form as listed(), joined with an empty separator, so the two strings
        // can be compared directly. Rows under another cls_code are left out.
        return scalar(QStringLiteral("select group_concat('[' || con_name || ']', '') from t_zidian "
                                     "where cls_code='XFSY' and cls_name='消费事由' and con_value=''"));
    }
    // Whether a login with this password opens the main window through a login window of its own.
    bool logsIn(const QString& password)
    {
        TfrmLogin frmLogin2;
        frmLogin2.show();
        child<QLineEdit>(&frmLogin2, QStringLiteral("edPwd"))->setText(password);
        QTest::mouseClick(child<QPushButton>(&frmLogin2, QStringLiteral("btnLogin")), Qt::LeftButton);
        // The answer is taken before the window is deleted. After a refused login the pointer is
        // null, and deleting null does nothing.
        const bool opened = frmLogin2.mainWindow() != nullptr;
        delete frmLogin2.mainWindow();
        return opened;
    }

    TfrmMain* main = nullptr;
    TOtherPage* page = nullptr;
    QListWidget* reasons = nullptr;
};

TEST_F(OtherPageTest, PasswordChangeAsksStoresTheTypedTextAndTheNextLoginNeedsIt)
{
    // The member's balance of 5 agrees with 10 paid in less 5 spent. It is read again after the
    // re-keying to show that the figures came through.
    const qint64 zs = addMember(QStringLiteral("张三"), Yuan("5"));
    addDeposit(zs, QStringLiteral("张三"), Yuan("10"), QStringLiteral("2026-12-01 10:00:00"));
    addExpense(7, {zs}, QStringLiteral("张三"), Yuan("5"), QStringLiteral("2026-12-02 10:00:00"));
    const QString counts = rowCounts();
    open();
    auto* edPassword = child<QLineEdit>(page, QStringLiteral("edPassword"));
    EXPECT_EQ(edPassword->echoMode(), QLineEdit::Password);
    // The old digest serves twice: it must still be stored after the question is refused, and it
    // must be the one found in the backup copy.
    const QString before = scalar(QStringLiteral("select pwd from t_user where login_id='admin'"));

    // Blanks and a tab alone count as no password. No dialog is scripted, so not even the question
    // is expected.
    edPassword->setText(QStringLiteral(" \t "));
    click("btnSavePwd");
    dialogs.verifyDone();

    // The spaces at both ends and the non-Latin character are deliberate: the digest compared
    // further down is that of the untrimmed text, so trimming anywhere on the way would show.
    edPassword->setText(QStringLiteral(" 新 pw "));
    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定要修改密码吗?"), false);
    click("btnSavePwd");
    dialogs.verifyDone();
    EXPECT_EQ(S(scalar(QStringLiteral("select pwd from t_user where login_id='admin'"))), S(before));

    // The script follows the order of the work: the question, the backup copy, the re-keying, the
    // success message. The second progress log is kept because its steps and closing are checked
    // below.
    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定要修改密码吗?"), true);
    dialogs.expectProgress(); // the copy under the old password
    const auto progress = dialogs.expectProgress();
    dialogs.expect(BoxKind::Information, QStringLiteral("保存成功."));
    click("btnSavePwd");
    dialogs.verifyDone();
    // Reading the digest out of the copy shows that the backup was taken before the password row
    // was updated.
    const QVector<BackupCopy> copies = ListBackups(BackupFolder(dbPath()));
    ASSERT_FALSE(copies.isEmpty());
    EXPECT_EQ(
        S(LedgerShell(copies.first().path, QStringLiteral("select pwd from t_user where login_id='admin';"))),
        S(before))
        << "the copy made first opens with the old password and holds the old digest";
    EXPECT_TRUE(progress->closed);
    ASSERT_FALSE(progress->steps.isEmpty()) << "the re-keying showed no progress";
    EXPECT_TRUE(progress->steps.first().label.contains(u"加密")) << S(progress->steps.first().label);
    EXPECT_EQ(S(edPassword->text()), " 新 pw ") << "the box keeps its text";

    // The file is keyed with the new password now, every row as it was.
    EXPECT_THROW(Connection(dbPath(), kTestAdminPassword).handle(), WrongKey);
    // The fixture's own connection has to be opened with the new password before the SQL checks
    // below can read the re-keyed file.
    reopen(QStringLiteral(" 新 pw "));
    EXPECT_EQ(S(scalar(QStringLiteral("select pwd from t_user where login_id='admin'"))),
              S(Md5Hex(QStringLiteral(" 新 pw "))));
    EXPECT_EQ(S(rowCounts()), S(counts));
    EXPECT_EQ(balanceOf(zs), Yuan("5"));

    // The window goes on with the re-keyed file.
    enter();
    // A second change from the same main window, without a new login, works only if the program
    // now uses the new password itself. The edit box found at the first entry is used again, so
    // entering the page must not replace its widgets.
    edPassword->setText(QStringLiteral("第三个"));
    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定要修改密码吗?"), true);
    dialogs.expectProgress();
    dialogs.expectProgress();
    dialogs.expect(BoxKind::Information, QStringLiteral("保存成功."));
    click("btnSavePwd");
    dialogs.verifyDone();

    // Logging in comes after both changes. The refused texts include the right password with one
    // space added and the one that was just replaced, so neither trimming nor a leftover key
    // passes.
    EXPECT_TRUE(logsIn(QStringLiteral("第三个")));
    for (const char* wrong : {"第三个 ", " 新 pw ", "secret"}) {
        dialogs.expect(BoxKind::Error, QStringLiteral("登录用户或密码错误."));
        EXPECT_FALSE(logsIn(QString::fromUtf8(wrong))) << wrong;
    }
}

// Both cases run through the same steps on one ledger: the question is accepted, the backup is
// made, the re-keying stops. Afterwards the old password must still open the file and the stored
// digest must be the old one.
TEST_F(OtherPageTest, APasswordChangeThatFailsOrIsCancelledLeavesTheKeyAndTheDigest)
{
    const struct {
        const char* what;
        const char* trigger;
        // An empty value lets the progress dialog run on; 1 cancels it at its first step.
        std::optional<int> cancelAtStep;
        // The text expected after the fixed beginning of the error box: the trigger's own message
        // in the first case, the cancel notice in the second.
        const char* reason;
    } cases[] = {
        // The digest's update fails in the copy, after the export.
        {"the update fails",
         "create trigger keep_password before update on t_user begin select raise(abort, 'the password is "
         "kept'); "
         "end",
         std::nullopt, "the password is kept"},
        {"Cancel is pressed", nullptr, 1, "已取消."},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cancel case has no trigger, so its pointer is null and nothing is executed.
        if (c.trigger)
            exec(QString::fromUtf8(c.trigger));
        const QString counts = rowCounts();
        enter();
        child<QLineEdit>(page, QStringLiteral("edPassword"))->setText(QStringLiteral("new"));
        dialogs.expect(BoxKind::Confirm, QStringLiteral("确定要修改密码吗?"), true);
        dialogs.expectProgress(); // the copy before the re-keying
        dialogs.expectProgress(c.cancelAtStep);
        dialogs.expect(BoxKind::Error, QStringLiteral("密码没有修改, 账本文件仍用原来的密码加密: ") +
                                           QString::fromUtf8(c.reason));
        click("btnSavePwd");
        dialogs.verifyDone();

        // Checked from both sides: the new password must be refused, and reopening with the old
        // one must succeed, before the digest and the row counts are read.
        EXPECT_THROW(Connection(dbPath(), QStringLiteral("new")).handle(), WrongKey);
        reopen(kTestAdminPassword);
        EXPECT_EQ(S(scalar(QStringLiteral("select pwd from t_user where login_id='admin'"))),
                  S(Md5Hex(kTestAdminPassword)));
        EXPECT_EQ(S(rowCounts()), S(counts));
        EXPECT_FALSE(QFile::exists(dbPath() + QStringLiteral(".rekeying"))) << "the failed copy stays behind";
        EXPECT_TRUE(logsIn(kTestAdminPassword));
        // The next case uses the same ledger. With the trigger still in place its update could
        // fail for the wrong reason.
        if (c.trigger)
            exec(QStringLiteral("drop trigger keep_password"));
    }
}

TEST_F(OtherPageTest, ClearingEmptiesTheLedgerAfterTheQuestionAndNothingElse)
{
    const qint64 zs = addMember(QStringLiteral("张三"), Yuan("5"), QStringLiteral("zs@y.cn"));
    addDeposit(zs, QStringLiteral("张三"), Yuan("10"), QStringLiteral("2026-12-01 10:00:00"));
    addExpense(7, {zs}, QStringLiteral("张三"), Yuan("5"), QStringLiteral("2026-12-02 10:00:00"));
    exec(QStringLiteral(
        "insert into t_zidian (cls_code, cls_name, con_value, con_name) values ('XFSY', '消费事由', '', "
        "'午餐')"));
    open();
    // Joins four row counts into one text, so a single comparison covers the tables that must
    // survive. Counts of 1, 1, 0 and 1, for example, would read 1101. It compares numbers of rows,
    // not their contents.
    const QString kept =
        QStringLiteral("select (select count(*) from t_user) || (select count(*) from t_zidian) || "
                       "(select count(*) from t_config) || (select count(*) from t_key)");
    const QString keptBefore = scalar(kept);

    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定清理数据吗(此操作不可恢复)?"), false);
    click("btnClearData");
    dialogs.verifyDone();
    // Four rows in all: one deposit, one member, and two from the expense, which has a single
    // participant and so gives one row in t_consume and one in t_consume_total.
    EXPECT_EQ(rowCount("t_deposit") + rowCount("t_consume") + rowCount("t_consume_total") +
                  rowCount("t_person"),
              4);

    // A successful clearing shows its progress and then no message, so none is scripted.
    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定清理数据吗(此操作不可恢复)?"), true);
    dialogs.expectProgress();
    click("btnClearData");
    dialogs.verifyDone();
    EXPECT_EQ(rowCount("t_deposit") + rowCount("t_consume") + rowCount("t_consume_total") +
                  rowCount("t_person"),
              0);
    EXPECT_EQ(S(scalar(kept)), S(keptBefore)) << "logins, reasons, mail settings and the counter stay";
}

TEST_F(OtherPageTest, AFailedClearingIsShownAndLeavesEveryTableAsItWas)
{
    const qint64 zs = addMember(QStringLiteral("张三"), Yuan("5"));
    addDeposit(zs, QStringLiteral("张三"), Yuan("10"), QStringLiteral("2026-12-01 10:00:00"));
    // The trigger blocks deletes from t_person alone, so the clearing breaks off partway. Its text
    // must reach the exception box, and the deposit must be back afterwards, which needs all
    // deletes in one transaction.
    exec(QStringLiteral("create trigger keep_members before delete on t_person "
                        "begin select raise(abort, 'members are kept'); end"));
    open();
    dialogs.expect(BoxKind::Confirm, QStringLiteral("确定清理数据吗(此操作不可恢复)?"), true);
    dialogs.expectProgress();
    dialogs.expect(BoxKind::Exception, QStringLiteral("members are kept"));
    click("btnClearData");
    dialogs.verifyDone();
    EXPECT_EQ(rowCount("t_deposit"), 1) << "the deletes before the failing one were undone";
    EXPECT_EQ(rowCount("t_person"), 1);
}

TEST_F(OtherPageTest, ReasonsAreAddedAsTypedListedOnEntryAndDeletedBySelection)
{
    exec(QStringLiteral(
        "insert into t_zidian (cls_code, cls_name, con_value, con_name) values ('XFSY', '消费事由', '', "
        "'早餐')"));
    // A reason-like row of another group: it must neither be listed nor be deleted, which the last
    // line of the test confirms.
    exec(QStringLiteral(
        "insert into t_zidian (cls_code, cls_name, con_value, con_name) values ('OTHER', 'x', '', "
        "'晚餐')"));
    open();
    EXPECT_EQ(S(listed()), "[早餐]");
    EXPECT_EQ(reasons->selectionMode(), QAbstractItemView::ExtendedSelection);

    // Exactly 255 characters, the same number the input box is scripted with, so the longest text
    // must be stored uncut.
    const QString longest(255, u'长');
    // Each row gives an answer and the whole list expected after it, so the rows build on each
    // other and their order matters. A blank answer and a cancelled box change nothing; a text
    // already in the list is added a second time.
    const struct {
        std::optional<QString> answer;
        QString listed;
    } adds[] = {
        {QStringLiteral(" 午餐 "), QStringLiteral("[早餐][ 午餐 ]")},
        {QStringLiteral(" \t "), QStringLiteral("[早餐][ 午餐 ]")},
        {std::nullopt, QStringLiteral("[早餐][ 午餐 ]")},
        {QStringLiteral("早餐"), QStringLiteral("[早餐][ 午餐 ][早餐]")},
        {longest, QStringLiteral("[早餐][ 午餐 ][早餐][") + longest + u']'},
    };
    for (const auto& add : adds) {
        dialogs.expectInput(QStringLiteral("输入框"), QStringLiteral("请输入消费事由名称"), QString(), 255,
                            add.answer);
        click("btnAddReason");
        dialogs.verifyDone();
        EXPECT_EQ(S(listed()), S(add.listed));
        EXPECT_EQ(S(storedReasons()), S(listed())) << "the list is reloaded from the table";
    }

    // Inserted behind the page's back, so the new row can appear in the list only if the button
    // reloads it from the table.
    exec(QStringLiteral(
        "insert into t_zidian (cls_code, cls_name, con_value, con_name) values ('XFSY', '消费事由', '', "
        "'夜宵')"));
    click("btnDeleteReason");
    EXPECT_EQ(S(listed()), S(QStringLiteral("[早餐][ 午餐 ][早餐][") + longest + QStringLiteral("][夜宵]")))
        << "deleting with nothing selected only reloads the list";

    // Counted from 0, these are the second 早餐 and the long text. Deletion goes by text, so the
    // unselected 早餐 at position 0 goes as well, and two of the five entries remain.
    reasons->item(2)->setSelected(true);
    reasons->item(3)->setSelected(true);
    click("btnDeleteReason");
    dialogs.verifyDone();
    EXPECT_EQ(S(listed()), "[ 午餐 ][夜宵]") << "both rows of a repeated text go";
    EXPECT_EQ(S(storedReasons()), "[ 午餐 ][夜宵]");
    EXPECT_EQ(S(scalar(QStringLiteral("select con_name from t_zidian where cls_code='OTHER'"))), "晚餐");
}

// Adds a temporary target folder, removed with its contents when the fixture is destroyed, and the
// path at which the export is expected.
class FullExportPageTest : public OtherPageTest {
protected:
    QString exportPath(const QString& dir) const
    {
        // Built with the program's own naming functions and clock, so the tests don't repeat the
        // file name's format. The folder need not exist; one test passes a regular file.
        return ExportFilePath(dir, FullExportFileName(Clock::today()));
    }
    QTemporaryDir folder;
};

TEST_F(FullExportPageTest, ExportsTheLedgerIntoTheChosenFolderWithProgress)
{
    // One member and one deposit without any expense: these are the two rows the progress must end
    // on.
    const qint64 zs = addMember(QStringLiteral("张三"), Yuan("12.5"), QStringLiteral("zs@y.cn"));
    addDeposit(zs, QStringLiteral("张三"), Yuan("12.5"), QStringLiteral("2026-12-01 00:00:00"),
               QStringLiteral("首付"), Yuan("12.5"));
    open();
    dialogs.expectFolder(QStringLiteral("选择存储目录:"), QDir::homePath(), folder.path());
    const auto progress = dialogs.expectProgress();
    dialogs.expect(BoxKind::Information, QStringLiteral("导出Excel成功"));
    click("btnExportAllData");
    dialogs.verifyDone();

    ASSERT_FALSE(progress->steps.isEmpty());
    EXPECT_EQ(progress->steps.constLast().value, 2) << "the two rows written of two";
    EXPECT_EQ(progress->steps.constLast().maximum, 2);
    EXPECT_TRUE(progress->closed);
    const QVector<XlsSheetBack> sheets = ReadXlsBack(exportPath(folder.path()));
    ASSERT_EQ(sheets.size(), 4);
    QStringList names;
    for (const XlsSheetBack& sheet : sheets)
        names << sheet.name;
    EXPECT_EQ(S(names.join(u',')), "缴费明细表,消费明细表,消费表,成员表");
    // Cells come back with their kind in front, t: for text and n: for a number, so an amount
    // written as text would fail. The deposit is read from row 3, and its midnight time leaves
    // just the date.
    const QMap<QString, QString>& deposits = sheets[0].values;
    EXPECT_EQ(S(deposits.value(QStringLiteral("D3")) + u'|' + deposits.value(QStringLiteral("E3")) + u'|' +
                deposits.value(QStringLiteral("F3")) + u'|' + deposits.value(QStringLiteral("H3"))),
              "t:张三|n:12.5|t:2026/12/1|t:首付");
    EXPECT_EQ(S(sheets[3].values.value(QStringLiteral("C3"))), "t:张三");
}

TEST_F(FullExportPageTest, TheChooserStartsInTheUserDataFolderWhenTheProgramWorksThere)
{
    addMember(QStringLiteral("张三"), Yuan("1"));
    open();
    // The working directory and the environment belong to the whole process, so both are saved
    // here and put back at the end; otherwise later tests would inherit them.
    const QString started = QDir::currentPath();
    // qgetenv() gives an empty array for an unset variable as well as for an empty one. This flag
    // tells them apart, so that the end either restores the value or unsets it.
    const bool dataHomeSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", folder.path().toUtf8());
    const QString userData = folder.filePath(QStringLiteral("Potkit"));
    ASSERT_TRUE(QDir().mkdir(userData));
    // Elsewhere, even in the data folder's parent, the chooser starts where it always did.
    for (const QString& working : {userData, folder.path()}) {
        ASSERT_TRUE(QDir::setCurrent(working));
        // The chooser is cancelled both times, since its starting folder is all that matters here.
        dialogs.expectFolder(QStringLiteral("选择存储目录:"),
                             working == userData ? userData : QDir::homePath(), std::nullopt);
        click("btnExportAllData");
        dialogs.verifyDone();
    }
    QDir::setCurrent(started);
    if (dataHomeSet)
        qputenv("XDG_DATA_HOME", dataHome);
    else
        qunsetenv("XDG_DATA_HOME");
}

TEST_F(FullExportPageTest, CancelledFolderChoiceOrExportLeavesNoFileAndNoMessage)
{
    addMember(QStringLiteral("张三"), Yuan("1"));
    open();
    // Cancelling the chooser must end the action at once: neither progress nor a message is
    // scripted for it.
    dialogs.expectFolder(QStringLiteral("选择存储目录:"), QDir::homePath(), std::nullopt);
    click("btnExportAllData");
    dialogs.verifyDone();

    dialogs.expectFolder(QStringLiteral("选择存储目录:"), QDir::homePath(), folder.path());
    // Cancelled at the first step, after the folder was chosen. The folder must then be empty,
    // without a partly written file.
    const auto progress = dialogs.expectProgress(1);
    click("btnExportAllData");
    dialogs.verifyDone();
    EXPECT_TRUE(progress->closed);
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "a cancelled export leaves nothing behind";
}

TEST_F(FullExportPageTest, AFolderThatCannotBeWrittenIsReportedWithTheSystemsText)
{
    // A regular file where the folder should be: nothing can be made inside it, whoever runs the test.
    const QString notAFolder = folder.filePath(QStringLiteral("plain.txt"));
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Provokes the same failure on the same path, to learn the system's wording. The expected
    // message thus fits whatever language and platform the test runs on.
    QSaveFile attempt(exportPath(notAFolder));
    ASSERT_FALSE(attempt.open(QIODevice::WriteOnly));
    open();
    dialogs.expectFolder(QStringLiteral("选择存储目录:"), QDir::homePath(), notAFolder);
    dialogs.expectProgress();
    dialogs.expect(BoxKind::Error, QStringLiteral("导出Excel失败,错误信息:") + attempt.errorString());
    click("btnExportAllData");
    dialogs.verifyDone();
    // The plain file must still be there, with nothing beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("plain.txt")});
}

TEST_F(OtherPageTest, EnteringThePageLoadsEveryList)
{
    addMember(QStringLiteral("张三"), Yuan("-1"), QStringLiteral("zs@y.cn"));
    open();
    exec(QStringLiteral(
        "insert into t_zidian (cls_code, cls_name, con_value, con_name) values ('XFSY', '消费事由', '', "
        "'午餐')"));
    addMember(QStringLiteral("李四"), Yuan("-2"));
    // The 2 comes from the first member alone, listed once for mail and once for arrears, plus no
    // reasons. The rows added since open() must not show until the page is entered again.
    EXPECT_EQ(page->mailMemberIds.size() + page->arrearsMemberIds.size() + reasons->count(), 2);
    enter();
    EXPECT_EQ(page->mailMemberIds.size(), 2);
    EXPECT_EQ(page->arrearsMemberIds.size(), 2);
    EXPECT_EQ(S(listed()), "[午餐]");
}

} // namespace
