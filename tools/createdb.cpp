// Creates a new, empty database file with its tables and seed rows.
//
//   potkit-createdb [FILE]                       asks for the first admin password on the terminal
//   potkit-createdb --admin-password-stdin [FILE] reads it from the first line of standard input
//
// FILE defaults to PotkitDB.mdb in the working directory; an existing file is never overwritten.
// The file is keyed with the admin password as typed, or with the database password setting when that
// is set.

#include "admin/Admin.h"
#include "store/DbError.h"
#include "store/Schema.h"
#include "store/Settings.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

std::string ReadHidden(const char* prompt)
{
    std::cerr << prompt << std::flush;
    termios old{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (terminal) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::cerr << '\n';
    }
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool fromStdin = args.removeAll(QStringLiteral("--admin-password-stdin")) > 0;
    if (args.size() > 1 || (!args.isEmpty() && args.first().startsWith(u'-'))) {
        std::cerr << "usage: potkit-createdb [--admin-password-stdin] [FILE]\n";
        return 2;
    }
    const QString file = args.isEmpty() ? QString::fromUtf16(kDatabaseFileName) : args.first();

    QString password;
    if (fromStdin) {
        std::string line;
        std::getline(std::cin, line);
        password = QString::fromStdString(line);
    } else {
        const std::string first = ReadHidden("First password of the admin login: ");
        const std::string again = ReadHidden("The same password again: ");
        if (first != again) {
            std::cerr << "The two passwords differ; nothing was created.\n";
            return 1;
        }
        password = QString::fromStdString(first);
    }
    if (!IsUsablePassword(password)) {
        std::cerr << "The admin password must not be empty; nothing was created.\n";
        return 1;
    }
    try {
        CreateDatabase(file, password);
    } catch (const DbError& e) {
        std::cerr << e.message().toStdString() << '\n';
        return 1;
    }
    std::cerr << "Created " << file.toStdString() << ".\n";
    return 0;
}
