/*
 * Sends whole runs of statement and arrears mails from a test database to a local SMTP sink and
 * compares what each side recorded. A run returns the names it mailed, hands failure and progress
 * texts to the callbacks, and the sink keeps the mails it decoded. The callbacks' lists and the
 * sink's mails add up over a test, so a test with several runs either clears a list between them
 * or counts the earlier runs in its expectation. Cancelling goes through the value the progress
 * callback returns.
 */
#include "Fixture.h"
#include "MailServers.h"

#include "common/Text.h"
#include "mail/MailBodies.h"
#include "mail/MailRun.h"
#include "mail/SmtpClient.h"
#include "members/Members.h"

namespace {

// Subject and recipient of each mail the server received, in order.
QString Received(const SinkSmtpServer& sink)
{
    QStringList mails;
    for (const QVariantMap& mail : sink.decodedMessages())
        mails << mail[QStringLiteral("subject")].toString() + u'>' +
                     mail[QStringLiteral("rcpt_tos")].toStringList().join(u';');
    return mails.join(u'\n');
}

class MailRunTest : public DbTest {
protected:
    void SetUp() override
    {
        // This override takes the place of the base class's SetUp, so without this call the
        // database preparation done there would not run.
        DbTest::SetUp();
        m_callbacks.failed = [this](const QString& text) { m_failures << text; };
        m_callbacks.progress = [this](int done, int total) {
            m_progress << QStringLiteral("%1/%2").arg(done).arg(total);
            // A run goes on as long as this is true. With m_cancelAfter at 1, the call for "1/2"
            // returns false and the second mail is not sent; -1 equals no count of finished
            // members, so by default nothing is cancelled.
            return done != m_cancelAfter;
        };
    }
    // The default password is the one the sink is built with, so only a test that passes another
    // gets refused. Its non-ASCII character means client and sink must also agree on how the
    // password is turned into bytes.
    MailAccount account(const QString& password = QStringLiteral("pw 密")) const
    {
        return {QStringLiteral("127.0.0.1"), m_sink.portText(), QStringLiteral("me@x.cn"), password};
    }

