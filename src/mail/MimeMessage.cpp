#include "MimeMessage.h"

#include "MailError.h"

#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUuid>

namespace {

// RFC 2047 2: an encoded word is at most 75 characters; 36 bytes give 48 Base64 characters, so the word
// with "=?GB2312?B?" (the longer of its two labels) and "?=" and the header name stays within a
// 76-character line.
constexpr qsizetype kEncodedWordBytes = 36;
// RFC 2045 6.8: Base64 lines are at most 76 characters.
constexpr qsizetype kBase64LineLength = 76;
// Mail readers take the label GB2312 for code page 936 (GBK), the set it names in practice; the narrow
// GB2312 table lacks characters of everyday names such as 喆, "·" and "—".
constexpr char kCp936[] = "GBK";
constexpr char kCp936Label[] = "GB2312";

bool IsPrintableAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Calls visit(character, code point) for each character of the text in order, a character being one
// UTF-16 unit or a surrogate pair. A broken pair cannot be written in any character set and is given as
// the replacement character.
template <typename Visit> void ForEachCharacter(QStringView text, Visit visit)
{
    static constexpr QChar kReplacement = QChar::ReplacementCharacter;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            visit(text.mid(i, 2), QChar::surrogateToUcs4(c, text[i + 1]));
            i += 2;
        } else if (c.isSurrogate()) {
            visit(QStringView(&kReplacement, 1), char32_t(kReplacement.unicode()));
            ++i;
        } else {
            visit(text.mid(i, 1), char32_t(c.unicode()));
            ++i;
        }
    }
}

// The code page 936 bytes of one character at a time, each character looked up once.
class Cp936Characters {
public:
    // Appends the character's bytes and returns true, or returns false when code page 936 has no code
    // for it.
    bool append(QStringView character, char32_t code, QByteArray& out)
    {
        if (code < 0x80) {
            out += char(code);
            return true;
        }
        auto known = m_codes.constFind(code);
        if (known == m_codes.cend())
            known = m_codes.insert(code, Lookup(character));
        if (*known == 0)
            return false;
        out += char(*known >> 8);
        out += char(*known & 0xFF);
        return true;
    }

private:
    // The two bytes as one number, 0 for none. Beyond ASCII every character of code page 936 has two
    // bytes but the euro sign, which Windows put at the single byte 0x80 that many readers of GB2312
    // mail do not know. The encoder reports most failures, but for some characters it puts a substitute
    // byte in their place; decoding back and comparing catches every one of them.
    static quint16 Lookup(QStringView character)
    {
        QStringEncoder encoder(kCp936, QStringConverter::Flag::Stateless);
        if (!encoder.isValid())
            throw MailError(QStringLiteral("The code page 936 character set is not available."));
        const QByteArray bytes = encoder.encode(character);
        if (encoder.hasError() || bytes.size() != 2)
            return 0;
        QStringDecoder decoder(kCp936, QStringConverter::Flag::Stateless);
        const QString back = decoder.decode(bytes);
        if (decoder.hasError() || back != character)
            return 0;
        return quint16(quint8(bytes[0]) << 8 | quint8(bytes[1]));
    }

    QHash<char32_t, quint16> m_codes;
};

// Runs of characters that code page 936 holds go into words labelled GB2312, any other character into
// words in UTF-8; a word never splits a character's bytes (RFC 2047 5).
QByteArray EncodedWords(const QString& text)
{
    struct Word {
        bool utf8 = false;
        QByteArray bytes;
    };
    QList<Word> words;
    Cp936Characters cp936;
    ForEachCharacter(text, [&](QStringView character, char32_t code) {
        QByteArray bytes;
        const bool utf8 = !cp936.append(character, code, bytes);
        if (utf8)
            bytes = character.toUtf8();
        if (words.isEmpty() || words.last().utf8 != utf8 ||
            words.last().bytes.size() + bytes.size() > kEncodedWordBytes)
            words.append(Word{utf8, {}});
        words.last().bytes += bytes;
    });
    QList<QByteArray> encoded;
    for (const Word& word : words)
        encoded.append(QByteArray("=?") + (word.utf8 ? "UTF-8" : kCp936Label) + "?B?" +
                       word.bytes.toBase64() + "?=");
    // RFC 2047 2 and RFC 5322 2.2.3: the words go on lines of their own, folded with CR LF and a blank.
    return encoded.join("\r\n ");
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

QByteArray HtmlBodyBytes(const QString& html)
{
    QByteArray bytes;
    bytes.reserve(html.size() * 2);
    Cp936Characters cp936;
    ForEachCharacter(html, [&](QStringView character, char32_t code) {
        if (!cp936.append(character, code, bytes))
            bytes += "&#x" + QByteArray::number(uint(code), 16).toUpper() + ';';
    });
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
    text += QByteArray("Content-Type: text/html; charset=\"") + kCp936Label + "\"\r\n";
    text += "Content-Transfer-Encoding: base64\r\n";
    text += "\r\n";
    QString body = message.body;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    text += Base64Lines(HtmlBodyBytes(body));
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
