#pragma once

#include "MailAccount.h"
#include "MimeMessage.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class QDeadlineTimer;
class QEventLoop;
class QSslSocket;

// Certificate authorities named by the setting "mail/caCertificates" (none when it is not set). Throws
// MailError when the file is set but holds no certificate.
QList<QSslCertificate> ConfiguredCaCertificates();

// A mail whose wait SmtpClient::cancel() or the application quitting ended: the keeper stopped it, so it
// is no failure to report.
class MailCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the mail was cancelled"; }
};

// The SMTP client of the mail runs: one mail at a time, each over a fresh connection. A call returns when
// its mail is done, but every wait (connection, TLS handshake, reply) runs the thread's event loop, so the
// windows keep painting and a Cancel button can end the wait. Every wait is bounded; every failure is a
// MailError carrying the server's reply or the system's text.
class SmtpClient {
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{30000};
    static constexpr std::chrono::milliseconds kReplyTimeout{60000};
    // RFC 5321 4.5.3.1.5 allows reply lines of 512 octets; extensions (long EHLO keywords, error texts)
    // may go past that, so a line may be longer, but a reply stays within a hundred lines of 512 octets
    // and a broken or hostile server cannot make us hold more.
    static constexpr qsizetype kMaxReplyLine = 4096;
    static constexpr qsizetype kMaxReplyLines = 100;
    static constexpr qsizetype kMaxReplyBytes = 65536;

    SmtpClient();
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds reply);

    // Closes any open connection, connects to the account's server and sends the message from the
    // account's mailbox. The connection stays open afterwards. The password goes only over an encrypted
    // link, to a server on this machine, or where the setting "mail/allowPlainLogin" says so.
    void sendMail(const MailAccount& account, const MailMessage& message);
    // Sends QUIT when connected, then closes the connection without waiting for the server.
    void disconnect();
    bool isConnected() const;
    // Ends the wait under way, from the event loop that wait runs (a Cancel button): the connection is
    // dropped and the call that waited throws MailCancelled. Without a wait it does nothing.
    void cancel();

private:
    struct Reply {
        int code = 0;
        QStringList lines;
        QString text() const { return lines.join(u'\n'); }
    };

    void connectTo(const QString& host, quint16 port);
    void hello();
    void startTls();
    void waitForEncrypted(const QDeadlineTimer& deadline);
    bool mayLogInHere() const;
    void authenticate(const QString& login, const QString& password);
    Reply command(const QByteArray& line, std::initializer_list<int> expected);
    Reply expect(std::initializer_list<int> expected);
    Reply readReply();
    QByteArray readLine(const QDeadlineTimer& deadline);
    // Runs the event loop until ready() holds. A cancel, the application quitting, a socket failure or the
    // deadline drops the connection and throws; timedOut is the text of the last.
    void waitUntil(const std::function<bool()>& ready, const QDeadlineTimer& deadline,
                   const QString& timedOut);
    // Drops the connection and throws a MailError with the text.
    [[noreturn]] void fail(const QString& text);
    void abort();

    std::unique_ptr<QSslSocket> m_socket;
    // The loop of the wait under way, which cancel() ends.
    QEventLoop* m_wait = nullptr;
    bool m_cancelled = false;
    bool m_socketFailed = false;
    std::chrono::milliseconds m_connectTimeout = kConnectTimeout;
    std::chrono::milliseconds m_replyTimeout = kReplyTimeout;
    QString m_host;
    QStringList m_authMechanisms;
    bool m_offersStartTls = false;
    bool m_authenticated = false;
};
