// The whole ledger written to a file, read back by an independent reader (xlrd).
#include "Fixture.h"
#include "XlsReadBack.h"
#include "common/Clock.h"
#include "export/ExportFile.h"
#include "export/FullExport.h"

#include <QDir>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Row 2 from column B: the header; the rows below it as given.
QMap<QString, QString> Sheet(const QStringList& header, const QList<QStringList>& rows = {})
{
    // Builds what the reader should return, keyed by cell. Row r and column c of the lists land at
    // r + 2 and c + 2, so the first heading is B2 and the third value of the first record is D3.
    // Empty strings get no entry but still take their column, which lets a row skip a cell. The
    // prefix "t:" stands for a text cell and "n:" for a number.
    QMap<QString, QString> values;
    QList<QStringList> all = {header};
    all += rows;
    for (int r = 0; r < all.size(); ++r)
        for (int c = 0; c < all[r].size(); ++c)
            if (!all[r][c].isEmpty())
                values.insert(CellRef(r + 2, c + 2), all[r][c]);
    return values;
}

const QStringList kDepositHeader = {u"t:主键ID"_s,   u"t:人员ID"_s,     u"t:人员姓名"_s, u"t:缴费金额"_s,
                                    u"t:缴费日期"_s, u"t:缴费后余额"_s, u"t:缴费备注"_s};
const QStringList kShareHeader = {u"t:主键ID"_s,       u"t:消费ID"_s,     u"t:人员ID"_s,   u"t:消费金额"_s,
                                  u"t:消费日期"_s,     u"t:消费后余额"_s, u"t:消费事由"_s, u"t:消费备注"_s,
                                  u"t:F_CONSUME_ID"_s, u"t:F_FLAG"_s};
const QStringList kExpenseHeader = {
    u"t:主键ID"_s,   u"t:消费ID"_s,   u"t:人员ID列表"_s, u"t:人员姓名列表"_s, u"t:消费总金额"_s,
    u"t:消费日期"_s, u"t:消费事由"_s, u"t:消费备注"_s,   u"t:F_CONSUME_ID"_s, u"t:F_FLAG"_s};
const QStringList kMemberHeader = {u"t:主键ID"_s,   u"t:姓名"_s,     u"t:账户余额"_s,
                                   u"t:开户日期"_s, u"t:邮件地址"_s, u"t:关户日期"_s};

class FullExportTest : public DbTest {
protected:
    // Where the export of today goes: the short date's slashes become underscores.
    QString todaysPath() const { return ExportFilePath(m_dir.path(), FullExportFileName(Clock::today())); }
    // The path is the same at each call within a test, so a second export meets the file of the
    // first. A small sheetRows lets a test reach the splitting into several sheets with few
    // records.
    bool exportAll(const ExportProgress& progress = {}, int sheetRows = XlsSheet::kMaxRows)
    {
        return ExportAllData(db(), todaysPath(), progress, sheetRows);
    }
    // Deposits 1 to n of seven members (the id mod 7), each of the id in yuan, with a zero balance.
    void addDeposits(qint64 n)
    {
        // One recursive statement makes all the rows, much faster than n single inserts. Amounts
        // are in ten-thousandths, so i = 3 stores 30000, or 3 yuan. The ids match i only if the
        // table was empty before.
        exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                            "insert into t_deposit (PERSION_ID, PERSION_NAME, AMOUNT, DEP_DATE, DEP_BALANCE) "
                            "select i % 7, 'm', i * 10000, '2026-01-01 00:00:00', 0 from n")
                 .arg(n));
    }
    QStringList xlsFiles() const
    {
        // The pattern ends in a wildcard so that a temporary file with something added after
        // ".xls" is listed too.
        return QDir(m_dir.path()).entryList({QStringLiteral("*.xls*")}, QDir::Files);
    }
    static QStringList names(const QVector<XlsSheetBack>& sheets)
    {
        QStringList names;
        for (const XlsSheetBack& s : sheets)
            names << s.name;
        return names;
    }
};

