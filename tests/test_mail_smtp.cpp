/*
 * Drives the SMTP client against a scripted server and compares the server's transcript, command
 * by command, with the dialogue expected. The fixture builds the account, the mail and the normal
 * dialogue; the tests cut, extend or replace parts of that dialogue where a script makes the
 * server behave differently. One client serves all cases of a test, so anything a case leaves
 * behind in it would show in the next. Settings are written before the mail they are meant for,
 * because the client takes them into account at each sending.
 */
#include "Fixture.h"
#include "MailServers.h"

#include "mail/MailError.h"
#include "mail/SmtpClient.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QSslError>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Script = ScriptedSmtpServer::Script;

// AUTH LOGIN carries the name and the password in Base64, so this is the form in which the
// transcript holds them.
QString B64(const char* text)
{
    return QString::fromLatin1(QByteArray(text).toBase64());
}

class SmtpTest : public ::testing::Test {
protected:
    // The second value is the wait for a reply: set to 300ms further down, it gives "did not reply
    // within 0.3 s". Five seconds leaves a slow machine room without letting a stuck test hang for
    // long.
    void SetUp() override { m_client.setTimeouts(5s, 5s); }

    MailAccount account(const ScriptedSmtpServer& server,
                        const QString& user = QStringLiteral("me@x.cn")) const
    {
        return {QStringLiteral("127.0.0.1"), server.portText(), user, QStringLiteral("pa55 word")};
    }
    // Static because failure() uses it as a default argument, where a non-static member function
    // cannot be called.
    static MailMessage message()
    {
        return {QStringLiteral("<html>账单</html>\r\n"), QStringLiteral("[张三]欠费通知"),
                QStringLiteral("zs@y.cn"), QStringLiteral("张三")};
    }
    // The error text of a mail that must fail.
    QString failure(const MailAccount& account, const MailMessage& mail = message())
    {
        // Only a MailError counts as the expected failure. An exception of another type passes
        // through and fails the test, as does a mail that goes out, so an empty text is not
        // mistaken for success.
        try {
            m_client.sendMail(account, mail);
        } catch (const MailError& e) {
            return e.message();
        }
        ADD_FAILURE() << "the mail was sent";
        return {};
    }
    // One mail's dialogue as the server saw it, for a login offered or not.
    static QStringList dialogue(const QString& login = {})
    {
        // Tests rely on these positions: [connect] at 0, EHLO at 1, RSET at 2. A dialogue cut to
        // three entries ends just before the login, and an insert at 2 lands between EHLO and
        // RSET.
        QStringList lines = {QStringLiteral("[connect]"), ehlo(), QStringLiteral("RSET")};
        // The login must be passed already encoded, as in dialogue(B64("me")); leaving it empty
        // describes a mail sent without any login.
        if (!login.isEmpty())
            lines << QStringLiteral("AUTH LOGIN") << login << B64("pa55 word");
        return lines << QStringLiteral("MAIL FROM:<me@x.cn>") << QStringLiteral("RCPT TO:<zs@y.cn>")
                     << QStringLiteral("DATA") << QStringLiteral("[data]");
    }
    // The client introduces itself with the name of the machine the tests run on, so the line has
    // to be built at run time.
    static QString ehlo() { return QStringLiteral("EHLO ") + QHostInfo::localHostName(); }

    ScopedSettingsFolder m_settings;
    SmtpClient m_client;
};

