/*
 * Copies the ledger's tables into a workbook and saves it. Tables() describes the sheet, row order
 * and columns of each table, and ExportAllData is driven by that list: it counts the records for
 * the progress figures, reads each table in pages and passes the values to WriteValue, which picks
 * the cell's form from the column's Kind. When a sheet is full, StartSheet opens the next part.
 * The caller's progress function can end the run, and the result is then false.
 */
#include "FullExport.h"

#include "common/Text.h"
#include "store/Query.h"

#include <stdexcept>
#include <vector>

namespace {

enum class Kind { Integer, Money, DateTime, Text };

struct Column {
    const char16_t* header;
    const char16_t* field;
    Kind kind;
};

struct Table {
    const char16_t* sheet;
    const char16_t* name;
    // The order of the rows; the id last, so that pages of the same order meet without gap or overlap.
    const char16_t* order;
    std::vector<Column> columns;
};

const std::vector<Table>& Tables()
{
    static const std::vector<Table> tables = {
        {u"缴费明细表",
         u"t_deposit",
         u"PERSION_ID,DEP_DATE ASC,ID",
         {{u"主键ID", u"ID", Kind::Integer},
          {u"人员ID", u"PERSION_ID", Kind::Integer},
          {u"人员姓名", u"PERSION_NAME", Kind::Text},
          {u"缴费金额", u"AMOUNT", Kind::Money},
          {u"缴费日期", u"DEP_DATE", Kind::DateTime},
          {u"缴费后余额", u"DEP_BALANCE", Kind::Money},
          {u"缴费备注", u"DEP_MEMO", Kind::Text}}},
        {u"消费明细表",
         u"t_consume",
         u"PERSON_ID,CON_DATE ASC,ID",
         {{u"主键ID", u"ID", Kind::Integer},
          {u"消费ID", u"CONSUME_ID", Kind::Integer},
          {u"人员ID", u"PERSON_ID", Kind::Integer},
          {u"消费金额", u"AMOUNT", Kind::Money},
          {u"消费日期", u"CON_DATE", Kind::DateTime},
          {u"消费后余额", u"CON_BALANCE", Kind::Money},
          {u"消费事由", u"CON_REASON", Kind::Text},
          {u"消费备注", u"CON_MEMO", Kind::Text},
          {u"F_CONSUME_ID", u"F_CONSUME_ID", Kind::Integer},
          {u"F_FLAG", u"F_FLAG", Kind::Text}}},
        {u"消费表",
         u"t_consume_total",
         u"CON_DATE ASC,ID",
         {{u"主键ID", u"ID", Kind::Integer},
          {u"消费ID", u"CONSUME_ID", Kind::Integer},
          {u"人员ID列表", u"PERSON_LIST_ID", Kind::Text},
          {u"人员姓名列表", u"PERSON_LIST_NAME", Kind::Text},
          {u"消费总金额", u"AMOUNT", Kind::Money},
          {u"消费日期", u"CON_DATE", Kind::DateTime},
          {u"消费事由", u"CON_REASON", Kind::Text},
          {u"消费备注", u"CON_MEMO", Kind::Text},
          {u"F_CONSUME_ID", u"F_CONSUME_ID", Kind::Integer},
          {u"F_FLAG", u"F_FLAG", Kind::Text}}},
        {u"成员表",
         u"t_person",
         u"ID ASC",
         {{u"主键ID", u"ID", Kind::Integer},
          {u"姓名", u"P_NAME", Kind::Text},
          {u"账户余额", u"BALANCE", Kind::Money},
          {u"开户日期", u"OPEN_DATE", Kind::DateTime},
          {u"邮件地址", u"MAIL", Kind::Text},
          {u"关户日期", u"CLOSE_DATE", Kind::DateTime}}},
    };
    return tables;
}

// A table is read a page at a time, so that a large ledger is never held whole in memory.
constexpr int kPageRows = 10000;
constexpr qint64 kProgressEvery = 1000;

// The sheet for part n of a table, with its header row.
XlsSheet& StartSheet(XlsWorkbook& book, const Table& table, int part)
{
    QString name = QString::fromUtf16(table.sheet);
    if (part > 1)
        name += QStringLiteral("(%1)").arg(part);
    XlsSheet& sheet = book.addSheet(name);
    // The headers begin at row 2, column 2; ExportAllData places the records to match, from row 3
    // and with the same column offset.
    int column = 2;
    for (const Column& c : table.columns)
        sheet.setText(2, column++, QString::fromUtf16(c.header));
    return sheet;
}

// A value as typed into its cell: integers and money as numbers, date-times as the short date (and the
// long time when it is not midnight), texts as stored; nothing for a missing value.
void WriteValue(XlsSheet& sheet, int row, int column, const Query& query, int record, int field, Kind kind)
{
    const QVariant value = query.value(record, field);
    if (value.isNull())
        return;
    switch (kind) {
    case Kind::Integer: {
        // A value that does not convert to a number is kept as text rather than dropped or written
        // as 0.
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok)
            sheet.setNumber(row, column, number);
        else
            sheet.setText(row, column, value.toString());
        return;
    }
    case Kind::Money:
        sheet.setNumber(row, column, query.moneyAt(record, field).toDouble());
        return;
    case Kind::DateTime: {
        const QDateTime at = query.dateAt(record, field);
        if (!at.isValid())
            sheet.setText(row, column, value.toString());
        else if (at.time() == QTime(0, 0))
            sheet.setText(row, column, ShortDateText(at.date()));
        else
            sheet.setText(row, column, ShortDateTimeText(at));
        return;
    }
    case Kind::Text:
        sheet.setText(row, column, query.textAt(record, field));
        return;
    }
}

} // namespace