TEST_F(FullExportTest, AnEmptyLedgerGivesFourSheetsOfHeaders)
{
    ASSERT_TRUE(exportAll());
    // The expected name holds a fixed date, so the test depends on Clock::today() giving 16
    // December 2026 and not the real day.
    EXPECT_EQ(S(todaysPath()), S(m_dir.filePath(QStringLiteral("Potkit记账(2026_12_16).xls"))));
    const QVector<XlsSheetBack> sheets = ReadXlsBack(todaysPath());
    // ASSERT stops the test here if a sheet is missing; the lines below index the list without
    // checking its size.
    ASSERT_EQ(names(sheets), QStringList({u"缴费明细表"_s, u"消费明细表"_s, u"消费表"_s, u"成员表"_s}));
    EXPECT_EQ(sheets[0].values, Sheet(kDepositHeader));
    EXPECT_EQ(sheets[1].values, Sheet(kShareHeader));
    EXPECT_EQ(sheets[2].values, Sheet(kExpenseHeader));
    EXPECT_EQ(sheets[3].values, Sheet(kMemberHeader));
    for (const XlsSheetBack& sheet : sheets) {
        EXPECT_TRUE(sheet.merges.isEmpty());
        EXPECT_TRUE(sheet.widths.isEmpty());
        for (const QString& style : sheet.styles)
            EXPECT_TRUE(style.isEmpty()) << "nothing is formatted";
    }
}

