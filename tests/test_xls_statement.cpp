// A member's statement written to a file, read back by an independent reader (xlrd).
#include "Fixture.h"
#include "XlsReadBack.h"
#include "export/ExportFile.h"
#include "export/StatementExport.h"
#include "export/XlsWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Both days belong to the period: the first test lists deposits at 2026-12-01 00:00:00 and
// 2026-12-10 23:59:59, and leaves out those one second before and after.
const QDate kFirst(2026, 12, 1);
const QDate kLast(2026, 12, 10);

// A sheet a statement should be, built from its rows as the reader shows them ("t:..", "n:..", "" for an
// empty cell): the title, then what of the lists and the balance line the sheet holds.
struct ExpectedSheet {
    QMap<QString, QString> values;
    QMap<QString, QString> styles;
    QStringList merges;

    explicit ExpectedSheet(const QString& title)
    {
        line(2, QStringLiteral("centre"), {QStringLiteral("t:") + title}, true);
    }
    // The deposit list's band, header and rows.
    ExpectedSheet& deposits(const QList<QStringList>& rows)
    {
        list(QStringLiteral("t:缴费详单"),
             {QStringLiteral("t:序号"), QStringLiteral("t:缴费日期"), QStringLiteral("t:缴费金额"),
              QStringLiteral("t:缴后余额"), QStringLiteral("t:备注")},
             rows, true);
        return *this;
    }
    // The share list's band, header and rows, one empty row after a list above it.
    ExpectedSheet& shares(const QList<QStringList>& rows)
    {
        if (m_row > 2)
            ++m_row;
        list(QStringLiteral("t:消费详单"),
             {QStringLiteral("t:序号"), QStringLiteral("t:消费日期"), QStringLiteral("t:消费金额"),
              QStringLiteral("t:消费后余额"), QStringLiteral("t:消费事由"), QStringLiteral("t:备注")},
             rows, false);
        return *this;
    }
    ExpectedSheet& balance(const QString& text)
    {
        line(++m_row, kBox, {QStringLiteral("t:") + text}, true);
        return *this;
    }

private:
    static inline const QString kBox = QStringLiteral("box");
    static inline const QString kBand = QStringLiteral("box fill=240,240,0");

    void list(const QString& band, const QStringList& header, const QList<QStringList>& rows, bool memo)
    {
        line(++m_row, kBand, {band}, true);
        line(++m_row, kBox, header, false, memo);
        for (const QStringList& row : rows)
            line(++m_row, kBox, row, false, memo);
    }

    // Columns B to G of a row; cells past the given values, or given as "", are blank. A merged row
    // spans B to G, a row with a memo F and G.
    void line(int row, const QString& style, const QStringList& cells, bool merged = false, bool memo = false)
    {
        for (int c = 2; c <= 7; ++c) {
            const QString value = cells.value(c - 2);
            values.insert(CellRef(row, c), value.isEmpty() ? QStringLiteral("b:") : value);
            styles.insert(CellRef(row, c), style);
        }
        if (merged)
            merges << CellRef(row, 2) + u':' + CellRef(row, 7);
        if (memo)
            merges << CellRef(row, 6) + u':' + CellRef(row, 7);
        merges.sort();
        m_row = row;
    }

    int m_row = 2; // the last row
};

// A statement on one sheet: title, band, deposit header and rows, an empty row, band, share header and
// rows, balance line.
ExpectedSheet ExpectedStatement(const QString& title, const QList<QStringList>& deposits,
                                const QList<QStringList>& shares, const QString& balance)
{
    ExpectedSheet sheet(title);
    sheet.deposits(deposits).shares(shares).balance(balance);
    return sheet;
}

