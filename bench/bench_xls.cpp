// The .xls writer against libxlsxwriter (constant-memory mode) writing the same cells in the same run:
// the four sheets of a full export of a generated ledger (20 members, an expense a day shared by all,
// 300,000 shares by default; set POTKIT_BENCH_SHARES for another size). Reported per run: the time, the
// file's size and the peak memory the process grew by while writing it; at the end the time ratio.
#include "PeakMemory.h"
#include "common/Text.h"
#include "export/XlsWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <map>
#include <variant>

namespace {

// A cell value with its text in both forms, so that neither writer pays for converting it.
struct Text {
    QString text;
    QByteArray utf8;
};
using Value = std::variant<std::monostate, double, Text>;
// Each row holds one value per header title. A std::monostate is a blank cell, for which both
// writers make no call.
struct Table {
    QString sheet;
    std::vector<Value> header;
    std::vector<std::vector<Value>> rows;
};

Value MakeText(const QString& text)
{
    return Text{text, text.toUtf8()};
}

// The order of the tables is fixed: 0 deposits, 1 shares, 2 expenses, 3 members. The loops below
// fill them by index, and the sheets are written in this order.
std::vector<Table> MakeLedger(int shares)
{
    constexpr int kMembers = 20;
    const auto header = [](std::initializer_list<const char16_t*> titles) {
        std::vector<Value> values;
        for (const char16_t* t : titles)
            values.push_back(MakeText(QString::fromUtf16(t)));
        return values;
    };
    std::vector<Table> ledger = {
        {QStringLiteral("缴费明细表"),
         header({u"主键ID", u"人员ID", u"人员姓名", u"缴费金额", u"缴费日期", u"缴费后余额", u"缴费备注"}),
         {}},
        {QStringLiteral("消费明细表"),
         header({u"主键ID", u"消费ID", u"人员ID", u"消费金额", u"消费日期", u"消费后余额", u"消费事由",
                 u"消费备注", u"F_CONSUME_ID", u"F_FLAG"}),
         {}},
        {QStringLiteral("消费表"),
         header({u"主键ID", u"消费ID", u"人员ID列表", u"人员姓名列表", u"消费总金额", u"消费日期",
                 u"消费事由", u"消费备注", u"F_CONSUME_ID", u"F_FLAG"}),
         {}},
        {QStringLiteral("成员表"),
         header({u"主键ID", u"姓名", u"账户余额", u"开户日期", u"邮件地址", u"关户日期"}),
         {}},
    };
    QStringList ids, names;
    for (int m = 1; m <= kMembers; ++m) {
        ids << QString::number(m);
        names << QStringLiteral("成员%1").arg(m);
        ledger[3].rows.push_back({double(m),
                                  MakeText(names.last()),
                                  -123.45 * m,
                                  MakeText(QStringLiteral("2020/1/1")),
                                  MakeText(QStringLiteral("m%1@example.com").arg(m)),
                                  {}});
    }
    // Made once and copied into the rows. QString and QByteArray share their data between copies,
    // so the ledger does not hold the characters once per row.
    const Value reason = MakeText(QStringLiteral("聚餐"));
    const QDateTime start(QDate(2021, 1, 1), QTime(12, 30, 15));
    // Integer division drops a remainder: 300,000 shares give 15,000 days, 300,010 give the same,
    // and fewer than 20 give no expenses at all.
    const int days = shares / kMembers;
    for (int day = 0; day < days; ++day) {
        // The offset keeps the time between 12:30:15 and 13:30:14 (day 3599), so it never moves an
        // expense to another date.
        const QDateTime at = start.addDays(day).addSecs(day % 3600);
        const Value when = MakeText(ShortDateTimeText(at));
        ledger[2].rows.push_back({double(day + 1),
                                  double(day + 1),
                                  MakeText(ids.join(u',')),
                                  MakeText(names.join(u',')),
                                  2000.0,
                                  when,
                                  reason,
                                  MakeText(QStringLiteral("第%1次").arg(day)),
                                  {},
                                  {}});
        for (int m = 1; m <= kMembers; ++m) {
            // Ids run on across days: day 2, member 5 gives 2 * 20 + 5 = 45, with a balance of
            // -200 + 1.25 = -198.75.
            ledger[1].rows.push_back({double(day * kMembers + m),
                                      double(day + 1),
                                      double(m),
                                      100.0,
                                      when,
                                      -100.0 * day + m * 0.25,
                                      reason,
                                      {},
                                      {},
                                      {}});
            // The deposit's id is the table's size before the row is added, plus one, so ids start
            // at 1 without a counter. 15,000 days give 500 * 20 = 10,000 deposits.
            if (day % 30 == 0)
                ledger[0].rows.push_back({double(ledger[0].rows.size() + 1),
                                          double(m),
                                          MakeText(names[m - 1]),
                                          3000.0,
                                          when,
                                          3000.0 - day,
                                          {}});
        }
    }
    return ledger;
}

// Built on the first call, which comes from Measure. The default locale has to be set before that,
// because the date texts are made here once and kept.
const std::vector<Table>& Ledger()
{
    static const std::vector<Table> ledger = [] {
        const QByteArray size = qgetenv("POTKIT_BENCH_SHARES");
        // An unset or empty variable means 300,000. Text that is not a number becomes 0, which
        // leaves only the headers and the members.
        return MakeLedger(size.isEmpty() ? 300000 : size.toInt());
    }();
    return ledger;
}

// Both writers lay the tables out as the full export does: the header in row 2 from column B, the rows
// below it, a table longer than a sheet continued on further sheets named with a running number.
template <typename NewSheet, typename Put> void LayOut(NewSheet newSheet, Put put)
{
    for (const Table& table : Ledger()) {
        // The first sheet keeps the plain name; the first continuation is named with (2), as part
        // is raised before use.
        int part = 1;
        newSheet(table.sheet);
        for (std::size_t c = 0; c < table.header.size(); ++c)
            put(2, int(c) + 2, table.header[c]);
        int row = 3;
        for (const auto& values : table.rows) {
            // Tested before a row is written, so row kMaxRows is still used and a table ending
            // exactly there opens no further sheet. Each sheet holds kMaxRows - 2 data rows under
            // its own header.
            if (row > XlsSheet::kMaxRows) {
                newSheet(table.sheet + QStringLiteral("(%1)").arg(++part));
                for (std::size_t c = 0; c < table.header.size(); ++c)
                    put(2, int(c) + 2, table.header[c]);
                row = 3;
            }
            for (std::size_t c = 0; c < values.size(); ++c)
                put(row, int(c) + 2, values[c]);
            ++row;
        }
    }
}

void WriteOurs(const QString& path)
{
    XlsWorkbook book;
    // The sheet that cells currently go to. LayOut calls newSheet before the first put of each
    // table, so the pointer is set by the time it is used.
    XlsSheet* sheet = nullptr;
    LayOut([&](const QString& name) { sheet = &book.addSheet(name); },
           [&](int row, int column, const Value& v) {
               if (const double* number = std::get_if<double>(&v))
                   sheet->setNumber(row, column, *number);
               else if (const Text* text = std::get_if<Text>(&v))
                   sheet->setText(row, column, text->text);
           });
    book.save(path);
}

void WriteReference(const QString& path, const QString& tmpdir)
{
    const QByteArray file = QFile::encodeName(path);
    // Kept in a named variable so that the pointer stored in options.tmpdir is still valid when
    // workbook_new_opt reads it.
    const QByteArray temp = QFile::encodeName(tmpdir);
    lxw_workbook_options options{};
    // In this mode a row is flushed to a temporary file once a later row is started, so cells have
    // to arrive in row order. LayOut does this by finishing each row before the next.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(temp.constData());
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    lxw_worksheet* sheet = nullptr;
    LayOut([&](const QString& name) { sheet = workbook_add_worksheet(book, name.toUtf8().constData()); },
           [&](int row, int column, const Value& v) {
               // LayOut counts rows and columns from 1 and this library from 0: the first header
               // cell, row 2 and column 2, becomes (1, 1), which is B2.
               if (const double* number = std::get_if<double>(&v))
                   worksheet_write_number(sheet, row - 1, lxw_col_t(column - 1), *number, nullptr);
               else if (const Text* text = std::get_if<Text>(&v))
                   worksheet_write_string(sheet, row - 1, lxw_col_t(column - 1), text->utf8.constData(),
                                          nullptr);
           });
    // Closing assembles the file from the temporary data and frees the workbook, so it belongs to
    // the timed work and book cannot be used afterwards.
    if (workbook_close(book) != LXW_NO_ERROR)
        std::fprintf(stderr, "libxlsxwriter failed to write %s\n", file.constData());
}

// Runs one write and reports how far the process's resident memory peaked above where it started.
template <typename Write> void Measure(benchmark::State& state, const QString& extension, Write write)
{
    // Builds the ledger before the loop, so that neither its time nor its memory counts towards
    // the first writer measured.
    Ledger();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ledger.") + extension);
    double peakMb = 0;
    double fileMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        // Gives freed heap pages back to the system. Otherwise this run could reuse pages still
        // resident from the previous one, and its growth would look too small.
        malloc_trim(0);
        const qint64 before = StatusKb("VmRSS:");
        // The peak otherwise covers the whole life of the process, so an earlier, higher one would
        // hide this run's. The starting value is read just before.
        ResetPeakMemory();
        state.ResumeTiming();
        write(path, dir.path());
        state.PauseTiming();
        // The largest growth over the iterations counts, whereas the file size is that of the last
        // one. A rise from 200,000 to 251,200 KiB gives 50.
        peakMb = std::max(peakMb, (StatusKb("VmHWM:") - before) / 1024.0);
        fileMb = QFileInfo(path).size() / (1024.0 * 1024.0);
        state.ResumeTiming();
    }
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = peakMb;
    state.counters["peak_per_file"] = peakMb / fileMb;
}

