/*
 * Compares the bytes that mail text is turned into with exact expected values, without a database
 * or a server. The tests follow a message from the inside out: body bytes, header words, the whole
 * message, then the block sent after the SMTP DATA command. The last one covers which addresses
 * are accepted.
 */
#include "Fixture.h"
#include "mail/MailError.h"
#include "mail/MimeMessage.h"

#include <QStringDecoder>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The text of encoded words, decoded word by word (each word must stand alone): words labelled GB2312
// are read as code page 936, as mail readers read them.
QString DecodeWords(const QByteArray& header)
{
    QString text;
    // A folded header has one encoded word per line; trimming removes the CR and the blank that
    // marks a continued line.
    for (const QByteArray& line : header.split('\n')) {
        const QByteArray word = line.trimmed();
        EXPECT_LE(word.size(), 75) << "RFC 2047 limits an encoded word to 75 characters";
        // In "=?GB2312?B?..." the marker is at 8, so the data starts at 11 and the label is the 11
        // - 5 = 6 characters from position 2.
        const qsizetype start = word.indexOf("?B?") + 3;
        const QByteArray label = word.mid(2, start - 5);
        EXPECT_TRUE(word.startsWith("=?") && word.endsWith("?=") && (label == "GB2312" || label == "UTF-8"))
            << word.toStdString();
        // A new decoder for each word keeps no state, so a character cut in two between words
        // shows up as an error or as wrong text.
        QStringDecoder decoder(label == "GB2312" ? "GBK" : "UTF-8");
        text += decoder.decode(QByteArray::fromBase64(word.mid(start, word.size() - start - 2)));
        EXPECT_FALSE(decoder.hasError()) << word.toStdString();
    }
    return text;
}

TEST(MailText, BodyIsCodePage936WithReferencesForWhatItCannotHold)
{
    // The encoder leaves & as it is (26 in the first row), because markup is escaped before this
    // step. A character outside the BMP gives one reference, not one for each surrogate.
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("张三 a1&\r\n"), QByteArray::fromHex("d5c5c8fd20613126") + "\r\n"},
        // Code page 936 only: the narrow GB2312 table has none of these.
        {QStringLiteral("王喆"), QByteArray::fromHex("cdf586b4")},
        {QStringLiteral("x·y—z"), QByteArray::fromHex("78a1a479a1aa7a")},
        {QStringLiteral("堃玥镕"), QByteArray::fromHex("88d2ab68e946")},
        {QStringLiteral("￥-30.00"), QByteArray::fromHex("a3a4") + "-30.00"},
        // Outside it: a reference, never "?" or a substitute byte.
        {QStringLiteral("a😀b"), "a&#x1F600;b"},
        {QStringLiteral("¥5"), "&#xA5;5"},
        {QStringLiteral("～〜"), QByteArray::fromHex("a1ab") + "&#x301C;"},
        // Windows gives the euro sign the single byte 0x80, which many readers of GB2312 mail do not know.
        {QStringLiteral("€1"), "&#x20AC;1"},
        {QStringLiteral("x") + QChar(0xD83D) + QStringLiteral("y"), "x&#xFFFD;y"}, // half a surrogate pair
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlBodyBytes(c.text).toHex().toStdString(), c.bytes.toHex().toStdString()) << S(c.text);
}

