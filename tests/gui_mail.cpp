// The mail side of the page "其它": the account boxes, the statement run and the arrears run, sent to
// real SMTP servers on loopback.
#include "GuiFixture.h"
#include "MailServers.h"

#include "app/controls/CheckList.h"
#include "app/frame/frmMain.h"
#include "app/pages/OtherPage.h"
#include "common/Text.h"
#include "mail/ProtectedPassword.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEvent>
#include <QHostInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    // Returning false passes the event on to the watched widget, so counting does not stop it from
    // painting.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

const QString kLogin = QStringLiteral("me");
// The space and the non-ASCII character make the password a test of encoding as well: it has to
// come back unchanged from the saved settings.
const QString kPassword = QStringLiteral("pw 密");

class MailPageTest : public GuiTest {
protected:
    // ASSERT_NE can only return from a void function, so the window is handed over through the
    // member main instead of a return value. box, click and tickAll need page and work only after
    // this has run.
    void open()
    {
        main = login();
        ASSERT_NE(main, nullptr);
        enter();
    }
    // Assigns page anew on each entry. box and click look their widget up through page on every
    // call, so they follow it and no widget pointer is kept from an earlier entry.
    void enter() { page = qobject_cast<TOtherPage*>(reenterPage(main, 4)); }
    QLineEdit* box(const char* name) { return child<QLineEdit>(page, QString::fromLatin1(name)); }
    void click(const char* button) { child<QPushButton>(page, QString::fromLatin1(button))->click(); }
    // Only fills the boxes. Nothing reaches t_config until btnSaveMailCfg is clicked, yet both
    // runs work with what is typed here, saved or not.
    void typeAccount(const QString& smtp, const QString& port, const QString& user, const QString& password)
    {
        box("edSmtp")->setText(smtp);
        box("edPort")->setText(port);
        box("edLoginId")->setText(user);
        box("edMailPwd")->setText(password);
    }
    void typeAccount(const QString& port)
    {
        typeAccount(QStringLiteral("127.0.0.1"), port, u"me@x.cn"_s, kPassword);
    }
    // Reads the row straight from the database, past the page, so a test sees the stored form of
    // the password and not the one the page shows.
    QString stored(const char* code)
    {
        return scalar(QStringLiteral("select cfg_value from t_config where cfg_code=?"),
                      {QString::fromLatin1(code)});
    }
    // A check box signals only a change of state, so this has an effect once per page entry unless
    // the box is cleared in between.
    void tickAll(const char* selectAll)
    {
        child<QCheckBox>(page, QString::fromLatin1(selectAll))->setChecked(true);
    }
    // Opens the page with the account of a server on port and every member in arrears ticked.
    void readyArrearsRun(const QString& port)
    {
        open();
        typeAccount(port);
        tickAll("chkQianFei");
    }
    // Subject and recipient of each mail the server received, in order.
    static QString received(const SinkSmtpServer& sink)
    {
        QStringList mails;
        for (const QVariantMap& mail : sink.decodedMessages())
            mails << mail[QStringLiteral("subject")].toString() + u'>' +
                         mail[QStringLiteral("to_addr")].toString();
        return mails.join(u'\n');
    }
    static QString steps(const ProgressLog& log)
    {
        QStringList lines;
        for (const ProgressStep& step : log.steps)
            lines << QStringLiteral("%1 %2/%3").arg(step.label).arg(step.value).arg(step.maximum);
        return lines.join(u'\n');
    }

    ScopedSettingsFolder settings;
    TfrmMain* main = nullptr;
    TOtherPage* page = nullptr;
};

