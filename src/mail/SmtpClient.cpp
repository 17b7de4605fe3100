#include "SmtpClient.h"

#include "MailError.h"
#include "common/Clock.h"
#include "store/Settings.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostInfo>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

namespace {

// RFC 8314 3.3: the submission port on which TLS starts before the first SMTP byte.
constexpr quint16 kImplicitTlsPort = 465;

QString Seconds(std::chrono::milliseconds wait)
{
    return QString::number(static_cast<double>(wait.count()) / 1000.0);
}

quint16 PortNumber(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw MailError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    if (port < 1 || port > 65535)
        throw MailError(QStringLiteral("'%1' is not a valid port number").arg(text));
    return static_cast<quint16>(port);
}

QString LocalHostName()
{
    const QString name = QHostInfo::localHostName();
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

QString SslErrorsText(const QList<QSslError>& errors)
{
    QStringList texts;
    for (const QSslError& error : errors)
        texts << error.errorString();
    return texts.join(QStringLiteral("; "));
}

} // namespace

QList<QSslCertificate> ConfiguredCaCertificates()
{
    const QString file = MailCaCertificatesFile();
    if (file.isEmpty())
        return {};
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(file, QSsl::Pem);
    if (certificates.isEmpty())
        throw MailError(
            QStringLiteral("The certificate authorities file '%1' holds no PEM certificate.").arg(file));
    return certificates;
}

SmtpClient::SmtpClient() = default;

SmtpClient::~SmtpClient()
{
    disconnect();
}

void SmtpClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds reply)
{
    m_connectTimeout = connect;
    m_replyTimeout = reply;
}

bool SmtpClient::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void SmtpClient::cancel()
{
    if (!m_wait)
        return;
    m_cancelled = true;
    m_wait->quit();
}

void SmtpClient::disconnect()
{
    // RFC 5321 4.1.1.10: QUIT ends the session. Its 221 is not waited for: a settings save or the end of
    // the program must not wait on a server that does not answer, and the next mail opens a connection of
    // its own anyway.
    if (isConnected()) {
        m_socket->write("QUIT\r\n");
        m_socket->flush();
        m_socket->disconnectFromHost();
    }
    abort();
}

void SmtpClient::abort()
{
    if (m_socket)
        m_socket->abort();
    m_socket.reset();
    m_authMechanisms.clear();
    m_offersStartTls = false;
    m_authenticated = false;
    m_socketFailed = false;
}

void SmtpClient::fail(const QString& text)
{
    abort();
    throw MailError(text);
}

void SmtpClient::sendMail(const MailAccount& account, const MailMessage& message)
{
    disconnect();
    const quint16 port = PortNumber(account.port);
    const QString login = account.user.section(u'@', 0, 0);
    const QByteArray data = SmtpDataBlock(BuildMessage(account.user, message, Clock::now()));

    connectTo(account.smtp, port);
    // RFC 5321 3.1: the greeting.
    expect({220});
    hello();
    // RFC 3207 4: when the server offers STARTTLS the session is encrypted before any credential is sent.
    if (m_offersStartTls && !m_socket->isEncrypted())
        startTls();

    // RFC 5321 4.1.1.5: a fresh mail transaction.
    command("RSET", {250});
    if (m_authMechanisms.contains(QStringLiteral("LOGIN"), Qt::CaseInsensitive) && !m_authenticated) {
        if (!mayLogInHere())
            throw MailError(QStringLiteral("邮件服务器%1不支持加密连接,为保护密码未登录;服务器在可信的网络中"
                                           "时,可在Potkit.conf的[mail]中设置allowPlainLogin=true")
                                .arg(m_host));
        authenticate(login, account.password);
    }
    // RFC 5321 4.1.1.2 to 4.1.1.4; 251 is a recipient the server forwards.
    command("MAIL FROM:<" + account.user.toLatin1() + '>', {250});
    command("RCPT TO:<" + message.recipientAddress.toLatin1() + '>', {250, 251});
    command("DATA", {354});
    m_socket->write(data);
    expect({250});
}

