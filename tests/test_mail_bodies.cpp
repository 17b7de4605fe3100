/*
 * Sends statement and arrears mails over SMTP to a server on this machine and compares the HTML it
 * received, line by line, with text written out here. Each test fills the database, reads a
 * MemberLedger for a range of days, lets StatementMail or ArrearsMail turn it into subject and
 * body, and gets the decoded mail back from delivered(). StatementLines and ArrearsLines rebuild
 * the whole expected page around the rows and balance they are given. The comparison is exact, so
 * a changed colour, width or blank in the mail's markup has to be changed here too.
 */
#include "Fixture.h"
#include "MailServers.h"

#include "common/Text.h"
#include "mail/MailBodies.h"
#include "mail/SmtpClient.h"
#include "members/Members.h"

namespace {

// The statement's data cells, in the order of the line: date, amount, balance after, then the rest.
QString StatementRow(const QStringList& cells, bool deposit)
{
    // As the separator of join() this stands only between cells, so the first opening tag and the
    // last closing tag are added separately.
    const QString next = QStringLiteral("</td><td style=\"border-bottom:solid 1px #CCCCCC;\">");
    QString line =
        QStringLiteral("<td style=\"border-bottom:solid 1px #CCCCCC;\">") + cells.mid(0, 3).join(next);
    // The table has six columns. A deposit has four cells, the last one spanning three (3 + 3 =
    // 6), while a share fills all six with cells of its own.
    if (deposit)
        line +=
            QStringLiteral("</td><td colspan=\"3\" style=\"border-bottom:solid 1px #CCCCCC;\">") + cells[3];
    else
        line += next + cells.mid(3).join(next);
    return line + QStringLiteral("</td>");
}

// Gives the expected statement page, one entry per line of the decoded body. Each row takes three
// entries (opening tag, cells, closing tag), so a page has 14 lines plus three per row: 32 for
// three deposits and three shares.
QStringList StatementLines(const QString& title, const QStringList& deposits, const QStringList& shares,
                           const QString& balanceLine)
{
    QStringList lines = {
        QStringLiteral("<html><head><title></title><style>TD{font-size:13px;}</style></head><body>"),
        QStringLiteral(
            "<table width=\"800px\"  cellspacing=1 cellpadding=0 style=\"border:solid 1px #CCCCCC;\">"),
        QStringLiteral("<tr><td colspan=\"6\" align=\"center\" style=\"border:0px;font-weight:bold;\">") +
            title + QStringLiteral("</td></tr>"),
        QStringLiteral("<tr style=\"height:22px;font-weight:bold;\"><td colspan=\"6\" "
                       "bgcolor=\"#d9e7f8\">缴费详单</td></tr>"),
        QStringLiteral("<tr bgcolor=\"#f1f8fc\" style=\"height:22px;font-weight:bold;\">"),
        QStringLiteral(
            "<td>缴费日期</td><td>缴费金额</td><td>缴后余额</td><td colspan=\"3\">备注</td></tr>")};
    for (const QString& row : deposits)
        lines << QStringLiteral("<tr>") << row << QStringLiteral("</tr>");
    lines << QStringLiteral("<tr><td colspan=\"6\">&nbsp;</td></tr> ")
          << QStringLiteral("<tr><td colspan=\"6\" bgcolor=\"#d9e7f8\" "
                            "style=\"height:22px;font-weight:bold;\">消费详单</td></tr>")
          << QStringLiteral("<tr bgcolor=\"#f1f8fc\" style=\"height:22px;font-weight:bold;\">")
          << QStringLiteral("<td width=\"12%\">消费日期</td><td width=\"12%\">消费金额</td><td "
                            "width=\"12%\">消费后余额</td><td "
                            "width=\"16%\">消费事由</td><td width=\"22%\">参与人</td><td>备注</td></tr>");
    for (const QString& row : shares)
        lines << QStringLiteral("<tr>") << row << QStringLiteral("</tr>");
    // The caller passes the whole balance line because its form depends on the amount: plain above
    // zero, red at zero or below. The empty last entry stands for the text after the final line
    // break.
    return lines << balanceLine << QStringLiteral("</table>") << QStringLiteral("</body></html>")
                 << QString();
}

// The arrears page has five columns, and its rows arrive as finished cells without going through
// StatementRow. It has 15 lines plus three per row.
QStringList ArrearsLines(const QString& heading, const QStringList& deposits, const QStringList& shares,
                         const QString& balance)
{
    QStringList lines = {
        QStringLiteral("<html><head><title></title><style>TD{font-size:13px;}</style></head><body>"),
        QStringLiteral("<table width=\"700px\"  cellspacing=0 style=\"border:solid 1px;\">"),
        QStringLiteral("<tr><td colspan=\"5\" align=\"center\" style=\"border:0px;\">") + heading +
            QStringLiteral("</td></tr>"),
        QStringLiteral("<tr><td colspan=\"5\" bgcolor=\"#BBB576\">缴费详单</td></tr>"),
        QStringLiteral("<tr bgcolor=\"#A3C536\">"),
        QStringLiteral(
            "<td>缴费日期</td><td>缴费金额</td><td>缴后余额</td><td colspan=\"2\">备注</td></tr>")};
    for (const QString& row : deposits)
        lines << QStringLiteral("<tr>") << row << QStringLiteral("</tr>");
    // This heading's colour, #B3B576, differs by one digit from the #BBB576 of the deposits'
    // heading. Both are compared exactly, so keep them apart.
    lines << QStringLiteral("<tr><td colspan=\"5\">&nbsp;</td></tr> ")
          << QStringLiteral("<tr><td colspan=\"5\" bgcolor=\"#B3B576\">消费详单</td></tr>")
          << QStringLiteral("<tr bgcolor=\"#A3C536\">")
          << QStringLiteral("<td width=\"15%\">消费日期</td><td width=\"20%\">消费金额</td><td "
                            "width=\"20%\">消费后余额</td><td "
                            "width=\"20%\">消费事由</td><td>备注</td></tr>");
    for (const QString& row : shares)
        lines << QStringLiteral("<tr>") << row << QStringLiteral("</tr>");
    return lines << QStringLiteral("<tr><td colspan=\"5\"><hr></td></tr>")
                 << QStringLiteral("<tr><td colspan=\"5\">当前余额:<font color=\"red\">") + balance +
                        QStringLiteral("</font></td></tr>")
                 << QStringLiteral("</table>") << QStringLiteral("</body></html>") << QString();
}

class MailBodiesTest : public DbTest {
protected:
    // Sends the mail to the loopback aiosmtpd server and returns it as Python's email package read it.
    QVariantMap delivered(const MemberLedger& ledger, const MailContent& content)
    {
        // The account has an empty password. The message takes body, subject, address and name in
        // this order.
        m_client.sendMail({QStringLiteral("127.0.0.1"), m_sink.portText(), QStringLiteral("me@x.cn"), {}},
                          {content.body, content.subject, ledger.mail, ledger.name});
        // A test may send several mails to one server, so the last in the list is the one just
        // sent. With an empty list, value(-1) gives an empty map, and the checks below fail
        // without a crash.
        const QList<QVariantMap> messages = m_sink.decodedMessages();
        EXPECT_FALSE(messages.isEmpty());
        const QVariantMap mail = messages.value(messages.size() - 1);
        EXPECT_EQ(S(mail[QStringLiteral("content_type")].toString()), "text/html");
        EXPECT_EQ(S(mail[QStringLiteral("charset")].toString()), "gb2312");
        EXPECT_TRUE(mail[QStringLiteral("body_strict")].toBool());
        EXPECT_TRUE(mail[QStringLiteral("body_crlf_only")].toBool());
        EXPECT_EQ(S(mail[QStringLiteral("to_addr")].toString()), S(ledger.mail));
        EXPECT_EQ(S(mail[QStringLiteral("to_name")].toString()), S(ledger.name));
        return mail;
    }
    // Runs to the end of the longer list: a line that just one side has is compared with
    // "<missing>", so both surplus and lacking lines fail. Line numbers in the message count from
    // 1.
    static void expectBody(const QVariantMap& mail, const QStringList& expected)
    {
        const QStringList body = mail[QStringLiteral("body")].toStringList();
        for (qsizetype i = 0; i < std::max(body.size(), expected.size()); ++i)
            EXPECT_EQ(S(body.value(i, QStringLiteral("<missing>"))),
                      S(expected.value(i, QStringLiteral("<missing>"))))
                << "line " << i + 1;
    }

