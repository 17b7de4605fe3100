#pragma once

#include <QString>
#include <stdexcept>

// A failed mail: the server's reply, the system's text of a socket failure, or a text of the program's
// own (a port that is not a number, a character the mail's character set cannot hold, a timeout).
class MailError : public std::runtime_error {
public:
    explicit MailError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