TEST_F(SmtpTest, TwoMailsInARowEachGoOverAFreshConnection)
{
    ScriptedSmtpServer server;
    m_client.sendMail(account(server), message());
    EXPECT_TRUE(m_client.isConnected()) << "the connection stays open after a mail";
    // The open connection is not reused: this call first ends it with QUIT and then connects and
    // logs in again.
    m_client.sendMail(account(server), message());
    m_client.disconnect();
    EXPECT_FALSE(m_client.isConnected());
    // The server notices the close on its own side, so the transcript is read only after that;
    // otherwise the last "[closed]" could still be missing.
    ASSERT_TRUE(server.waitForClose());
    const QStringList quit = {QStringLiteral("QUIT"), QStringLiteral("[closed]")};
    // The first QUIT comes from the second sendMail, the last one from disconnect().
    EXPECT_EQ(S(server.transcript().join(u'\n')),
              S((dialogue(B64("me")) + quit + dialogue(B64("me")) + quit).join(u'\n')));
    ASSERT_EQ(server.messages().size(), 2);

    m_client.disconnect();
    // The 2 stands for QUIT and "[closed]". A dialogue with login has ten entries, so two mails
    // make 24, and the second disconnect() must not add to them.
    EXPECT_EQ(server.transcript().size(), 2 * (dialogue(B64("me")).size() + 2))
        << "nothing more when not connected";
}

TEST_F(SmtpTest, DialogueFollowsWhatTheServerOffers)
{
    const struct {
        const char* name;
        Script script;
        const char* user;
        QStringList expected;
    } cases[] = {
        {"no LOGIN offered", Script().offer({"SIZE 1000000", "AUTH PLAIN CRAM-MD5"}), "me@x.cn", dialogue()},
        {"no extensions", Script().offer({"8BITMIME"}), "me@x.cn", dialogue()},
        {"old AUTH= form", Script().offer({"AUTH=LOGIN"}), "me@x.cn", dialogue(B64("me"))},
        {"login name up to the first @", Script(), "first@second@x.cn",
         QStringList(dialogue(B64("first")))
             .replaceInStrings(QStringLiteral("<me@x.cn>"), QStringLiteral("<first@second@x.cn>"))},
        {"EHLO unknown: HELO", Script().withoutEhlo(), "me@x.cn",
         QStringList(dialogue())
             .replaceInStrings(ehlo(), ehlo() + u'\n' + ehlo().replace(0, 4, QStringLiteral("HELO")))},
        {"multi-line greeting, recipient forwarded",
         Script()
             .greet("220-first line\r\n220-second\r\n220 last")
             .answer("RCPT", "251 2.1.5 User not local; will forward"),
         "me@x.cn", dialogue(B64("me"))},
    };
    for (const auto& c : cases) {
        ScriptedSmtpServer server(c.script);
        m_client.sendMail(account(server, QString::fromUtf8(c.user)), message());
        // The HELO case keeps two commands in one list entry, separated by a line break, so the
        // comparison is made on joined text and not entry by entry.
        EXPECT_EQ(S(server.transcript().join(u'\n')), S(c.expected.join(u'\n').split(u'\n').join(u'\n')))
            << c.name;
        // Ends the connection while this case's server still exists, so that the next case does
        // not begin with a QUIT to a server that is gone.
        m_client.disconnect();
    }
}

