/*
 * Reads a member's balance, deposits and shares for a period and turns them into the HTML of a
 * statement or an arrears notice. Both readers go through ReadLedger and differ in the period and
 * in the query for the shares. The mail functions touch no database: they build a list of lines
 * from the ledger they are given and join it at the end. The caller must pass them the same dates
 * it read the ledger with, since the heading states the period from its own arguments.
 */
#include "MailBodies.h"

#include "common/Text.h"
#include "store/Query.h"

namespace {

// Used for the period read and for the period printed in the notice's heading, so the two agree.
// Counting back 30 days from 31 March gives 1 March; with today included, that covers 31 calendar
// days.
constexpr int kArrearsDays = 30;

// Texts from the database go into the HTML as text, never as markup.
QString Html(const QString& text)
{
    // The ampersand must go first: "<" becomes "&lt;", and replacing "&" afterwards would turn
    // that into "&amp;lt;". Quotes are left alone, so the result fits between tags but not inside
    // an attribute value.
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    return escaped;
}

QString HtmlOrSpace(const QString& text)
{
    // An empty text still gives its cell some content. Only a truly empty text is replaced; one
    // made of blanks goes through Html.
    return text.isEmpty() ? QStringLiteral("&nbsp;") : Html(text);
}

const QString kHead =
    QStringLiteral("<html><head><title></title><style>TD{font-size:13px;}</style></head><body>");
const QString kFoot = QStringLiteral("</body></html>");

QString Lines(const QStringList& lines)
{
    // The join puts CR LF between lines only, so the last line gets its own: "a" and "b" give "a",
    // CR LF, "b", CR LF.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Reads the member row, then the deposits and shares of the whole calendar days from..to.
MemberLedger ReadLedger(Connection& connection, qint64 memberId, const QDate& from, const QDate& to,
                        const QString& sharesSql)
{
    Query query(connection);
    MemberLedger ledger;
    query.open(QStringLiteral("select p_name,mail,balance from t_person where id=?"), {memberId});
    ledger.name = query.fieldText(QStringLiteral("P_NAME"));
    ledger.mail = query.fieldText(QStringLiteral("MAIL"));
    ledger.balance = query.fieldMoney(QStringLiteral("BALANCE"));

    // The upper bound is the day after "to" and is compared with "<", so times during the last day
    // count. For 1 to 31 March the bound is 1 April, which takes in a deposit of 31 March 18:30.
    // The deposit query and sharesSql both take these three values in this order: member, start,
    // end.
    const QVariantList range = {memberId, DbDateText(from), DbDateText(to.addDays(1))};
    query.open(QStringLiteral("select * from t_deposit where persion_id=? and dep_date>=? and dep_date<? "
                              "order by dep_date asc, id"),
               range);
    for (; !query.eof(); query.next())
        ledger.deposits.append(
            {query.fieldDate(QStringLiteral("DEP_DATE")), query.fieldMoney(QStringLiteral("AMOUNT")),
             query.fieldMoney(QStringLiteral("DEP_BALANCE")), query.fieldText(QStringLiteral("DEP_MEMO"))});

    query.open(sharesSql, range);
    // The column exists only when sharesSql joins the expense table. It is looked up once, before
    // the loop, because it belongs to the result and not to a row; without it the participants
    // stay empty.
    const bool joined = query.fieldIndex(QStringLiteral("PERSON_LIST_NAME")) >= 0;
    for (; !query.eof(); query.next())
        ledger.shares.append(
            {query.fieldDate(QStringLiteral("CON_DATE")), query.fieldMoney(QStringLiteral("AMOUNT")),
             query.fieldMoney(QStringLiteral("CON_BALANCE")), query.fieldText(QStringLiteral("CON_REASON")),
             joined ? query.fieldText(QStringLiteral("PERSON_LIST_NAME")) : QString(),
             query.fieldText(QStringLiteral("CON_MEMO"))});
    return ledger;
}

} // namespace

MemberLedger ReadStatementLedger(Connection& connection, qint64 memberId, const QDate& from, const QDate& to)
{
    // A reversed share ("2") sorts before its reversal ("1") of the same time; the id keeps equal rows in
    // the order they were entered.
    return ReadLedger(connection, memberId, from, to,
                      QStringLiteral("select a.*,b.person_list_name from t_consume a,t_consume_total b "
                                     "where a.consume_id=b.consume_id and a.person_id=? "
                                     "and a.con_date>=? and a.con_date<? "
                                     "order by a.con_date asc,a.F_FLAG DESC,a.id"));
}

MemberLedger ReadArrearsLedger(Connection& connection, qint64 memberId, const QDate& today)
{
    return ReadLedger(
        connection, memberId, today.addDays(-kArrearsDays), today,
        QStringLiteral("select * from t_consume where person_id=? and con_date>=? and con_date<? "
                       "order by con_date asc,F_FLAG DESC,id"));
}

MailContent StatementMail(const QString& name, const QDate& from, const QDate& to, const MemberLedger& ledger)
{
    // Kept unescaped because it also serves as the subject, which is plain text; the heading below
    // escapes it.
    const QString title =
        u'[' + name + QStringLiteral("]费用详单(") + ReportDateText(from) + u'到' + ReportDateText(to) + u')';
    // The cell pieces chain: first opens a row's first cell, next closes one cell and opens
    // another, and end closes the last. A row must therefore start with first and finish with end.
    // memoCell does what next does but spans three columns, so a deposit's 3 + 3 fill the six
    // columns that a share fills with single cells.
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
    // "+" binds tighter than "<<", so all the cells of a row become one list entry and thus one
    // line of the body.
    for (const LedgerDeposit& d : ledger.deposits)
        lines << QStringLiteral("<tr>")
              << first + ReportDateText(d.date.date()) + next + FormatMoney(d.amount) + next +
                     FormatMoney(d.balance) + memoCell + HtmlOrSpace(d.memo) + end
              << QStringLiteral("</tr>");
    // The given widths add up to 12 + 12 + 12 + 16 + 22 = 74%, which leaves 26% for the memo
    // column. The share rows below must keep this column order.
    lines << QStringLiteral("<tr><td colspan=\"6\">&nbsp;</td></tr> ")
          << QStringLiteral("<tr><td colspan=\"6\" bgcolor=\"#d9e7f8\" "
                            "style=\"height:22px;font-weight:bold;\">消费详单</td></tr>")
          << QStringLiteral("<tr bgcolor=\"#f1f8fc\" style=\"height:22px;font-weight:bold;\">")
          << QStringLiteral("<td width=\"12%\">消费日期</td><td width=\"12%\">消费金额</td><td "
                            "width=\"12%\">消费后余额</td>"
                            "<td width=\"16%\">消费事由</td><td width=\"22%\">参与人</td><td>备注</td></tr>");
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
    lines << QStringLiteral("</table>") << kFoot;
    return {title, Lines(lines)};
}

MailContent ArrearsMail(const QString& itemText, const QDate& today, const MemberLedger& ledger)
{
    // "Li|120.00" gives "Li"; a text without a "|" is taken whole.
    const QString name = itemText.section(u'|', 0, 0);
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
    // This table has five columns, as it shows no participants: a deposit fills three and its memo
    // spans the other two. The full-width rows use a colspan of 5 to match.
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
    // Five single cells in the order of the header row above. Reason and memo come from the
    // database, so they are escaped; dates and amounts are formatted here and need no escaping.
    for (const LedgerShare& s : ledger.shares)
        lines << QStringLiteral("<tr>")
              << QStringLiteral("<td>") + ShortDateText(s.date.date()) + QStringLiteral("</td><td>") +
                     FormatMoney(s.amount) + QStringLiteral("</td><td>") + FormatMoney(s.balance) +
                     QStringLiteral("</td><td>") + Html(s.reason) + QStringLiteral("</td><td>") +
                     Html(s.memo) + QStringLiteral("</td>")
              << QStringLiteral("</tr>");
    // The balance is red whatever its sign, unlike in the statement, and keeps its minus sign;
    // ArrearsMembers, by contrast, shows the debt as a positive amount.
    lines << QStringLiteral("<tr><td colspan=\"5\"><hr></td></tr>")
          << QStringLiteral("<tr><td colspan=\"5\">当前余额:<font color=\"red\">") +
                 FormatMoney(ledger.balance) + QStringLiteral("</font></td></tr>")
          << QStringLiteral("</table>") << kFoot;
    // The subject is plain text, so the name goes in unescaped. It comes from the ledger rather
    // than from itemText and so is not cut at a "|".
    return {u'[' + ledger.name + QStringLiteral("]欠费通知"), Lines(lines)};
}

QVector<ArrearsMember> ArrearsMembers(Connection& connection)
{
    Query query(connection);
    // A member with a closing date is left out even when money is owed, and so is a balance of
    // exactly zero. A balance without a value fails the comparison too.
    query.open(QStringLiteral("select * from t_person where close_date is null and balance<0"), {});
    QVector<ArrearsMember> members;
    for (; !query.eof(); query.next())
        members.append({query.fieldText(QStringLiteral("ID")).toLongLong(),
                        query.fieldText(QStringLiteral("P_NAME")) + u'|' +
                            FormatMoney(-query.fieldMoney(QStringLiteral("BALANCE")))});
    return members;
}
