#include "mail/MailError.h"
#include "mail/MimeMessage.h"

#include <QStringDecoder>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// The GB2312 text of encoded words, decoded word by word (each word must stand alone).
QString DecodeWords(const QByteArray& header)
{
    QString text;
    for (const QByteArray& line : header.split('\n')) {
        const QByteArray word = line.trimmed();
        EXPECT_TRUE(word.startsWith("=?GB2312?B?") && word.endsWith("?=")) << word.toStdString();
        EXPECT_LE(word.size(), 75) << "RFC 2047 limits an encoded word to 75 characters";
        QStringDecoder decoder("GB2312");
        text += decoder.decode(QByteArray::fromBase64(word.mid(11, word.size() - 13)));
        EXPECT_FALSE(decoder.hasError());
    }
    return text;
}

TEST(MailText, Gb2312KeepsEveryCharacterOrFailsNamingIt)
{
    const struct {
        QString text;
        const char* hex;     // the bytes, or
        QString unencodable; // the character the error names
    } cases[] = {
        {QStringLiteral("张三 a1&"), "d5c5c8fd20613126", {}},
        {QStringLiteral("￥-30.00"), "a3a42d33302e3030", {}},
        {QStringLiteral("¥5"), "a3a435", {}}, // the halfwidth yen sign becomes the fullwidth one
        {QStringLiteral("\r\n"), "0d0a", {}},
        {QStringLiteral("王喆"), nullptr, QStringLiteral("喆")}, // GBK only: the encoder would write A1A1
        {QStringLiteral("€1"), nullptr, QStringLiteral("€")},
        {QStringLiteral("a😀"), nullptr, QStringLiteral("😀")},
        {QStringLiteral("x·y"), nullptr, QStringLiteral("·")},
    };
    for (const auto& c : cases) {
        if (c.hex) {
            EXPECT_EQ(Gb2312(c.text).toHex().toStdString(), c.hex) << S(c.text);
            continue;
        }
        try {
            Gb2312(c.text);
            ADD_FAILURE() << S(c.text) << " was encoded";
        } catch (const MailError& e) {
            EXPECT_EQ(
                S(e.message()),
                S(QStringLiteral("The character '%1' cannot be written in GB2312.").arg(c.unencodable)));
        }
    }
}

TEST(MailText, HeadersQuoteAsciiAndEncodeTheRest)
{
    const struct {
        QString name;
        const char* to;
    } cases[] = {
        {QStringLiteral("Zhang San"), "\"Zhang San\" <zs@y.cn>"},
        {QStringLiteral("say \"hi\" \\o/"), "\"say \\\"hi\\\" \\\\o/\" <zs@y.cn>"},
        {QStringLiteral("张三"), "=?GB2312?B?1cXI/Q==?= <zs@y.cn>"},
        {QStringLiteral("tab\there"), "=?GB2312?B?dGFiCWhlcmU=?= <zs@y.cn>"}, // not printable ASCII
        {QString(), "<zs@y.cn>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecipientHeader(c.name, QStringLiteral("zs@y.cn")).toStdString(), c.to) << S(c.name);

    EXPECT_EQ(HeaderText(QStringLiteral("[Ann]statement")).toStdString(), "[Ann]statement");
    const QString subject =
        QStringLiteral("[欧阳某某某某某某某]费用详单(2010-07-01到2010-07-30) with ￥ and ¥");
    const QByteArray encoded = HeaderText(subject);
    EXPECT_GT(encoded.count("=?GB2312?B?"), 1) << "a long subject is split into several words";
    EXPECT_TRUE(encoded.contains("?=\r\n =?GB2312?B?")) << "each further word on a folded line";
    EXPECT_EQ(S(DecodeWords(encoded)), S(QString(subject).replace(u'¥', u'￥')));
}

TEST(MailText, MessageHasTheHeadersAndABase64Gb2312Body)
{
    const MailMessage mail{QStringLiteral("<html>\r\n账单 ¥1.00\nline two\r\n</html>\r\n"),
                           QStringLiteral("[张三]欠费通知"), QStringLiteral("zs@y.cn"),
                           QStringLiteral("张三")};
    const QDateTime date(QDate(2026, 12, 16), QTime(14, 5, 9), QTimeZone(8 * 3600));
    const QByteArray text = BuildMessage(QStringLiteral("me@x.cn"), mail, date);
    const qsizetype split = text.indexOf("\r\n\r\n");
    ASSERT_GT(split, 0);
    QList<QByteArray> headers = text.left(split).split('\n');
    for (QByteArray& header : headers)
        header = header.trimmed();
    ASSERT_EQ(headers.size(), 8);
    EXPECT_EQ(headers[0].toStdString(), "From: me@x.cn");
    EXPECT_EQ(headers[1].toStdString(), "To: =?GB2312?B?1cXI/Q==?= <zs@y.cn>");
    EXPECT_EQ(headers[2].toStdString(), ("Subject: " + HeaderText(mail.subject)).toStdString());
    EXPECT_EQ(headers[3].toStdString(), "Date: Wed, 16 Dec 2026 14:05:09 +0800");
    EXPECT_TRUE(headers[4].startsWith("Message-ID: <") && headers[4].endsWith("@x.cn>"));
    EXPECT_EQ(
        headers.mid(5).join('|'),
        "MIME-Version: 1.0|Content-Type: text/html; charset=\"GB2312\"|Content-Transfer-Encoding: base64");

    const QList<QByteArray> bodyLines = text.mid(split + 4).split('\n');
    QByteArray base64;
    for (const QByteArray& line : bodyLines) {
        EXPECT_LE(line.size(), 77) << "76 characters and the CR";
        base64 += line.trimmed();
    }
    EXPECT_EQ(QByteArray::fromBase64(base64),
              Gb2312(QStringLiteral("<html>\r\n账单 ￥1.00\r\nline two\r\n</html>\r\n")))
        << "every line ends with CR LF";
}

TEST(MailText, DataBlockDoublesLeadingDotsAndEndsWithADot)
{
    const struct {
        const char* message;
        const char* block;
    } cases[] = {
        {"a\r\nb\r\n", "a\r\nb\r\n.\r\n"},
        {".\r\n", "..\r\n.\r\n"},
        {".hidden\r\n..two\r\nmid.dle\r\n", "..hidden\r\n...two\r\nmid.dle\r\n.\r\n"},
        {"bare\nline", "bare\r\nline\r\n.\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmtpDataBlock(c.message).toStdString(), c.block) << c.message;
}

TEST(MailText, AddressesThatCouldWriteCommandsAreRefused)
{
    for (const char* good : {"zs@y.cn", "first@second@x.cn", "a+b@c.d"})
        EXPECT_NO_THROW(CheckMailAddress(QString::fromUtf8(good))) << good;
    for (const char* bad :
         {"", "zs@y.cn\r\nDATA", "zs@y.cn>", "<zs@y.cn", "zs @y.cn", "张@y.cn", "zs@y.cn\n"})
        EXPECT_THROW(CheckMailAddress(QString::fromUtf8(bad)), MailError) << bad;
}

} // namespace
