// For the memory benchmark: the combined query over the whole history (every share) into a grid that is
// painted, in a process of its own. Prints the resident memory before the query and at its peak, in KiB,
// and the number of rows.
#include "LedgerKey.h"
#include "app/controls/DBGrid.h"
#include "query/CombinedQuery.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Settings.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long long StatusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Connection db(qEnvironmentVariable("POTKIT_BENCH_LEDGER"),
                  LedgerKey(qEnvironmentVariable("POTKIT_BENCH_ADMIN_PASSWORD")));
    Query query(db);
    DBGrid grid(QStringLiteral("memory"));
    grid.bind(&query, {}, true);
    grid.resize(1000, 600);
    grid.show();
    QCoreApplication::processEvents();
    const long long before = StatusKiB("VmRSS");
    CombinedFilters filters;
    filters.from = QDate(1900, 1, 1);
    filters.to = QDate(2999, 12, 31);
    OpenCombinedQuery(query, filters);
    grid.grab();
    QCoreApplication::processEvents();
    std::printf("%lld %lld %d\n", before, StatusKiB("VmHWM"), query.recordCount());
    return 0;
}
