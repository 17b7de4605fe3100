// The reference for the start-up benchmark: the engine's own start-up work on the ledger named by
// POTKIT_BENCH_LEDGER (open, key, the login check, the pick list, the summary), then a bare Qt Widgets
// program showing one empty window of the main window's size, up to its first paint.
#include "FirstPaint.h"

#include <QApplication>
#include <QSettings>
#include <sqlite3.h>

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
    const QByteArray key = QSettings(QStringLiteral("Potkit"), QStringLiteral("Potkit"))
                               .value(QStringLiteral("database/password"), QStringLiteral("kitty_pool_book"))
                               .toString()
                               .toUtf8();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
    sqlite3_exec(db, "pragma cipher_page_size=4096", nullptr, nullptr, nullptr);
    Step(db, "select pwd from t_user where login_id='admin'");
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
