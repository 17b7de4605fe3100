// A member's statement written to a file, read back by an independent reader (xlrd).
#include "Fixture.h"
#include "XlsReadBack.h"
#include "export/ExportFile.h"
#include "export/StatementExport.h"
#include "export/XlsWriter.h"

#include <QFileInfo>

namespace {

const QDate kFirst(2026, 12, 1);
const QDate kLast(2026, 12, 10);

// The sheet a statement should be, built from its rows as the reader shows them ("t:..", "n:..", "" for
// an empty cell): title, band, deposit header and rows, an empty row, band, share header and rows,
// balance line.
struct ExpectedStatement {
    QMap<QString, QString> values;
    QMap<QString, QString> styles;
    QStringList merges;

    ExpectedStatement(const QString& title, const QList<QStringList>& deposits,
                      const QList<QStringList>& shares, const QString& balance)
    {
        line(2, QStringLiteral("centre"), {QStringLiteral("t:") + title}, true);
        line(3, kBand, {QStringLiteral("t:缴费详单")}, true);
        int row = 4;
        line(row, kBox,
             {QStringLiteral("t:序号"), QStringLiteral("t:缴费日期"), QStringLiteral("t:缴费金额"),
              QStringLiteral("t:缴后余额"), QStringLiteral("t:备注")});
        merges << CellRef(row, 6) + u':' + CellRef(row, 7);
        for (const QStringList& deposit : deposits) {
            line(++row, kBox, deposit);
            merges << CellRef(row, 6) + u':' + CellRef(row, 7);
        }
        row += 2;
        line(row, kBand, {QStringLiteral("t:消费详单")}, true);
        line(++row, kBox,
             {QStringLiteral("t:序号"), QStringLiteral("t:消费日期"), QStringLiteral("t:消费金额"),
              QStringLiteral("t:消费后余额"), QStringLiteral("t:消费事由"), QStringLiteral("t:备注")});
        for (const QStringList& share : shares)
            line(++row, kBox, share);
        line(row + 1, kBox, {QStringLiteral("t:") + balance}, true);
        merges.sort();
    }

private:
    static inline const QString kBox = QStringLiteral("box");
    static inline const QString kBand = QStringLiteral("box fill=240,240,0");

    // Columns B to G of a row; cells past the given values, or given as "", are blank.
    void line(int row, const QString& style, const QStringList& cells, bool merged = false)
    {
        for (int c = 2; c <= 7; ++c) {
            const QString value = cells.value(c - 2);
            values.insert(CellRef(row, c), value.isEmpty() ? QStringLiteral("b:") : value);
            styles.insert(CellRef(row, c), style);
        }
        if (merged)
            merges << CellRef(row, 2) + u':' + CellRef(row, 7);
    }
};

class StatementExportTest : public DbTest {
protected:
    // Exports as the member page does and reads the one sheet back.
    XlsSheetBack exportStatement(qint64 id, const QString& name, const QDate& first, const QDate& last)
    {
        const QString path =
            ExportFilePath(m_dir.path(), MemberStatementBaseName(name, first, last) + QStringLiteral(".xls"));
        Query query(db());
        ExportMemberStatement(query, path, MemberStatementTitle(name, first, last), id, first, last);
        const QVector<XlsSheetBack> sheets = ReadXlsBack(path);
        EXPECT_EQ(sheets.size(), 1);
        return sheets.value(0);
    }

    static void expectSheet(const XlsSheetBack& sheet, const ExpectedStatement& expected)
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
    expectSheet(sheet,
                ExpectedStatement(QStringLiteral("[张/三]费用详单(2026-12-01到2026-12-10)"),
                                  {{"n:1", "t:2026-12-01", "n:100", "n:100", "t:首存"},
                                   {"n:2", "t:2026-12-10", "n:50.25", "n:30.25"}},
                                  {{"n:1", "t:2026-12-02", "n:20", "n:0", "t:reason"},
                                   {"n:2", "t:2026-12-03", "n:33.3333", "n:-3.3333", "t:reason", "t:午餐"},
                                   {"n:3", "t:2026-12-03", "n:-33.3333", "n:0", "t:reason", "t:冲正"}},
                                  QStringLiteral("当前余额:-12.5")));
}

TEST_F(StatementExportTest, EmptyListsKeepTheirBandsHeadersAndTheEmptyRow)
{
    const qint64 active = addMember(QStringLiteral("张三"), Yuan("40"));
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
        EXPECT_TRUE(XlsWorkbook::isValidSheetName(name)) << S(name);
    }
}

} // namespace