TEST(MailText, HeadersQuoteAsciiAndEncodeTheRest)
{
    // An ASCII name is quoted, with a backslash before each quote and backslash. In 笑😀 the two
    // characters need different charsets and so two words; readers drop the line break and blank
    // between adjacent words, which leaves the name whole.
    const struct {
        QString name;
        const char* to;
    } cases[] = {
        {QStringLiteral("Zhang San"), "\"Zhang San\" <zs@y.cn>"},
        {QStringLiteral("say \"hi\" \\o/"), "\"say \\\"hi\\\" \\\\o/\" <zs@y.cn>"},
        {QStringLiteral("张三"), "=?GB2312?B?1cXI/Q==?= <zs@y.cn>"},
        {QStringLiteral("王喆"), "=?GB2312?B?zfWGtA==?= <zs@y.cn>"},
        {QStringLiteral("笑😀"), "=?GB2312?B?0KY=?=\r\n =?UTF-8?B?8J+YgA==?= <zs@y.cn>"},
        {QStringLiteral("tab\there"), "=?GB2312?B?dGFiCWhlcmU=?= <zs@y.cn>"}, // not printable ASCII
        {QString(), "<zs@y.cn>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecipientHeader(c.name, QStringLiteral("zs@y.cn")).toStdString(), c.to) << S(c.name);

    EXPECT_EQ(HeaderText(QStringLiteral("[Ann]statement")).toStdString(), "[Ann]statement");
    // The full-width ￥ is in code page 936 and the narrow ¥ is not, so the charset changes several
    // times within this subject.
    const QString subject =
        QStringLiteral("[欧阳某某某某某某某]费用详单(2010-07-01到2010-07-30) with ￥ and ¥, 喆·—😀 and more");
    const QByteArray encoded = HeaderText(subject);
    EXPECT_GT(encoded.count("=?GB2312?B?"), 1) << "a long subject is split into several words";
    EXPECT_TRUE(encoded.contains("?=\r\n =?GB2312?B?")) << "each further word on a folded line";
    EXPECT_EQ(encoded.count("=?UTF-8?B?"), 2) << "only ¥ and the emoji need UTF-8";
    EXPECT_EQ(S(DecodeWords(encoded)), S(subject));
}

TEST(MailText, MessageHasTheHeadersAndABase64Body)
{
    const MailMessage mail{QStringLiteral("<html>\r\n账单 ¥1.00\nline two\r\n</html>\r\n"),
                           QStringLiteral("[张三]欠费通知"), QStringLiteral("zs@y.cn"),
                           QStringLiteral("张三")};
    // A fixed offset of eight hours makes the Date header the same on every machine.
    const QDateTime date(QDate(2026, 12, 16), QTime(14, 5, 9), QTimeZone(8 * 3600));
    const QByteArray text = BuildMessage(QStringLiteral("me@x.cn"), mail, date);
    const qsizetype split = text.indexOf("\r\n\r\n");
    ASSERT_GT(split, 0);
    QList<QByteArray> headers = text.left(split).split('\n');
    for (QByteArray& header : headers)
        header = header.trimmed();
    // The count also proves that the short subject stays on one line, since a folded one would add
    // an entry. It must hold before the entries are read by index.
    ASSERT_EQ(headers.size(), 8);
    EXPECT_EQ(headers[0].toStdString(), "From: me@x.cn");
    EXPECT_EQ(headers[1].toStdString(), "To: =?GB2312?B?1cXI/Q==?= <zs@y.cn>");
    EXPECT_EQ(headers[2].toStdString(), ("Subject: " + HeaderText(mail.subject)).toStdString());
    EXPECT_EQ(headers[3].toStdString(), "Date: Wed, 16 Dec 2026 14:05:09 +0800");
    // The part before the @ is left open; the domain must be the sender's.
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
    // The body was given with one bare line feed, after ¥1.00, which must come out as CR LF.
    EXPECT_EQ(QByteArray::fromBase64(base64),
              HtmlBodyBytes(QStringLiteral("<html>\r\n账单 ¥1.00\r\nline two\r\n</html>\r\n")))
        << "every line ends with CR LF";
}

TEST(MailText, DataBlockDoublesLeadingDotsAndEndsWithADot)
{
    // A line with a single dot ends the data in SMTP, so a dot at the start of a line is doubled
    // and the receiver removes it again. The last row also gains the line end it lacks.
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
    // Two @ signs pass: this check is about characters that would break the command line, not
    // about the full address syntax.
    for (const char* good : {"zs@y.cn", "first@second@x.cn", "a+b@c.d"})
        EXPECT_NO_THROW(CheckMailAddress(QString::fromUtf8(good))) << good;
    for (const char* bad :
         {"", "zs@y.cn\r\nDATA", "zs@y.cn>", "<zs@y.cn", "zs @y.cn", "张@y.cn", "zs@y.cn\n"})
        EXPECT_THROW(CheckMailAddress(QString::fromUtf8(bad)), MailError) << bad;
}

} // namespace