void SmtpClient::connectTo(const QString& host, quint16 port)
{
    m_socket = std::make_unique<QSslSocket>();
    m_host = host;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QList<QSslCertificate> extra = ConfiguredCaCertificates();
    if (!extra.isEmpty()) {
        // Setting a list of authorities switches off the system's own, so they are named as well.
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    }
    m_socket->setSslConfiguration(tls);
    // A reply is read line by line as it comes, so more than one reply's worth never needs to wait here.
    m_socket->setReadBufferSize(kMaxReplyBytes);
    QObject::connect(m_socket.get(), &QAbstractSocket::errorOccurred, m_socket.get(),
                     [this] { m_socketFailed = true; });

    const bool implicitTls = port == kImplicitTlsPort;
    if (implicitTls)
        m_socket->connectToHostEncrypted(host, port);
    else
        m_socket->connectToHost(host, port);
    const QDeadlineTimer deadline(m_connectTimeout);
    waitUntil([this] { return m_socket->state() == QAbstractSocket::ConnectedState; }, deadline,
              QStringLiteral("No connection to %1:%2 within %3 s.")
                  .arg(host, QString::number(port), Seconds(m_connectTimeout)));
    if (implicitTls)
        waitForEncrypted(deadline);
}

void SmtpClient::waitForEncrypted(const QDeadlineTimer& deadline)
{
    // The handshake fails on any certificate or host name error; the mail fails with the reasons.
    waitUntil(
        [this] { return m_socket->isEncrypted(); }, deadline,
        QStringLiteral("No encrypted session with %1 within %2 s.").arg(m_host, Seconds(m_connectTimeout)));
}

void SmtpClient::hello()
{
    // RFC 5321 4.1.1.1: EHLO with our name, HELO when the server does not know EHLO.
    const QByteArray name = LocalHostName().toLatin1();
    m_authMechanisms.clear();
    m_offersStartTls = false;
    const Reply reply = command("EHLO " + name, {});
    if (reply.code != 250) {
        command("HELO " + name, {250});
        return;
    }
    // RFC 5321 4.1.1.1 and RFC 4954 3: the lines after the first name the extensions; "AUTH=" is the form
    // some older servers use.
    for (qsizetype i = 1; i < reply.lines.size(); ++i) {
        const QString keyword = reply.lines[i].mid(4).trimmed();
        const QString upper = keyword.toUpper();
        if (upper.startsWith(QStringLiteral("AUTH ")) || upper.startsWith(QStringLiteral("AUTH=")))
            m_authMechanisms += keyword.mid(5).split(u' ', Qt::SkipEmptyParts);
        else if (upper == u"STARTTLS")
            m_offersStartTls = true;
    }
}

void SmtpClient::startTls()
{
    command("STARTTLS", {220});
    // RFC 3207 5: anything the server sent before the handshake came in the clear and may have been put
    // there by someone in between; it must not be read as a reply inside the encrypted session.
    if (m_socket->bytesAvailable() > 0)
        fail(QStringLiteral("The server sent data before the encrypted session started."));
    m_socket->startClientEncryption();
    waitForEncrypted(QDeadlineTimer(m_connectTimeout));
    // RFC 3207 4.2: what the server said before does not count; it is asked again.
    hello();
}

bool SmtpClient::mayLogInHere() const
{
    // AUTH LOGIN carries the password in Base64, which anyone on the path can read. Without TLS (no
    // STARTTLS offered, or an offer someone in between took out) it goes only to this machine, or where
    // the keeper has said that the network is trusted.
    return m_socket->isEncrypted() || m_socket->peerAddress().isLoopback() || MailAllowPlainLogin();
}

void SmtpClient::authenticate(const QString& login, const QString& password)
{
    // RFC 4954 4 with the LOGIN mechanism: the login name and the password, each as a Base64 line.
    command("AUTH LOGIN", {334});
    command(login.toUtf8().toBase64(), {334});
    command(password.toUtf8().toBase64(), {235});
    m_authenticated = true;
}