QString FullExportFileName(const QDate& today)
{
    // The short date follows the locale and can contain slashes, so this is a name still to be
    // cleaned, as ExportFilePath does.
    return QStringLiteral("Potkit记账(") + ShortDateText(today) + QStringLiteral(").xls");
}

bool ExportAllData(Query& query, const QString& filePath, const ExportProgress& progress, int sheetRows)
{
    // Row 2 is the header and row 3 the first record, so a sheet holds sheetRows - 2 records and 3
    // is the smallest usable value.
    if (sheetRows < 3 || sheetRows > XlsSheet::kMaxRows)
        throw std::invalid_argument("a sheet holds its header row and at least one record");
    qint64 total = 0;
    for (const Table& table : Tables()) {
        query.open(QStringLiteral("select count(*) from ") + QString::fromUtf16(table.name), {});
        total += query.value(0, 0).toLongLong();
    }
    qint64 done = 0;
    // Without a progress function the export is never cancelled here. With one, it is asked before
    // the first sheet, after every 1,000 records counted across all tables, and again before
    // saving.
    const auto keepGoing = [&] { return !progress || progress(done, total); };
    if (!keepGoing())
        return false;

    XlsWorkbook book;
    for (const Table& table : Tables()) {
        int part = 1;
        XlsSheet* sheet = &StartSheet(book, table, part);
        int row = 3;
        // Names cannot be bound as parameters, so the table and order are spliced in from the
        // constant list; only the page size and offset are bound.
        const QString sql = QStringLiteral("select * from %1 order by %2 limit ? offset ?")
                                .arg(QString::fromUtf16(table.name), QString::fromUtf16(table.order));
        for (qint64 offset = 0;; offset += kPageRows) {
            query.open(sql, {kPageRows, offset});
            // "select *" returns the columns in the database's order, so each is looked up by
            // name; fields[c] belongs to table.columns[c].
            std::vector<int> fields;
            for (const Column& c : table.columns)
                fields.push_back(query.fieldIndex(QString::fromUtf16(c.field)));
            for (int record = 0; record < query.recordCount(); ++record) {
                // Checked before a record is written, so a further part is begun only when there
                // is a record for it. With sheetRows 5, rows 3 to 5 are filled and the fourth
                // record opens part 2.
                if (row > sheetRows) {
                    sheet = &StartSheet(book, table, ++part);
                    row = 3;
                }
                for (std::size_t c = 0; c < fields.size(); ++c)
                    WriteValue(*sheet, row, static_cast<int>(c) + 2, query, record, fields[c],
                               table.columns[c].kind);
                ++row;
                if (++done % kProgressEvery == 0 && !keepGoing())
                    return false;
            }
            // A short page is the last: 25,000 rows give pages of 10,000, 10,000 and 5,000, while
            // exactly 20,000 need a third, empty page. An empty table leaves a sheet with headers
            // alone.
            if (query.recordCount() < kPageRows)
                break;
        }
    }
    query.close();
    // A cancel up to this point returns before save is called; save gets the same callback, which
    // still reports done and total.
    return keepGoing() && book.save(filePath, keepGoing);
}