TEST_F(FullExportTest, EveryRecordInItsTablesOrderWithItsValueTexts)
{
    // The three members cover different cases: a mail address and no close date, a close date with
    // a negative balance in four decimals, and no balance at all.
    const qint64 zhang = addMember(QStringLiteral("张三"), Yuan("10.5"), QStringLiteral("z@example.com"));
    const qint64 li =
        addMember(QStringLiteral("李四"), Yuan("-33.3333"), {}, QStringLiteral("2026-06-01 00:00:00"));
    const qint64 wang = addMember(QStringLiteral("王五"), std::nullopt);
    // Deposits are entered in the order 李四, 张三, 王五 and get the ids 1, 2 and 3. The sheet is
    // expected as 2, 1, 3, so the order must come from the export and not from the order of entry.
    addDeposit(li, QStringLiteral("李四"), Yuan("20"), QStringLiteral("2026-03-07 09:04:05"),
               QStringLiteral("备注"), Yuan("20"));
    addDeposit(zhang, QStringLiteral("张三"), Yuan("50"), QStringLiteral("2026-03-08 00:00:00"), {},
               Yuan("50"));
    addDeposit(wang, QStringLiteral("王五"), Yuan("1.25"), QStringLiteral("2026-01-02 10:00:00"), {},
               Yuan("1.25"));
    // The amount is that of one share: two members at 39.5 each make a total of 79 in the expense
    // table, and the entry with -39.5 makes -79.
    addExpense(5, {zhang, li}, QStringLiteral("张三,李四"), Yuan("39.5"),
               QStringLiteral("2026-03-09 12:30:00"), QStringLiteral("2"), QStringLiteral("午餐"));
    addExpense(6, {zhang, li}, QStringLiteral("张三,李四"), Yuan("-39.5"),
               QStringLiteral("2026-03-09 12:30:00"), QStringLiteral("1"), QStringLiteral("冲正"));
    // Expense 6 is made to refer to expense 5 in both tables, so that the F_CONSUME_ID column
    // holds a number in some rows and stays blank in the others.
    exec(QStringLiteral("update t_consume set F_CONSUME_ID=5 where CONSUME_ID=6"));
    exec(QStringLiteral("update t_consume_total set F_CONSUME_ID=5 where CONSUME_ID=6"));
    addExpense(7, {wang}, QStringLiteral("王五"), Yuan("3"), QStringLiteral("2026-01-01 08:00:00"),
               QStringLiteral("0"));
    // Deposits and shares carry the member's id and are exported without needing his row, so 王五
    // still shows up in three sheets but not among the members.
    exec(QStringLiteral("delete from t_person where ID=?"), {wang}); // a deleted member keeps his rows

    // Each call adds two numbers, done and total, so the first four entries are the first two
    // calls: 0 of 13 before any row, then 13 of 13.
    QVector<qint64> calls;
    ASSERT_TRUE(exportAll([&](qint64 done, qint64 total) {
        calls << done << total;
        return true;
    }));
    // 3 deposits, 5 shares, 3 expenses and 2 members; the count is asked again while the file is written.
    ASSERT_GE(calls.size(), 6);
    EXPECT_EQ(calls.mid(0, 4), (QVector<qint64>{0, 13, 13, 13}));

    const QString z = QString::number(zhang), l = QString::number(li), w = QString::number(wang);
    const QVector<XlsSheetBack> sheets = ReadXlsBack(todaysPath());
    ASSERT_EQ(names(sheets), QStringList({u"缴费明细表"_s, u"消费明细表"_s, u"消费表"_s, u"成员表"_s}));
    // Rows are grouped by member and not by date: 王五 has the earliest deposit but comes last. Ids
    // and money are numbers, dates are text, and the time is left out at midnight.
    EXPECT_EQ(
        sheets[0].values,
        Sheet(kDepositHeader,
              {{u"n:2"_s, u"n:"_s + z, u"t:张三"_s, u"n:50"_s, u"t:2026/3/8"_s, u"n:50"_s},
               {u"n:1"_s, u"n:"_s + l, u"t:李四"_s, u"n:20"_s, u"t:2026/3/7 09:04:05"_s, u"n:20"_s,
                u"t:备注"_s},
               {u"n:3"_s, u"n:"_s + w, u"t:王五"_s, u"n:1.25"_s, u"t:2026/1/2 10:00:00"_s, u"n:1.25"_s}}));
    // The balance 0 and the text "reason" are not passed in the calls above; they come from the
    // fixture's addExpense. The blank entries keep the flag in its own column K when memo or
    // F_CONSUME_ID is missing.
    EXPECT_EQ(sheets[1].values,
              Sheet(kShareHeader, {{u"n:1"_s, u"n:5"_s, u"n:"_s + z, u"n:39.5"_s, u"t:2026/3/9 12:30:00"_s,
                                    u"n:0"_s, u"t:reason"_s, u"t:午餐"_s, u""_s, u"t:2"_s},
                                   {u"n:3"_s, u"n:6"_s, u"n:"_s + z, u"n:-39.5"_s, u"t:2026/3/9 12:30:00"_s,
                                    u"n:0"_s, u"t:reason"_s, u"t:冲正"_s, u"n:5"_s, u"t:1"_s},
                                   {u"n:2"_s, u"n:5"_s, u"n:"_s + l, u"n:39.5"_s, u"t:2026/3/9 12:30:00"_s,
                                    u"n:0"_s, u"t:reason"_s, u"t:午餐"_s, u""_s, u"t:2"_s},
                                   {u"n:4"_s, u"n:6"_s, u"n:"_s + l, u"n:-39.5"_s, u"t:2026/3/9 12:30:00"_s,
                                    u"n:0"_s, u"t:reason"_s, u"t:冲正"_s, u"n:5"_s, u"t:1"_s},
                                   {u"n:5"_s, u"n:7"_s, u"n:"_s + w, u"n:3"_s, u"t:2026/1/1 08:00:00"_s,
                                    u"n:0"_s, u"t:reason"_s, u""_s, u""_s, u"t:0"_s}}));
    const QString both = z + u',' + l;
    // Expense 7 was entered last but is dated 1 January, so it leads this sheet. The list of
    // member ids is a text cell even when it holds a single id.
    EXPECT_EQ(
        sheets[2].values,
        Sheet(kExpenseHeader, {{u"n:3"_s, u"n:7"_s, u"t:"_s + w, u"t:王五"_s, u"n:3"_s,
                                u"t:2026/1/1 08:00:00"_s, u"t:reason"_s, u""_s, u""_s, u"t:0"_s},
                               {u"n:1"_s, u"n:5"_s, u"t:"_s + both, u"t:张三,李四"_s, u"n:79"_s,
                                u"t:2026/3/9 12:30:00"_s, u"t:reason"_s, u"t:午餐"_s, u""_s, u"t:2"_s},
                               {u"n:2"_s, u"n:6"_s, u"t:"_s + both, u"t:张三,李四"_s, u"n:-79"_s,
                                u"t:2026/3/9 12:30:00"_s, u"t:reason"_s, u"t:冲正"_s, u"n:5"_s, u"t:1"_s}}));
    // Only the two remaining members are listed. The blank entry for the missing mail address
    // keeps the close date of 李四 in column G.
    EXPECT_EQ(sheets[3].values,
              Sheet(kMemberHeader,
                    {{u"n:"_s + z, u"t:张三"_s, u"n:10.5"_s, u"t:2026/1/1"_s, u"t:z@example.com"_s},
                     {u"n:"_s + l, u"t:李四"_s, u"n:-33.3333"_s, u"t:2026/1/1"_s, u""_s, u"t:2026/6/1"_s}}));
}

