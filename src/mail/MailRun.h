#pragma once

#include "MailAccount.h"

#include <QDate>
#include <QStringList>
#include <QVector>

#include <functional>

class Connection;
class SmtpClient;

// A checked member of a mail run: the id and the member's text in the pick list.
struct ChosenMember {
    qint64 id = 0;
    QString name;
};

struct MailRunCallbacks {
    // One member's mail failed: the text to show for it.
    std::function<void(const QString& text)> failed;
    // After each member, with the number done so far; false stops the run there.
    std::function<bool(int done, int total)> progress;
};

// The runs: for each member in order, read the ledger, build the mail and send it; a member without an
// address is skipped silently. A failed mail is reported and the run goes on; a database error ends
// it, and so does a mail cancelled while it waits for its server (SmtpClient::cancel), unreported. Both
// return the stored names of the members mailed, in order.
QStringList RunStatementMails(Connection& connection, SmtpClient& client, const MailAccount& account,
                              const QVector<ChosenMember>& members, const QDate& from, const QDate& to,
                              const MailRunCallbacks& callbacks);
// Here a member's name is its text in the arrears list ("name|amount").
QStringList RunArrearsMails(Connection& connection, SmtpClient& client, const MailAccount& account,
                            const QVector<ChosenMember>& members, const QDate& today,
                            const MailRunCallbacks& callbacks);

// The closing message of a run, empty when nobody was mailed.
QString StatementRunDoneText(const QStringList& sent);
QString ArrearsRunDoneText(const QStringList& sent);