SmtpClient::Reply SmtpClient::command(const QByteArray& line, std::initializer_list<int> expected)
{
    m_socket->write(line + "\r\n");
    return expect(expected);
}

SmtpClient::Reply SmtpClient::expect(std::initializer_list<int> expected)
{
    Reply reply = readReply();
    if (expected.size() != 0 && std::find(expected.begin(), expected.end(), reply.code) == expected.end())
        throw MailError(reply.text());
    return reply;
}

SmtpClient::Reply SmtpClient::readReply()
{
    // One wait for the whole reply: a server that drips its lines one by one gets no more time than one
    // that sends them at once.
    const QDeadlineTimer deadline(m_replyTimeout);
    // RFC 5321 4.2.1: "250-..." lines continue the reply, the line with a blank after the code ends it.
    Reply reply;
    qsizetype bytes = 0;
    for (;;) {
        const QByteArray raw = readLine(deadline);
        bytes += raw.size() + 2;
        if (reply.lines.size() == kMaxReplyLines)
            fail(QStringLiteral("The server sent a reply of more than %1 lines.").arg(kMaxReplyLines));
        if (bytes > kMaxReplyBytes)
            fail(QStringLiteral("The server sent a reply of more than %1 bytes.").arg(kMaxReplyBytes));
        const QString line = QString::fromUtf8(raw);
        reply.lines.append(line);
        bool ok = false;
        const int code = line.left(3).toInt(&ok);
        if (!ok || line.size() < 3 || (line.size() > 3 && line[3] != u' ' && line[3] != u'-'))
            throw MailError(QStringLiteral("The server sent a reply that is not SMTP: %1").arg(line));
        reply.code = code;
        if (line.size() == 3 || line[3] == u' ')
            return reply;
    }
}

QByteArray SmtpClient::readLine(const QDeadlineTimer& deadline)
{
    waitUntil(
        [this] { return m_socket->canReadLine() || m_socket->bytesAvailable() > kMaxReplyLine; }, deadline,
        QStringLiteral("The server at %1 did not reply within %2 s.").arg(m_host, Seconds(m_replyTimeout)));
    QByteArray line = m_socket->readLine(kMaxReplyLine + 2);
    if (!line.endsWith('\n'))
        fail(QStringLiteral("The server sent a reply line longer than %1 characters.").arg(kMaxReplyLine));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

void SmtpClient::waitUntil(const std::function<bool()>& ready, const QDeadlineTimer& deadline,
                           const QString& timedOut)
{
    QEventLoop loop;
    bool woken = false;
    const auto wake = [&loop, &woken] {
        woken = true;
        loop.quit();
    };
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, wake);
    QSslSocket* socket = m_socket.get();
    QObject::connect(socket, &QAbstractSocket::connected, &loop, wake);
    QObject::connect(socket, &QAbstractSocket::disconnected, &loop, wake);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &loop, wake);
    QObject::connect(socket, &QIODevice::readyRead, &loop, wake);
    QObject::connect(socket, &QSslSocket::encrypted, &loop, wake);

    m_cancelled = false;
    m_wait = &loop;
    const auto leave = qScopeGuard([this] { m_wait = nullptr; });
    while (!ready()) {
        if (m_socketFailed || m_socket->state() == QAbstractSocket::UnconnectedState) {
            // A failed handshake names its reasons (an unknown authority, another host's certificate).
            const QList<QSslError> errors = m_socket->sslHandshakeErrors();
            fail(errors.isEmpty() ? m_socket->errorString() : SslErrorsText(errors));
        }
        if (deadline.hasExpired()) {
            // A server that went silent leaves the session in an unknown state: it is dropped.
            fail(timedOut);
        }
        woken = false;
        timer.start(std::chrono::milliseconds(deadline.remainingTime()));
        loop.exec();
        // Besides cancel(), only the application quitting ends the loop from outside; from then on every
        // event loop returns at once, so the mail could only spin until its deadline.
        if (m_cancelled || !woken) {
            abort();
            throw MailCancelled();
        }
    }
}