TEST_F(FullExportTest, ATableLongerThanASheetContinuesOnTheNextSheets)
{
    const qint64 a = addMember(QStringLiteral("甲"), Yuan("0"));
    const qint64 b = addMember(QStringLiteral("乙"), Yuan("0"));
    const qint64 c = addMember(QStringLiteral("丙"), Yuan("0"));
    // The day is padded to two digits because the stored form needs it: i = 1 gives 2026-01-01,
    // which the sheet then shows as 2026/1/1.
    for (int i = 1; i <= 7; ++i)
        addDeposit(a, QStringLiteral("甲"), Yuan("1"),
                   QStringLiteral("2026-01-%1 00:00:00").arg(i, 2, 10, QChar(u'0')));
    addExpense(1, {a, b, c}, QStringLiteral("甲,乙,丙"), Yuan("1"), QStringLiteral("2026-02-01 00:00:00"));

    // Five rows a sheet: the header in row 2 and three records.
    ASSERT_TRUE(exportAll({}, 5));
    const QVector<XlsSheetBack> sheets = ReadXlsBack(todaysPath());
    ASSERT_EQ(names(sheets), QStringList({u"缴费明细表"_s, u"缴费明细表(2)"_s, u"缴费明细表(3)"_s,
                                          u"消费明细表"_s, u"消费表"_s, u"成员表"_s}))
        << "three shares and three members fill their sheets exactly and need no second one";
    // Deposit i was entered i-th and dated the i-th of January, so one number gives both its id
    // and its day.
    const auto deposit = [&](int id) {
        return QStringList{u"n:"_s + QString::number(id),
                           u"n:"_s + QString::number(a),
                           u"t:甲"_s,
                           u"n:1"_s,
                           QStringLiteral("t:2026/1/%1").arg(id),
                           u"n:0"_s};
    };
    EXPECT_EQ(sheets[0].values, Sheet(kDepositHeader, {deposit(1), deposit(2), deposit(3)}));
    EXPECT_EQ(sheets[1].values, Sheet(kDepositHeader, {deposit(4), deposit(5), deposit(6)}));
    EXPECT_EQ(sheets[2].values, Sheet(kDepositHeader, {deposit(7)}));
    // A share has ten columns, and three of them are blank here, which leaves seven cells for each
    // of the three shares: 10 + 21 = 31. Zero balances count, since 0 is written as a number and
    // not left out.
    EXPECT_EQ(sheets[3].values.size(), 10 + 3 * 7)
        << "the header and three shares without memo, flag or F_CONSUME_ID";
    EXPECT_EQ(sheets[5].values.size(), 6 + 3 * 4)
        << "the header and three members without mail or close date";
}