class StatementExportTest : public DbTest {
protected:
    // Exports as the member page does and reads the one sheet back.
    XlsSheetBack exportStatement(qint64 id, const QString& name, const QDate& first, const QDate& last)
    {
        const QVector<XlsSheetBack> sheets = ReadXlsBack(writeStatement(id, name, first, last));
        EXPECT_EQ(sheets.size(), 1);
        return sheets.value(0);
    }
    QString statementPath(const QString& name, const QDate& first, const QDate& last) const
    {
        return ExportFilePath(m_dir.path(),
                              MemberStatementBaseName(name, first, last) + QStringLiteral(".xls"));
    }
    // Writes the statement with sheets of the given rows; returns the file's path.
    QString writeStatement(qint64 id, const QString& name, const QDate& first, const QDate& last,
                           int sheetRows = XlsSheet::kMaxRows)
    {
        const QString path = statementPath(name, first, last);
        EXPECT_TRUE(WriteMemberStatement(db(), path, MemberStatementTitle(name, first, last), id, first, last,
                                         {}, sheetRows));
        return path;
    }

    static void expectSheet(const XlsSheetBack& sheet, const ExpectedSheet& expected)
    {
        EXPECT_EQ(sheet.values, expected.values);
        EXPECT_EQ(sheet.styles, expected.styles);
        EXPECT_EQ(sheet.merges, expected.merges);
        EXPECT_EQ(sheet.widths,
                  (QMap<QString, int>{
                      {QStringLiteral("B"), 1206}, {QStringLiteral("C"), 2742}, {QStringLiteral("G"), 6582}}))
            << "B 4, C 10 and G 25 characters";
        EXPECT_EQ(S(sheet.selected), "A1");
    }
};

TEST_F(StatementExportTest, ListsTheMembersRowsOfThePeriodAndTheBalanceNow)
{
    const QString name = QStringLiteral("张/三");
    const qint64 id = addMember(name, Yuan("-12.5"));
    const qint64 other = addMember(QStringLiteral("李四"), Yuan("0"));
    addDeposit(id, name, Yuan("1"), QStringLiteral("2026-11-30 23:59:59"));
    addDeposit(id, name, Yuan("50.25"), QStringLiteral("2026-12-10 23:59:59"), {}, Yuan("30.25"));
    addDeposit(id, name, Yuan("100"), QStringLiteral("2026-12-01 00:00:00"), QStringLiteral("首存"),
               Yuan("100"));
    addDeposit(id, name, Yuan("2"), QStringLiteral("2026-12-11 00:00:00"));
    addDeposit(other, QStringLiteral("李四"), Yuan("3"), QStringLiteral("2026-12-05 10:00:00"));
    // The reversal is stored before the share it reverses; the statement still lists the reversed one first.
    addExpense(8, {id, other}, QStringLiteral("张/三,李四"), Yuan("-33.3333"),
               QStringLiteral("2026-12-03 12:00:00"), QStringLiteral("1"), QStringLiteral("冲正"));
    addExpense(7, {id, other}, QStringLiteral("张/三,李四"), Yuan("33.3333"),
               QStringLiteral("2026-12-03 12:00:00"), QStringLiteral("2"), QStringLiteral("午餐"));
    exec(QStringLiteral("update t_consume set CON_BALANCE=? where CONSUME_ID=7 and PERSON_ID=?"),
         {MoneyParam(Yuan("-3.3333")), id});
    addExpense(6, {id}, name, Yuan("20"), QStringLiteral("2026-12-02 08:00:00"));
    addExpense(9, {id}, name, Yuan("5"), QStringLiteral("2026-12-11 08:00:00"));

    const XlsSheetBack sheet = exportStatement(id, name, kFirst, kLast);
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("张_三(2026-12-01到2026-12-10).xls"))));
    EXPECT_EQ(S(sheet.name), "［张_三］费用详单(2026-12-01到2026-12-10") << "fitted to 31 characters";
    expectSheet(
        sheet, ExpectedStatement(
                   QStringLiteral("[张/三]费用详单(2026-12-01到2026-12-10)"),
                   {{u"n:1"_s, u"t:2026-12-01"_s, u"n:100"_s, u"n:100"_s, u"t:首存"_s},
                    {u"n:2"_s, u"t:2026-12-10"_s, u"n:50.25"_s, u"n:30.25"_s}},
                   {{u"n:1"_s, u"t:2026-12-02"_s, u"n:20"_s, u"n:0"_s, u"t:reason"_s},
                    {u"n:2"_s, u"t:2026-12-03"_s, u"n:33.3333"_s, u"n:-3.3333"_s, u"t:reason"_s, u"t:午餐"_s},
                    {u"n:3"_s, u"t:2026-12-03"_s, u"n:-33.3333"_s, u"n:0"_s, u"t:reason"_s, u"t:冲正"_s}},
                   QStringLiteral("当前余额:-12.5")));
}