TEST_F(SmtpTest, FailuresRaiseTheReplyAndTheNextMailStillGoes)
{
    // The reply limits are tried one at a time. A line of 5004 characters exceeds 4096. A thousand
    // lines of 10 bytes pass 100 lines after about 1000 bytes, far below the byte limit. Forty
    // lines of 2006 bytes pass 65536 bytes in the 33rd line, with each line and the line count
    // still allowed. The wait covers a whole reply, so lines that each arrive in time can still
    // exceed it.
    const struct {
        const char* name;
        Script script;
        // A refusal is reported with the server's own words, code included; the lines of a longer
        // reply are joined by a plain "\n" instead of "\r\n".
        QString error;
    } cases[] = {
        {"greeting refused", Script().greet("554 5.3.2 No service for you"),
         QStringLiteral("554 5.3.2 No service for you")},
        {"HELO refused", Script().withoutEhlo().answer("HELO", "501 5.5.4 Bad name"),
         QStringLiteral("501 5.5.4 Bad name")},
        {"RSET refused", Script().answer("RSET", "421-4.3.0 going\r\n421 4.3.0 down now"),
         QStringLiteral("421-4.3.0 going\n421 4.3.0 down now")},
        {"wrong password", Script().answer("PASSWORD", "535 5.7.8 Authentication credentials invalid"),
         QStringLiteral("535 5.7.8 Authentication credentials invalid")},
        {"login name refused", Script().answer("LOGIN-NAME", "501 5.5.2 Cannot decode"),
         QStringLiteral("501 5.5.2 Cannot decode")},
        {"sender refused", Script().answer("MAIL", "553 5.7.1 Sender not owned"),
         QStringLiteral("553 5.7.1 Sender not owned")},
        {"recipient refused", Script().answer("RCPT", "550 5.1.1 <zs@y.cn>: Recipient address rejected"),
         QStringLiteral("550 5.1.1 <zs@y.cn>: Recipient address rejected")},
        {"DATA refused", Script().answer("DATA", "554 5.5.1 No valid recipients"),
         QStringLiteral("554 5.5.1 No valid recipients")},
        {"message refused", Script().answer("END", "552 5.3.4 Message too big"),
         QStringLiteral("552 5.3.4 Message too big")},
        {"closes during DATA", Script().closeDuringData(),
         QStringLiteral("The remote host closed the connection")},
        {"silent after MAIL FROM", Script().silentFrom("MAIL"),
         QStringLiteral("The server at 127.0.0.1 did not reply within 0.3 s.")},
        {"not SMTP", Script().greet("hello there"),
         QStringLiteral("The server sent a reply that is not SMTP: hello there")},
        {"endless reply line", Script().answer("RSET", "250 " + QByteArray(5000, 'x')),
         QStringLiteral("The server sent a reply line longer than 4096 characters.")},
        {"reply dripped past its wait, each line in time", Script().drip("RSET", 12, 100),
         QStringLiteral("The server at 127.0.0.1 did not reply within 0.3 s.")},
        {"flood of short reply lines",
         Script().answer("RSET", QByteArray("250-more\r\n").repeated(1000) + "250 end"),
         QStringLiteral("The server sent a reply of more than 100 lines.")},
        {"flood of long reply lines",
         Script().answer("RSET", ("250-" + QByteArray(2000, 'x') + "\r\n").repeated(40) + "250 end"),
         QStringLiteral("The server sent a reply of more than 65536 bytes.")},
    };
    for (const auto& c : cases) {
        ScriptedSmtpServer server(c.script);
        // Short only for the mail that must fail, so the cases with a silent or slow server end
        // after 0.3 s.
        m_client.setTimeouts(5s, 300ms);
        EXPECT_EQ(S(failure(account(server))), S(c.error)) << c.name;
        EXPECT_TRUE(server.messages().isEmpty()) << c.name;

        // The same server now behaves normally, and the client was not disconnected by the test:
        // it must get over the failed dialogue by itself. The longer wait below keeps a slow
        // machine from failing this mail.
        server.setScript(Script());
        m_client.setTimeouts(5s, 5s);
        ASSERT_NO_THROW(m_client.sendMail(account(server), message())) << c.name;
        EXPECT_EQ(server.messages().size(), 1) << c.name;
        const QStringList heard = server.transcript();
        // The transcript still holds the failed attempt. Taken from the last "[connect]", it must
        // be a complete dialogue with a new login, not the rest of the old one.
        EXPECT_EQ(S(heard.mid(heard.lastIndexOf(QStringLiteral("[connect]"))).join(u'\n')),
                  S(dialogue(B64("me")).join(u'\n')))
            << c.name;
        m_client.disconnect();
    }
}