    ScopedSettingsFolder m_settings;
    SinkSmtpServer m_sink{QStringLiteral("me"), QStringLiteral("pw 密")};
    SmtpClient m_client;
    MailRunCallbacks m_callbacks;
    QStringList m_failures;
    QStringList m_progress;
    int m_cancelAfter = -1;
};

TEST_F(MailRunTest, StatementRunMailsEachMemberReportsFailuresAndSkipsThoseWithoutAddress)
{
    const qint64 zs = addMember(QStringLiteral("张三"), Yuan("1"), QStringLiteral("zs@y.cn"));
    // The trailing '>' makes the address unusable, which must give a failure text; the next member
    // has no address at all and is passed over without one.
    const qint64 bad = addMember(QStringLiteral("王五"), Yuan("1"), QStringLiteral("ww@y.cn>"));
    const qint64 none = addMember(QStringLiteral("无邮"), Yuan("1"));
    // Comes after the two members who get no mail, so his mail shows that neither of them ends the
    // run.
    const qint64 ls = addMember(QStringLiteral("李四"), Yuan("1"), QStringLiteral("ls@y.cn"));
    const QVector<ChosenMember> chosen = {{zs, QStringLiteral("张三")},
                                          {bad, QStringLiteral("王五")},
                                          {none, QStringLiteral("无邮")},
                                          {ls, QStringLiteral("李四")}};

    const QStringList sent = RunStatementMails(db(), m_client, account(), chosen, QDate(2026, 12, 1),
                                               QDate(2026, 12, 16), m_callbacks);
    EXPECT_EQ(S(sent.join(u',')), "张三,李四");
    EXPECT_EQ(S(StatementRunDoneText(sent)), "向[张三,李四]发送账单完成.");
    EXPECT_EQ(S(m_failures.join(u'\n')),
              "向[王五]发送账单出错,错误信息:'ww@y.cn>' is not a mail address that can be sent to.");
    // Progress counts members handled, not mails sent: four steps although only two mails went
    // out.
    EXPECT_EQ(S(m_progress.join(u' ')), "1/4 2/4 3/4 4/4");
    EXPECT_EQ(S(Received(m_sink)), "[张三]费用详单(2026-12-01到2026-12-16)>zs@y.cn\n"
                                   "[李四]费用详单(2026-12-01到2026-12-16)>ls@y.cn")
        << "the server takes mail only after the login, so each mail logged in";
}

TEST_F(MailRunTest, EveryMailFailsAloneWhenTheAccountIsWrong)
{
    const qint64 zs = addMember(QStringLiteral("张三"), Yuan("-1"), QStringLiteral("zs@y.cn"));
    const qint64 ls = addMember(QStringLiteral("李四"), Yuan("-1"), QStringLiteral("ls@y.cn"));
    // The chosen texts carry a "|x" that the stored names lack; the failure texts must show the
    // name without it.
    const QVector<ChosenMember> chosen = {{zs, QStringLiteral("张三|x")}, {ls, QStringLiteral("李四|x")}};
    // The first account is turned down by the server at the login, the second fails on its port
    // text before any connection. In both cases each member gets a failure text of his own instead
    // of the first failure ending the run.
    const struct {
        MailAccount account;
        const char* error;
    } cases[] = {
        {account(QStringLiteral("wrong")), "535 5.7.8 Authentication credentials invalid"},
        {{QStringLiteral("127.0.0.1"), QStringLiteral("abc"), QStringLiteral("me@x.cn"), {}},
         "'abc' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        // The fixture's list keeps growing, so the second case would otherwise see the first
        // case's texts as well.
        m_failures.clear();
        const QStringList sent =
            RunArrearsMails(db(), m_client, c.account, chosen, QDate(2026, 12, 16), m_callbacks);
        EXPECT_TRUE(sent.isEmpty());
        // With nobody mailed the closing text is empty, not a sentence with empty brackets.
        EXPECT_EQ(S(ArrearsRunDoneText(sent)), "");
        EXPECT_EQ(
            S(m_failures.join(u'\n')),
            S(QStringLiteral("向[张三]发送欠费通知出错,错误信息:%1\n向[李四]发送欠费通知出错,错误信息:%1")
                  .arg(QString::fromUtf8(c.error))));
    }
    EXPECT_EQ(S(Received(m_sink)), "");
}

TEST_F(MailRunTest, ArrearsRunUsesTheStoredNamesAndStopsWhenCancelled)
{
    // The '|' is part of the stored name here. The returned name and the subject must keep "甲|乙"
    // whole, while the heading inside the body shows only the part before it, "[甲]".
    const qint64 a = addMember(QStringLiteral("甲|乙"), Yuan("-20"), QStringLiteral("a@y.cn"));
    const qint64 b = addMember(QStringLiteral("丙"), Yuan("-5"), QStringLiteral("b@y.cn"));
    QVector<ChosenMember> chosen;
    for (const ArrearsMember& m : ArrearsMembers(db()))
        chosen.append({m.id, m.itemText});
    // Fatal on purpose: the code below indexes chosen[0] and chosen[1].
    ASSERT_EQ(chosen.size(), 2);
    m_cancelAfter = 1;
    const QStringList sent =
        RunArrearsMails(db(), m_client, account(), chosen, QDate(2026, 12, 16), m_callbacks);
    // The first mail had gone out before the callback asked to stop, so its name is still returned
    // and reported as done.
    EXPECT_EQ(S(sent.join(u',')), "甲|乙");
    EXPECT_EQ(S(ArrearsRunDoneText(sent)), "向[甲|乙]发送欠费通知完成.");
    EXPECT_EQ(S(m_progress.join(u' ')), "1/2") << "cancelled after the first mail";
    EXPECT_EQ(S(Received(m_sink)), "[甲|乙]欠费通知>a@y.cn");
    // The arrears run gets only the end date; its period starts one month earlier, so 2026-12-16
    // gives 2026/11/16 to 2026/12/16. value(0) yields an empty map if no mail came, which fails
    // the check instead of reading past the list.
    EXPECT_TRUE(m_sink.decodedMessages().value(0)[QStringLiteral("body")].toStringList().contains(
        QStringLiteral("<tr><td colspan=\"5\" align=\"center\" "
                       "style=\"border:0px;\">[甲]费用详单(2026/11/16到2026/12/16)</td></tr>")));

    m_cancelAfter = -1;
    m_progress.clear();
    // mid(1) leaves just the member whom the cancel kept from his mail. The cancelled run must not
    // hinder a later one with the same client.
    EXPECT_EQ(S(RunArrearsMails(db(), m_client, account(), chosen.mid(1), QDate(2026, 12, 16), m_callbacks)
                    .join(u',')),
              "丙");
    EXPECT_EQ(b, chosen[1].id);
    EXPECT_EQ(a, chosen[0].id);
}

// Names that code page 936 holds but the narrow GB2312 table does not (喆, "·", "—"), and an emoji that
// neither holds. A statement lists every participant, so such a name reaches the mail of everyone who
// shared an expense with him.
TEST_F(MailRunTest, EveryTypedNameAndMemoReachesTheServerAsTyped)
{
    const QStringList names = {QStringLiteral("王喆"), QStringLiteral("阿依·买买提"), QStringLiteral("A—B"),
                               QStringLiteral("笑😀")};
    const QString participants = names.join(u',');
    const QString memo = QStringLiteral("堃玥镕 😀");
    QList<qint64> ids;
    QVector<ChosenMember> statementMembers;
    for (const QString& name : names) {
        ids << addMember(name, Yuan("-10"), QStringLiteral("m%1@y.cn").arg(ids.size()));
        statementMembers.append({ids.last(), name});
    }
    // One expense shared by all four, dated inside the period of both runs, so its line must turn
    // up in each of the eight mails.
    addExpense(1, ids, participants, Yuan("10"), QStringLiteral("2026-12-10 12:00:00"), {}, memo);
    QVector<ChosenMember> arrearsMembers;
    for (const ArrearsMember& m : ArrearsMembers(db()))
        arrearsMembers.append({m.id, m.itemText});

    EXPECT_EQ(S(RunStatementMails(db(), m_client, account(), statementMembers, QDate(2026, 11, 16),
                                  QDate(2026, 12, 16), m_callbacks)
                    .join(u',')),
              S(participants));
    EXPECT_EQ(S(RunArrearsMails(db(), m_client, account(), arrearsMembers, QDate(2026, 12, 16), m_callbacks)
                    .join(u',')),
              S(participants));
    EXPECT_EQ(S(m_failures.join(u'\n')), "");

    const QString cell = QStringLiteral("</td><td style=\"border-bottom:solid 1px #CCCCCC;\">");
    const QList<QVariantMap> mails = m_sink.decodedMessages();
    // Four statements followed by four arrears mails. Fatal because the loop takes the kind and
    // the name from the position: mail 5 is an arrears mail for names[1].
    ASSERT_EQ(mails.size(), 2 * names.size());
    for (qsizetype i = 0; i < mails.size(); ++i) {
        const QString& name = names[i % names.size()];
        const bool statement = i < names.size();
        // The heading, and the line of the shared expense with its participants and memo.
        QString subject;
        QStringList lines;
        // The two kinds differ in layout: a statement has six columns with the participants, dates
        // with '-', and its subject as heading; an arrears mail has five columns without
        // participants, dates with '/', and a period in the heading that its subject lacks.
        if (statement) {
            subject = u'[' + name + QStringLiteral("]费用详单(2026-11-16到2026-12-16)");
            lines << QStringLiteral("<tr><td colspan=\"6\" align=\"center\" "
                                    "style=\"border:0px;font-weight:bold;\">") +
                         subject + QStringLiteral("</td></tr>")
                  << QStringLiteral("<td style=\"border-bottom:solid 1px #CCCCCC;\">2026-12-10") + cell +
                         QStringLiteral("￥10.00") + cell + QStringLiteral("￥0.00") + cell +
                         QStringLiteral("reason") + cell + participants + cell + memo +
                         QStringLiteral("</td>");
        } else {
            subject = u'[' + name + QStringLiteral("]欠费通知");
            lines << QStringLiteral("<tr><td colspan=\"5\" align=\"center\" style=\"border:0px;\">[") + name +
                         QStringLiteral("]费用详单(2026/11/16到2026/12/16)</td></tr>")
                  << QStringLiteral("<td>2026/12/10</td><td>￥10.00</td><td>￥0.00</td><td>reason</td><td>") +
                         memo + QStringLiteral("</td>");
        }
        const QVariantMap& mail = mails[i];
        EXPECT_EQ(S(mail[QStringLiteral("subject")].toString()), S(subject));
        EXPECT_EQ(S(mail[QStringLiteral("to_name")].toString()), S(name));
        // The label stays gb2312 although 喆 lies outside the narrow table of that name, so the
        // checks below must prove that the text still arrives whole.
        EXPECT_EQ(S(mail[QStringLiteral("charset")].toString()), "gb2312");
        EXPECT_TRUE(mail[QStringLiteral("body_strict")].toBool()) << S(subject);
        // These are the lines with character references resolved, so the emoji is expected here as
        // typed, while the raw body checked below holds its reference.
        const QStringList shown = mail[QStringLiteral("body_shown")].toStringList();
        for (const QString& line : lines)
            EXPECT_TRUE(shown.contains(line)) << S(subject) << " lacks " << S(line);
        EXPECT_TRUE(mail[QStringLiteral("body")].toStringList().join(u'\n').contains(
            QStringLiteral("堃玥镕 &#x1F600;")))
            << "the emoji travels as a character reference";
    }
}

} // namespace
