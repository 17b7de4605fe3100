#include "MimeMessage.h"

#include "MailError.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUuid>

namespace {

constexpr char16_t kHalfwidthYen = u'\u00A5';
constexpr char16_t kFullwidthYen = u'\uFFE5';
// RFC 2047 2: an encoded word is at most 75 characters; 36 bytes give 48 Base64 characters, so the word
// with "=?GB2312?B?" and "?=" and the header name stays within a 76-character line.
constexpr qsizetype kEncodedWordBytes = 36;
// RFC 2045 6.8: Base64 lines are at most 76 characters.
constexpr qsizetype kBase64LineLength = 76;

bool IsPrintableAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// The encoder reports most failures, but for some characters it puts a substitute byte (even the control
// byte 0x1A) in their place; decoding back and comparing catches every one of them.
bool EncodesExactly(const QString& text, const QByteArray& bytes, bool encoderError)
{
    if (encoderError)
        return false;
    QStringDecoder decoder("GB2312", QStringConverter::Flag::Stateless);
    const QString back = decoder.decode(bytes);
    return !decoder.hasError() && back == text;
}

QByteArray EncodeMapped(const QString& mapped, bool* ok)
{
    QStringEncoder encoder("GB2312", QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        throw MailError(QStringLiteral("The GB2312 character set is not available."));
    QByteArray bytes = encoder.encode(mapped);
    *ok = EncodesExactly(mapped, bytes, encoder.hasError());
    return bytes;
}

QString FirstUnencodable(const QString& mapped)
{
    for (qsizetype i = 0; i < mapped.size();) {
        const qsizetype length = mapped[i].isHighSurrogate() && i + 1 < mapped.size() ? 2 : 1;
        const QString one = mapped.mid(i, length);
        bool ok = false;
        EncodeMapped(one, &ok);
        if (!ok)
            return one;
        i += length;
    }
    return {};
}

// Characters cut into encoded words whole: a word never splits a character's bytes (RFC 2047 5).
QByteArray EncodedWords(const QString& text)
{
    QList<QByteArray> chunks{QByteArray()};
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = Gb2312(text.mid(i, length));
        if (!chunks.last().isEmpty() && chunks.last().size() + bytes.size() > kEncodedWordBytes)
            chunks.append(QByteArray());
        chunks.last() += bytes;
        i += length;
    }
    QList<QByteArray> words;
    for (const QByteArray& chunk : chunks)
        words.append("=?GB2312?B?" + chunk.toBase64() + "?=");
    // RFC 2047 2 and RFC 5322 2.2.3: the words go on lines of their own, folded with CR LF and a blank.
    return words.join("\r\n ");
}

QByteArray QuotedString(const QString& text)
{
    // RFC 5322 3.2.4: inside a quoted string, a double quote and a backslash are escaped.
    QByteArray quoted = text.toLatin1();
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

// RFC 5322 3.3: "Wed, 16 Dec 2026 14:05:09 +0800".
QByteArray DateHeader(const QDateTime& date)
{
    const int offset = date.offsetFromUtc() / 60;
    const int magnitude = offset < 0 ? -offset : offset;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(QChar(offset < 0 ? u'-' : u'+'))
                             .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
                             .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    return QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
           zone.toLatin1();
}

QByteArray Base64Lines(const QByteArray& bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray lines;
    for (qsizetype pos = 0; pos < encoded.size(); pos += kBase64LineLength)
        lines += encoded.mid(pos, kBase64LineLength) + "\r\n";
    return lines;
}

} // namespace

QByteArray Gb2312(const QString& text)
{
    QString mapped = text;
    mapped.replace(QChar(kHalfwidthYen), QChar(kFullwidthYen));
    bool ok = false;
    QByteArray bytes = EncodeMapped(mapped, &ok);
    if (!ok)
        throw MailError(
            QStringLiteral("The character '%1' cannot be written in GB2312.").arg(FirstUnencodable(mapped)));
    return bytes;
}

QByteArray HeaderText(const QString& text)
{
    return IsPrintableAscii(text) ? text.toLatin1() : EncodedWords(text);
}

QByteArray RecipientHeader(const QString& name, const QString& address)
{
    const QByteArray angle = '<' + address.toLatin1() + '>';
    if (name.isEmpty())
        return angle;
    return (IsPrintableAscii(name) ? QuotedString(name) : EncodedWords(name)) + ' ' + angle;
}

void CheckMailAddress(const QString& address)
{
    // The address goes into "MAIL FROM:<...>", "RCPT TO:<...>" and a header as it is: a line break or an
    // angle bracket there would let it write commands or headers of its own.
    bool usable = !address.isEmpty() && IsPrintableAscii(address);
    for (QChar c : address)
        usable = usable && c != u'<' && c != u'>' && c != u' ';
    if (!usable)
        throw MailError(QStringLiteral("'%1' is not a mail address that can be sent to.").arg(address));
}

QByteArray BuildMessage(const QString& sender, const MailMessage& message, const QDateTime& date)
{
    CheckMailAddress(sender);
    CheckMailAddress(message.recipientAddress);
    const QString domain = sender.mid(sender.lastIndexOf(u'@') + 1);
    QByteArray text;
    text += "From: " + sender.toLatin1() + "\r\n";
    text += "To: " + RecipientHeader(message.recipientName, message.recipientAddress) + "\r\n";
    text += "Subject: " + HeaderText(message.subject) + "\r\n";
    text += "Date: " + DateHeader(date) + "\r\n";
    text += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' +
            domain.toLatin1() + ">\r\n";
    // RFC 2045 4, 5 and 6: a MIME message whose HTML body travels as Base64, so that no line of it exceeds
    // the SMTP line limit and none begins with ".".
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/html; charset=\"GB2312\"\r\n";
    text += "Content-Transfer-Encoding: base64\r\n";
    text += "\r\n";
    QString body = message.body;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    text += Base64Lines(Gb2312(body));
    return text;
}

QByteArray SmtpDataBlock(const QByteArray& message)
{
    QByteArray lines = message;
    lines.replace("\r\n", "\n");
    if (lines.endsWith('\n'))
        lines.chop(1);
    QByteArray block;
    for (const QByteArray& line : lines.split('\n')) {
        if (line.startsWith('.'))
            block += '.';
        block += line + "\r\n";
    }
    return block + ".\r\n";
}