TEST_F(SmtpTest, ThePasswordCrossesAPlainLinkOnlyToThisMachineOrWhereTheSettingAllowsIt)
{
    // The client takes only loopback for this machine, so another address of the same machine can
    // play the server elsewhere. Without such an address the test cannot run and is skipped.
    const QHostAddress own = OwnNonLoopbackAddress();
    if (own.isNull())
        GTEST_SKIP() << "runs in its own network namespace (own_network_plain_login)";
    const QString host = own.toString();
    const QString refused = QStringLiteral("邮件服务器%1不支持加密连接,为保护密码未登录;服务器在可信的网络中"
                                           "时,可在Potkit.conf的[mail]中设置allowPlainLogin=true")
                                .arg(host);
    // Connect, EHLO and RSET: the client has to hear what the server offers before it can refuse,
    // and it stops before AUTH LOGIN, so neither name nor password is sent.
    const QStringList refusedDialogue = dialogue().mid(0, 3);
    const struct {
        const char* name;
        QHostAddress address;
        // Text for mail/allowPlainLogin. "yes" does not count as permission, "true" does. The
        // setting matters only where a password would be sent: a server elsewhere that offers no
        // login gets its mail without it.
        const char* setting;
        Script script;
        // Empty when the mail must go through, which also decides whether one message or none is
        // expected at the server.
        QString error;
        QStringList expected;
    } cases[] = {
        {"a server elsewhere", own, "", Script(), refused, refusedDialogue},
        {"a server elsewhere, the setting not true", own, "yes", Script(), refused, refusedDialogue},
        {"a server elsewhere on a trusted network", own, "true", Script(), {}, dialogue(B64("me"))},
        {"a server elsewhere that asks for no login", own, "", Script().offer({"8BITMIME"}), {}, dialogue()},
        {"a server on this machine",
         QHostAddress(QHostAddress::LocalHost),
         "",
         Script(),
         {},
         dialogue(B64("me"))},
    };
    for (const auto& c : cases) {
        // Written in each case, also when empty, so that the "true" of one case does not allow the
        // login in the next.
        m_settings.setValue(QStringLiteral("mail/allowPlainLogin"), QString::fromLatin1(c.setting));
        ScriptedSmtpServer server(c.script, 0, c.address);
        ASSERT_TRUE(server.listening()) << c.name;
        MailAccount mailAccount = account(server);
        mailAccount.smtp = c.address.toString();
        if (c.error.isEmpty())
            EXPECT_NO_THROW(m_client.sendMail(mailAccount, message())) << c.name;
        else
            EXPECT_EQ(S(failure(mailAccount)), S(c.error)) << c.name;
        EXPECT_EQ(S(server.transcript().join(u'\n')), S(c.expected.join(u'\n'))) << c.name;
        EXPECT_EQ(server.messages().size(), c.error.isEmpty() ? 1 : 0) << c.name;
        m_client.disconnect();
    }
}

TEST_F(SmtpTest, CancelEndsTheWaitAtOnceWhileEventsGoOn)
{
    ScriptedSmtpServer server(Script().silentFrom("MAIL"));
    // With a reply wait of 60 seconds, only the cancel can end this mail within the second allowed
    // below.
    m_client.setTimeouts(5s, 60s);
    int ticks = 0;
    QTimer ticker;
    // sendMail holds this thread until it ends, so ticks can grow only if it lets events through
    // while waiting.
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20ms);
    QElapsedTimer sinceCancel;
    // The cancel reaches the client the same way, from a timer that fires inside sendMail. The
    // captured locals are still alive then, because the test function has not returned.
    QTimer::singleShot(300ms, [&] {
        sinceCancel.start();
        m_client.cancel();
    });
    EXPECT_THROW(m_client.sendMail(account(server), message()), MailCancelled);
    ASSERT_TRUE(sinceCancel.isValid()) << "the wait ended before Cancel";
    EXPECT_LT(sinceCancel.elapsed(), 1000);
    EXPECT_GT(ticks, 0) << "the event loop ran during the wait";
    EXPECT_FALSE(m_client.isConnected());
    ASSERT_TRUE(server.waitForClose()) << "the connection is dropped";

    m_client.cancel();
    server.setScript(Script());
    ASSERT_NO_THROW(m_client.sendMail(account(server), message())) << "a cancel without a wait does nothing";
    // Just the second mail: the cancelled one never got past MAIL FROM, so the server kept no
    // message of it.
    EXPECT_EQ(server.messages().size(), 1);
}

