#include "StatementExport.h"

#include "XlsWriter.h"
#include "common/Text.h"
#include "store/Cursor.h"

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace {

// The statement spans columns B to G.
constexpr int kFirstColumn = 2;
constexpr int kLastColumn = 7;
constexpr XlsColour kBandFill{240, 240, 0};
constexpr qint64 kProgressEvery = 1000;

QString Period(const QDate& first, const QDate& last)
{
    return u'(' + ReportDateText(first) + u'到' + ReportDateText(last) + u')';
}

XlsRange Line(int row)
{
    return {row, kFirstColumn, row, kLastColumn};
}

// Whole calendar days, compared on the stored text so that the member-and-date indexes serve the range.
QVariantList MemberDays(qint64 memberId, const QDate& first, const QDate& last)
{
    return {memberId, DbDateText(first), DbDateText(last.addDays(1))};
}

// One of the statement's two lists: its band, its header and where its values are.
struct List {
    const char16_t* band;
    std::initializer_list<const char16_t*> headers;
    const char16_t* date;
    const char16_t* balance;
    // The texts after the balance; a single one (the memo) spans the last two columns.
    std::initializer_list<const char16_t*> texts;
};

// The sheets of a statement: the first, and as many after it as the rows need, each named after the
// first with a running number and each beginning with the title. A list that goes on over a sheet's end
// starts again on the next sheet with its band and header.
class StatementSheets {
public:
    StatementSheets(XlsWorkbook& book, const QString& title, int sheetRows)
        : m_book(book), m_title(title), m_sheetRows(sheetRows)
    {
        newSheet();
    }

    // The list's band and header, then its rows; the second list leaves an empty row before its band.
    // The band and header go to a new sheet when they and one row after them do not fit. keepGoing is
    // told of each row written; when it answers false the list stops there and false is returned.
    bool list(const List& list, Cursor& rows, const std::function<bool()>& keepGoing)
    {
        const int gap = m_row > 2 ? 1 : 0;
        if (!fits(gap + 3))
            newSheet();
        else
            m_row += gap;
        start(list);
        const int date = rows.fieldIndex(QString::fromUtf16(list.date));
        const int amount = rows.fieldIndex(QStringLiteral("AMOUNT"));
        const int balance = rows.fieldIndex(QString::fromUtf16(list.balance));
        std::vector<int> texts;
        for (const char16_t* text : list.texts)
            texts.push_back(rows.fieldIndex(QString::fromUtf16(text)));
        for (int n = 1; rows.next(); ++n) {
            if (!fits(1)) {
                endBlock();
                newSheet();
                start(list);
            }
            ++m_row;
            m_sheet->setNumber(m_row, 2, n);
            m_sheet->setText(m_row, 3, ReportDateText(rows.storedDateAt(date).date));
            m_sheet->setNumber(m_row, 4, rows.moneyAt(amount).toDouble());
            m_sheet->setNumber(m_row, 5, rows.moneyAt(balance).toDouble());
            int column = 6;
            for (int text : texts)
                m_sheet->setText(m_row, column++, rows.textAt(text));
            if (texts.size() == 1)
                m_sheet->merge({m_row, 6, m_row, 7});
            if (!keepGoing())
                return false;
        }
        endBlock();
        return true;
    }

    // A line of its own after the lists, merged over the statement's width and bordered.
    void last(const QString& text)
    {
        if (!fits(1))
            newSheet();
        borderedLine(++m_row, text);
    }

private:
    bool fits(int rows) const { return m_row + rows <= m_sheetRows; }

    void newSheet()
    {
        m_sheet = &m_book.addSheet(StatementSheetName(m_title, m_book.sheetCount() + 1));
        m_sheet->setColumnWidth(2, 4);
        m_sheet->setColumnWidth(3, 10);
        m_sheet->setColumnWidth(7, 25);
        m_sheet->setText(2, kFirstColumn, m_title);
        m_sheet->merge(Line(2));
        m_sheet->centre(Line(2));
        m_sheet->select(1, 1);
        m_row = 2;
    }

    void borderedLine(int row, const QString& text)
    {
        m_sheet->setText(row, kFirstColumn, text);
        m_sheet->merge(Line(row));
        m_sheet->drawBorders(Line(row));
    }

    // The band, filled, and the header below it, where the list's bordered block begins.
    void start(const List& list)
    {
        borderedLine(++m_row, QString::fromUtf16(list.band));
        m_sheet->fill(Line(m_row), kBandFill);
        ++m_row;
        int column = kFirstColumn;
        for (const char16_t* header : list.headers)
            m_sheet->setText(m_row, column++, QString::fromUtf16(header));
        if (list.texts.size() == 1)
            m_sheet->merge({m_row, 6, m_row, 7});
        m_blockStart = m_row;
    }

    void endBlock() { m_sheet->drawBorders({m_blockStart, kFirstColumn, m_row, kLastColumn}); }

    XlsWorkbook& m_book;
    const QString m_title;
    const int m_sheetRows;
    XlsSheet* m_sheet = nullptr;
    int m_row = 0; // the last row written on the sheet
    int m_blockStart = 0;
};

} // namespace