void OurXlsWriter(benchmark::State& state)
{
    Measure(state, QStringLiteral("xls"), [](const QString& path, const QString&) { WriteOurs(path); });
}
// The fixed iteration count and the real-time setting become part of the reported name,
// "/iterations:3/real_time". RatioReporter looks the runs up by that name, so a change here has to
// be made there too.
BENCHMARK(OurXlsWriter)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void ReferenceXlsxConstantMemory(benchmark::State& state)
{
    Measure(state, QStringLiteral("xlsx"), WriteReference);
}
BENCHMARK(ReferenceXlsxConstantMemory)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Keeps each run's time so that the ratio can be told at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // A later run of the same name replaces the earlier time.
        for (const Run& run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto ours = m_times.find("OurXlsWriter/iterations:3/real_time");
        const auto reference = m_times.find("ReferenceXlsxConstantMemory/iterations:3/real_time");
        // If a filter leaves out either benchmark, no ratio is printed. Both report in
        // milliseconds, so the unit cancels out: 400 against 1000 gives 0.400.
        if (ours != m_times.end() && reference != m_times.end())
            std::printf("time ratio ours/reference: %.3f (target at most 0.5)\n",
                        ours->second / reference->second);
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The dates of the ledger in the texts of the program's own locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Takes the benchmark library's own flags out of argv before the reporter and the runs are set
    // up.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