TEST_F(StatementExportTest, EmptyListsKeepTheirBandsHeadersAndTheEmptyRow)
{
    const qint64 active = addMember(QStringLiteral("张三"), Yuan("40"));
    // This deposit and the expense below lie between the two dates of the first case. An export
    // that swapped reversed dates would list them, and the empty lists would not match.
    addDeposit(active, QStringLiteral("张三"), Yuan("40"), QStringLiteral("2026-12-05 10:00:00"));
    addExpense(1, {active}, QStringLiteral("张三"), Yuan("1"), QStringLiteral("2026-12-05 10:00:00"));
    const qint64 idle = addMember(QStringLiteral("王五"), std::nullopt);
    const struct {
        qint64 id;
        const char16_t* name;
        QDate first;
        QDate last;
        const char16_t* balance;
    } cases[] = {
        {active, u"张三", kLast, kFirst, u"当前余额:40"}, // the first date after the last
        {idle, u"王五", kFirst, kLast, u"当前余额:0"},    // no rows at all, no balance stored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(S(QString::fromUtf16(c.name)));
        const QString name = QString::fromUtf16(c.name);
        const XlsSheetBack sheet = exportStatement(c.id, name, c.first, c.last);
        // Without rows the layout shrinks to title 2, band 3, header 4, empty row 5, band 6,
        // header 7 and balance 8.
        expectSheet(sheet, ExpectedStatement(MemberStatementTitle(name, c.first, c.last), {}, {},
                                             QString::fromUtf16(c.balance)));
    }
}

TEST_F(StatementExportTest, NamesOfTheFileTheTitleAndTheSheet)
{
    EXPECT_EQ(S(MemberStatementTitle(QStringLiteral("张三"), QDate(2010, 9, 1), QDate(2010, 9, 30))),
              "[张三]费用详单(2010-09-01到2010-09-30)");
    EXPECT_EQ(S(MemberStatementBaseName(QStringLiteral("张三"), QDate(2010, 9, 1), QDate(2010, 9, 30))),
              "张三(2010-09-01到2010-09-30)");

    const struct {
        const char16_t* folder;
        const char16_t* file;
        const char16_t* path;
    } paths[] = {
        {u"/home/账单", u"张三(2010-09-01到2010-09-30).xls", u"/home/账单/张三(2010-09-01到2010-09-30).xls"},
        {u"/home/账单/", u"张三.xls", u"/home/账单/张三.xls"},
        {u"/", u"张三.xls", u"/张三.xls"},
        {u"/tmp", u"a/b\\c:d*e?f\"g<h>i|j.xls", u"/tmp/a_b_c_d_e_f_g_h_i_j.xls"},
        {u"/tmp", u"Potkit记账(2010/9/3).xls", u"/tmp/Potkit记账(2010_9_3).xls"},
    };
    for (const auto& p : paths)
        EXPECT_EQ(S(ExportFilePath(QString::fromUtf16(p.folder), QString::fromUtf16(p.file))),
                  S(QString::fromUtf16(p.path)));

    // The first title has exactly 31 characters and stays whole; the second has 32 and loses its
    // last. In the last two the cut would leave an apostrophe at the end, which a sheet name may
    // not have, or half of the emoji's surrogate pair, so both names end at 30. Apostrophes inside
    // a name stay.
    const struct {
        const char16_t* title;
        const char16_t* sheet;
    } sheets[] = {
        {u"[张三]费用详单(2010-09-01到2010-09-30)", u"［张三］费用详单(2010-09-01到2010-09-30)"},
        {u"[张三丰]费用详单(2010-09-01到2010-09-30)", u"［张三丰］费用详单(2010-09-01到2010-09-30"},
        {u"[a:b\\c/d?e*f]费用详单(2010-09-01到2010-09-30)", u"［a_b_c_d_e_f］费用详单(2010-09-01到20"},
        {u"[O'Brien's']费用详单", u"［O'Brien's'］费用详单"},
        {u"[一二三四五六七八九十一二三四五六七八九十一二三四五六七八九']费用详单",
         u"［一二三四五六七八九十一二三四五六七八九十一二三四五六七八九"},
        {u"[一二三四五六七八九十一二三四五六七八九十一二三四五六七八九😀]",
         u"［一二三四五六七八九十一二三四五六七八九十一二三四五六七八九"},
    };
    for (const auto& s : sheets) {
        const QString name = StatementSheetName(QString::fromUtf16(s.title));
        EXPECT_EQ(S(name), S(QString::fromUtf16(s.sheet)));
        // Holds the fitted name against the writer's own rule as well, so the two can't drift
        // apart unnoticed.
        EXPECT_TRUE(XlsWorkbook::isValidSheetName(name)) << S(name);
    }
}

