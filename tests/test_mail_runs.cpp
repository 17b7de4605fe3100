#include "Fixture.h"
#include "MailServers.h"

#include "common/Text.h"
#include "mail/MailBodies.h"
#include "mail/MailRun.h"
#include "mail/SmtpClient.h"

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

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
        DbTest::SetUp();
        m_callbacks.failed = [this](const QString& text) { m_failures << text; };
        m_callbacks.progress = [this](int done, int total) {
            m_progress << QStringLiteral("%1/%2").arg(done).arg(total);
            return done != m_cancelAfter;
        };
    }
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
    const qint64 bad = addMember(QStringLiteral("王五"), Yuan("1"), QStringLiteral("ww@y.cn>"));
    const qint64 none = addMember(QStringLiteral("无邮"), Yuan("1"));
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
    EXPECT_EQ(S(m_progress.join(u' ')), "1/4 2/4 3/4 4/4");
    EXPECT_EQ(S(Received(m_sink)), "[张三]费用详单(2026-12-01到2026-12-16)>zs@y.cn\n"
                                   "[李四]费用详单(2026-12-01到2026-12-16)>ls@y.cn")
        << "the server takes mail only after the login, so each mail logged in";
}

TEST_F(MailRunTest, EveryMailFailsAloneWhenTheAccountIsWrong)
{
    const qint64 zs = addMember(QStringLiteral("张三"), Yuan("-1"), QStringLiteral("zs@y.cn"));
    const qint64 ls = addMember(QStringLiteral("李四"), Yuan("-1"), QStringLiteral("ls@y.cn"));
    const QVector<ChosenMember> chosen = {{zs, QStringLiteral("张三|x")}, {ls, QStringLiteral("李四|x")}};
    const struct {
        MailAccount account;
        const char* error;
    } cases[] = {
        {account(QStringLiteral("wrong")), "535 5.7.8 Authentication credentials invalid"},
        {{QStringLiteral("127.0.0.1"), QStringLiteral("abc"), QStringLiteral("me@x.cn"), {}},
         "'abc' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        m_failures.clear();
        const QStringList sent =
            RunArrearsMails(db(), m_client, c.account, chosen, QDate(2026, 12, 16), m_callbacks);
        EXPECT_TRUE(sent.isEmpty());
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
    const qint64 a = addMember(QStringLiteral("甲|乙"), Yuan("-20"), QStringLiteral("a@y.cn"));
    const qint64 b = addMember(QStringLiteral("丙"), Yuan("-5"), QStringLiteral("b@y.cn"));
    QVector<ChosenMember> chosen;
    for (const ArrearsMember& m : ArrearsMembers(db()))
        chosen.append({m.id, m.itemText});
    ASSERT_EQ(chosen.size(), 2);
    m_cancelAfter = 1;
    const QStringList sent =
        RunArrearsMails(db(), m_client, account(), chosen, QDate(2026, 12, 16), m_callbacks);
    EXPECT_EQ(S(sent.join(u',')), "甲|乙");
    EXPECT_EQ(S(ArrearsRunDoneText(sent)), "向[甲|乙]发送欠费通知完成.");
    EXPECT_EQ(S(m_progress.join(u' ')), "1/2") << "cancelled after the first mail";
    EXPECT_EQ(S(Received(m_sink)), "[甲|乙]欠费通知>a@y.cn");
    EXPECT_TRUE(m_sink.decodedMessages().value(0)[QStringLiteral("body")].toStringList().contains(
        QStringLiteral("<tr><td colspan=\"5\" align=\"center\" "
                       "style=\"border:0px;\">[甲]费用详单(2026/11/16到2026/12/16)</td></tr>")));

    m_cancelAfter = -1;
    m_progress.clear();
    EXPECT_EQ(S(RunArrearsMails(db(), m_client, account(), chosen.mid(1), QDate(2026, 12, 16), m_callbacks)
                    .join(u',')),
              "丙");
    EXPECT_EQ(b, chosen[1].id);
    EXPECT_EQ(a, chosen[0].id);
}

} // namespace
