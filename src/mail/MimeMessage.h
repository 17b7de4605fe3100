#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One HTML mail to one recipient, as the mail runs fill it.
struct MailMessage {
    QString body;
    QString subject;
    QString recipientAddress;
    QString recipientName;
};

// The GB2312 bytes of a text. The halfwidth yen sign (U+00A5) has no GB2312 code and is written as the
// fullwidth one (U+FFE5). Throws MailError naming the first character that GB2312 cannot hold, rather
// than letting the encoder put a substitute byte in its place.
QByteArray Gb2312(const QString& text);

// A header value: printable ASCII as it is, anything else as RFC 2047 "B" encoded words in GB2312,
// folded onto further lines.
QByteArray HeaderText(const QString& text);
// The "To" value: an ASCII display name in double quotes, any other as encoded words, then the address
// in angle brackets.
QByteArray RecipientHeader(const QString& name, const QString& address);
// Throws MailError unless the address can go into a header and an SMTP command as it is.
void CheckMailAddress(const QString& address);

// The whole message (headers and Base64 body, lines ended by CR LF) from the sender address alone.
QByteArray BuildMessage(const QString& sender, const MailMessage& message, const QDateTime& date);

// The DATA block of a message (RFC 5321 4.5.2): every line ended by CR LF, a line beginning with "."
// gets a second one, and the closing line "." follows.
QByteArray SmtpDataBlock(const QByteArray& message);