TEST_F(SmtpTest, BadSettingsFailBeforeAnyConnection)
{
    ScriptedSmtpServer server;
    MailMessage injected = message();
    // The line break would end the RCPT command early and begin a second one, so an address like
    // this is turned down as a whole instead of being shortened or sent.
    injected.recipientAddress = QStringLiteral("zs@y.cn>\r\nRCPT TO:<evil@z.cn");
    // The port must be a whole number, so "abc" and "" fail as numbers, while 70000 is a number
    // but above 65535, the highest port. Addresses are checked for recipient and sender alike, and
    // one with a non-ASCII character is refused.
    const struct {
        MailAccount account;
        MailMessage mail;
        QString error;
    } cases[] = {
        {{QStringLiteral("127.0.0.1"), QStringLiteral("abc"), QStringLiteral("me@x.cn"), {}},
         message(),
         QStringLiteral("'abc' is not a valid integer value")},
        {{QStringLiteral("127.0.0.1"), QString(), QStringLiteral("me@x.cn"), {}},
         message(),
         QStringLiteral("'' is not a valid integer value")},
        {{QStringLiteral("127.0.0.1"), QStringLiteral("70000"), QStringLiteral("me@x.cn"), {}},
         message(),
         QStringLiteral("'70000' is not a valid port number")},
        {account(server), injected,
         QStringLiteral("'zs@y.cn>\r\nRCPT TO:<evil@z.cn' is not a mail address that can be sent to.")},
        {account(server, QStringLiteral("我@x.cn")), message(),
         QStringLiteral("'我@x.cn' is not a mail address that can be sent to.")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S(failure(c.account, c.mail)), S(c.error));
        EXPECT_FALSE(m_client.isConnected());
    }
    // The last two cases name this server with a valid port, so an empty transcript shows that the
    // addresses are checked before connecting.
    EXPECT_TRUE(server.transcript().isEmpty());

    // A good mail first, to leave a connection open; the bad port after it shows the order of
    // steps within sendMail.
    m_client.sendMail(account(server), message());
    EXPECT_EQ(S(failure({QStringLiteral("127.0.0.1"), QStringLiteral("x1"), QStringLiteral("me@x.cn"), {}})),
              "'x1' is not a valid integer value");
    ASSERT_TRUE(server.waitForClose());
    EXPECT_EQ(S(server.transcript().mid(server.transcript().size() - 2).join(u'|')), "QUIT|[closed]")
        << "the old connection is closed before the port is read";
}

TEST_F(SmtpTest, RefusedConnectionGivesTheSystemText)
{
    // Listening and closing again yields a port number that was free a moment ago, so a connection
    // to it finds nobody there and is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString port = QString::number(probe.serverPort());
    probe.close();
    EXPECT_EQ(S(failure({QStringLiteral("127.0.0.1"), port, QStringLiteral("me@x.cn"), {}})),
              "Connection refused");
    EXPECT_FALSE(m_client.isConnected());
}

class SmtpTlsTest : public SmtpTest {
protected:
    Script tlsScript(const QSslCertificate& certificate) const
    {
        // Both test certificates go with the one key of m_pki, so cases can differ in the
        // certificate alone.
        return Script().tls(certificate, m_pki.key());
    }
    TestPki m_pki;
};

