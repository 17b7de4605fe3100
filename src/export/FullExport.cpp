#include "FullExport.h"

#include "common/Text.h"
#include "store/Cursor.h"

#include <QHash>

#include <stdexcept>
#include <vector>

const std::vector<FullExportTable>& FullExportTables()
{
    static const std::vector<FullExportTable> tables = {
        {u"缴费明细表",
         u"t_deposit",
         u"PERSION_ID,DEP_DATE ASC,ID",
         {{u"主键ID", u"ID", FullExportColumn::Kind::Integer},
          {u"人员ID", u"PERSION_ID", FullExportColumn::Kind::Integer},
          {u"人员姓名", u"PERSION_NAME", FullExportColumn::Kind::Text},
          {u"缴费金额", u"AMOUNT", FullExportColumn::Kind::Money},
          {u"缴费日期", u"DEP_DATE", FullExportColumn::Kind::DateTime},
          {u"缴费后余额", u"DEP_BALANCE", FullExportColumn::Kind::Money},
          {u"缴费备注", u"DEP_MEMO", FullExportColumn::Kind::Text}}},
        {u"消费明细表",
         u"t_consume",
         u"PERSON_ID,CON_DATE ASC,ID",
         {{u"主键ID", u"ID", FullExportColumn::Kind::Integer},
          {u"消费ID", u"CONSUME_ID", FullExportColumn::Kind::Integer},
          {u"人员ID", u"PERSON_ID", FullExportColumn::Kind::Integer},
          {u"消费金额", u"AMOUNT", FullExportColumn::Kind::Money},
          {u"消费日期", u"CON_DATE", FullExportColumn::Kind::DateTime},
          {u"消费后余额", u"CON_BALANCE", FullExportColumn::Kind::Money},
          {u"消费事由", u"CON_REASON", FullExportColumn::Kind::Text},
          {u"消费备注", u"CON_MEMO", FullExportColumn::Kind::Text},
          {u"F_CONSUME_ID", u"F_CONSUME_ID", FullExportColumn::Kind::Integer},
          {u"F_FLAG", u"F_FLAG", FullExportColumn::Kind::Text}}},
        {u"消费表",
         u"t_consume_total",
         u"CON_DATE ASC,ID",
         {{u"主键ID", u"ID", FullExportColumn::Kind::Integer},
          {u"消费ID", u"CONSUME_ID", FullExportColumn::Kind::Integer},
          {u"人员ID列表", u"PERSON_LIST_ID", FullExportColumn::Kind::Text},
          {u"人员姓名列表", u"PERSON_LIST_NAME", FullExportColumn::Kind::Text},
          {u"消费总金额", u"AMOUNT", FullExportColumn::Kind::Money},
          {u"消费日期", u"CON_DATE", FullExportColumn::Kind::DateTime},
          {u"消费事由", u"CON_REASON", FullExportColumn::Kind::Text},
          {u"消费备注", u"CON_MEMO", FullExportColumn::Kind::Text},
          {u"F_CONSUME_ID", u"F_CONSUME_ID", FullExportColumn::Kind::Integer},
          {u"F_FLAG", u"F_FLAG", FullExportColumn::Kind::Text}}},
        {u"成员表",
         u"t_person",
         u"ID ASC",
         {{u"主键ID", u"ID", FullExportColumn::Kind::Integer},
          {u"姓名", u"P_NAME", FullExportColumn::Kind::Text},
          {u"账户余额", u"BALANCE", FullExportColumn::Kind::Money},
          {u"开户日期", u"OPEN_DATE", FullExportColumn::Kind::DateTime},
          {u"邮件地址", u"MAIL", FullExportColumn::Kind::Text},
          {u"关户日期", u"CLOSE_DATE", FullExportColumn::Kind::DateTime}}},
    };
    return tables;
}

QString FullExportTable::sql() const
{
    return QStringLiteral("select * from %1 order by %2")
        .arg(QString::fromUtf16(name), QString::fromUtf16(order));
}

namespace {

constexpr qint64 kProgressEvery = 1000;

// The sheet for part n of a table, with its header row.
XlsSheet& StartSheet(XlsWorkbook& book, const FullExportTable& table, int part)
{
    QString name = QString::fromUtf16(table.sheet);
    if (part > 1)
        name += QStringLiteral("(%1)").arg(part);
    XlsSheet& sheet = book.addSheet(name);
    int column = 2;
    for (const FullExportColumn& c : table.columns)
        sheet.setText(2, column++, QString::fromUtf16(c.header));
    return sheet;
}

// The stored form "yyyy-MM-dd HH:mm:ss" read as one number (its digits, 20260316140309), by which
// date-times are told apart without making their texts; nothing for a text in another form.
std::optional<qint64> DateTimeKey(QByteArrayView stored)
{
    static constexpr char kForm[] = "dddd-dd-dd dd:dd:dd";
    if (stored.size() != qsizetype(sizeof kForm) - 1)
        return std::nullopt;
    qint64 key = 0;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const char c = stored[i];
        if (kForm[i] != 'd') {
            if (c != kForm[i])
                return std::nullopt;
        } else if (c < '0' || c > '9') {
            return std::nullopt;
        } else {
            key = key * 10 + (c - '0');
        }
    }
    return key;
}