TEST_F(FullExportTest, ALedgerOfManyPagesLosesNoRowAndReportsItsProgress)
{
    // 25,000 deposits of seven members, a sheet of 10,000 rows: three sheets of 9,998, 9,998 and 5,004.
    constexpr qint64 kRows = 25000;
    addDeposits(kRows);
    // Starting at -1 lets the first report be 0. Reports may repeat a value but never go back, and
    // the total must stay the same from the first call to the last.
    qint64 last = -1;
    bool ordered = true;
    ASSERT_TRUE(exportAll(
        [&](qint64 done, qint64 total) {
            ordered = ordered && done >= last && total == kRows;
            last = done;
            return true;
        },
        10000));
    EXPECT_TRUE(ordered);
    EXPECT_EQ(last, kRows);

    const QJsonArray summary = ReadXlsSummary(todaysPath());
    // Three sheets of deposits and one each for the three other tables, which hold only headers
    // here.
    ASSERT_EQ(summary.size(), 6);
    // The counts include the empty first row and the header: 9,998 records fill a sheet of 10,000
    // rows, and the 5,004 left over make 5,006.
    const int rows[] = {10000, 10000, 5006};
    qint64 numbers = 0;
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject s = summary[i].toObject();
        EXPECT_EQ(s.value(QStringLiteral("rows")).toInt(), rows[i]);
        numbers += s.value(QStringLiteral("numbers")).toInteger();
        sum += s.value(QStringLiteral("sum")).toString().toDouble();
    }
    // Each row: its id, its member (id mod 7), its amount (the id again) and a zero balance.
    qint64 expected = 0;
    // A lost or doubled row would change this sum. For the third deposit the terms are 3 + 3 + 3:
    // id, member and amount. The total of 625,099,997 is small enough for a double to hold
    // exactly.
    for (qint64 i = 1; i <= kRows; ++i)
        expected += i + i % 7 + i;
    EXPECT_EQ(numbers, kRows * 4);
    EXPECT_EQ(qint64(sum), expected);
    // Rows are grouped by member and the highest member id is 6, so the last row is the largest id
    // that leaves 6 when divided by 7. Since 25000 leaves 3, the loop steps down to 24996.
    qint64 lastId = kRows;
    while (lastId % 7 != 6)
        --lastId;
    EXPECT_EQ(S(summary[2].toObject().value(QStringLiteral("lastRow")).toArray()[1].toString()),
              "n:" + std::to_string(lastId))
        << "the last member's last deposit ends the last sheet";
}

// Each statement the engine starts on a connection, with the rows it returned.
class StatementLog {
public:
    explicit StatementLog(Connection& db) : m_db(db.handle())
    {
        // The engine keeps this object's address for its callback, so the log must stay where it
        // is and must go before the connection closes. A connection has one trace callback;
        // setting this one replaces any other.
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &StatementLog::trace, this);
    }
    // An empty mask and a null callback end the tracing. Without this, the next statement on the
    // connection would call into a destroyed object.
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    // A copy would not be the object the engine reports to, yet its destructor would switch off
    // the tracing for the original.
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // The runs of the statements that begin with the text, with their rows.
    std::vector<qint64> rowsOf(const std::string& begin) const
    {
        // One entry is returned for each run and not for each text, so a table read in three parts
        // would show as three numbers. rfind with position 0 matches only at the start of the
        // statement.
        std::vector<qint64> rows;
        for (const auto& [sql, count] : m_runs)
            if (sql.rfind(begin, 0) == 0)
                rows.push_back(count);
        return rows;
    }

