#pragma once

#include "ProtectedPassword.h"

#include <QString>
#include <QStringList>

class Connection;

// The mail account of the t_config rows "SMTP", "PORT", "USER" and "PWD", as the settings boxes hold it.
struct MailAccount {
    QString smtp;
    QString port;     // as typed; read as a number only when sending
    QString user;     // the sending mailbox; its part before the first "@" is the login name
    QString password; // in the clear here, protected in the database
};

// Sets each value whose row exists (the code compared exactly); a missing row leaves its value as it was.
void LoadMailAccount(Connection& connection, MailAccount& account,
                     const QString& keyFile = MailKeyFilePath());
// Updates the four rows in one transaction, values untrimmed and bound, the password in protected form.
// Throws when the password cannot be protected or a row cannot be written; the rows are then as they were.
void SaveMailAccount(Connection& connection, const MailAccount& account,
                     const QString& keyFile = MailKeyFilePath());
// The error texts of every failing check, in the order SMTP, port, sending mailbox, password.
QStringList MailAccountProblems(const MailAccount& account);
