#pragma once

#include "MemberLedger.h"

#include <QDate>
#include <QString>

struct MailContent {
    QString subject;
    QString body; // HTML, every line ended by CR LF
};

// The statement mail. name is the member's text in the pick list; it names the mail in the subject
// and the heading.
MailContent StatementMail(const QString& name, const QDate& from, const QDate& to,
                          const MemberLedger& ledger);
// The arrears notice. itemText is the member's text in the arrears list ("name|amount"); the heading
// shows it up to its first "|", the subject the stored name.
MailContent ArrearsMail(const QString& itemText, const QDate& today, const MemberLedger& ledger);