// The date-time texts of the ledger, as typed into their cells: the short date, and the long time
// unless it is midnight. A ledger's bookings share their times (the shares of an expense carry its
// time) and their days and times of day repeat, so the text of each is made once.
class DateTimeTexts {
public:
    XlsSharedText get(XlsWorkbook& book, QByteArrayView stored)
    {
        const std::optional<qint64> key = DateTimeKey(stored);
        if (key) {
            const auto found = m_known.constFind(*key);
            if (found != m_known.cend())
                return *found;
        }
        const QString storedText = QString::fromUtf8(stored);
        const StoredDateTime at = ParseStoredDateTime(storedText);
        const XlsSharedText text = book.share(at.date.isValid() ? make(at) : storedText);
        if (key && m_known.size() < kMost)
            m_known.insert(*key, text);
        return text;
    }

private:
    // A ten-year ledger has a few hundred thousand times of bookings.
    static constexpr qsizetype kMost = 1 << 20;

    QString make(const StoredDateTime& at)
    {
        QString& day = m_days[at.date.toJulianDay()];
        if (day.isEmpty())
            day = ShortDateText(at.date);
        if (at.time == QTime(0, 0))
            return day;
        QString& time = m_times[at.time.msecsSinceStartOfDay()];
        if (time.isEmpty())
            time = LongTimeText(at.time);
        return day + u' ' + time;
    }

    QHash<qint64, XlsSharedText> m_known;
    QHash<qint64, QString> m_days;
    QHash<int, QString> m_times;
};

// The texts of a column met before, found by their stored bytes: a text that repeats (a reason, a name, a
// memo) is made and found among the workbook's texts once. At most `most` of them are kept, so
// that a column whose texts seldom repeat (the lists of names) costs no more than a bounded table.
class KnownTexts {
public:
    explicit KnownTexts(qsizetype most) : m_most(most) {}

    template <typename Make> XlsSharedText get(XlsWorkbook& book, QByteArrayView stored, Make make)
    {
        const auto found = m_known.constFind(QByteArray::fromRawData(stored.data(), stored.size()));
        if (found != m_known.cend())
            return *found;
        const XlsSharedText text = book.share(make());
        if (m_known.size() < m_most)
            m_known.insert(stored.toByteArray(), text);
        return text;
    }

private:
    qsizetype m_most;
    QHash<QByteArray, XlsSharedText> m_known;
};

// A ledger has a few thousand distinct memos, reasons and names.
constexpr qsizetype kKnownTexts = 1 << 12;

// One column of a sheet: how its values are typed and the texts it met.
struct ExportedColumn {
    const FullExportColumn* column;
    int field;
    KnownTexts known;
};

// A value as typed into its cell: integers and money as numbers, date-times as the short date (and the
// long time when it is not midnight), texts as stored; nothing for a missing value.
void WriteValue(XlsWorkbook& book, XlsSheet& sheet, int row, int column, const Cursor& rows,
                ExportedColumn& exported, DateTimeTexts& dates)
{
    const int field = exported.field;
    if (rows.isNull(field))
        return;
    const FullExportColumn::Kind kind = exported.column->kind;
    if (kind == FullExportColumn::Kind::Money) {
        sheet.setNumber(row, column, rows.moneyAt(field).toDouble());
        return;
    }
    if (kind == FullExportColumn::Kind::Integer) {
        if (const std::optional<double> number = rows.numberAt(field)) {
            sheet.setNumber(row, column, *number);
            return;
        }
    }
    const std::optional<QByteArrayView> stored = rows.storedTextAt(field);
    if (!stored || stored->isEmpty()) {
        sheet.setText(row, column, rows.textAt(field));
        return;
    }
    if (kind == FullExportColumn::Kind::DateTime)
        sheet.setText(row, column, dates.get(book, *stored));
    else
        sheet.setText(row, column,
                      exported.known.get(book, *stored, [&] { return QString::fromUtf8(*stored); }));
}

} // namespace

QString FullExportFileName(const QDate& today)
{
    // The short date follows the locale and can contain slashes, so this is a name still to be
    // cleaned, as ExportFilePath does.
    return QStringLiteral("Potkit记账(") + ShortDateText(today) + QStringLiteral(").xls");
}

bool ExportAllData(Connection& connection, const QString& filePath, const ExportProgress& progress,
                   int sheetRows)
{
    if (sheetRows < 3 || sheetRows > XlsSheet::kMaxRows)
        throw std::invalid_argument("a sheet holds its header row and at least one record");
    qint64 total = 0;
    for (const FullExportTable& table : FullExportTables()) {
        Cursor count(connection, QStringLiteral("select count(*) from ") + QString::fromUtf16(table.name));
        count.next();
        total += count.intAt(0);
    }
    qint64 done = 0;
    const auto keepGoing = [&] { return !progress || progress(done, total); };
    if (!keepGoing())
        return false;

    XlsWorkbook book;
    DateTimeTexts dates;
    for (const FullExportTable& table : FullExportTables()) {
        int part = 1;
        XlsSheet* sheet = &StartSheet(book, table, part);
        int row = 3;
        // One pass over the table in its order: the engine walks each row once.
        Cursor rows(connection, table.sql());
        std::vector<ExportedColumn> columns;
        for (const FullExportColumn& c : table.columns)
            columns.push_back({&c, rows.fieldIndex(QString::fromUtf16(c.field)), KnownTexts(kKnownTexts)});
        while (rows.next()) {
            if (row > sheetRows) {
                sheet = &StartSheet(book, table, ++part);
                row = 3;
            }
            for (std::size_t c = 0; c < columns.size(); ++c)
                WriteValue(book, *sheet, row, static_cast<int>(c) + 2, rows, columns[c], dates);
            ++row;
            if (++done % kProgressEvery == 0 && !keepGoing())
                return false;
        }
    }
    return keepGoing() && book.save(filePath, keepGoing);
}