TEST_F(StatementExportTest, ALongStatementGoesOnOverFurtherSheetsAndEndsWithTheBalance)
{
    const QString name = QStringLiteral("张三");
    const qint64 id = addMember(name, Yuan("7.5"));
    QList<QStringList> deposits;
    for (int i = 1; i <= 5; ++i) {
        addDeposit(id, name, Yuan("10") * i, QStringLiteral("2026-12-0%1 09:00:00").arg(i), {},
                   Yuan("10") * i);
        deposits.append({QStringLiteral("n:%1").arg(i), QStringLiteral("t:2026-12-0%1").arg(i),
                         QStringLiteral("n:%1").arg(i * 10), QStringLiteral("n:%1").arg(i * 10)});
    }
    QList<QStringList> shares;
    for (int i = 1; i <= 4; ++i) {
        addExpense(i, {id}, name, Yuan("1") * i, QStringLiteral("2026-12-0%1 12:00:00").arg(i + 5));
        shares.append({QStringLiteral("n:%1").arg(i), QStringLiteral("t:2026-12-0%1").arg(i + 5),
                       QStringLiteral("n:%1").arg(i), QStringLiteral("n:0"), QStringLiteral("t:reason")});
    }
    const QString title = MemberStatementTitle(name, kFirst, kLast);
    const QString balance = QStringLiteral("当前余额:7.5");
    const auto sheet = [&] { return ExpectedSheet(title); };
    const struct {
        int sheetRows;
        QVector<ExpectedSheet> sheets;
    } cases[] = {
        // Sheets of 8 rows: the title, a band, a header and five more. The share list does not fit after
        // the last deposit, nor the balance line after the last share.
        {8,
         {sheet().deposits(deposits.mid(0, 4)), sheet().deposits(deposits.mid(4)), sheet().shares(shares),
          sheet().balance(balance)}},
        // 10 rows: the deposits fill the first sheet, the shares and the balance the second.
        {10, {sheet().deposits(deposits), sheet().shares(shares).balance(balance)}},
        // 13 rows: after the empty row the share list begins on the first sheet and goes on on the second.
        {13,
         {sheet().deposits(deposits).shares(shares.mid(0, 1)),
          sheet().shares(shares.mid(1)).balance(balance)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheetRows);
        const QVector<XlsSheetBack> sheets =
            ReadXlsBack(writeStatement(id, name, kFirst, kLast, c.sheetRows));
        ASSERT_EQ(sheets.size(), c.sheets.size());
        for (int i = 0; i < sheets.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(S(sheets[i].name), S(StatementSheetName(title, i + 1)));
            expectSheet(sheets[i], c.sheets[i]);
        }
    }
    EXPECT_EQ(S(StatementSheetName(title, 2)), "［张三］费用详单(2026-12-01到2026-12-(2)")
        << "the number takes the place of what passes 31 characters";
}

TEST_F(StatementExportTest, AMemberWithMoreRowsThanASheetHoldsGetsTheWholeStatement)
{
    // 65,540 deposits: 65,532 fill the first sheet below its title, band and header; 8 go on the second.
    constexpr qint64 kDeposits = 65540;
    const QString name = QStringLiteral("张三");
    const qint64 id = addMember(name, Yuan("7.5"));
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                        "insert into t_deposit (PERSION_ID, PERSION_NAME, AMOUNT, DEP_DATE, DEP_BALANCE) "
                        "select ?, ?, i * 10000, '2026-12-05 00:00:00', 0 from n")
             .arg(kDeposits),
         {id, name});
    const QJsonArray sheets = ReadXlsSummary(writeStatement(id, name, kFirst, kLast));
    ASSERT_EQ(sheets.size(), 2);
    const QString title = MemberStatementTitle(name, kFirst, kLast);
    qint64 numbers = 0;
    double sum = 0;
    for (int i = 0; i < 2; ++i) {
        const QJsonObject s = sheets[i].toObject();
        EXPECT_EQ(S(s.value(QStringLiteral("name")).toString()), S(StatementSheetName(title, i + 1)));
        numbers += s.value(QStringLiteral("numbers")).toInteger();
        sum += s.value(QStringLiteral("sum")).toString().toDouble();
    }
    EXPECT_EQ(sheets[0].toObject().value(QStringLiteral("rows")).toInt(), XlsSheet::kMaxRows);
    // Title, band, header, 8 deposits, the empty row, band and header of the shares, the balance line.
    EXPECT_EQ(sheets[1].toObject().value(QStringLiteral("rows")).toInt(), 2 + 2 + 8 + 1 + 2 + 1);
    // Each deposit: its sequence number, its amount (the same number) and its zero balance.
    EXPECT_EQ(numbers, 3 * kDeposits);
    EXPECT_EQ(qint64(sum), kDeposits * (kDeposits + 1));
    EXPECT_EQ(S(sheets[1].toObject().value(QStringLiteral("lastRow")).toArray()[1].toString()),
              "t:当前余额:7.5");
}

