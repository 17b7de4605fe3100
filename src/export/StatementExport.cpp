#include "StatementExport.h"

#include "XlsWriter.h"
#include "common/Text.h"
#include "store/Query.h"

#include <initializer_list>

namespace {

// The statement spans columns B to G.
constexpr int kFirstColumn = 2;
constexpr int kLastColumn = 7;
constexpr XlsColour kBandFill{240, 240, 0};

QString Period(const QDate& first, const QDate& last)
{
    return u'(' + ReportDateText(first) + u'到' + ReportDateText(last) + u')';
}

XlsRange Line(int row)
{
    return {row, kFirstColumn, row, kLastColumn};
}

// A line of its own, merged over the statement's width and bordered.
void BorderedLine(XlsSheet& sheet, int row, const QString& text)
{
    sheet.setText(row, kFirstColumn, text);
    sheet.merge(Line(row));
    sheet.drawBorders(Line(row));
}

void Band(XlsSheet& sheet, int row, const QString& text)
{
    BorderedLine(sheet, row, text);
    sheet.fill(Line(row), kBandFill);
}

void Headers(XlsSheet& sheet, int row, std::initializer_list<const char16_t*> titles)
{
    int column = kFirstColumn;
    for (const char16_t* title : titles)
        sheet.setText(row, column++, QString::fromUtf16(title));
}

// Whole calendar days, compared on the stored text so that the member-and-date indexes serve the range.
QVariantList MemberDays(qint64 memberId, const QDate& first, const QDate& last)
{
    return {memberId, DbDateText(first), DbDateText(last.addDays(1))};
}

// Writes the open query's rows below row, each with its sequence number, its date (the day alone), its
// amount, its balance and its texts; a single text (the memo) spans the last two columns. Returns the
// last row written.
int ListRows(XlsSheet& sheet, int row, Query& query, const char16_t* date, const char16_t* balance,
             std::initializer_list<const char16_t*> texts)
{
    for (int n = 1; !query.eof(); ++n, query.next()) {
        ++row;
        sheet.setNumber(row, 2, n);
        sheet.setText(row, 3, ReportDateText(query.fieldDate(QString::fromUtf16(date)).date()));
        sheet.setNumber(row, 4, query.fieldMoney(QStringLiteral("AMOUNT")).toDouble());
        sheet.setNumber(row, 5, query.fieldMoney(QString::fromUtf16(balance)).toDouble());
        int column = 6;
        for (const char16_t* text : texts)
            sheet.setText(row, column++, query.fieldText(QString::fromUtf16(text)));
        if (texts.size() == 1)
            sheet.merge({row, 6, row, 7});
    }
    return row;
}

} // namespace

QString MemberStatementTitle(const QString& name, const QDate& first, const QDate& last)
{
    return u'[' + name + QStringLiteral("]费用详单") + Period(first, last);
}

QString MemberStatementBaseName(const QString& name, const QDate& first, const QDate& last)
{
    return name + Period(first, last);
}

QString StatementSheetName(const QString& title)
{
    QString name = title;
    for (QChar& c : name) {
        if (c == u'[')
            c = u'［';
        else if (c == u']')
            c = u'］';
        else if (QStringView(u":\\/?*").contains(c))
            c = u'_';
    }
    name.truncate(31);
    // Neither half of a character nor a closing apostrophe may end the name.
    while (!name.isEmpty() && (name.back().isHighSurrogate() || name.back() == u'\''))
        name.chop(1);
    return name;
}

void ExportMemberStatement(Query& query, const QString& filePath, const QString& title, qint64 memberId,
                           const QDate& first, const QDate& last)
{
    XlsWorkbook book;
    XlsSheet& sheet = book.addSheet(StatementSheetName(title));
    sheet.setColumnWidth(2, 4);
    sheet.setColumnWidth(3, 10);
    sheet.setColumnWidth(7, 25);
    sheet.setText(2, kFirstColumn, title);
    sheet.merge(Line(2));
    sheet.centre(Line(2));

    Band(sheet, 3, QStringLiteral("缴费详单"));
    int row = 4;
    Headers(sheet, row, {u"序号", u"缴费日期", u"缴费金额", u"缴后余额", u"备注"});
    sheet.merge({row, 6, row, 7});
    const int deposits = row;
    query.open(QStringLiteral("select * from t_deposit where PERSION_ID=? and DEP_DATE>=? and DEP_DATE<? "
                              "order by DEP_DATE asc"),
               MemberDays(memberId, first, last));
    row = ListRows(sheet, row, query, u"DEP_DATE", u"DEP_BALANCE", {u"DEP_MEMO"});
    sheet.drawBorders({deposits, kFirstColumn, row, kLastColumn});

    row += 2; // one empty row before the second list
    Band(sheet, row, QStringLiteral("消费详单"));
    ++row;
    Headers(sheet, row, {u"序号", u"消费日期", u"消费金额", u"消费后余额", u"消费事由", u"备注"});
    const int shares = row;
    // A reversed share ("2") comes before its reversal ("1"), which carries the same date and time.
    query.open(QStringLiteral("select * from t_consume where PERSON_ID=? and CON_DATE>=? and CON_DATE<? "
                              "order by CON_DATE asc,F_FLAG DESC"),
               MemberDays(memberId, first, last));
    row = ListRows(sheet, row, query, u"CON_DATE", u"CON_BALANCE", {u"CON_REASON", u"CON_MEMO"});
    sheet.drawBorders({shares, kFirstColumn, row, kLastColumn});

    // The balance as it is now, whatever the period.
    query.open(QStringLiteral("select p_name,mail,balance from t_person where id=?"), {memberId});
    BorderedLine(sheet, row + 1,
                 QStringLiteral("当前余额:") +
                     NumberText(query.fieldMoney(QStringLiteral("balance")).toDouble()));
    sheet.select(1, 1);
    book.save(filePath);
}
