/*
 * Mails a statement or an arrears notice to each chosen member in turn. Both kinds of run share
 * one loop and differ only in the function that builds a mail and in the failure text. A member's
 * ledger is read just before that member is mailed, and the names of those mailed are collected
 * for the closing message.
 */
#include "MailRun.h"

#include "MailBodies.h"
#include "MailError.h"
#include "SmtpClient.h"

namespace {

// The ledger travels with the content because the loop takes the address and the stored name from
// it.
struct BuiltMail {
    MemberLedger ledger;
    MailContent content;
};

QStringList RunMails(SmtpClient& client, const MailAccount& account, const QVector<ChosenMember>& members,
                     const MailRunCallbacks& callbacks, const QString& failedText,
                     const std::function<BuiltMail(const ChosenMember&)>& build)
{
    QStringList sent;
    const int total = static_cast<int>(members.size());
    for (int i = 0; i < total; ++i) {
        // Built outside the try block, so a database exception leaves the run and the list of
        // names is not returned.
        const BuiltMail mail = build(members[i]);
        const MemberLedger& ledger = mail.ledger;
        if (!ledger.mail.isEmpty()) {
            try {
                client.sendMail(account, {mail.content.body, mail.content.subject, ledger.mail, ledger.name});
                sent << ledger.name;
            } catch (const MailError& e) {
                // failedText begins with the bracket that closes the name.
                if (callbacks.failed)
                    callbacks.failed(QStringLiteral("向[") + ledger.name + failedText + e.message());
            } catch (const MailCancelled&) {
                // Leaves the member loop at once, so progress is not called for the cancelled
                // member.
                break;
            }
        }
        // Skipped and failed members count as done too: three members give 1, 2 and 3 of 3.
        if (callbacks.progress && !callbacks.progress(i + 1, total))
            break;
    }
    return sent;
}

QString DoneText(const QStringList& sent, const QString& what)
{
    // "A" and "B" give "向[A,B]" followed by what.
    return sent.isEmpty() ? QString() : QStringLiteral("向[") + sent.join(u',') + u']' + what;
}

} // namespace

QStringList RunStatementMails(Connection& connection, SmtpClient& client, const MailAccount& account,
                              const QVector<ChosenMember>& members, const QDate& from, const QDate& to,
                              const MailRunCallbacks& callbacks)
{
    return RunMails(client, account, members, callbacks, QStringLiteral("]发送账单出错,错误信息:"),
                    [&](const ChosenMember& member) {
                        MemberLedger ledger = ReadStatementLedger(connection, member.id, from, to);
                        // The content must be built before the ledger is moved from below.
                        MailContent content = StatementMail(member.name, from, to, ledger);
                        return BuiltMail{std::move(ledger), std::move(content)};
                    });
}

QStringList RunArrearsMails(Connection& connection, SmtpClient& client, const MailAccount& account,
                            const QVector<ChosenMember>& members, const QDate& today,
                            const MailRunCallbacks& callbacks)
{
    return RunMails(client, account, members, callbacks, QStringLiteral("]发送欠费通知出错,错误信息:"),
                    [&](const ChosenMember& member) {
                        MemberLedger ledger = ReadArrearsLedger(connection, member.id, today);
                        // member.name is the "name|amount" text, which ArrearsMail cuts for the
                        // heading.
                        MailContent content = ArrearsMail(member.name, today, ledger);
                        return BuiltMail{std::move(ledger), std::move(content)};
                    });
}

QString StatementRunDoneText(const QStringList& sent)
{
    return DoneText(sent, QStringLiteral("发送账单完成."));
}

QString ArrearsRunDoneText(const QStringList& sent)
{
    return DoneText(sent, QStringLiteral("发送欠费通知完成."));
}
