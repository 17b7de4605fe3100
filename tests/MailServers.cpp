/*
 * Gives mail tests their surroundings: a settings folder, freshly issued certificates and two
 * kinds of SMTP server. The scripted server accepts and serves one connection at a time on its own
 * thread, while the test thread swaps the script and reads the transcript and messages under one
 * mutex. The sink server is a Python child process that reports its port on standard output and
 * leaves received messages as JSON files. A helper program that fails is recorded as a non-fatal
 * test failure, so construction carries on and the caller is left with null certificates or an
 * empty port.
 */
#include "MailServers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QSettings>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <gtest/gtest.h>

#include <future>

ScopedSettingsFolder::ScopedSettingsFolder()
{
    // QSettings objects that already exist keep their old path, so this object has to be made
    // before the code under test opens its settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
}

ScopedSettingsFolder::~ScopedSettingsFolder()
{
    // Nothing may fall back to the real settings after the test: the path points at a folder that is gone.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
}

void ScopedSettingsFolder::setValue(const QString& key, const QString& value) const
{
    QSettings settings(QStringLiteral("Potkit"), QStringLiteral("Potkit"));
    settings.setValue(key, value);
    // Writes the value out before returning, so whoever opens the settings file next finds it.
    settings.sync();
}

namespace {

void RunOpenssl(const QString& folder, const QStringList& arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"), arguments);
    // False both when the program could not start and when it still runs after 60 seconds.
    const bool done = openssl.waitForFinished(60000);
    if (!done || openssl.exitCode() != 0)
        ADD_FAILURE() << "openssl " << arguments.join(u' ').toStdString() << ": "
                      << openssl.readAllStandardError().toStdString();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TestPki::TestPki()
{
    const QString dir = m_dir.path();
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    RunOpenssl(dir,
               QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                   QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                               QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=Potkit test authority"),
                               QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                               QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign")});
    // One key and one request serve both certificates, so m_key fits either of them. The authority
    // has to exist by now, because issue() signs with ca.key and ca.pem.
    RunOpenssl(dir, QStringList{QStringLiteral("req")} + ec +
                        QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                    QStringLiteral("-out"), QStringLiteral("server.csr"),
                                    QStringLiteral("-subj"), QStringLiteral("/CN=test server")});
    m_key = QSslKey(ReadAll(m_dir.filePath(QStringLiteral("server.key"))), QSsl::Ec);
    m_loopback = issue(QStringLiteral("loopback"), QStringLiteral("IP:127.0.0.1,DNS:localhost"));
    m_otherName = issue(QStringLiteral("other"), QStringLiteral("DNS:mail.other.test"));
}

QSslCertificate TestPki::issue(const QString& name, const QString& altNames)
{
    // The name becomes the file stem: "loopback" gives loopback.ext and loopback.pem. The host
    // names go in through the extension file, since the request carries only a subject.
    const QString ext = m_dir.filePath(name + QStringLiteral(".ext"));
    QFile file(ext);
    if (file.open(QIODevice::WriteOnly))
        file.write("subjectAltName=" + altNames.toLatin1() + "\nextendedKeyUsage=serverAuth\n");
    // Closing flushes the text to disk before openssl reads it.
    file.close();
    RunOpenssl(m_dir.path(),
               {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), ext,
                QStringLiteral("-out"), name + QStringLiteral(".pem")});
    return QSslCertificate(ReadAll(m_dir.filePath(name + QStringLiteral(".pem"))));
}

namespace {

// Hands every accepted connection over as a QSslSocket, so that a script can start TLS on it.
class SslServer : public QTcpServer {
public:
    std::unique_ptr<QSslSocket> take() { return std::move(m_pending); }

protected:
    // Runs inside waitForNewConnection(), so the socket is created on the server thread that later
    // uses it. It bypasses the server's own queue: nextPendingConnection() stays empty and take()
    // is the way to fetch it.
    void incomingConnection(qintptr descriptor) override
    {
        m_pending = std::make_unique<QSslSocket>();
        m_pending->setSocketDescriptor(descriptor);
    }

private:
    std::unique_ptr<QSslSocket> m_pending;
};

QByteArray Verb(const QByteArray& line)
{
    // "mail FROM:<a>" gives "MAIL". split() returns at least one part, so first() also holds for
    // an empty line.
    return line.split(' ').first().trimmed().toUpper();
}

} // namespace

QHostAddress OwnNonLoopbackAddress()
{
    // Only inside the network namespace that tests/own_network.sh makes: there the address sits on the
    // namespace's own loopback device, so nothing reaches a real interface of the machine.
    if (qEnvironmentVariable("POTKIT_TEST_OWN_NETWORK") != QLatin1String("1"))
        return {};
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address;
    return {};
}

ScriptedSmtpServer::ScriptedSmtpServer(const Script& script, quint16 port, const QHostAddress& address)
    : m_script(script)
{
    std::promise<void> ready;
    std::future<void> listening = ready.get_future();
    m_thread = std::thread([this, port, address, &ready] {
        // Qt sockets belong to the thread that creates them, so the server is made here. No event
        // loop runs on this thread; the blocking waitFor calls drive all traffic.
        SslServer server;
        if (server.listen(address, port))
            m_port = server.serverPort();
        // Set after a failed listen too, or the constructor would wait forever; m_port then stays
        // 0. The promise lives on the constructor's stack, so the thread must not touch it after
        // this line.
        ready.set_value();
        while (!m_stop && server.isListening()) {
            // The short timeout lets the loop notice m_stop soon when no client comes.
            if (!server.waitForNewConnection(20))
                continue;
            std::unique_ptr<QSslSocket> socket = server.take();
            if (!socket)
                continue;
            // The conversation works on its own copy, so setScript() cannot change it midway. The
            // lock must end before serve(), because note() takes the same non-recursive mutex.
            Script current;
            {
                QMutexLocker lock(&m_mutex);
                current = m_script;
            }
            note(QStringLiteral("[connect]"));
            serve(*socket, current);
        }
    });
    listening.wait();
}

ScriptedSmtpServer::~ScriptedSmtpServer()
{
    // Has to come before join(): the accept loop and readLine poll this flag, and without it the
    // thread would never end.
    m_stop = true;
    m_thread.join();
}

void ScriptedSmtpServer::setScript(const Script& script)
{
    QMutexLocker lock(&m_mutex);
    m_script = script;
}

QStringList ScriptedSmtpServer::transcript() const
{
    QMutexLocker lock(&m_mutex);
    return m_transcript;
}

QList<QByteArray> ScriptedSmtpServer::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

bool ScriptedSmtpServer::waitForClose()
{
    // Gives up after 500 pauses of 10 ms, about five seconds. Only the last entry counts, so
    // "[closed]" from an earlier connection satisfies this until the next "[connect]" is noted.
    for (int i = 0; i < 500; ++i) {
        {
            QMutexLocker lock(&m_mutex);
            if (!m_transcript.isEmpty() && m_transcript.last() == u"[closed]")
                return true;
        }
        QThread::msleep(10);
    }
    return false;
}

void ScriptedSmtpServer::note(const QString& line)
{
    QMutexLocker lock(&m_mutex);
    m_transcript.append(line);
}

void ScriptedSmtpServer::serve(QSslSocket& socket, const Script& script)
{
    const bool tlsOffered = !script.certificate.isNull() && !script.implicitTls;
    // Returns false once the client is gone or the server is stopping. Complete lines already
    // buffered are checked first, so they are still delivered after a disconnect. Strips CRLF or a
    // bare LF.
    auto readLine = [&](QByteArray* line) {
        while (!socket.canReadLine()) {
            if (m_stop || socket.state() != QAbstractSocket::ConnectedState)
                return false;
            socket.waitForReadyRead(20);
        }
        *line = socket.readLine();
        line->chop(line->endsWith("\r\n") ? 2 : 1);
        return true;
    };
    auto startTls = [&] {
        socket.setLocalCertificate(script.certificate);
        socket.setPrivateKey(script.key);
        socket.startServerEncryption();
        if (socket.waitForEncrypted(10000))
            note(QStringLiteral("[tls]"));
    };
    // Sends the scripted reply or the usual one and tells whether its first digit is the usual
    // one. For DATA the usual reply starts with 3, so a scripted "554 no" returns false and no
    // message body is read.
    auto reply = [&](const QByteArray& verb, const QByteArray& usual) {
        socket.write(script.replies.value(verb, usual) + "\r\n");
        return script.replies.value(verb, usual).startsWith(usual.left(1));
    };

    // With implicit TLS the handshake precedes even the greeting.
    if (script.implicitTls)
        startTls();
    socket.write(script.greeting + "\r\n");
    bool silent = false;
    QByteArray line;
    while (readLine(&line)) {
        note(QString::fromUtf8(line));
        const QByteArray verb = Verb(line);
        // Silence lasts for the rest of the connection, but lines are still read and noted. The
        // isEmpty() test matters because an empty line yields an empty verb, which would equal an
        // unset silentAt.
        if (silent || (!script.silentAt.isEmpty() && verb == script.silentAt)) {
            silent = true;
            continue;
        }
        if (!script.dripAt.isEmpty() && verb == script.dripAt) {
            for (int i = 0; i < script.dripLines && socket.state() == QAbstractSocket::ConnectedState; ++i) {
                socket.write("250-drip " + QByteArray::number(i) + "\r\n");
                // Nothing else sends buffered data during the sleep, so without this the lines
                // would not arrive one by one.
                socket.flush();
                QThread::msleep(script.dripEveryMs);
            }
            if (socket.state() == QAbstractSocket::ConnectedState)
                socket.write("250 done\r\n");
            continue;
        }
        if (verb == "EHLO") {
            // A client may fall back to HELO, which the last branch answers with 250.
            if (!script.knowsEhlo) {
                socket.write("502 5.5.2 Command not recognized\r\n");
                continue;
            }
            QList<QByteArray> lines = {"250-scripted greets you"};
            if (tlsOffered && !socket.isEncrypted())
                lines.append("250-STARTTLS");
            if (!tlsOffered || socket.isEncrypted())
                for (const QByteArray& extension : script.extensions)
                    lines.append("250-" + extension);
            // The last line of a multiline reply has a space after the code. With a certificate
            // and no TLS yet, "250-STARTTLS" becomes "250 STARTTLS"; with nothing to offer, the
            // greeting line itself is changed.
            lines.last()[3] = ' ';
            socket.write(lines.join("\r\n") + "\r\n");
        } else if (verb == "STARTTLS") {
            socket.write("220 2.0.0 Ready to start TLS\r\n" + script.afterStartTls);
            socket.flush();
            // With extra bytes set, no handshake starts and the server goes on reading in the
            // clear.
            if (script.afterStartTls.isEmpty())
                startTls();
        } else if (verb == "AUTH") {
            // Every mechanism gets the LOGIN dialogue. The name and password are noted but not
            // compared with anything, so a test checks them in the transcript or refuses them
            // through the script.
            socket.write("334 VXNlcm5hbWU6\r\n");
            if (!readLine(&line))
                break;
            note(QString::fromUtf8(line));
            if (!reply("LOGIN-NAME", "334 UGFzc3dvcmQ6") || !readLine(&line))
                continue;
            note(QString::fromUtf8(line));
            reply("PASSWORD", "235 2.7.0 Authentication successful");
        } else if (verb == "DATA") {
            if (!reply("DATA", "354 End data with <CR><LF>.<CR><LF>"))
                continue;
            QByteArray message;
            // Lines are kept as they came: a leading dot that the client doubled stays doubled.
            while (readLine(&line) && line != ".") {
                if (script.closeInData) {
                    socket.abort();
                    break;
                }
                message += line + "\r\n";
            }
            // The loop also ends when the connection drops; a partial message is then neither
            // answered nor stored.
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            if (reply("END", "250 2.0.0 Ok: queued")) {
                // Message and "[data]" are added under one lock, so a test that sees the entry
                // also finds the message. Calling note() here would deadlock on the held mutex.
                QMutexLocker lock(&m_mutex);
                m_messages.append(message);
                m_transcript.append(QStringLiteral("[data]"));
            }
        } else if (verb == "QUIT") {
            socket.write("221 2.0.0 Bye\r\n");
            socket.flush();
            socket.disconnectFromHost();
            // The disconnect may already be complete, and then there is nothing to wait for.
            if (socket.state() != QAbstractSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            break;
        } else {
            reply(verb, "250 2.0.0 Ok");
        }
    }
    // Reached however the conversation ended, which waitForClose() relies on.
    note(QStringLiteral("[closed]"));
}

SinkSmtpServer::SinkSmtpServer(const QString& login, const QString& password)
{
    QStringList arguments = {QStringLiteral(POTKIT_TESTS_DIR "/smtp_sink.py"), QStringLiteral("--folder"),
                             m_dir.path()};
    if (!login.isEmpty())
        arguments << QStringLiteral("--login") << login << QStringLiteral("--password") << password;
    // Errors of the script show up in the test's output, while standard output stays free for the
    // port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter, where python3-aiosmtpd is installed, whatever python3 comes first on PATH.
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start /usr/bin/python3: " << m_process.errorString().toStdString();
        return;
    }
    // The first complete line decides: "PORT 40123" gives "40123", anything else leaves the port
    // empty and fails the test. A partial line only makes the loop wait again.
    while (m_process.waitForReadyRead(20000)) {
        if (!m_process.canReadLine())
            continue;
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT "))
            m_port = QString::fromLatin1(line.mid(5));
        break;
    }
    if (m_port.isEmpty())
        ADD_FAILURE() << "the aiosmtpd server did not start";
}

SinkSmtpServer::~SinkSmtpServer()
{
    // The child gets its input closed and ten seconds to end by itself before it is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

QList<QVariantMap> SinkSmtpServer::decodedMessages() const
{
    QList<QVariantMap> messages;
    const QDir dir(m_dir.path());
    // Read afresh on each call and ordered by file name. A file that does not parse yields an
    // empty map, so it still counts as an entry.
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        messages.append(QJsonDocument::fromJson(ReadAll(dir.filePath(name))).object().toVariantMap());
    return messages;
}
