#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

// Redirects the user's settings (and with them the mail key file) into a temporary folder for the
// life of the object, so that tests never read or write the real ones.
class ScopedSettingsFolder {
public:
    ScopedSettingsFolder();
    ~ScopedSettingsFolder();
    QString path() const { return m_dir.path(); }
    void setValue(const QString& key, const QString& value) const;

private:
    QTemporaryDir m_dir;
};

// A certificate authority and server certificates made by the openssl program for one test.
class TestPki {
public:
    TestPki();
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    // A certificate for 127.0.0.1 and localhost, and one for a name the tests never connect to.
    QSslCertificate loopbackCertificate() const { return m_loopback; }
    QSslCertificate otherNameCertificate() const { return m_otherName; }
    QSslKey key() const { return m_key; }

private:
    QSslCertificate issue(const QString& name, const QString& altNames);
    QTemporaryDir m_dir;
    QSslKey m_key;
    QSslCertificate m_loopback;
    QSslCertificate m_otherName;
};

// How a ScriptedSmtpServer answers.
struct SmtpScript {
    QByteArray greeting = "220 scripted ESMTP";
    bool knowsEhlo = true;
    QList<QByteArray> extensions = {"AUTH LOGIN PLAIN"};
    // Replies that replace the usual one, by verb ("MAIL", "RCPT", ...; "LOGIN-NAME" and "PASSWORD"
    // for the two lines of AUTH LOGIN).
    QHash<QByteArray, QByteArray> replies;
    QByteArray silentAt; // from this verb on the server says nothing more
    // The reply to this verb comes as dripLines "250-" lines, one every dripEveryMs, then "250 done".
    QByteArray dripAt;
    int dripLines = 0;
    int dripEveryMs = 0;
    bool closeInData = false; // the server drops the connection after the first data line
    QByteArray afterStartTls; // sent in the clear right after the 220 of STARTTLS
    // With a certificate the server offers STARTTLS (and AUTH only inside TLS), or on implicitTls
    // starts TLS at once.
    QSslCertificate certificate;
    QSslKey key;
    bool implicitTls = false;

    // Changes for one test, chained: SmtpScript().answer("RCPT", "550 ...").
    SmtpScript& greet(const QByteArray& line) { return greeting = line, *this; }
    SmtpScript& withoutEhlo() { return knowsEhlo = false, *this; }
    SmtpScript& offer(const QList<QByteArray>& lines) { return extensions = lines, *this; }
    SmtpScript& answer(const QByteArray& verb, const QByteArray& line) { return replies[verb] = line, *this; }
    SmtpScript& silentFrom(const QByteArray& verb) { return silentAt = verb, *this; }
    SmtpScript& drip(const QByteArray& verb, int lines, int everyMs)
    {
        dripAt = verb;
        dripLines = lines;
        dripEveryMs = everyMs;
        return *this;
    }
    SmtpScript& closeDuringData() { return closeInData = true, *this; }
    SmtpScript& injectAfterStartTls(const QByteArray& bytes) { return afterStartTls = bytes, *this; }
    SmtpScript& tls(const QSslCertificate& serverCertificate, const QSslKey& serverKey)
    {
        certificate = serverCertificate;
        key = serverKey;
        return *this;
    }
    SmtpScript& tlsFromTheStart() { return implicitTls = true, *this; }
};

// An address that is not a loopback address, in the private network namespace of tests/own_network.sh
// (what reaches it stays in the namespace, but the program cannot tell it from a server elsewhere); null
// outside that namespace.
QHostAddress OwnNonLoopbackAddress();

// A loopback SMTP server on its own thread that answers from a script and writes down what it hears.
class ScriptedSmtpServer {
public:
    using Script = SmtpScript;

    explicit ScriptedSmtpServer(const Script& script = Script(), quint16 port = 0,
                                const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    ~ScriptedSmtpServer();
    bool listening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString portText() const { return QString::number(m_port); }
    // Takes effect from the next connection on.
    void setScript(const Script& script);
    // What the server heard: "[connect]", each command line as sent, "[tls]" after a handshake,
    // "[data]" for a received message, "[closed]" when the client closed the connection.
    QStringList transcript() const;
    QList<QByteArray> messages() const;
    // Waits until the client closed the current connection.
    bool waitForClose();

private:
    void run(quint16 port);
    void serve(class QSslSocket& socket, const Script& script);
    void note(const QString& line);

    mutable QMutex m_mutex;
    Script m_script;
    QStringList m_transcript;
    QList<QByteArray> m_messages;
    std::atomic<bool> m_stop{false};
    std::atomic<quint16> m_port{0};
    std::thread m_thread;
};

// The aiosmtpd server of Debian's python3-aiosmtpd on a free loopback port, writing every message it
// receives into a folder; with a login it accepts AUTH LOGIN for that name and password only.
class SinkSmtpServer {
public:
    explicit SinkSmtpServer(const QString& login = {}, const QString& password = {});
    ~SinkSmtpServer();
    QString portText() const { return m_port; }
    QString folder() const { return m_dir.path(); }
    // The messages received so far, decoded by Python's email package: for each, a JSON object with
    // "to", "from", "subject", "to_name", "to_addr", "content_type", "charset", "body" (the body's
    // lines, decoded), "body_shown" (the same lines with character references resolved) and
    // "body_strict" (the raw body holds only valid code page 936 bytes). Like a mail reader, it reads
    // the label GB2312 as code page 936 (GBK), in the body and in encoded words.
    QList<QVariantMap> decodedMessages() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_port;
};
