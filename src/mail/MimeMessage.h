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

// The bytes of an HTML body in code page 936 (GBK), the set that the label GB2312 names in practice.
// A character outside it is written as a numeric character reference ("&#x1F600;"), so the mail still
// goes out and shows it.
QByteArray HtmlBodyBytes(const QString& html);

// A header value: printable ASCII as it is, anything else as RFC 2047 "B" encoded words, labelled GB2312
// and in code page 936 where it holds the characters, in UTF-8 where it does not; folded onto further
// lines.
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
