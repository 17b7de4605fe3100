/*
 * Turns a member's ledger into the subject and HTML body of a mail, one function for the statement
 * and one for the arrears notice. Each function collects the HTML as a list of lines, going from
 * the head through a deposits section and a shares section to a balance row, and joins the list at
 * the end. Nothing is read from the database here: the ledger must already hold the rows of the
 * same period that the heading names. Names, reasons, memos and participants are escaped on their
 * way into the body, while the subject keeps the raw text.
 */
#include "MailBodies.h"

#include "common/Text.h"

namespace {

// Texts from the database go into the HTML as text, never as markup.
QString Html(const QString& text)
{
    // The ampersand has to go first. The other two replacements insert ampersands of their own,
    // and a later pass over those would escape them a second time, so the reader would see the
    // entity's letters instead of the sign.
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    return escaped;
}

// Only a text of length zero gets the non-breaking space, so that its bordered cell still has
// content; a text of blanks goes through the escaping unchanged.
QString HtmlOrSpace(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("&nbsp;") : Html(text);
}

const QString kHead =
    QStringLiteral("<html><head><title></title><style>TD{font-size:13px;}</style></head><body>");
const QString kFoot = QStringLiteral("</body></html>");

// The join puts a line end between entries only, so one more is added to end the last line too.
QString Lines(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

MailContent StatementMail(const QString& name, const QDate& from, const QDate& to, const MemberLedger& ledger)
{
    // Kept unescaped because it is also returned as the subject, which is not HTML; the heading
    // row escapes its own copy.
    const QString title =
        u'[' + name + QStringLiteral("]费用详单(") + ReportDateText(from) + u'到' + ReportDateText(to) + u')';
    // The cell pieces chain: each middle piece closes the cell before it and opens the next, so a
    // row must start with the first piece and finish with the end piece. The memo piece spans
    // three columns, which brings a deposit row of three single cells to the table's six.
    const QString first = QStringLiteral("<td style=\"border-bottom:solid 1px #CCCCCC;\">");
    const QString next = QStringLiteral("</td><td style=\"border-bottom:solid 1px #CCCCCC;\">");
    const QString memoCell =
        QStringLiteral("</td><td colspan=\"3\" style=\"border-bottom:solid 1px #CCCCCC;\">");
    const QString end = QStringLiteral("</td>");

    QStringList lines = {
        kHead,
        QStringLiteral(
            "<table width=\"800px\"  cellspacing=1 cellpadding=0 style=\"border:solid 1px #CCCCCC;\">"),
        QStringLiteral("<tr><td colspan=\"6\" align=\"center\" style=\"border:0px;font-weight:bold;\">") +
            Html(title) + QStringLiteral("</td></tr>"),
        QStringLiteral("<tr style=\"height:22px;font-weight:bold;\"><td colspan=\"6\" "
                       "bgcolor=\"#d9e7f8\">缴费详单</td></tr>"),
        QStringLiteral("<tr bgcolor=\"#f1f8fc\" style=\"height:22px;font-weight:bold;\">"),
        QStringLiteral("<td>缴费日期</td><td>缴费金额</td><td>缴后余额</td><td colspan=\"3\">备注</td></tr>"),
    };
    // The + operator binds tighter than <<, so all the cells of a row form one list entry and thus
    // one line of the body. The time of day is dropped from the date shown.
    for (const LedgerDeposit& d : ledger.deposits)
        lines << QStringLiteral("<tr>")
              << first + ReportDateText(d.date.date()) + next + FormatMoney(d.amount) + next +
                     FormatMoney(d.balance) + memoCell + HtmlOrSpace(d.memo) + end
              << QStringLiteral("</tr>");
    lines << QStringLiteral("<tr><td colspan=\"6\">&nbsp;</td></tr> ")
          << QStringLiteral("<tr><td colspan=\"6\" bgcolor=\"#d9e7f8\" "
                            "style=\"height:22px;font-weight:bold;\">消费详单</td></tr>")
          << QStringLiteral("<tr bgcolor=\"#f1f8fc\" style=\"height:22px;font-weight:bold;\">")
          << QStringLiteral("<td width=\"12%\">消费日期</td><td width=\"12%\">消费金额</td><td "
                            "width=\"12%\">消费后余额</td>"
                            "<td width=\"16%\">消费事由</td><td width=\"22%\">参与人</td><td>备注</td></tr>");
    // A share fills all six columns with single cells: date, amount, balance, reason, participants
    // and memo.
    for (const LedgerShare& s : ledger.shares)
        lines << QStringLiteral("<tr>")
              << first + ReportDateText(s.date.date()) + next + FormatMoney(s.amount) + next +
                     FormatMoney(s.balance) + next + HtmlOrSpace(s.reason) + next + Html(s.participants) +
                     next + HtmlOrSpace(s.memo) + end
              << QStringLiteral("</tr>");
    // A balance of zero is drawn in red as well: only money in hand is shown plain.
    if (ledger.balance > Money())
        lines << QStringLiteral("<tr><td colspan=\"6\"><br>当前余额:") + FormatMoney(ledger.balance) +
                     QStringLiteral("<br>&nbsp;</td></tr>");
    else
        lines << QStringLiteral("<tr><td colspan=\"6\"><br>当前余额:<font color=\"red\">") +
                     FormatMoney(ledger.balance) + QStringLiteral("</font><br>&nbsp;</td></tr>");
    // The table opened in the first entries is closed here, after the balance row, so that row
    // must be added before this point.
    lines << QStringLiteral("</table>") << kFoot;
    return {title, Lines(lines)};
}

MailContent ArrearsMail(const QString& itemText, const QDate& today, const MemberLedger& ledger)
{
    // Everything before the first bar: "Li|-20" gives "Li", and a text without a bar is taken
    // whole.
    const QString name = itemText.section(u'|', 0, 0);
    // The start date in the heading uses the same constant as ReadArrearsLedger, so heading and
    // rows agree as long as both are given the same day as today.
    QStringList lines = {
        kHead,
        QStringLiteral("<table width=\"700px\"  cellspacing=0 style=\"border:solid 1px;\">"),
        QStringLiteral("<tr><td colspan=\"5\" align=\"center\" style=\"border:0px;\">[") + Html(name) +
            QStringLiteral("]费用详单(") + ShortDateText(today.addDays(-kArrearsDays)) + u'到' +
            ShortDateText(today) + QStringLiteral(")</td></tr>"),
        QStringLiteral("<tr><td colspan=\"5\" bgcolor=\"#BBB576\">缴费详单</td></tr>"),
        QStringLiteral("<tr bgcolor=\"#A3C536\">"),
        QStringLiteral("<td>缴费日期</td><td>缴费金额</td><td>缴后余额</td><td colspan=\"2\">备注</td></tr>"),
    };
    // This table has five columns, so the memo spans two after the three single cells.
    for (const LedgerDeposit& d : ledger.deposits)
        lines << QStringLiteral("<tr>")
              << QStringLiteral("<td>") + ShortDateText(d.date.date()) + QStringLiteral("</td><td>") +
                     FormatMoney(d.amount) + QStringLiteral("</td><td>") + FormatMoney(d.balance) +
                     QStringLiteral("</td><td colspan=\"2\">") + Html(d.memo) + QStringLiteral("</td>")
              << QStringLiteral("</tr>");
    lines << QStringLiteral("<tr><td colspan=\"5\">&nbsp;</td></tr> ")
          << QStringLiteral("<tr><td colspan=\"5\" bgcolor=\"#B3B576\">消费详单</td></tr>")
          << QStringLiteral("<tr bgcolor=\"#A3C536\">")
          << QStringLiteral("<td width=\"15%\">消费日期</td><td width=\"20%\">消费金额</td><td "
                            "width=\"20%\">消费后余额</td>"
                            "<td width=\"20%\">消费事由</td><td>备注</td></tr>");
    for (const LedgerShare& s : ledger.shares)
        lines << QStringLiteral("<tr>")
              << QStringLiteral("<td>") + ShortDateText(s.date.date()) + QStringLiteral("</td><td>") +
                     FormatMoney(s.amount) + QStringLiteral("</td><td>") + FormatMoney(s.balance) +
                     QStringLiteral("</td><td>") + Html(s.reason) + QStringLiteral("</td><td>") +
                     Html(s.memo) + QStringLiteral("</td>")
              << QStringLiteral("</tr>");
    // The balance is red here whatever its value, unlike in the statement, where the sign decides.
    lines << QStringLiteral("<tr><td colspan=\"5\"><hr></td></tr>")
          << QStringLiteral("<tr><td colspan=\"5\">当前余额:<font color=\"red\">") +
                 FormatMoney(ledger.balance) + QStringLiteral("</font></td></tr>")
          << QStringLiteral("</table>") << kFoot;
    // The subject takes the name from the member row, not the list text, and leaves it unescaped
    // since it is no HTML.
    return {u'[' + ledger.name + QStringLiteral("]欠费通知"), Lines(lines)};
}