TEST_F(MailPageTest, SettingsLoadOnEveryEntryAndSaveUntrimmedWithThePasswordProtected)
{
    // These are updates, so the four rows must already exist in the test database; an update of a
    // missing row would change nothing.
    exec(QStringLiteral("update t_config set cfg_value=? where cfg_code=?"),
         {QStringLiteral("smtp.x.cn"), u"SMTP"_s});
    exec(QStringLiteral("update t_config set cfg_value=? where cfg_code=?"),
         {QStringLiteral("25"), u"PORT"_s});
    exec(QStringLiteral("update t_config set cfg_value=? where cfg_code=?"),
         {QStringLiteral("a@x.cn"), u"USER"_s});
    exec(QStringLiteral("update t_config set cfg_value=? where cfg_code=?"),
         {QStringLiteral("old pw"), u"PWD"_s});
    open();
    EXPECT_EQ(box("edMailPwd")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(S(box("edSmtp")->text() + u'|' + box("edPort")->text() + u'|' + box("edLoginId")->text() +
                u'|' + box("edMailPwd")->text()),
              "smtp.x.cn|25|a@x.cn|old pw")
        << "a password stored in the clear by an earlier version loads as it is";

    // These values are never saved. They differ from the stored ones so that a page that kept its
    // old text would be noticed.
    typeAccount(QStringLiteral("changed"), QStringLiteral("1"), QStringLiteral("b@x.cn"),
                QStringLiteral("x"));
    enter();
    EXPECT_EQ(S(box("edSmtp")->text() + u'|' + box("edMailPwd")->text()), "smtp.x.cn|old pw")
        << "entering the page again drops what was not saved";

    // The outer spaces and the port "abc" show that saving neither trims nor checks the boxes;
    // those checks belong to the runs.
    typeAccount(QStringLiteral(" mail.y.cn "), QStringLiteral("abc"), QStringLiteral("me@y.cn "), kPassword);
    dialogs.expect(BoxKind::Information, QStringLiteral("保存成功."));
    click("btnSaveMailCfg");
    dialogs.verifyDone();
    EXPECT_EQ(S(stored("SMTP") + u'|' + stored("PORT") + u'|' + stored("USER")), " mail.y.cn |abc|me@y.cn ");
    EXPECT_TRUE(stored("PWD").startsWith(kProtectedPrefix));
    EXPECT_FALSE(stored("PWD").contains(kPassword));

    // Clearing the boxes first proves that the text seen after the next entry comes from the store
    // and was not left over.
    typeAccount(QString(), QString(), QString(), QString());
    enter();
    EXPECT_EQ(S(box("edSmtp")->text() + u'|' + box("edMailPwd")->text()), " mail.y.cn |pw 密");

    typeAccount(QString(), QString(), QString(), QString());
    dialogs.expect(BoxKind::Information, QStringLiteral("保存成功."));
    click("btnSaveMailCfg");
    // The four values are joined, so the result is empty only if each one is. An empty password is
    // therefore stored empty, without the protected prefix.
    EXPECT_EQ(S(stored("SMTP") + stored("PORT") + stored("USER") + stored("PWD")), "")
        << "empty boxes are saved as they are";
}

TEST_F(MailPageTest, EveryFailingCheckHasItsOwnBoxAndStopsBothRuns)
{
    const QString smtp = QStringLiteral("邮箱账户配置中[SMTP]不能为空");
    const QString port = QStringLiteral("邮箱账户配置中[端口]不能为空");
    const QString user = QStringLiteral("邮箱账户配置中[发送邮箱]不能为空");
    const QString format = QStringLiteral("邮箱账户配置中[发送邮箱]格式不正确,必须是完整邮箱地址");
    const QString password = QStringLiteral("邮箱账户配置中[密码]不能为空");
    // Each row lists every box its input must raise, in order: all failing checks report, not just
    // the first. Blank text counts as empty, and an empty mailbox does not raise the format error
    // too. "me.x.cn" fails for lack of an @, while a lone "@" and the port "abc" pass.
    const struct {
        QStringList boxes; // SMTP, port, sending mailbox, password
        QStringList errors;
    } cases[] = {
        {{u""_s, u""_s, u""_s, u""_s}, {smtp, port, user, password}},
        {{u" \t"_s, u"25"_s, u" \r\n"_s, u"pw"_s}, {smtp, user}},
        {{u"h"_s, u"abc"_s, u"me.x.cn"_s, u" "_s}, {format, password}},
        {{u"h"_s, u" "_s, u"me@x.cn"_s, u"pw"_s}, {port}},
        {{u"h"_s, u"abc"_s, u"@"_s, u"pw"_s}, {}},
    };
    addMember(QStringLiteral("张三"), Yuan("-5"), QStringLiteral("zs@y.cn"));
    open();
    for (const auto& c : cases) {
        typeAccount(c.boxes[0], c.boxes[1], c.boxes[2], c.boxes[3]);
        for (const char* run : {"btnSendAcc", "btnSendCuijiao"}) {
            for (const QString& error : c.errors)
                dialogs.expect(BoxKind::Error, error);
            // Nothing is ticked: after a passing check the runs do nothing at all.
            click(run);
            // Checked after each click, so a missing box is pinned to its own row and button.
            dialogs.verifyDone();
        }
    }
}

TEST_F(MailPageTest, StatementRunMailsTheTickedMembersWithProgressFailuresAndTheClosingBox)
{
    const SinkSmtpServer sink(kLogin, kPassword);
    const qint64 zs = addMember(QStringLiteral("张三"), Yuan("80"), QStringLiteral("zs@y.cn"));
    // The trailing ">" makes this address one that is refused. The next member has no address at
    // all and is passed over without a box.
    addMember(QStringLiteral("王五"), Yuan("1"), QStringLiteral("ww@y.cn>"));
    addMember(QStringLiteral("无邮"), Yuan("1"));
    addMember(QStringLiteral("李四"), Yuan("-3"), QStringLiteral("ls@y.cn"));
    // The deposit lies between the two dates set below, so it has to appear as a row in the
    // statement.
    addDeposit(zs, QStringLiteral("张三"), Yuan("100"), QStringLiteral("2026-12-02 09:00:00"), QString(),
               Yuan("100"));
    open();
    typeAccount(sink.portText());
    child<QDateEdit>(page, QStringLiteral("DateTimePicker1"))->setDate(QDate(2026, 12, 1));
    child<QDateEdit>(page, QStringLiteral("DateTimePicker2"))->setDate(QDate(2026, 12, 15));
    tickAll("chkAccount");

    const auto progress = dialogs.expectProgress();
    dialogs.expect(
        BoxKind::Error,
        QStringLiteral(
            "向[王五]发送账单出错,错误信息:'ww@y.cn>' is not a mail address that can be sent to."));
    // The closing box names only those who were mailed. The refused address in the middle did not
    // keep 李四 from getting a mail.
    dialogs.expect(BoxKind::Information, QStringLiteral("向[张三,李四]发送账单完成."));
    click("btnSendAcc");
    dialogs.verifyDone();

    // A step is recorded when a member is finished, and its label already names the next one:
    // after 张三 the value is 1 and the label says 2/4, 王五. The last step has no next member and
    // repeats 李四. Failed and skipped members count as well.
    EXPECT_EQ(S(steps(*progress)), "正在发送邮件(2/4): 王五 1/4\n"
                                   "正在发送邮件(3/4): 无邮 2/4\n"
                                   "正在发送邮件(4/4): 李四 3/4\n"
                                   "正在发送邮件(4/4): 李四 4/4");
    EXPECT_TRUE(progress->closed);
    EXPECT_EQ(S(received(sink)), "[张三]费用详单(2026-12-01到2026-12-15)>zs@y.cn\n"
                                 "[李四]费用详单(2026-12-01到2026-12-15)>ls@y.cn");
    // value(0) yields an empty map if no mail arrived, so the check below fails instead of reading
    // past the end.
    const QStringList body = sink.decodedMessages().value(0)[QStringLiteral("body")].toStringList();
    // contains compares whole list entries, so the table row must be one body line and match to
    // the last character.
    EXPECT_TRUE(body.contains(QStringLiteral("<td style=\"border-bottom:solid 1px #CCCCCC;\">2026-12-02</td>"
                                             "<td style=\"border-bottom:solid 1px #CCCCCC;\">") +
                              QStringLiteral("￥100.00") +
                              QStringLiteral("</td><td style=\"border-bottom:solid 1px "
                                             "#CCCCCC;\">") +
                              QStringLiteral("￥100.00") +
                              QStringLiteral("</td><td colspan=\"3\" style=\"border-bottom:solid 1px "
                                             "#CCCCCC;\">&nbsp;</td>")))
        << S(body.join(u'\n'));
}

TEST_F(MailPageTest, CancelStopsTheRunAfterTheCurrentMail)
{
    const SinkSmtpServer sink(kLogin, kPassword);
    addMember(QStringLiteral("张三"), Yuan("-1"), QStringLiteral("zs@y.cn"));
    addMember(QStringLiteral("李四"), Yuan("-2"), QStringLiteral("ls@y.cn"));
    addMember(QStringLiteral("王五"), Yuan("-3"), QStringLiteral("ww@y.cn"));
    open();
    typeAccount(sink.portText());
    // The date boxes are left alone here, so the statement's subject carries the period the page
    // starts with, 2026-11-16 to 2026-12-16.
    const struct {
        const char* selectAll;
        const char* button;
        const char* done;
        const char* subject;
    } runs[] = {
        {"chkAccount", "btnSendAcc", "向[张三]发送账单完成.",
         "[张三]费用详单(2026-11-16到2026-12-16)>zs@y.cn"},
        {"chkQianFei", "btnSendCuijiao", "向[张三]发送欠费通知完成.", "[张三]欠费通知>zs@y.cn"},
    };
    // The sink keeps the mails of both runs, so the expected text grows with each round instead of
    // starting over.
    QStringList expected;
    for (const auto& run : runs) {
        tickAll(run.selectAll);
        const auto progress = dialogs.expectProgress(1);
        // A cancelled run still shows its closing box, naming the one member who was mailed before
        // it stopped.
        dialogs.expect(BoxKind::Information, QString::fromUtf8(run.done));
        click(run.button);
        dialogs.verifyDone();
        EXPECT_EQ(progress->steps.size(), 1);
        expected << QString::fromUtf8(run.subject);
        EXPECT_EQ(S(received(sink)), S(expected.join(u'\n')))
            << "the two members after the first get nothing";
    }
}

TEST_F(MailPageTest, CancelDuringTheWaitForASilentServerEndsTheRunAtOnce)
{
    ScriptedSmtpServer server(SmtpScript().silentFrom("EHLO"));
    addMember(QStringLiteral("张三"), Yuan("-1"), QStringLiteral("zs@y.cn"));
    addMember(QStringLiteral("李四"), Yuan("-2"), QStringLiteral("ls@y.cn"));
    readyArrearsRun(server.portText());
    PaintCounter painted;
    page->installEventFilter(&painted);

    const auto progress = dialogs.expectProgress();
    int paintsBefore = -1;
    // Both timers must be set before the click, which returns only when the run is over. They fire
    // from the event loop that runs while the mail waits.
    QTimer::singleShot(200, [&] {
        paintsBefore = painted.count;
        page->update();
    });
    QElapsedTimer sinceCancel;
    QTimer::singleShot(500, [&] {
        EXPECT_GT(painted.count, paintsBefore) << "the page repaints while the mail waits";
        // A failed ASSERT leaves only this lambda. The clock then stays unstarted, and the isValid
        // check after the click stops the test.
        ASSERT_TRUE(progress->pressCancel) << "the progress dialog is up";
        sinceCancel.start();
        progress->pressCancel();
    });
    click("btnSendCuijiao");
    ASSERT_TRUE(sinceCancel.isValid()) << "the run ended before Cancel was pressed";
    EXPECT_LT(sinceCancel.elapsed(), 1000);
    dialogs.verifyDone();
    EXPECT_TRUE(progress->closed);
    EXPECT_TRUE(progress->steps.isEmpty()) << "the run ended in its first mail";
    ASSERT_TRUE(server.waitForClose());
    // There is a single connect, so 李四 was never tried, and no QUIT before the close: the
    // connection is cut, not ended politely.
    EXPECT_EQ(S(server.transcript().join(u'|')),
              S(QStringLiteral("[connect]|EHLO %1|[closed]").arg(QHostInfo::localHostName())))
        << "the first mail's connection is dropped, nobody after it is mailed";
}

TEST_F(MailPageTest, TheApplicationQuittingWhileAMailWaitsEndsTheRunAndTheProgram)
{
    ScriptedSmtpServer server(SmtpScript().silentFrom("EHLO"));
    addMember(QStringLiteral("张三"), Yuan("-1"), QStringLiteral("zs@y.cn"));
    readyArrearsRun(server.portText());
    const auto progress = dialogs.expectProgress();
    // The click is queued so that it runs inside the program's event loop. The quit then arrives
    // while the click is still waiting, and has to end both that wait and the loop around it.
    QTimer::singleShot(0, [this] { click("btnSendCuijiao"); });
    QTimer::singleShot(300, [] { QApplication::quit(); });
    EXPECT_TRUE(ProgramEnds());
    dialogs.verifyDone();
    EXPECT_TRUE(progress->closed);
    EXPECT_TRUE(server.waitForClose()) << "the connection is dropped";
}

TEST_F(MailPageTest, ArrearsListAndRunNameOnlyActiveMembersInArrears)
{
    const SinkSmtpServer sink(kLogin, kPassword);
    const qint64 zs = addMember(QStringLiteral("张三"), Yuan("-20"), QStringLiteral("zs@y.cn"));
    addMember(QStringLiteral("零"), Yuan("0"), QStringLiteral("l@y.cn"));
    // In arrears, but the date given as last argument makes the member inactive, so neither the
    // list nor the run may name him.
    addMember(QStringLiteral("停用"), Yuan("-9"), QStringLiteral("t@y.cn"), QStringLiteral("2026-12-01"));
    const qint64 none = addMember(QStringLiteral("无邮"), Yuan("-5.5"));
    addMember(QStringLiteral("有钱"), Yuan("30"), QStringLiteral("y@y.cn"));
    const qint64 bad = addMember(QStringLiteral("坏址"), Yuan("-1"), QStringLiteral("bad>"));
    open();
    auto* checkList3 = child<CheckList>(page, QStringLiteral("checkList3"));
    QStringList items;
    for (int i = 0; i < checkList3->count(); ++i)
        items << checkList3->itemText(i);
    EXPECT_EQ(S(items.join(u'\n')), "张三|￥20.00\n无邮|￥5.50\n坏址|￥1.00");
    // The ids stand in the same order as the list items, so a row's index finds its member.
    EXPECT_EQ(S(page->arrearsMemberIds.join(u',')), S(QStringLiteral("%1,%2,%3").arg(zs).arg(none).arg(bad)));

    typeAccount(sink.portText());
    tickAll("chkQianFei");
    const auto progress = dialogs.expectProgress();
    dialogs.expect(BoxKind::Error,
                   QStringLiteral("向[坏址]发送欠费通知出错,错误信息:'bad>' is not a mail address that "
                                  "can be sent to."));
    dialogs.expect(BoxKind::Information, QStringLiteral("向[张三]发送欠费通知完成."));
    click("btnSendCuijiao");
    dialogs.verifyDone();
    EXPECT_EQ(S(steps(*progress)), "正在发送邮件(2/3): 无邮 1/3\n"
                                   "正在发送邮件(3/3): 坏址 2/3\n"
                                   "正在发送邮件(3/3): 坏址 3/3");
    EXPECT_EQ(S(received(sink)), "[张三]欠费通知>zs@y.cn");
    const QStringList body = sink.decodedMessages().value(0)[QStringLiteral("body")].toStringList();
    // The mail shows the balance with its sign, ￥-20.00, whereas the list shows the same debt as
    // ￥20.00.
    EXPECT_TRUE(body.contains(
        QStringLiteral("<tr><td colspan=\"5\">当前余额:<font color=\"red\">￥-20.00</font></td></tr>")))
        << S(body.join(u'\n'));
}

TEST_F(MailPageTest, ANoticeNobodyIsMailedShowsNoClosingBox)
{
    const SinkSmtpServer sink(kLogin, kPassword);
    addMember(QStringLiteral("无邮"), Yuan("-5"));
    open();
    typeAccount(sink.portText());
    tickAll("chkQianFei");
    // The run does start and shows its progress, but the only member has no address. No box is
    // expected, so an error or closing box would be one too many.
    const auto progress = dialogs.expectProgress();
    click("btnSendCuijiao");
    dialogs.verifyDone();
    EXPECT_TRUE(progress->closed);
    EXPECT_EQ(S(received(sink)), "");
}

TEST_F(MailPageTest, SavingTheSettingsClosesTheOpenConnectionWithQuit)
{
    // A server that never answers QUIT.
    ScriptedSmtpServer server(SmtpScript().silentFrom("QUIT"));
    addMember(QStringLiteral("张三"), Yuan("-1"), QStringLiteral("zs@y.cn"));
    readyArrearsRun(server.portText());
    dialogs.expectProgress();
    dialogs.expect(BoxKind::Information, QStringLiteral("向[张三]发送欠费通知完成."));
    click("btnSendCuijiao");
    dialogs.verifyDone();
    ASSERT_EQ(server.messages().size(), 1);
    // The run leaves its connection open, so the QUIT seen further down can only come from the
    // save.
    EXPECT_FALSE(server.transcript().contains(QStringLiteral("QUIT")))
        << "the connection stays open after a run";

    dialogs.expect(BoxKind::Information, QStringLiteral("保存成功."));
    QElapsedTimer saving;
    saving.start();
    click("btnSaveMailCfg");
    EXPECT_LT(saving.elapsed(), 1000) << "the window does not wait for the server's answer";
    ASSERT_TRUE(server.waitForClose());
    // Only the last two entries are compared. The server stays silent after QUIT, so the close
    // that follows it did not wait for a reply.
    EXPECT_EQ(S(server.transcript().mid(server.transcript().size() - 2).join(u'|')), "QUIT|[closed]");
}

} // namespace