TEST_F(StatementExportTest, AStoppedExportLeavesNoFileAndTheEarlierOneAsItWas)
{
    // 2,500 deposits and 600 shares: the progress is told every thousand rows, and again while the file
    // is written.
    const QString name = QStringLiteral("张三");
    const qint64 id = addMember(name, Yuan("1"));
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2500) "
                        "insert into t_deposit (PERSION_ID, PERSION_NAME, AMOUNT, DEP_DATE, DEP_BALANCE) "
                        "select ?, ?, 10000, '2026-12-05 00:00:00', 0 from n"),
         {id, name});
    for (int i = 1; i <= 600; ++i)
        addExpense(i, {id}, name, Yuan("1"), QStringLiteral("2026-12-06 12:00:00"));
    const QString path = statementPath(name, kFirst, kLast);
    const QString title = MemberStatementTitle(name, kFirst, kLast);
    std::vector<std::pair<qint64, qint64>> told;
    ASSERT_TRUE(WriteMemberStatement(db(), path, title, id, kFirst, kLast, [&](qint64 done, qint64 total) {
        told.emplace_back(done, total);
        return true;
    }));
    ASSERT_GE(told.size(), 6u);
    EXPECT_EQ(told[0], std::make_pair(qint64(0), qint64(3100)));
    EXPECT_EQ(told[1], std::make_pair(qint64(1000), qint64(3100)));
    EXPECT_EQ(told[3], std::make_pair(qint64(3000), qint64(3100)));
    EXPECT_EQ(told[4], std::make_pair(qint64(3100), qint64(3100)));
    const qint64 whole = QFileInfo(path).size();

    exec(QStringLiteral("update t_person set BALANCE=? where ID=?"), {MoneyParam(Yuan("2")), id});
    // Stopped before the first row, among the deposits, among the shares and while the file is written.
    const qint64 stops[] = {0, 1000, 3000, 3100};
    for (const qint64 stop : stops) {
        SCOPED_TRACE(stop);
        int asked = 0;
        EXPECT_FALSE(WriteMemberStatement(db(), path, title, id, kFirst, kLast, [&](qint64 done, qint64) {
            return done < stop || (done == 3100 && ++asked < 2);
        }));
        EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("*.xls*")}, QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(path).fileName()})
            << "no temporary file";
        EXPECT_EQ(QFileInfo(path).size(), whole);
    }
    const QJsonArray sheets = ReadXlsSummary(path);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(S(sheets[0].toObject().value(QStringLiteral("lastRow")).toArray()[1].toString()),
              "t:当前余额:1")
        << "the file of the export that ran to its end";
}

} // namespace
