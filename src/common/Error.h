#pragma once

#include <QString>
#include <stdexcept>

// The program's own failures: every error it throws carries a text fit to show the user, also readable as
// what() for code that catches any standard exception.
class PotkitError : public std::runtime_error {
public:
    explicit PotkitError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