private:
    static int trace(unsigned type, void* self, void* statement, void*)
    {
        // The callback is static because the engine expects a plain C function; the object comes
        // back through the context pointer. A start event opens a new run and a row event adds to
        // the latest one, so rows are credited correctly only while statements do not overlap.
        auto& runs = static_cast<StatementLog*>(self)->m_runs;
        if (type == SQLITE_TRACE_STMT)
            runs.emplace_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)), 0);
        else if (!runs.empty())
            ++runs.back().second;
        return 0;
    }

    // Borrowed from the Connection, which closes it; the log only adds and removes its callback.
    sqlite3* m_db;
    std::vector<std::pair<std::string, qint64>> m_runs;
};

TEST_F(FullExportTest, EachTableIsReadInOnePassWhateverItsLength)
{
    // 25,000 deposits, several sheets of them: the engine walks them once, not once per part.
    addDeposits(25000);
    addMember(QStringLiteral("甲"), Yuan("0"));
    // The log starts after the rows are in, so the inserts are not recorded, and it watches the
    // same connection that the export reads from.
    StatementLog log(db());
    ASSERT_TRUE(exportAll({}, 10000));
    // The braces make a list with the single element 25000: one run that delivered all the rows.
    // An empty table still counts as one run, with 0 rows.
    EXPECT_EQ(log.rowsOf("select * from t_deposit"), std::vector<qint64>{25000});
    // The blank at the end matters: without it the text would also match the statement on
    // t_consume_total, and two runs would be found.
    EXPECT_EQ(log.rowsOf("select * from t_consume "), std::vector<qint64>{0});
    EXPECT_EQ(log.rowsOf("select * from t_consume_total"), std::vector<qint64>{0});
    EXPECT_EQ(log.rowsOf("select * from t_person"), std::vector<qint64>{1});
    EXPECT_EQ(ReadXlsSummary(todaysPath()).size(), 3 + 3);
}

TEST_F(FullExportTest, AStoppedExportLeavesNoFileAndASecondExportReplacesTheFirst)
{
    addMember(QStringLiteral("甲"), Yuan("0"));
    ASSERT_TRUE(exportAll());
    addMember(QStringLiteral("乙"), Yuan("0"));
    const QStringList onlyTodays = {QStringLiteral("Potkit记账(2026_12_16).xls")};

    // Stopped before the first row, and stopped while the file is written: the first file stays as it was.
    EXPECT_FALSE(exportAll([](qint64, qint64) { return false; }));
    int asked = 0;
    // Calls before the last row go on without touching the counter, because the left side already
    // decides. Once done equals total, the first call returns true and the second false, which
    // stops the export after the rows are read but before the file is finished.
    const auto stopWhileWriting = [&](qint64 done, qint64 total) { return done < total || ++asked < 2; };
    EXPECT_FALSE(exportAll(stopWhileWriting));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(xlsFiles(), onlyTodays) << "no temporary file";
    // Six headings and four cells for the first member: the second, added since, is missing, so
    // this is still the first export. value(3) gives an empty sheet if there are fewer, and the
    // check then fails instead of reading out of range.
    EXPECT_EQ(ReadXlsBack(todaysPath()).value(3).values.size(), 6 + 4);

    ASSERT_TRUE(exportAll());
    EXPECT_EQ(xlsFiles(), onlyTodays);
    EXPECT_EQ(ReadXlsBack(todaysPath()).value(3).values.size(), 6 + 4 + 4) << "the second member is in";

    ASSERT_TRUE(QFile::remove(todaysPath()));
    // The counter still stands at 2 from the earlier run; without the reset the export would stop
    // at the first call after the last row instead of the second.
    asked = 0;
    EXPECT_FALSE(exportAll(stopWhileWriting));
    // This time no earlier export exists that could hide a leftover. Hidden files are listed too,
    // as a temporary file may begin with a dot, and only the database may remain.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("PotkitDB.mdb")})
        << "no file, no temporary file";
}

} // namespace