QString MemberStatementTitle(const QString& name, const QDate& first, const QDate& last)
{
    return u'[' + name + QStringLiteral("]费用详单") + Period(first, last);
}

QString MemberStatementBaseName(const QString& name, const QDate& first, const QDate& last)
{
    return name + Period(first, last);
}

QString StatementSheetName(const QString& title, int part)
{
    const QString number = part > 1 ? QStringLiteral("(%1)").arg(part) : QString();
    QString name = title;
    for (QChar& c : name) {
        if (c == u'[')
            c = u'［';
        else if (c == u']')
            c = u'］';
        else if (QStringView(u":\\/?*").contains(c))
            c = u'_';
    }
    name.truncate(31 - number.size());
    // Neither half of a character nor a closing apostrophe may end the name.
    while (!name.isEmpty() && (name.back().isHighSurrogate() || name.back() == u'\''))
        name.chop(1);
    return name + number;
}

namespace {

qint64 CountRows(Connection& connection, const QString& sql, const QVariantList& params)
{
    Cursor count(connection, sql, params);
    count.next();
    return count.intAt(0);
}

} // namespace

bool WriteMemberStatement(Connection& connection, const QString& filePath, const QString& title,
                          qint64 memberId, const QDate& first, const QDate& last,
                          const ExportProgress& progress, int sheetRows)
{
    if (sheetRows < 5 || sheetRows > XlsSheet::kMaxRows)
        throw std::invalid_argument("a sheet holds the title, a band, a header and at least one row");
    const QVariantList days = MemberDays(memberId, first, last);
    const QString deposits =
        QStringLiteral("from t_deposit where PERSION_ID=? and DEP_DATE>=? and DEP_DATE<?");
    const QString shares = QStringLiteral("from t_consume where PERSON_ID=? and CON_DATE>=? and CON_DATE<?");
    const qint64 total = CountRows(connection, QStringLiteral("select count(*) ") + deposits, days) +
                         CountRows(connection, QStringLiteral("select count(*) ") + shares, days);
    qint64 done = 0;
    const auto keepGoing = [&] { return !progress || progress(done, total); };
    const auto rowWritten = [&] { return ++done % kProgressEvery != 0 || keepGoing(); };
    if (!keepGoing())
        return false;

    XlsWorkbook book;
    StatementSheets sheets(book, title, sheetRows);
    Cursor depositRows(
        connection, QStringLiteral("select * ") + deposits + QStringLiteral(" order by DEP_DATE asc"), days);
    if (!sheets.list({u"缴费详单",
                      {u"序号", u"缴费日期", u"缴费金额", u"缴后余额", u"备注"},
                      u"DEP_DATE",
                      u"DEP_BALANCE",
                      {u"DEP_MEMO"}},
                     depositRows, rowWritten))
        return false;
    // A reversed share ("2") comes before its reversal ("1"), which carries the same date and time.
    Cursor shareRows(
        connection,
        QStringLiteral("select * ") + shares + QStringLiteral(" order by CON_DATE asc,F_FLAG DESC"), days);
    if (!sheets.list({u"消费详单",
                      {u"序号", u"消费日期", u"消费金额", u"消费后余额", u"消费事由", u"备注"},
                      u"CON_DATE",
                      u"CON_BALANCE",
                      {u"CON_REASON", u"CON_MEMO"}},
                     shareRows, rowWritten))
        return false;
    // The balance as it is now, whatever the period.
    Cursor member(connection, QStringLiteral("select p_name,mail,balance from t_person where id=?"),
                  {memberId});
    const Money balance =
        member.next() ? member.moneyAt(member.fieldIndex(QStringLiteral("balance"))) : Money();
    sheets.last(QStringLiteral("当前余额:") + NumberText(balance.toDouble()));
    return keepGoing() && book.save(filePath, keepGoing);
}
