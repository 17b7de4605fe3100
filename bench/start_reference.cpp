// The reference for the start-up benchmark: the engine's own start-up work on the ledger named by
// POTKIT_BENCH_LEDGER (open, key with the file's rounds, the login check, the pick list, the summary),
// then a bare Qt Widgets program showing one empty window of the main window's size, up to its first
// paint. The time of the open and key derivation goes first, on a line of its own: "login NANOSECONDS".
#include "FirstPaint.h"

#include <QApplication>
#include <QSettings>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>

namespace {

void Step(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    const int columns = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c)
            sqlite3_column_text(s, c);
    sqlite3_finalize(s);
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray path = qgetenv("POTKIT_BENCH_LEDGER");
    // Keyed as the creation program keys a file: the database password setting when it is set, otherwise
    // the admin login's password.
    const QByteArray key =
        QSettings(QStringLiteral("Potkit"), QStringLiteral("Potkit"))
            .value(QStringLiteral("database/password"), qEnvironmentVariable("POTKIT_BENCH_ADMIN_PASSWORD"))
            .toString()
            .toUtf8();
    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
    sqlite3_exec(db, "pragma kdf_iter=1300000", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "pragma cipher_page_size=4096", nullptr, nullptr, nullptr);
    Step(db, "select pwd from t_user where login_id='admin'");
    std::printf("login %lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                           std::chrono::steady_clock::now() - start)
                                                           .count()));
    Step(db, "select * from t_person where close_date is null");
    Step(db, "select * from t_zidian where cls_code='XFSY'");
    Step(db, "select sum(balance) as balance from t_person");
    Step(db, "select sum(balance) as balance from t_person where balance<0");

    QApplication app(argc, argv);
    QWidget window;
    window.resize(940, 519);
    window.show();
    new FirstPaint(&window);
    return QApplication::exec();
}