    ScopedSettingsFolder m_settings;
    SinkSmtpServer m_sink;
    SmtpClient m_client;
};

// The range is 1 to 10 December, both days counted in full. The member's five deposits and four
// expenses are entered out of order; three of each fall in the range and must be listed by date.
TEST_F(MailBodiesTest, StatementListsTheDaysRowsEscapedWithThePlainBalance)
{
    // The current balance, 120.5, equals none of the balances stored with the rows, so the page's
    // last line shows which one was used.
    const qint64 zs = addMember(QStringLiteral("张三"), Yuan("120.5"), QStringLiteral("zs@y.cn"));
    const qint64 ls = addMember(QStringLiteral("李四"), Yuan("0"), QStringLiteral("ls@y.cn"));
    addDeposit(zs, QStringLiteral("张三"), Yuan("9"), QStringLiteral("2026-11-30 23:59:59"));
    addDeposit(zs, QStringLiteral("张三"), Yuan("50.5"), QStringLiteral("2026-12-05 10:00:00"),
               QStringLiteral("a<b & c>"), Yuan("150.5"));
    // First moment of the range. Without a remark the cell must hold a non-breaking space.
    addDeposit(zs, QStringLiteral("张三"), Yuan("100"), QStringLiteral("2026-12-01 00:00:00"), {},
               Yuan("100"));
    // Last second of the last day, still listed; the next deposit, one second later, is not. The
    // balance shows the thousands separator: ￥1,234.50.
    addDeposit(zs, QStringLiteral("张三"), Yuan("1"), QStringLiteral("2026-12-10 23:59:59"),
               QStringLiteral("末"), Yuan("1234.5"));
    addDeposit(zs, QStringLiteral("张三"), Yuan("7"), QStringLiteral("2026-12-11 00:00:00"));
    // Inside the range but another member's, so it must not be listed.
    addDeposit(ls, QStringLiteral("李四"), Yuan("8"), QStringLiteral("2026-12-05 00:00:00"));
    // The reversal ("1") was entered first, yet the reversed share ("2") of the same time comes first.
    addExpense(2, {zs}, QString(), Yuan("-10"), QStringLiteral("2026-12-03 12:00:00"), QStringLiteral("1"));
    addExpense(1, {zs, ls}, QStringLiteral("张三,李四|<王五>"), Yuan("10"),
               QStringLiteral("2026-12-03 12:00:00"), QStringLiteral("2"), QStringLiteral("memo & more"));
    addExpense(3, {zs}, QStringLiteral("张三"), Yuan("30"), QStringLiteral("2026-12-02 08:00:00"));
    // Clears the reason addExpense fills in and sets the balance. The row must then show a
    // non-breaking space and ￥70.00, where the other rows show "reason" and ￥0.00.
    exec(QStringLiteral("update t_consume set con_reason='', con_balance=? where consume_id=3"),
         {MoneyParam(Yuan("70"))});
    addExpense(4, {zs}, QStringLiteral("张三"), Yuan("5"), QStringLiteral("2026-12-11 00:00:00"));

    const MemberLedger ledger = ReadStatementLedger(db(), zs, QDate(2026, 12, 1), QDate(2026, 12, 10));
    const MailContent content =
        StatementMail(QStringLiteral("张三"), QDate(2026, 12, 1), QDate(2026, 12, 10), ledger);
    const QVariantMap mail = delivered(ledger, content);
    const QString title = QStringLiteral("[张三]费用详单(2026-12-01到2026-12-10)");
    EXPECT_EQ(S(mail[QStringLiteral("subject")].toString()), S(title));
    // Empty reasons and remarks become a non-breaking space, but the reversal's empty list of
    // participants leaves its cell empty. A negative amount has the minus after the currency sign:
    // ￥-10.00.
    expectBody(
        mail,
        StatementLines(
            title,
            {StatementRow({QStringLiteral("2026-12-01"), QStringLiteral("￥100.00"),
                           QStringLiteral("￥100.00"), QStringLiteral("&nbsp;")},
                          true),
             StatementRow({QStringLiteral("2026-12-05"), QStringLiteral("￥50.50"),
                           QStringLiteral("￥150.50"), QStringLiteral("a&lt;b &amp; c&gt;")},
                          true),
             StatementRow({QStringLiteral("2026-12-10"), QStringLiteral("￥1.00"),
                           QStringLiteral("￥1,234.50"), QStringLiteral("末")},
                          true)},
            {StatementRow({QStringLiteral("2026-12-02"), QStringLiteral("￥30.00"), QStringLiteral("￥70.00"),
                           QStringLiteral("&nbsp;"), QStringLiteral("张三"), QStringLiteral("&nbsp;")},
                          false),
             StatementRow({QStringLiteral("2026-12-03"), QStringLiteral("￥10.00"), QStringLiteral("￥0.00"),
                           QStringLiteral("reason"), QStringLiteral("张三,李四|&lt;王五&gt;"),
                           QStringLiteral("memo &amp; more")},
                          false),
             StatementRow({QStringLiteral("2026-12-03"), QStringLiteral("￥-10.00"), QStringLiteral("￥0.00"),
                           QStringLiteral("reason"), QString(), QStringLiteral("&nbsp;")},
                          false)},
            QStringLiteral("<tr><td colspan=\"6\"><br>当前余额:￥120.50<br>&nbsp;</td></tr>")));
}

// Both section headings stay when a list is empty. The first case has one deposit and no shares.
// In the second the range runs backwards, which gives no rows and no error, and the title repeats
// the dates as passed.
TEST_F(MailBodiesTest, StatementWithoutRowsKeepsBothSectionsAndShowsZeroOrLessInRed)
{
    // Zero is the edge: ￥0.00 is already red, while the test above expects ￥120.50 without a font
    // tag.
    const struct {
        const char* balance;
        const char* balanceText;
        QDate from;
        QDate to;
        const char* title;
    } cases[] = {
        {"0", "￥0.00", QDate(2026, 12, 1), QDate(2026, 12, 10), "[Ann|B]费用详单(2026-12-01到2026-12-10)"},
        {"-30", "￥-30.00", QDate(2026, 12, 10), QDate(2026, 12, 1),
         "[Ann|B]费用详单(2026-12-10到2026-12-01)"}, // from after to
    };
    for (const auto& c : cases) {
        exec(QStringLiteral("delete from t_person"));
        const qint64 id = addMember(QStringLiteral("Ann|B"), Yuan(c.balance), QStringLiteral("ann@y.cn"));
        addDeposit(id, QStringLiteral("Ann|B"), Yuan("5"), QStringLiteral("2026-12-05 10:00:00"));
        const MemberLedger ledger = ReadStatementLedger(db(), id, c.from, c.to);
        const QVariantMap mail = delivered(ledger, StatementMail(ledger.name, c.from, c.to, ledger));
        EXPECT_EQ(S(mail[QStringLiteral("to_raw")].toString()), "\"Ann|B\" <ann@y.cn>");
        EXPECT_EQ(S(mail[QStringLiteral("subject")].toString()), c.title);
        const QStringList deposits =
            c.from <= c.to ? QStringList{StatementRow({QStringLiteral("2026-12-05"), QStringLiteral("￥5.00"),
                                                       QStringLiteral("￥0.00"), QStringLiteral("&nbsp;")},
                                                      true)}
                           : QStringList();
        expectBody(mail,
                   StatementLines(QString::fromUtf8(c.title), deposits, {},
                                  QStringLiteral("<tr><td colspan=\"6\"><br>当前余额:<font color=\"red\">") +
                                      QString::fromUtf8(c.balanceText) +
                                      QStringLiteral("</font><br>&nbsp;</td></tr>")));
    }
}

// The range ends on the day passed in and starts 30 days earlier: 16 December minus 30 days is 16
// November. Both end days count in full.
TEST_F(MailBodiesTest, ArrearsNoticeCoversTheLastThirtyDaysInTheShortDateForm)
{
    const qint64 id = addMember(QStringLiteral("李|四"), Yuan("-30"), QStringLiteral("ls@y.cn"));
    // One second before the range begins; the next deposit is at its first moment.
    addDeposit(id, QStringLiteral("李|四"), Yuan("9"), QStringLiteral("2026-11-15 23:59:59"));
    addDeposit(id, QStringLiteral("李|四"), Yuan("20"), QStringLiteral("2026-11-16 00:00:00"), {},
               Yuan("20"));
    addDeposit(id, QStringLiteral("李|四"), Yuan("1.5"), QStringLiteral("2026-12-16 23:59:59"),
               QStringLiteral("<i>"), Yuan("-28.5"));
    addExpense(1, {id}, QStringLiteral("李|四"), Yuan("50"), QStringLiteral("2026-12-01 09:00:00"), {},
               QStringLiteral("a&b"));
    // An empty reason leaves the cell empty here, unlike in the statement.
    exec(QStringLiteral("update t_consume set con_reason='', con_balance=? where consume_id=1"),
         {MoneyParam(Yuan("-30"))});
    addExpense(2, {id}, QStringLiteral("李|四"), Yuan("3"), QStringLiteral("2026-12-17 00:00:00"));

    // The balance of -30 puts the member in arrears. Stopping on a wrong count protects members[0]
    // below.
    const QVector<ArrearsMember> members = ArrearsMembers(db());
    ASSERT_EQ(members.size(), 1);
    const MemberLedger ledger = ReadArrearsLedger(db(), id, QDate(2026, 12, 16));
    // The subject has the full name, but the page's heading shows just 李, the part before the bar.
    const QVariantMap mail = delivered(ledger, ArrearsMail(members[0].itemText, QDate(2026, 12, 16), ledger));
    EXPECT_EQ(S(mail[QStringLiteral("subject")].toString()), "[李|四]欠费通知");
    // Dates use slashes and no leading zeros: 2026/12/1, where the statement writes 2026-12-01.
    expectBody(
        mail,
        ArrearsLines(
            QStringLiteral("[李]费用详单(2026/11/16到2026/12/16)"),
            {QStringLiteral("<td>2026/11/16</td><td>￥20.00</td><td>￥20.00</td><td colspan=\"2\"></td>"),
             QStringLiteral(
                 "<td>2026/12/16</td><td>￥1.50</td><td>￥-28.50</td><td colspan=\"2\">&lt;i&gt;</td>")},
            {QStringLiteral("<td>2026/12/1</td><td>￥50.00</td><td>￥-30.00</td><td></td><td>a&amp;b</td>")},
            QStringLiteral("￥-30.00")));
}

} // namespace