TEST_F(SmtpTlsTest, StartTlsComesBeforeTheLoginAndTheServerIsChecked)
{
    // Makes the test authority known to the client; without it the server's certificate would be
    // refused, as the "unknown authority" case shows.
    m_settings.setValue(QStringLiteral("mail/caCertificates"), m_pki.caFile());
    ScriptedSmtpServer server(tlsScript(m_pki.loopbackCertificate()));
    m_client.sendMail(account(server), message());
    // Each insert moves the rest back by one, which gives connect, EHLO, STARTTLS, [tls], EHLO,
    // RSET, then the login. The second EHLO is needed because what the server offered before the
    // encryption no longer counts.
    QStringList expected = dialogue(B64("me"));
    expected.insert(2, QStringLiteral("STARTTLS"));
    expected.insert(3, QStringLiteral("[tls]"));
    expected.insert(4, ehlo());
    EXPECT_EQ(S(server.transcript().join(u'\n')), S(expected.join(u'\n')));

    // Taken from Qt itself, so the expectation follows the wording of the library in use. The
    // error is searched for this text because it may say more.
    const QString untrusted = QSslError(QSslError::UnableToGetLocalIssuerCertificate).errorString();
    const QString otherHost = QSslError(QSslError::HostNameMismatch).errorString();
    // Each case changes one thing against the mail that worked: the authority is not known, the
    // certificate is made out to another name, or plain data follows the STARTTLS reply. The last
    // must end the mail, since such data did not come through the encrypted session.
    const struct {
        const char* name;
        QString caFile;
        Script script;
        QString error;
    } failures[] = {
        {"unknown authority", {}, tlsScript(m_pki.loopbackCertificate()), untrusted},
        {"another host's certificate", m_pki.caFile(), tlsScript(m_pki.otherNameCertificate()), otherHost},
        {"data before the handshake", m_pki.caFile(),
         tlsScript(m_pki.loopbackCertificate()).injectAfterStartTls("250 injected\r\n"),
         QStringLiteral("The server sent data before the encrypted session started.")},
    };
    for (const auto& c : failures) {
        // An empty value also takes back the authority set at the start of the test.
        m_settings.setValue(QStringLiteral("mail/caCertificates"), c.caFile);
        ScriptedSmtpServer failing(c.script);
        const QString error = failure(account(failing));
        EXPECT_TRUE(error.contains(c.error)) << c.name << ": " << S(error);
        // The transcript is searched for the command and for the encoded password, so a login sent
        // by either route would be noticed.
        EXPECT_FALSE(failing.transcript().contains(QStringLiteral("AUTH LOGIN"))) << c.name;
        EXPECT_FALSE(failing.transcript().contains(B64("pa55 word"))) << c.name;
    }
}

TEST_F(SmtpTlsTest, CertificateAuthoritiesFileMustHoldCertificates)
{
    // No file of this name was put in the folder; a missing file is reported like one without
    // certificates, with its full path.
    m_settings.setValue(QStringLiteral("mail/caCertificates"),
                        m_settings.path() + QStringLiteral("/none.pem"));
    ScriptedSmtpServer server;
    EXPECT_EQ(S(failure(account(server))),
              S(QStringLiteral("The certificate authorities file '%1/none.pem' holds no PEM certificate.")
                    .arg(m_settings.path())));
    // The setting is checked before connecting, even though this server offers no encryption and
    // would not have needed the file.
    EXPECT_TRUE(server.transcript().isEmpty());
}

TEST_F(SmtpTlsTest, Port465SpeaksTlsFromTheStart)
{
    m_settings.setValue(QStringLiteral("mail/caCertificates"), m_pki.caFile());
    // The account has no field for the kind of encryption: the port number 465 alone makes the
    // client start with TLS, so the server has to listen on exactly this port.
    ScriptedSmtpServer server(tlsScript(m_pki.loopbackCertificate()).tlsFromTheStart(), 465);
    // Low port numbers often need special rights, and another program may hold this one, so
    // failing to listen is no error of the client.
    if (!server.listening())
        GTEST_SKIP() << "port 465 on loopback is taken or not allowed here";
    m_client.sendMail(account(server), message());
    QStringList expected = dialogue(B64("me"));
    // The handshake follows the connect directly, so there is no STARTTLS and only a single EHLO,
    // which is already encrypted.
    expected.insert(1, QStringLiteral("[tls]"));
    EXPECT_EQ(S(server.transcript().join(u'\n')), S(expected.join(u'\n')));
}

} // namespace
