// Writes a new database file holding a generated ledger, booked through the program's own operations.
//
//   echo 'ADMIN PASSWORD' | potkit-generate [OPTIONS] FILE
//
// The admin login's password is the first line of standard input; the file is keyed with it (or with the
// database password setting when it is set), as the creation program does. The file appears only when it is
// complete; a failure is reported in one line on standard error with exit status 1. Options (defaults in
// brackets):
//   --members N [200] --suspended N [6] --deleted N [4] --expenses N [200000] --deposits N [50000]
//   --min-participants N [2] --max-participants N [20] --reversed-percent P [2] --years N [10]
//   --commit-every N [5000] --seed N [1]

#include "LedgerGenerator.h"
#include "store/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <new>
#include <string>

namespace {

int Usage()
{
    std::cerr << "usage: potkit-generate [--members N] [--suspended N] [--deleted N] [--expenses N] "
                 "[--deposits N] [--min-participants N] [--max-participants N] [--reversed-percent P] "
                 "[--years N] [--commit-every N] [--seed N] FILE  (admin password on standard input)\n";
    return 2;
}

// A failure is one line on standard error, after the progress line if one was shown.
int Failed(bool afterProgress, const QString& reason)
{
    std::cerr << (afterProgress ? "\n" : "") << "potkit-generate: " << reason.simplified().toStdString()
              << '\n';
    return 1;
}

// A count: a whole number, not below zero.
bool Whole(const QString& text, int& value)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok && n >= 0)
        value = n;
    return ok && n >= 0;
}

// Reads the options into the sizes; the one remaining argument is the file. False for anything else.
bool ReadArguments(QStringList args, LedgerSizes& sizes, QString& file)
{
    const std::map<QString, std::function<bool(const QString&)>> options{
        {QStringLiteral("--members"), [&](const QString& v) { return Whole(v, sizes.members); }},
        {QStringLiteral("--suspended"), [&](const QString& v) { return Whole(v, sizes.suspended); }},
        {QStringLiteral("--deleted"), [&](const QString& v) { return Whole(v, sizes.deleted); }},
        {QStringLiteral("--expenses"), [&](const QString& v) { return Whole(v, sizes.expenses); }},
        {QStringLiteral("--deposits"), [&](const QString& v) { return Whole(v, sizes.deposits); }},
        {QStringLiteral("--min-participants"),
         [&](const QString& v) { return Whole(v, sizes.minParticipants); }},
        {QStringLiteral("--max-participants"),
         [&](const QString& v) { return Whole(v, sizes.maxParticipants); }},
        {QStringLiteral("--years"), [&](const QString& v) { return Whole(v, sizes.years); }},
        {QStringLiteral("--commit-every"), [&](const QString& v) { return Whole(v, sizes.commitEvery); }},
        {QStringLiteral("--reversed-percent"),
         [&](const QString& v) {
             bool ok = false;
             sizes.reversedShare = v.toDouble(&ok) / 100;
             return ok && sizes.reversedShare >= 0 && sizes.reversedShare <= 1;
         }},
        {QStringLiteral("--seed"),
         [&](const QString& v) {
             bool ok = false;
             sizes.seed = v.toULongLong(&ok);
             return ok;
         }},
    };
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        const auto option = options.find(arg);
        if (option != options.end()) {
            if (args.isEmpty() || !option->second(args.takeFirst()))
                return false;
        } else if (arg.startsWith(u'-') || !file.isEmpty()) {
            return false;
        } else {
            file = arg;
        }
    }
    return !file.isEmpty() && sizes.members > 0 && sizes.minParticipants > 0 &&
           sizes.maxParticipants >= sizes.minParticipants && sizes.years > 0 && sizes.commitEvery > 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LedgerSizes sizes;
    QString file;
    if (!ReadArguments(app.arguments().mid(1), sizes, file))
        return Usage();
    std::string adminPassword;
    std::getline(std::cin, adminPassword);
    if (QString::fromStdString(adminPassword).trimmed().isEmpty())
        return Failed(false, QStringLiteral(
                                 "The admin password (the first line of standard input) must not be empty."));
    QElapsedTimer timer;
    timer.start();
    bool progressShown = false;
    try {
        GenerateLedger(file, QString::fromStdString(adminPassword), sizes,
                       [&timer, &progressShown](qint64 done, qint64 total) {
                           std::cerr << "\r" << done << " of " << total << " bookings, "
                                     << timer.elapsed() / 1000 << " s" << std::flush;
                           progressShown = true;
                       });
    } catch (const std::bad_alloc&) {
        return Failed(progressShown, QStringLiteral("There is not enough memory for a ledger of this size."));
    } catch (const std::exception& e) {
        return Failed(progressShown, QString::fromUtf8(e.what()));
    }
    std::cerr << "\nWrote " << file.toStdString() << " in " << timer.elapsed() / 1000 << " s.\n";
    return 0;
}
